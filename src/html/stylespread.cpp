#include "html/stylespread.h"

#include <algorithm>
#include <tuple>

void InheritedSpread::reset()
{
    m_keyCount = 0;
    m_numbers.clear();
    m_flat.clear();
    m_flatOf.clear();
    m_reached.clear();
    m_passed.clear();
}

uint32_t InheritedSpread::keyOf(const std::string& group, const std::string& property)
{
    for (uint32_t i = 0; i < m_keyCount; ++i)
        if (m_keys[i].property == property && m_keys[i].group == group)
            return i;
    if (m_keyCount == m_keys.size())
        m_keys.emplace_back();
    Key& k = m_keys[m_keyCount];
    k.group = group;
    k.property = property;
    k.events.clear();
    k.times.clear();
    k.slotOf.clear();
    k.byNode.clear();
    return m_keyCount++;
}

uint32_t InheritedSpread::keysIn(const std::string& group) const
{
    const auto named = [&](const Key& k) { return k.group == group; };
    return static_cast<uint32_t>(std::count_if(m_keys.begin(), m_keys.begin() + m_keyCount, named));
}

void InheritedSpread::Numbers::grow()
{
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
    for (const Slot& s : old)
        if (s.node)
            m_slots[slotOf(s.node)] = s;
}

void InheritedSpread::Numbers::clear()
{
    std::fill(m_slots.begin(), m_slots.end(), Slot{});
    m_count = 0;
}

uint32_t InheritedSpread::Numbers::find(const HtmlNode* node) const
{
    return m_slots.empty() ? kNone : m_slots[slotOf(node)].number;
}

// A counting sort of the events by node: one sequential pass instead of a
// list walk per node.
void InheritedSpread::groupEvents(Key& k)
{
    std::vector<uint32_t>& fill = m_fill;
    fill.resize(k.times.size());
    uint32_t at = 0;
    for (size_t t = 0; t < k.times.size(); ++t) {
        k.times[t].start = fill[t] = at;
        at += k.times[t].events;
    }
    k.byNode.resize(k.events.size());
    for (uint32_t e = 0; e < k.events.size(); ++e)
        k.byNode[fill[k.events[e].slot]++] = e;
}

void InheritedSpread::flatten(HtmlNode& root)
{
    // The tree in pre-order, parents before children, each with its number.
    std::vector<FlatNode>& flat = m_flat;
    flat.clear();
    m_flatOf.assign(m_numbers.size(), kNone);
    std::vector<std::pair<HtmlNode*, uint32_t>> pending{{&root, kNone}};
    while (!pending.empty()) {
        const auto [node, parent] = pending.back();
        pending.pop_back();
        const auto self = static_cast<uint32_t>(flat.size());
        const uint32_t number = m_numbers.find(node);
        flat.push_back({node, parent, number, self + 1});
        if (number != kNone)
            m_flatOf[number] = self;
        for (auto it = node->getChildren().rbegin(); it != node->getChildren().rend(); ++it)
            pending.emplace_back(it->get(), self);
    }
    for (size_t i = flat.size(); i-- > 1;)
        flat[flat[i].parent].end = std::max(flat[flat[i].parent].end, flat[i].end);
}

std::vector<uint32_t> InheritedSpread::treeOrder() const
{
    std::vector<uint32_t> order;
    order.reserve(m_numbers.size());
    for (const FlatNode& f : m_flat)
        if (f.number != kNone)
            order.push_back(f.number);
    for (uint32_t n = 0; n < m_flatOf.size(); ++n) // outside root: still written, after the rest
        if (m_flatOf[n] == kNone)
            order.push_back(n);
    return order;
}

std::vector<uint32_t> InheritedSpread::outsideFlat() const
{
    std::vector<uint32_t> out;
    for (uint32_t n = 0; n < m_flatOf.size(); ++n)
        if (m_flatOf[n] == kNone)
            out.push_back(n);
    return out;
}

std::vector<uint32_t> InheritedSpread::keysInOrder() const
{
    std::vector<uint32_t> keys(m_keyCount);
    for (uint32_t i = 0; i < keys.size(); ++i)
        keys[i] = i;
    std::sort(keys.begin(), keys.end(), [this](uint32_t a, uint32_t b) {
        return std::tie(m_keys[a].group, m_keys[a].property) < std::tie(m_keys[b].group, m_keys[b].property);
    });
    return keys;
}

void InheritedSpread::apply()
{
    const auto spreads = [](const Key& k) { return !k.events.empty(); };
    if (std::none_of(m_keys.begin(), m_keys.begin() + m_keyCount, spreads))
        return;
    // Keys in map order, so that each node's values come sorted.
    m_reachedWrites.clear();
    m_passedWrites.clear();
    for (const uint32_t key : keysInOrder()) {
        Key& k = m_keys[key];
        if (k.events.empty())
            continue;
        k.slotOf.resize(m_numbers.size(), kNone);
        applyKey(m_flat, m_flatOf, key, m_reachedWrites, m_passedWrites);
    }
    m_reached.fill(*this, m_reachedWrites, m_flat.size());
    m_passed.fill(*this, m_passedWrites, m_flat.size());
}

// A counting sort by node keeps each node's values in key order.
void InheritedSpread::ByNode::fill(const InheritedSpread& spread, const std::vector<Reach>& writes, size_t nodes)
{
    nodeStarts(m_starts, writes, nodes, [](const Reach& r) { return r.node; });
    m_fill.assign(m_starts.begin(), m_starts.end() - 1);
    m_values.resize(writes.size());
    for (const Reach& r : writes) {
        const Event& e = spread.m_keys[r.key].events[r.event];
        m_values[m_fill[r.node]++] = {r.key, e.value, e.source};
    }
}

// Each node holds the spread events that reach its children (those that
// passed it, and its own) as a time-ordered range of the arena. An event
// passes a node unless the node's entry was important by then; a node takes
// the latest event that reached it when that came after its own last write.
void InheritedSpread::applyKey(const std::vector<FlatNode>& flat, const std::vector<uint32_t>& flatOf, uint32_t key,
                               std::vector<Reach>& reached, std::vector<Reach>& passed)
{
    Key& k = m_keys[key];
    // Where events start, in tree order: a subtree that nothing reaches is
    // skipped up to the next of them inside it.
    std::vector<uint32_t>& origins = m_origins;
    origins.clear();
    groupEvents(k);
    for (const NodeTimes& t : k.times)
        if (t.events != 0 && flatOf[t.number] != kNone)
            origins.push_back(flatOf[t.number]);
    std::sort(origins.begin(), origins.end());
    size_t nextOrigin = 0;

    std::vector<uint32_t>& arena = m_arena;
    arena.clear();
    std::vector<std::pair<uint32_t, uint32_t>>& ranges = m_ranges;
    ranges.assign(flat.size(), {0, 0});
    const auto timeOf = [&](uint32_t e) { return k.events[e].time; };
    for (uint32_t i = 0; i < flat.size();) {
        const FlatNode& f = flat[i];
        uint32_t begin = 0, end = 0;
        if (f.parent != kNone)
            std::tie(begin, end) = ranges[f.parent];
        const NodeTimes* own = f.number == kNone || k.slotOf[f.number] == kNone ? nullptr : &k.times[k.slotOf[f.number]];
        if (begin == end && (!own || own->events == 0)) {
            while (nextOrigin < origins.size() && origins[nextOrigin] <= i)
                ++nextOrigin;
            i = nextOrigin < origins.size() ? std::min(f.end, origins[nextOrigin]) : f.end;
            continue;
        }
        const HtmlNode& node = *f.node;
        if (begin < end) {
            // Reached: the entry exists when the node wrote it itself, and is
            // written otherwise unless an earlier sheet made it important.
            int64_t shield = kNever;
            if (own) {
                shield = own->importantSince;
            } else {
                const auto& groups = node.getStyleGroups();
                const auto entries = groups.find(k.group);
                if (entries != groups.end()) {
                    const auto entry = entries->second.find(k.property);
                    if (entry != entries->second.end() && entry->second.important)
                        shield = -1;
                }
            }
            uint32_t last = end;
            while (last > begin && timeOf(arena[last - 1]) >= shield)
                --last;
            if (last > begin && (!own || timeOf(arena[last - 1]) > own->lastWrite))
                reached.push_back({i, key, arena[last - 1]});
            end = last;
        }
        const auto merged = static_cast<uint32_t>(arena.size());
        if (!own || own->events == 0) {
            ranges[i] = {begin, end}; // the same events go on: share the range
        } else {
            const auto ownBegin = k.byNode.begin() + own->start;
            arena.resize(merged + (end - begin) + own->events);
            std::merge(arena.begin() + begin, arena.begin() + end, ownBegin, ownBegin + own->events,
                       arena.begin() + merged, [&](uint32_t a, uint32_t b) { return timeOf(a) < timeOf(b); });
            ranges[i] = {merged, static_cast<uint32_t>(arena.size())};
        }
        if (ranges[i].first < ranges[i].second && node.getType() == HtmlNode::Element)
            passed.push_back({i, key, arena[ranges[i].second - 1]});
        ++i;
    }
}
