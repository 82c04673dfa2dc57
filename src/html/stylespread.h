#pragma once
// The inherited values spread by one style sheet's writes, worked out after
// all of its rules: every node then takes only the value that spreading at
// each write would have left on it, instead of one write per spreading
// ancestor. Used by applyStyleSheet.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "html/htmlnode.h"

// For a counting sort of items by node: node n's items go to
// [starts[n], starts[n + 1]).
template<typename Items, typename NodeOf>
void nodeStarts(std::vector<uint32_t>& starts, const Items& items, size_t nodes, NodeOf nodeOf)
{
    starts.assign(nodes + 1, 0);
    for (const auto& item : items)
        ++starts[nodeOf(item) + 1];
    for (size_t i = 1; i < starts.size(); ++i)
        starts[i] += starts[i - 1];
}

// A vector that takes over the room of the last one of its kind on this
// thread: a document's cascade fills megabytes, and growing them anew each
// time copies and faults in far more than they hold. Taken, not shared, so a
// nested cascade would only start without it.
template<typename T, typename Kind>
class Reused
{
public:
    Reused()
    {
        items.swap(spare());
        items.clear();
    }
    ~Reused()
    {
        items.clear();
        spare().swap(items);
    }
    Reused(const Reused&) = delete;
    Reused& operator=(const Reused&) = delete;
    std::vector<T> items;

private:
    static std::vector<T>& spare()
    {
        thread_local std::vector<T> room;
        return room;
    }
};

class InheritedSpread
{
public:
    InheritedSpread() = default;
    // Forgets the last sheet's writes and tree but keeps their room, so a
    // spread kept for the next sheet neither grows nor faults in its storage anew.
    void reset();
    // The number of a (group, property) pair, and of a node, for ownWrite.
    uint32_t keyOf(const std::string& group, const std::string& property);
    uint32_t numberOf(const HtmlNode& node);
    uint32_t keyCount() const { return m_keyCount; }
    // How many keys name group.
    uint32_t keysIn(const std::string& group) const;
    // An own write of an inherited property took place on the node numbered
    // node at time; source is the HTML id it spreads under, or null when it
    // spreads nothing. A node's writes of one key come in time order, the
    // nodes in any order. The strings must outlive apply() and the reading of its values.
    void ownWrite(uint32_t node, uint32_t key, const SharedStringCopies& value, bool important,
                  const SharedStringCopies* source, int64_t time);
    // Takes the tree under root, where the writes spread, once every node
    // has its number; then the numbers in tree order, so that nodes are
    // written in the order they lie in memory.
    void flatten(HtmlNode& root);
    std::vector<uint32_t> treeOrder() const;
    // Works out what the writes leave on the flattened tree; nothing is
    // written yet, so the caller writes each node's maps once.
    void apply();

    // A value the spread leaves on a node, with its key's number.
    struct Value
    {
        uint32_t key;
        const SharedStringCopies* value;
        const SharedStringCopies* source; // the HTML id it came under
    };
    // After apply(), per node of the flattened tree (parents first): its
    // number (kNone when no write named it), the values it takes into its
    // groups and those it passes on, each in key order.
    uint32_t flatSize() const { return static_cast<uint32_t>(m_flat.size()); }
    HtmlNode& flatNode(uint32_t i) const { return *m_flat[i].node; }
    uint32_t flatNumber(uint32_t i) const { return m_flat[i].number; }
    std::span<const Value> reachedAt(uint32_t i) const { return m_reached.at(i); }
    std::span<const Value> passedAt(uint32_t i) const { return m_passed.at(i); }
    // The numbered nodes outside the flattened tree.
    std::vector<uint32_t> outsideFlat() const;
    // Key numbers in map order: (group, property) bytewise.
    std::vector<uint32_t> keysInOrder() const;
    static constexpr uint32_t kNone = UINT32_MAX;

private:
    static constexpr int64_t kNever = INT64_MAX;
    // In the order written: node by node, each node's in time order.
    struct Event
    {
        int64_t time;
        const SharedStringCopies* value;
        const SharedStringCopies* source;
        uint32_t slot; // index in times of the node that wrote it
    };
    struct NodeTimes
    {
        int64_t lastWrite = -1;
        int64_t importantSince = kNever;
        uint32_t events = 0; // how many
        uint32_t start = 0; // where they start in the key's byNode
        uint32_t number = kNone; // the node's
    };
    struct Key
    {
        std::string group, property;
        std::vector<Event> events;
        std::vector<NodeTimes> times;
        std::vector<uint32_t> slotOf; // node number -> index in times
        std::vector<uint32_t> byNode; // event indices grouped by node, each group in time order
    };
    struct FlatNode
    {
        HtmlNode* node;
        uint32_t parent; // index in the flat tree, kNone for the root
        uint32_t number; // node number, kNone when no write named it
        uint32_t end; // one past the last node of its subtree
    };
    // A value one key leaves on a node: the event that spread it.
    struct Reach
    {
        uint32_t node; // index in the flat tree
        uint32_t key;
        uint32_t event;
    };
    void applyKey(const std::vector<FlatNode>& flat, const std::vector<uint32_t>& flatOf, uint32_t key,
                  std::vector<Reach>& reached, std::vector<Reach>& passed);
    // Values grouped by flat node, each node's in the order given.
    class ByNode
    {
    public:
        void fill(const InheritedSpread& spread, const std::vector<Reach>& writes, size_t nodes);
        void clear()
        {
            m_starts.clear();
            m_values.clear();
        }
        std::span<const Value> at(uint32_t node) const
        {
            if (m_starts.empty())
                return {};
            return {m_values.data() + m_starts[node], m_values.data() + m_starts[node + 1]};
        }

    private:
        std::vector<uint32_t> m_starts;
        std::vector<uint32_t> m_fill;
        std::vector<Value> m_values;
    };

    // Node numbers by address: open addressing, one probe mostly, and no
    // allocation per node as a node-based map would make.
    class Numbers
    {
    public:
        uint32_t size() const { return m_count; }
        uint32_t numberOf(const HtmlNode* node); // numbers in the order first asked
        uint32_t find(const HtmlNode* node) const; // kNone when never asked
        void clear();
    private:
        struct Slot
        {
            const HtmlNode* node = nullptr;
            uint32_t number = kNone;
        };
        size_t slotOf(const HtmlNode* node) const;
        void grow();
        std::vector<Slot> m_slots;
        uint32_t m_count = 0;
    };
    std::vector<FlatNode> m_flat;
    std::vector<uint32_t> m_flatOf; // node number -> index in m_flat
    std::vector<Key> m_keys; // few: a linear search beats hashing two strings; kept past m_keyCount for reuse
    uint32_t m_keyCount = 0;
    Numbers m_numbers;
    ByNode m_reached, m_passed;
    // applyKey's working room
    std::vector<Reach> m_reachedWrites, m_passedWrites;
    std::vector<uint32_t> m_origins, m_arena, m_fill;
    std::vector<std::pair<uint32_t, uint32_t>> m_ranges;
    void groupEvents(Key& key);
};

// Inline: the cascade calls these once per match and per inherited write.
inline uint32_t InheritedSpread::numberOf(const HtmlNode& node)
{
    return m_numbers.numberOf(&node);
}

// The slot holding node, or the empty one where it would go.
inline size_t InheritedSpread::Numbers::slotOf(const HtmlNode* node) const
{
    // Nodes are heap blocks: the low bits carry nothing, the multiply mixes the rest.
    const size_t mask = m_slots.size() - 1;
    size_t i = (reinterpret_cast<uintptr_t>(node) * 0x9E3779B97F4A7C15ull >> 32) & mask;
    while (m_slots[i].node && m_slots[i].node != node)
        i = (i + 1) & mask;
    return i;
}

inline uint32_t InheritedSpread::Numbers::numberOf(const HtmlNode* node)
{
    if ((m_count + 1) * 2 > m_slots.size()) // at most half full
        grow();
    Slot& slot = m_slots[slotOf(node)];
    if (!slot.node)
        slot = {node, m_count++};
    return slot.number;
}

inline void InheritedSpread::ownWrite(uint32_t number, uint32_t key, const SharedStringCopies& value, bool important,
                                     const SharedStringCopies* source, int64_t now)
{
    Key& k = m_keys[key];
    if (k.slotOf.size() <= number)
        k.slotOf.resize(number + 1, kNone);
    if (k.slotOf[number] == kNone) {
        k.slotOf[number] = static_cast<uint32_t>(k.times.size());
        k.times.emplace_back().number = number;
    }
    const uint32_t slot = k.slotOf[number];
    NodeTimes& times = k.times[slot];
    times.lastWrite = now;
    if (important && times.importantSince == kNever)
        times.importantSince = now;
    if (!source)
        return;
    k.events.push_back({now, &value, source, slot});
    ++times.events;
}
