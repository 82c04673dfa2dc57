/*
 * Keeps the VIP entries by id together with a running byte total, so the size bound is checked
 * without walking the list. Whatever adds, changes or removes an entry's texts or groups must
 * adjust m_bytes by the same amount.
 */
#include "game/records/viplist.h"

#include <utility>

#include "base/stdext/string.h"

bool VipList::put(uint32_t id, Vip vip)
{
    if (vip.name.size() > MaxTextBytes)
        vip.name = stdext::cut_utf8(vip.name, MaxTextBytes);
    if (vip.description.size() > MaxTextBytes)
        vip.description = stdext::cut_utf8(vip.description, MaxTextBytes);
    const auto it = m_entries.find(id);
    // The old entry's bytes are freed by a replacement, so they are left out of the sum; m_bytes
    // already contains them, so the subtraction cannot wrap.
    const size_t replaced = it != m_entries.end() ? bytesOf(it->second) : 0;
    // Only a new id is refused at 1000 entries; a listed one can still be replaced.
    if (it == m_entries.end() && m_entries.size() >= MaxEntries)
        return false;
    // With 1048000 bytes held, replacing 100 by 700 gives 1048600, above 1048576: refused, and the
    // old entry stays.
    if (m_bytes - replaced + bytesOf(vip) > MaxBytes)
        return false;
    // Counted before the move below, which may leave vip's texts empty.
    m_bytes = m_bytes - replaced + bytesOf(vip);
    if (it != m_entries.end())
        it->second = std::move(vip);
    else
        m_entries.emplace(id, std::move(vip));
    return true;
}

const Vip* VipList::find(uint32_t id) const
{
    const auto it = m_entries.find(id);
    // Points into the map: valid until the entry is erased or the list cleared.
    return it != m_entries.end() ? &it->second : nullptr;
}

bool VipList::edit(uint32_t id, const std::string& description, int iconId, bool notifyLogin,
                   const std::vector<uint8_t>& groups)
{
    const auto it = m_entries.find(id);
    if (it == m_entries.end())
        return false;
    Vip& vip = it->second;
    // Taken off while the old sizes can still be read.
    m_bytes -= bytesOf(vip);
    vip.description = description;
    vip.iconId = iconId;
    vip.notifyLogin = notifyLogin;
    vip.groups = groups;
    m_bytes += bytesOf(vip);
    return true;
}

void VipList::setStatus(uint32_t id, uint32_t status)
{
    // An unknown id is ignored; status is not part of the byte count.
    if (const auto it = m_entries.find(id); it != m_entries.end())
        it->second.status = status;
}

bool VipList::erase(uint32_t id)
{
    const auto it = m_entries.find(id);
    if (it == m_entries.end())
        return false;
    m_bytes -= bytesOf(it->second);
    m_entries.erase(it);
    return true;
}

void VipList::clear()
{
    // clear() would keep the buckets a long list grew.
    std::unordered_map<uint32_t, Vip>().swap(m_entries);
    m_bytes = 0;
}
