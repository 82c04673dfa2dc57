#pragma once
// Ids in the order they were last seen, each with a weight (a creature's
// name bytes), their sum and a mark: held ids (creatures on the map, the
// player) stand apart from the free ones, which alone are ever dropped, so
// the least recently seen free id is at hand without passing held ones and
// bounding the ids costs the same for each.
#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <utility>

#include <absl/container/flat_hash_map.h>

class SeenOrder
{
public:
    // Makes the id the newest, of that weight and held or free now.
    void see(uint32_t id, size_t weight, bool held = false);
    // False when the id is not in the order.
    bool erase(uint32_t id);
    // The least recently seen free id, none when every id is held.
    std::optional<uint32_t> oldestFree() const;
    bool contains(uint32_t id) const { return m_at.contains(id); }
    // Held and free alike.
    size_t size() const { return m_at.size(); }
    size_t weight() const { return m_weight; }
    // Empty, and its memory given back.
    void clear();

private:
    struct Entry
    {
        uint32_t id;
        size_t weight;
        bool held;
    };
    // Each list the oldest first; an entry moves between them in place.
    using Order = std::list<Entry>;
    Order m_free, m_held;
    absl::flat_hash_map<uint32_t, Order::iterator> m_at;
    size_t m_weight = 0;
};
