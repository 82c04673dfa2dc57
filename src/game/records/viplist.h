#pragma once
// The VIP list as the server fills it, bounded as a whole: a server of the
// genre lists a few hundred players named by a few dozen bytes, so past
// these bounds it is flooding. A change that would take the list past one
// is refused and the list stays as it was; names and descriptions are cut
// between characters, as the client's other server texts are.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "game/records/vip.h"

class VipList
{
public:
    static constexpr size_t MaxEntries = 1000;
    // Of every entry's name, description and groups.
    static constexpr size_t MaxBytes = size_t(1) << 20;
    // A name or description past this is cut and marked "...", the mark within.
    static constexpr size_t MaxTextBytes = 2048;

    // Stores the entry (its texts cut), replacing one of the id; false, with
    // nothing changed, when that would take the list past a bound.
    bool put(uint32_t id, Vip vip);
    // The entry of the id, none when it is not listed.
    const Vip* find(uint32_t id) const;
    // The player's own edit of a listed entry: kept whole, and counted.
    bool edit(uint32_t id, const std::string& description, int iconId, bool notifyLogin,
              const std::vector<uint8_t>& groups);
    void setStatus(uint32_t id, uint32_t status);
    bool erase(uint32_t id);
    // Empty, and what the list held given back.
    void clear();

    const std::unordered_map<uint32_t, Vip>& entries() const { return m_entries; }
    size_t bytes() const { return m_bytes; }

private:
    static size_t bytesOf(const Vip& vip) { return vip.name.size() + vip.description.size() + vip.groups.size(); }

    std::unordered_map<uint32_t, Vip> m_entries;
    size_t m_bytes = 0;
};
