#include "html/stylecascade.h"

#include <algorithm>
#include <array>
#include <span>
#include <unordered_set>
#include <vector>

#include "base/stdext/string.h"
#include "html/htmlselector.h"
#include "html/stylespread.h"
#include "ui/uiwidget.h"

namespace {

// Sorted for the binary search.
constexpr std::array<std::string_view, 21> kInheritedProperties = {
    "color", "cursor", "direction", "font", "font-family", "font-scale", "font-size",
    "font-style", "font-variant", "font-weight", "hyphens", "letter-spacing", "line-height", "text-align",
    "text-indent", "text-lang", "text-transform", "unicode-bidi", "white-space", "word-spacing", "writing-mode"};
static_assert(std::is_sorted(kInheritedProperties.begin(), kInheritedProperties.end()));

const std::string kStylesGroup = "styles";

template<typename Map, typename Key, typename Value>
void assign(Map& map, const Key& key, const Value& value)
{
    auto [it, inserted] = map.try_emplace(key, value);
    if (!inserted)
        it->second = value;
}

constexpr uint32_t kNoKey = UINT32_MAX;

// One group a rule records into, with the spread key of each declaration.
struct Target
{
    std::string group;
    std::vector<uint32_t> keys; // per declaration; kNoKey when not inherited
    std::vector<uint32_t> slots; // per declaration: its (group, property) slot
    uint32_t emptySlot = 0; // the group's slot without a property, for a rule without declarations
};

// One (group, property) pair that the sheet writes. Slots are numbered in
// the style maps' bytewise order, group first, so that sorting a node's
// slot numbers sorts its writes as the maps want them.
struct Slot
{
    const std::string* group;
    const std::string* property; // null: only the group is made
    uint32_t groupRank;
    uint32_t spreadKeys; // inherited properties the sheet spreads in the group: room kept for them
    SharedStringCopies key = {}; // the property as the maps hold it, one for every node
};

// What a rule needs per matched node, worked out once per rule.
struct PreparedRule
{
    const css::Rule* rule;
    std::vector<SharedStringCopies> values; // per declaration: one string for every node it lands on
    std::vector<Target> targets; // [0] is "styles"
    std::vector<std::vector<uint32_t>> groups; // per selector: its "$state" / "$!state" targets
    bool universal = false;
    bool anyState = false;
    bool mixed = false; // some selectors name states, some do not
};

uint32_t targetOf(PreparedRule& p, std::string group, InheritedSpread& spread)
{
    for (size_t i = 0; i < p.targets.size(); ++i)
        if (p.targets[i].group == group)
            return static_cast<uint32_t>(i);
    Target& t = p.targets.emplace_back();
    t.group = std::move(group);
    for (const css::Declaration& d : p.rule->declarations)
        t.keys.push_back(isInheritedProperty(d.property) ? spread.keyOf(t.group, d.property) : kNoKey);
    return static_cast<uint32_t>(p.targets.size() - 1);
}

PreparedRule prepare(const css::Rule& rule, const std::string& joined, InheritedSpread& spread)
{
    PreparedRule p{&rule, {}, {}, {}, joined == "*"};
    p.values.reserve(rule.declarations.size());
    for (const css::Declaration& d : rule.declarations)
        p.values.emplace_back(SharedString(d.value));
    targetOf(p, kStylesGroup, spread);
    for (const auto& conditions : rule.stateConditions) {
        auto& names = p.groups.emplace_back();
        for (const css::StateCondition& c : conditions)
            names.push_back(targetOf(p, (c.negated ? "$!" : "$") + c.name, spread));
        p.anyState = p.anyState || !conditions.empty();
        p.mixed = p.mixed || conditions.empty();
    }
    p.mixed = p.mixed && p.anyState;
    p.groups.resize(rule.selectors.size());
    return p;
}

// Each name's place among all of them in bytewise order.
template<typename Names>
std::vector<uint32_t> ranksOf(const Names& names)
{
    std::vector<std::string_view> sorted(names.begin(), names.end());
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::vector<uint32_t> ranks;
    ranks.reserve(names.size());
    for (const auto& name : names)
        ranks.push_back(static_cast<uint32_t>(std::lower_bound(sorted.begin(), sorted.end(), name) - sorted.begin()));
    return ranks;
}

// Numbers every (group, property) pair of the sheet in map order.
std::vector<Slot> numberSlots(std::vector<PreparedRule>& rules, const InheritedSpread& spread)
{
    std::vector<std::string_view> groups, properties;
    for (const PreparedRule& p : rules) {
        for (const Target& t : p.targets)
            groups.push_back(t.group);
        for (const css::Declaration& d : p.rule->declarations)
            properties.push_back(d.property);
    }
    const std::vector<uint32_t> groupRanks = ranksOf(groups), propertyRanks = ranksOf(properties);
    // (group rank, property rank or UINT32_MAX for none, where the slot number goes)
    struct Use
    {
        uint32_t groupRank, propertyRank;
        uint32_t* slot;
        Slot info;
    };
    std::vector<Use> uses;
    size_t g = 0, d = 0;
    for (PreparedRule& p : rules) {
        const auto& declarations = p.rule->declarations;
        for (Target& t : p.targets) {
            const uint32_t groupRank = groupRanks[g++];
            const uint32_t spreadKeys = spread.keysIn(t.group);
            t.slots.resize(declarations.size());
            uses.push_back({groupRank, UINT32_MAX, &t.emptySlot, {&t.group, nullptr, groupRank, spreadKeys}});
            for (size_t i = 0; i < declarations.size(); ++i)
                uses.push_back({groupRank, propertyRanks[d + i], &t.slots[i],
                                {&t.group, &declarations[i].property, groupRank, spreadKeys}});
        }
        d += declarations.size();
    }
    std::sort(uses.begin(), uses.end(), [](const Use& a, const Use& b) {
        return std::tie(a.groupRank, a.propertyRank) < std::tie(b.groupRank, b.propertyRank);
    });
    std::vector<Slot> slots;
    for (size_t i = 0; i < uses.size(); ++i) {
        if (i == 0 || uses[i].groupRank != uses[i - 1].groupRank || uses[i].propertyRank != uses[i - 1].propertyRank) {
            slots.push_back(uses[i].info);
            if (uses[i].info.property)
                slots.back().key = SharedStringCopies(SharedString(*uses[i].info.property));
        }
        *uses[i].slot = static_cast<uint32_t>(slots.size() - 1);
    }
    return slots;
}

// Each spread key's (group, property) slot.
std::vector<uint32_t> keySlots(const std::vector<PreparedRule>& rules, const InheritedSpread& spread)
{
    std::vector<uint32_t> slots(spread.keyCount(), kNoKey);
    for (const PreparedRule& p : rules)
        for (const Target& t : p.targets)
            for (size_t i = 0; i < t.keys.size(); ++i)
                if (t.keys[i] != kNoKey)
                    slots[t.keys[i]] = t.slots[i];
    return slots;
}

// A rule matched a node: its declarations go into one group of the node.
// The writes are made per node once every rule has matched, in this order.
struct Match
{
    uint32_t node; // the node's number
    uint32_t rule;
    uint32_t target;
    bool spreads;
    int64_t time; // of the first declaration; the others follow it
};

class Recorder
{
public:
    Recorder(InheritedSpread& spread, std::vector<Slot> slots) : m_spread(spread), m_slots(std::move(slots))
    {
        m_states.resize(m_slots.size());
    }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
    void add(HtmlNode& node, uint32_t rule, uint32_t target, bool spreads, size_t declarations)
    {
        const uint32_t number = m_spread.numberOf(node);
        if (number == m_nodes.items.size()) // kept while the node is at hand: later it mostly misses the cache
            m_nodes.items.push_back({&node, &node.getStyleGroups(), &node.getWidget()->getHtmlId()});
        m_matches.items.push_back({number, rule, target, spreads, m_time});
        m_time += static_cast<int64_t>(declarations);
    }
    // Works out each node's own writes, in tree order, and hands the
    // inherited ones to the spread.
    void collect(const std::vector<PreparedRule>& rules);
    // Once the spread is applied: writes every node's maps, once each, in
    // key order. keySlots: the slot of each spread key.
    void write(const std::vector<uint32_t>& keySlots);

private:
    // A slot's writes on the node at hand so far.
    struct State
    {
        const SharedStringCopies* last = nullptr; // the value the entry gets; null: none
        bool important = false; // last's
        bool touched = false;
        bool locked = false; // important already: later writes are dropped
    };
    // An entry a node ends with; value null: only its group is made.
    struct Write
    {
        uint32_t slot;
        const SharedStringCopies* value;
        const SharedStringCopies* source; // null: none
        bool important;
    };
    // earlier: the node's groups from earlier sheets, null when none; htmlId: its widget's.
    void record(const HtmlNode::StyleGroups* earlier, const std::string& htmlId, uint32_t number, const Match& m,
                const PreparedRule& p);
    State& touch(const HtmlNode::StyleGroups* earlier, uint32_t slot)
    {
        State& state = m_states[slot];
        return state.touched ? state : firstTouch(earlier, slot, state);
    }
    State& firstTouch(const HtmlNode::StyleGroups* earlier, uint32_t slot, State& state);
    void keepOwn(uint32_t number);
    void writeGroups(HtmlNode::StyleGroups& groups) const;
    void writeInherited(HtmlNode::InheritedStyles& inherited, std::span<const InheritedSpread::Value> passed,
                        const std::vector<uint32_t>& keySlots) const;
    void writeNode(HtmlNode& node, uint32_t number, std::span<const InheritedSpread::Value> reached,
                   std::span<const InheritedSpread::Value> passed, const std::vector<uint32_t>& keySlots);
    InheritedSpread& m_spread;
    std::vector<Slot> m_slots;
    std::vector<State> m_states; // by slot, reset after each node
    std::vector<uint32_t> m_touched; // the node's slots
    std::vector<SharedStringCopies> m_sources; // by number: the HTML id its spread values carry, made at its first
    // Tags of the kept rooms (see Reused).
    struct Starts;
    struct Order;
    struct Fill;
    struct Numbered
    {
        HtmlNode* node;
        const HtmlNode::StyleGroups* groups; // from earlier sheets
        const std::string* htmlId; // its widget's
    };
    Reused<Numbered, Match> m_nodes; // by number
    Reused<Write, Write> m_own; // every node's own writes, each node's in slot order
    Reused<std::pair<uint32_t, uint32_t>, Write> m_ownRange; // by number: its range of m_own
    std::vector<Write> m_writes; // the node at hand's, own and spread merged
    Reused<Match, Match> m_matches;
    int64_t m_time = 0;
};


// One counting sort of the matches by node keeps each node's in match order.
void Recorder::collect(const std::vector<PreparedRule>& rules)
{
    // The matches sorted by node in tree order, each node's in match order,
    // so that the pass below reads them front to back.
    const std::vector<Match>& matches = m_matches.items;
    const size_t nodes = m_nodes.items.size();
    const std::vector<uint32_t> tree = m_spread.treeOrder(); // every number once
    Reused<uint32_t, Fill> rank; // by number: its place in tree
    rank.items.resize(nodes);
    for (uint32_t r = 0; r < tree.size(); ++r)
        rank.items[tree[r]] = r;
    Reused<uint32_t, Starts> starts;
    nodeStarts(starts.items, matches, nodes, [&](const Match& m) { return rank.items[m.node]; });
    Reused<Match, Order> sorted;
    sorted.items.resize(matches.size());
    {
        Reused<uint32_t, Write> fill;
        fill.items.assign(starts.items.begin(), starts.items.end() - 1);
        for (const Match& m : matches)
            sorted.items[fill.items[rank.items[m.node]]++] = m;
    }
    m_ownRange.items.assign(nodes, {0, 0});
    m_sources.resize(nodes);
    // The nodes' styles and widgets mostly miss the cache by now: they are
    // asked for a few nodes ahead.
    constexpr uint32_t kAhead = 4;
    const auto prefetch = [&](uint32_t r) {
        if (r < tree.size()) {
            __builtin_prefetch(m_nodes.items[tree[r]].groups);
            __builtin_prefetch(m_nodes.items[tree[r]].htmlId);
        }
    };
    for (uint32_t r = 0; r < kAhead; ++r)
        prefetch(r);
    for (uint32_t r = 0; r < tree.size(); ++r) {
        prefetch(r + kAhead);
        const uint32_t n = tree[r];
        const Numbered& node = m_nodes.items[n];
        const HtmlNode::StyleGroups* earlier = node.groups->empty() ? nullptr : node.groups;
        for (uint32_t o = starts.items[r]; o < starts.items[r + 1]; ++o) {
            const Match& m = sorted.items[o];
            record(earlier, *node.htmlId, n, m, rules[m.rule]);
        }
        keepOwn(n);
    }
}

void Recorder::write(const std::vector<uint32_t>& keySlots)
{
    for (uint32_t i = 0; i < m_spread.flatSize(); ++i) {
        const uint32_t number = m_spread.flatNumber(i);
        writeNode(m_spread.flatNode(i), number, m_spread.reachedAt(i), m_spread.passedAt(i), keySlots);
    }
    for (const uint32_t n : m_spread.outsideFlat()) // outside root: still written, after the rest
        writeNode(*m_nodes.items[n].node, n, {}, {}, keySlots);
}

// First write of a slot on the node: an entry made important by an earlier sheet stays.
Recorder::State& Recorder::firstTouch(const HtmlNode::StyleGroups* earlier, uint32_t slot, State& state)
{
    state.touched = true;
    m_touched.push_back(slot);
    const Slot& s = m_slots[slot];
    if (s.property && earlier) {
        const auto entries = earlier->find(*s.group);
        if (entries != earlier->end()) {
            const auto entry = entries->second.find(s.key.text());
            state.locked = entry != entries->second.end() && entry->second.important;
        }
    }
    return state;
}

// A property's writes in time order: each overwrites the last until one is
// important; none lands on an entry that was important already.
void Recorder::record(const HtmlNode::StyleGroups* earlier, const std::string& htmlId, uint32_t number,
                      const Match& m, const PreparedRule& p)
{
    const Target& t = p.targets[m.target];
    const auto& declarations = p.rule->declarations;
    if (declarations.empty()) // the group still exists
        touch(earlier, t.emptySlot);
    for (size_t i = 0; i < declarations.size(); ++i) {
        State& state = touch(earlier, t.slots[i]);
        if (state.locked)
            continue;
        const bool important = declarations[i].important;
        state.last = &p.values[i];
        state.important = important;
        state.locked = important;
        if (t.keys[i] == kNoKey)
            continue;
        const SharedStringCopies* source = nullptr;
        if (m.spreads) {
            SharedStringCopies& id = m_sources[number];
            if (id.text().empty())
                id = SharedStringCopies(SharedString(htmlId));
            source = &id;
        }
        m_spread.ownWrite(number, t.keys[i], p.values[i], important, source, m.time + static_cast<int64_t>(i));
    }
}

void Recorder::keepOwn(uint32_t number)
{
    std::sort(m_touched.begin(), m_touched.end());
    std::vector<Write>& own = m_own.items;
    m_ownRange.items[number].first = static_cast<uint32_t>(own.size());
    for (const uint32_t slot : m_touched) {
        State& state = m_states[slot];
        own.push_back({slot, state.last, nullptr, state.last && state.important});
        state = State{};
    }
    m_ownRange.items[number].second = static_cast<uint32_t>(own.size());
    m_touched.clear();
}

// A spread value that reaches a slot replaces the node's own write: it came later.
void Recorder::writeNode(HtmlNode& node, uint32_t number, std::span<const InheritedSpread::Value> reached,
                         std::span<const InheritedSpread::Value> passed, const std::vector<uint32_t>& keySlots)
{
    const Write* own = m_own.items.data();
    const Write *ownAt = own, *ownEnd = own;
    if (number != InheritedSpread::kNone) {
        ownAt = own + m_ownRange.items[number].first;
        ownEnd = own + m_ownRange.items[number].second;
    }
    if (ownAt == ownEnd && reached.empty() && passed.empty())
        return;
    m_writes.clear();
    auto spreadAt = reached.begin();
    while (ownAt != ownEnd || spreadAt != reached.end()) {
        const uint32_t spreadSlot = spreadAt != reached.end() ? keySlots[spreadAt->key] : UINT32_MAX;
        if (ownAt != ownEnd && ownAt->slot < spreadSlot) {
            m_writes.push_back(*ownAt++);
            continue;
        }
        if (ownAt != ownEnd && ownAt->slot == spreadSlot)
            ++ownAt;
        m_writes.push_back({spreadSlot, spreadAt->value, spreadAt->source, false});
        ++spreadAt;
    }
    if (!m_writes.empty())
        writeGroups(node.styleGroups());
    if (!passed.empty())
        writeInherited(node.inheritedStyles(), passed, keySlots);
}

// Slots come in map order, so each map mostly grows at its end.
void Recorder::writeGroups(HtmlNode::StyleGroups& groups) const
{
    const std::vector<Write>& writes = m_writes;
    const auto sameGroup = [&](size_t a, size_t b) { return m_slots[writes[a].slot].groupRank == m_slots[writes[b].slot].groupRank; };
    size_t count = 1;
    for (size_t i = 1; i < writes.size(); ++i)
        count += !sameGroup(i - 1, i);
    groups.reserve(groups.size() + count);
    for (size_t g = 0; g < writes.size();) {
        size_t end = g + 1;
        while (end < writes.size() && sameGroup(g, end))
            ++end;
        HtmlStyleMap& entries = groups.try_emplace_back(*m_slots[writes[g].slot].group).first->second;
        entries.reserve(entries.size() + (end - g));
        for (; g < end; ++g) {
            const Write& w = writes[g];
            if (!w.value)
                continue;
            HtmlStyleEntry made{w.value->copy(), w.source ? w.source->copy() : SharedString(), w.important};
            const auto [it, inserted] = entries.try_emplace_back(m_slots[w.slot].key.copy(), std::move(made));
            if (!inserted) // left as it was: only an insertion takes it
                it->second = std::move(made);
        }
    }
}

void Recorder::writeInherited(HtmlNode::InheritedStyles& inherited, std::span<const InheritedSpread::Value> passed,
                              const std::vector<uint32_t>& keySlots) const
{
    const auto slotOf = [&](size_t i) -> const Slot& { return m_slots[keySlots[passed[i].key]]; };
    size_t count = 1;
    for (size_t i = 1; i < passed.size(); ++i)
        count += slotOf(i - 1).groupRank != slotOf(i).groupRank;
    inherited.reserve(inherited.size() + count);
    for (size_t g = 0; g < passed.size();) {
        size_t end = g + 1;
        while (end < passed.size() && slotOf(end).groupRank == slotOf(g).groupRank)
            ++end;
        auto& values = inherited.try_emplace_back(*slotOf(g).group).first->second;
        values.reserve(values.size() + (end - g));
        for (; g < end; ++g) {
            const auto [it, inserted] = values.try_emplace_back(slotOf(g).key.copy(), passed[g].value->copy());
            if (!inserted)
                it->second = passed[g].value->copy();
        }
    }
}

// The document's matches of a selector list; with a subtree, only those in it.
struct Matcher
{
    HtmlNode& root;
    const HtmlNodePtr& subtree;
    HtmlNodeList operator()(std::string_view list) const
    {
        return subtree ? querySelectorAllWithin(root, list, subtree) : root.querySelectorAll(list);
    }
};

// For a rule whose list mixes selectors with and without states: the nodes
// each selector matches on its own, so that each records only its own groups.
std::vector<std::unordered_set<const HtmlNode*>> matchesPerSelector(const Matcher& match, const css::Rule& rule)
{
    std::vector<std::unordered_set<const HtmlNode*>> sets(rule.selectors.size());
    for (size_t i = 0; i < rule.selectors.size(); ++i)
        for (const HtmlNodePtr& node : match(rule.selectors[i]))
            sets[i].insert(node.get());
    return sets;
}

void matchRule(const Matcher& match, const PreparedRule& p, const std::string& joined, uint32_t index,
               Recorder& recorder)
{
    const css::Rule& rule = *p.rule;
    const size_t count = rule.declarations.size();
    const auto states = [&](HtmlNode& node, const std::vector<uint32_t>& groups) {
        for (const uint32_t group : groups)
            recorder.add(node, index, group, true, count);
    };
    std::vector<std::unordered_set<const HtmlNode*>> perSelector;
    if (p.mixed)
        perSelector = matchesPerSelector(match, rule);

    for (const HtmlNodePtr& node : match(joined)) {
        if (!node->getWidget() || node->isProcessed())
            continue;
        if (!p.anyState) {
            recorder.add(*node, index, 0, !p.universal, count);
        } else if (!p.mixed) {
            // Every state of the list, whichever selector matched.
            for (const auto& groups : p.groups)
                states(*node, groups);
        } else {
            for (size_t i = 0; i < rule.selectors.size(); ++i) {
                if (!perSelector[i].contains(node.get()))
                    continue;
                if (p.groups[i].empty())
                    recorder.add(*node, index, 0, true, count);
                else
                    states(*node, p.groups[i]);
            }
        }
    }
}

} // namespace

void applyStyleSheet(const HtmlNodePtr& documentRoot, const css::StyleSheet& styleSheet)
{
    applyStyleSheet(documentRoot, styleSheet, nullptr);
}

void applyStyleSheet(const HtmlNodePtr& documentRoot, const css::StyleSheet& styleSheet, const HtmlNodePtr& subtree)
{
    if (!documentRoot)
        return;
    // The spread's room is kept for the next sheet, like the Reused vectors.
    thread_local std::unique_ptr<InheritedSpread> t_spare;
    std::unique_ptr<InheritedSpread> kept = t_spare ? std::move(t_spare) : std::make_unique<InheritedSpread>();
    kept->reset();
    InheritedSpread& spread = *kept;
    std::vector<PreparedRule> rules;
    std::vector<std::string> lists;
    for (const css::Rule& rule : styleSheet.rules) {
        if (rule.selectors.empty())
            continue;
        lists.push_back(stdext::join(rule.selectors, ","));
        rules.push_back(prepare(rule, lists.back(), spread));
    }
    Recorder recorder(spread, numberSlots(rules, spread));
    const Matcher match{*documentRoot, subtree};
    for (size_t i = 0; i < rules.size(); ++i)
        matchRule(match, rules[i], lists[i], static_cast<uint32_t>(i), recorder);
    // Writes happen inside subtree only, and spread only downwards.
    spread.flatten(subtree ? *subtree : *documentRoot);
    recorder.collect(rules);
    spread.apply();
    recorder.write(keySlots(rules, spread));
    t_spare = std::move(kept);
}

void propagateInherited(const std::string& source, HtmlNode& node, const std::string& group,
                        const std::string& property, const std::string& value)
{
    // A walk of our own rather than recursion: trees built by hand have no
    // depth limit. The stack is kept between calls: the cascade makes many.
    thread_local std::vector<HtmlNode*> pending;
    const size_t base = pending.size(); // a caller further up may still use the stack
    // One string each for the whole subtree.
    const SharedString sharedProperty(property), sharedValue(value), sharedSource(source);
    pending.push_back(&node);
    while (pending.size() > base) {
        HtmlNode& current = *pending.back();
        pending.pop_back();
        if (current.getType() == HtmlNode::Element)
            assign(current.inheritedStyles()[group], sharedProperty, sharedValue);
        for (const HtmlNodePtr& child : current.getChildren()) {
            auto [it, inserted] = child->styleGroups()[group].try_emplace(sharedProperty);
            HtmlStyleEntry& entry = it->second;
            if (!inserted && entry.important)
                continue; // an important entry shields its whole subtree
            entry.value = sharedValue;
            entry.source = sharedSource;
            pending.push_back(child.get());
        }
    }
}

bool isInheritedProperty(std::string_view name)
{
    if (name.starts_with('*'))
        name.remove_prefix(1);
    return std::binary_search(kInheritedProperties.begin(), kInheritedProperties.end(), name);
}

namespace {

template<typename Map>
void parseInlinePieces(std::string_view text, Map& map)
{
    for (std::string piece : stdext::split(text, ";")) {
        stdext::trim(piece);
        // Split at the first ':' only: a value such as a URL keeps its own colons.
        const size_t colon = piece.find(':');
        if (colon == std::string::npos)
            continue;
        std::string property = piece.substr(0, colon);
        std::string value = piece.substr(colon + 1);
        stdext::trim(property);
        stdext::trim(value);
        if (property.empty() || value.empty())
            continue;
        map[std::move(property)] = std::move(value);
    }
}

} // namespace

void parseInlineStyle(std::string_view text, std::map<std::string, std::string>& map)
{
    parseInlinePieces(text, map);
}

void parseInlineStyle(std::string_view text, HtmlNode::InlineStyle& map)
{
    parseInlinePieces(text, map);
}
