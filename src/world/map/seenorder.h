#pragma once
// Ids in the order they were last seen, each with a weight (a creature's
// name bytes) and their sum: seeing one again moves it to the newest end,
// and the oldest is at hand, so bounding the ids costs the same for each.
#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <utility>

#include <absl/container/flat_hash_map.h>

class SeenOrder
{
public:
    // Makes the id the newest, of that weight now.
    void see(uint32_t id, size_t weight);
    // False when the id is not in the order.
    bool erase(uint32_t id);
    // The least recently seen, none when empty.
    std::optional<uint32_t> oldest() const;
    bool contains(uint32_t id) const { return m_at.contains(id); }
    size_t size() const { return m_order.size(); }
    size_t weight() const { return m_weight; }
    // Empty, and its memory given back.
    void clear();

private:
    // (id, weight), the oldest first.
    using Order = std::list<std::pair<uint32_t, size_t>>;
    Order m_order;
    absl::flat_hash_map<uint32_t, Order::iterator> m_at;
    size_t m_weight = 0;
};
