/*
 * Keeps a list in age order and a hash index into it in step, so that neither lookup nor eviction
 * scans the list.
 */
#include "graphics/failedpaths.h"

void FailedPaths::add(std::string_view path, int64_t failedAt)
{
    // A path added again leaves its old place first, so it is not counted twice.
    erase(path);
    const std::size_t cost = path.size() + EntryBytes;
    if (cost > MaxBytes)
        return;
    while (!m_order.empty() && (m_order.size() >= MaxPaths || m_bytes + cost > MaxBytes))
        forget(m_order.begin());
    m_order.emplace_back(std::string(path), failedAt);
    const auto it = std::prev(m_order.end());
    m_index.emplace(it->first, it);
    m_bytes += cost;
}

void FailedPaths::erase(std::string_view path)
{
    if (const auto found = m_index.find(path); found != m_index.end())
        forget(found->second);
}

void FailedPaths::forget(Order::iterator it)
{
    m_bytes -= it->first.size() + EntryBytes;
    // The index key views the node's text, so the node goes last.
    m_index.erase(it->first);
    m_order.erase(it);
}

void FailedPaths::clear()
{
    m_index.clear();
    m_order.clear();
    m_bytes = 0;
}
