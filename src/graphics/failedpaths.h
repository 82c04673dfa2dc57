#pragma once
// The paths whose files failed to load, each with the time it failed. Paths
// may come from outside, so the memory is bounded in number and in bytes;
// past a bound the oldest path is forgotten, one at a time, and a flood of
// new names costs only the oldest ones. Not locked: its owner locks.
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

class FailedPaths
{
public:
    static constexpr std::size_t MaxPaths = 8192;
    static constexpr std::size_t MaxBytes = std::size_t(1) << 20;
    // What a path costs besides its text: its list node and index entry.
    static constexpr std::size_t EntryBytes = 96;

    bool contains(std::string_view path) const { return m_index.contains(path); }
    // Remembers the path as the newest; a path longer than the whole memory
    // is not kept.
    void add(std::string_view path, int64_t failedAt);
    void erase(std::string_view path);
    void clear();

    std::size_t size() const { return m_order.size(); }
    std::size_t bytes() const { return m_bytes; }
    // (path, failedAt) of every path, the oldest first.
    const std::list<std::pair<std::string, int64_t>>& entries() const { return m_order; }

private:
    using Order = std::list<std::pair<std::string, int64_t>>;
    void forget(Order::iterator it);

    Order m_order;
    // Keys view the paths in m_order, whose nodes never move.
    std::unordered_map<std::string_view, Order::iterator> m_index;
    std::size_t m_bytes = 0;
};
