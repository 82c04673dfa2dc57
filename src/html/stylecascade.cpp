#include "html/stylecascade.h"

#include <algorithm>
#include <array>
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

template<typename Map>
void assign(Map& map, const std::string& key, const std::string& value)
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
};

// What a rule needs per matched node, worked out once per rule.
struct PreparedRule
{
    const css::Rule& rule;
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
    for (const css::Declaration& d : p.rule.declarations)
        t.keys.push_back(isInheritedProperty(d.property) ? spread.keyOf(t.group, d.property) : kNoKey);
    return static_cast<uint32_t>(p.targets.size() - 1);
}

PreparedRule prepare(const css::Rule& rule, const std::string& joined, InheritedSpread& spread)
{
    PreparedRule p{rule, {}, {}, joined == "*"};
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

// Writes the rule's declarations into one group of node, and spreads the
// inherited ones that were written.
void record(HtmlNode& node, const Target& target, const PreparedRule& p, bool spreads, InheritedSpread& spread)
{
    const auto& declarations = p.rule.declarations;
    HtmlStyleMap& entries = node.styleGroups()[target.group];
    if (entries.empty())
        entries.reserve(declarations.size());
    const std::string* source = spreads ? &node.getWidget()->getHtmlId() : nullptr;
    uint32_t number = kNoKey; // the node's in spread, asked once
    for (size_t i = 0; i < declarations.size(); ++i) {
        const css::Declaration& d = declarations[i];
        auto [it, inserted] = entries.try_emplace(d.property);
        HtmlStyleEntry& entry = it->second;
        if (!inserted && entry.important)
            continue;
        entry.value = d.value;
        entry.source.clear();
        entry.important = d.important;
        if (target.keys[i] == kNoKey)
            continue;
        if (number == kNoKey)
            number = spread.numberOf(node);
        spread.ownWrite(number, target.keys[i], d.value, d.important, source);
    }
}

void recordStates(HtmlNode& node, const std::vector<uint32_t>& groups, const PreparedRule& p, InheritedSpread& spread)
{
    for (const uint32_t group : groups)
        record(node, p.targets[group], p, true, spread);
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

void applyRule(const Matcher& match, const css::Rule& rule, InheritedSpread& spread)
{
    const std::string joined = stdext::join(rule.selectors, ",");
    const PreparedRule p = prepare(rule, joined, spread);
    std::vector<std::unordered_set<const HtmlNode*>> perSelector;
    if (p.mixed)
        perSelector = matchesPerSelector(match, rule);

    for (const HtmlNodePtr& node : match(joined)) {
        if (!node->getWidget() || node->isProcessed())
            continue;
        if (!p.anyState) {
            record(*node, p.targets[0], p, !p.universal, spread);
        } else if (!p.mixed) {
            // Every state of the list, whichever selector matched.
            for (const auto& groups : p.groups)
                recordStates(*node, groups, p, spread);
        } else {
            for (size_t i = 0; i < rule.selectors.size(); ++i) {
                if (!perSelector[i].contains(node.get()))
                    continue;
                if (p.groups[i].empty())
                    record(*node, p.targets[0], p, true, spread);
                else
                    recordStates(*node, p.groups[i], p, spread);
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
    InheritedSpread spread;
    const Matcher match{*documentRoot, subtree};
    for (const css::Rule& rule : styleSheet.rules)
        if (!rule.selectors.empty())
            applyRule(match, rule, spread);
    // Writes happen inside subtree only, and spread only downwards.
    spread.apply(subtree ? *subtree : *documentRoot);
}

void propagateInherited(const std::string& source, HtmlNode& node, const std::string& group,
                        const std::string& property, const std::string& value)
{
    // A walk of our own rather than recursion: trees built by hand have no
    // depth limit. The stack is kept between calls: the cascade makes many.
    thread_local std::vector<HtmlNode*> pending;
    const size_t base = pending.size(); // a caller further up may still use the stack
    pending.push_back(&node);
    while (pending.size() > base) {
        HtmlNode& current = *pending.back();
        pending.pop_back();
        if (current.getType() == HtmlNode::Element)
            assign(current.inheritedStyles()[group], property, value);
        for (const HtmlNodePtr& child : current.getChildren()) {
            auto [it, inserted] = child->styleGroups()[group].try_emplace(property);
            HtmlStyleEntry& entry = it->second;
            if (!inserted && entry.important)
                continue; // an important entry shields its whole subtree
            entry.value = value;
            entry.source = source;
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
