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

void assign(std::map<std::string, std::string>& map, const std::string& key, const std::string& value)
{
    auto [it, inserted] = map.try_emplace(key, value);
    if (!inserted)
        it->second = value;
}

// What a rule needs per matched node, worked out once per rule.
struct PreparedRule
{
    const css::Rule& rule;
    std::vector<std::vector<std::string>> groups; // per selector: "$state" / "$!state" names
    std::vector<char> inherited; // per declaration
    bool universal = false;
    bool anyState = false;
    bool mixed = false; // some selectors name states, some do not
};

PreparedRule prepare(const css::Rule& rule, const std::string& joined)
{
    PreparedRule p{rule, {}, {}, joined == "*"};
    for (const auto& conditions : rule.stateConditions) {
        auto& names = p.groups.emplace_back();
        for (const css::StateCondition& c : conditions)
            names.push_back((c.negated ? "$!" : "$") + c.name);
        p.anyState = p.anyState || !conditions.empty();
        p.mixed = p.mixed || conditions.empty();
    }
    p.mixed = p.mixed && p.anyState;
    p.groups.resize(rule.selectors.size());
    for (const css::Declaration& d : rule.declarations)
        p.inherited.push_back(isInheritedProperty(d.property));
    return p;
}

// Writes the rule's declarations into one group of node, and spreads the
// inherited ones that were written.
void record(HtmlNode& node, const std::string& group, const PreparedRule& p, bool spreads, InheritedSpread& spread)
{
    HtmlStyleMap& entries = node.styleGroups()[group];
    for (size_t i = 0; i < p.rule.declarations.size(); ++i) {
        const css::Declaration& d = p.rule.declarations[i];
        auto [it, inserted] = entries.try_emplace(d.property);
        HtmlStyleEntry& entry = it->second;
        if (!inserted && entry.important)
            continue;
        entry.value = d.value;
        entry.source.clear();
        entry.important = d.important;
        if (p.inherited[i])
            spread.ownWrite(node, group, d.property, d.value, d.important, spreads ? &node.getWidget()->getHtmlId() : nullptr);
    }
}

void recordStates(HtmlNode& node, const std::vector<std::string>& groups, const PreparedRule& p, InheritedSpread& spread)
{
    for (const std::string& group : groups)
        record(node, group, p, true, spread);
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
    const PreparedRule p = prepare(rule, joined);
    std::vector<std::unordered_set<const HtmlNode*>> perSelector;
    if (p.mixed)
        perSelector = matchesPerSelector(match, rule);

    for (const HtmlNodePtr& node : match(joined)) {
        if (!node->getWidget() || node->isProcessed())
            continue;
        if (!p.anyState) {
            record(*node, kStylesGroup, p, !p.universal, spread);
        } else if (!p.mixed) {
            // Every state of the list, whichever selector matched.
            for (const auto& groups : p.groups)
                recordStates(*node, groups, p, spread);
        } else {
            for (size_t i = 0; i < rule.selectors.size(); ++i) {
                if (!perSelector[i].contains(node.get()))
                    continue;
                if (p.groups[i].empty())
                    record(*node, kStylesGroup, p, true, spread);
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

void parseInlineStyle(std::string_view text, std::map<std::string, std::string>& map)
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
