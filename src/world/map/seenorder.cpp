/*
 * Keeps a held and a free list, each oldest first, and a hash map from id to list node, so no
 * operation on an id searches a list. Each change also adjusts the weight sum.
 */
#include "world/map/seenorder.h"

void SeenOrder::see(uint32_t id, size_t weight, bool held)
{
    Order& to = held ? m_held : m_free;
    const auto [at, added] = m_at.try_emplace(id);
    if (added) {
        to.push_back({id, weight, held});
        at->second = std::prev(to.end());
    } else {
        Entry& entry = *at->second;
        // Splicing relinks the node, so the iterator in m_at stays valid even across lists. It
        // must come before entry.held changes, since the old mark names the source list.
        to.splice(to.end(), entry.held ? m_held : m_free, at->second);
        m_weight -= entry.weight;
        entry.weight = weight;
        entry.held = held;
    }
    m_weight += weight;
}

bool SeenOrder::erase(uint32_t id)
{
    const auto at = m_at.find(id);
    if (at == m_at.end())
        return false;
    // Read before the erase below destroys the entry.
    m_weight -= at->second->weight;
    (at->second->held ? m_held : m_free).erase(at->second);
    m_at.erase(at);
    return true;
}

std::optional<uint32_t> SeenOrder::oldestFree() const
{
    if (m_free.empty())
        return std::nullopt;
    return m_free.front().id;
}

void SeenOrder::clear()
{
    m_free.clear();
    m_held.clear();
    // Swapping with a fresh table releases the storage, which a plain clear may keep.
    absl::flat_hash_map<uint32_t, Order::iterator>().swap(m_at);
    m_weight = 0;
}
