#include "world/map/seenorder.h"

void SeenOrder::see(uint32_t id, size_t weight)
{
    const auto [at, added] = m_at.try_emplace(id);
    if (added) {
        m_order.emplace_back(id, weight);
        at->second = std::prev(m_order.end());
    } else {
        m_order.splice(m_order.end(), m_order, at->second);
        m_weight -= at->second->second;
        at->second->second = weight;
    }
    m_weight += weight;
}

bool SeenOrder::erase(uint32_t id)
{
    const auto at = m_at.find(id);
    if (at == m_at.end())
        return false;
    m_weight -= at->second->second;
    m_order.erase(at->second);
    m_at.erase(at);
    return true;
}

std::optional<uint32_t> SeenOrder::oldest() const
{
    if (m_order.empty())
        return std::nullopt;
    return m_order.front().first;
}

void SeenOrder::clear()
{
    m_order.clear();
    absl::flat_hash_map<uint32_t, Order::iterator>().swap(m_at);
    m_weight = 0;
}
