#include "html/stylespread.h"

#include <algorithm>
#include <tuple>

InheritedSpread::Key& InheritedSpread::key(const std::string& group, const std::string& property)
{
    for (Key& k : m_keys)
        if (k.property == property && k.group == group)
            return k;
    return m_keys.emplace_back(Key{group, property, {}, {}, {}});
}

void InheritedSpread::ownWrite(HtmlNode& node, const std::string& group, const std::string& property,
                               const std::string& value, bool important, const std::string* source)
{
    Key& k = key(group, property);
    const uint32_t number = m_numbers.try_emplace(&node, static_cast<uint32_t>(m_numbers.size())).first->second;
    if (k.slotOf.size() <= number)
        k.slotOf.resize(number + 1, kNone);
    if (k.slotOf[number] == kNone) {
        k.slotOf[number] = static_cast<uint32_t>(k.times.size());
        k.times.emplace_back();
    }
    NodeTimes& times = k.times[k.slotOf[number]];
    const int64_t now = m_time++;
    times.lastWrite = now;
    if (important && times.importantSince == kNever)
        times.importantSince = now;
    if (!source)
        return;
    const auto index = static_cast<uint32_t>(k.events.size());
    k.events.push_back({now, &value, source});
    if (times.last != kNone)
        k.events[times.last].next = index;
    else
        times.first = index;
    times.last = index;
}

void InheritedSpread::apply(HtmlNode& root)
{
    if (std::none_of(m_keys.begin(), m_keys.end(), [](const Key& k) { return !k.events.empty(); }))
        return;
    // The tree in pre-order, parents before children, each with its number.
    std::vector<FlatNode> flat;
    std::vector<std::pair<HtmlNode*, uint32_t>> pending{{&root, kNone}};
    while (!pending.empty()) {
        const auto [node, parent] = pending.back();
        pending.pop_back();
        const auto found = m_numbers.find(node);
        const auto self = static_cast<uint32_t>(flat.size());
        flat.push_back({node, parent, found == m_numbers.end() ? kNone : found->second});
        for (auto it = node->getChildren().rbegin(); it != node->getChildren().rend(); ++it)
            pending.emplace_back(it->get(), self);
    }
    for (Key& k : m_keys) {
        if (k.events.empty())
            continue;
        k.slotOf.resize(m_numbers.size(), kNone);
        applyKey(flat, k);
    }
}

// Each node holds the spread events that reach its children (those that
// passed it, and its own) as a time-ordered range of the arena. An event
// passes a node unless the node's entry was important by then; a node takes
// the latest event that reached it when that came after its own last write.
void InheritedSpread::applyKey(const std::vector<FlatNode>& flat, Key& k)
{
    std::vector<uint32_t> arena;
    std::vector<std::pair<uint32_t, uint32_t>> ranges(flat.size());
    std::vector<uint32_t> ownEvents;
    const auto timeOf = [&](uint32_t e) { return k.events[e].time; };
    for (size_t i = 0; i < flat.size(); ++i) {
        const FlatNode& f = flat[i];
        uint32_t begin = 0, end = 0;
        if (f.parent != kNone)
            std::tie(begin, end) = ranges[f.parent];
        const NodeTimes* own = f.number == kNone || k.slotOf[f.number] == kNone ? nullptr : &k.times[k.slotOf[f.number]];
        ranges[i] = {0, 0};
        if (begin == end && (!own || own->first == kNone))
            continue;
        HtmlNode& node = *f.node;
        if (begin < end) {
            int64_t shield = kNever;
            if (own) {
                shield = own->importantSince;
            } else {
                // Written by no rule of this sheet: important only from an earlier one.
                const auto& groups = node.getStyleGroups();
                if (const auto g = groups.find(k.group); g != groups.end())
                    if (const auto e = g->second.find(k.property); e != g->second.end() && e->second.important)
                        shield = -1;
            }
            while (end > begin && timeOf(arena[end - 1]) >= shield)
                --end;
            if (end > begin) {
                const Event& latest = k.events[arena[end - 1]];
                if (!own || latest.time > own->lastWrite) {
                    HtmlStyleEntry& entry = node.styleGroups()[k.group][k.property];
                    entry.value = *latest.value;
                    entry.source = *latest.source;
                    entry.important = false;
                }
            }
        }
        ownEvents.clear();
        for (uint32_t e = own ? own->first : kNone; e != kNone; e = k.events[e].next)
            ownEvents.push_back(e);
        const auto merged = static_cast<uint32_t>(arena.size());
        if (ownEvents.empty()) {
            ranges[i] = {begin, end}; // the same events go on: share the range
        } else {
            arena.resize(merged + (end - begin) + ownEvents.size());
            std::merge(arena.begin() + begin, arena.begin() + end, ownEvents.begin(), ownEvents.end(),
                       arena.begin() + merged, [&](uint32_t a, uint32_t b) { return timeOf(a) < timeOf(b); });
            ranges[i] = {merged, static_cast<uint32_t>(arena.size())};
        }
        if (ranges[i].first < ranges[i].second && node.getType() == HtmlNode::Element)
            node.inheritedStyles()[k.group][k.property] = *k.events[arena[ranges[i].second - 1]].value;
    }
}
