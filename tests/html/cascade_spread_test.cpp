// applyStyleSheet spreads inherited values after a spreadSheet's rules rather than
// at every write; this compares it with spreading at every write, through
// propagateInherited, on seeded documents and sheets.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/stdext/string.h"
#include "cascade_widgets.h"
#include "html/stylecascade.h"

namespace {

class CascadeSpread : public WithLua
{
};

// Every node's groups and inherited map, sources by element index.
std::string state(const BoundDocument& doc)
{
    // The two documents have widgets of their own, so a source is written as the element's
    // position, which means the same in both.
    std::unordered_map<std::string, size_t> index;
    for (size_t i = 0; i < doc.elements.size(); ++i)
        if (doc.elements[i]->getWidget())
            index[doc.elements[i]->getWidget()->getHtmlId()] = i;
    std::string out;
    std::vector<HtmlNodePtr> stack{doc.root};
    while (!stack.empty()) {
        const HtmlNodePtr node = stack.back();
        stack.pop_back();
        out += "node " + node->getTag() + "\n";
        // A group without entries prints nothing here, so an empty group in only one of the
        // documents is no difference.
        for (const auto& [group, entries] : node->getStyleGroups())
            for (const auto& [property, e] : entries)
                out += "  " + group + " " + property + "=" + e.value + (e.important ? "!" : "") + " from " +
                       (e.source.empty() ? "-" : std::to_string(index.at(e.source))) + "\n";
        for (const auto& [group, values] : node->getInheritedStyles())
            for (const auto& [property, value] : values)
                out += "  inherited " + group + " " + property + "=" + value + "\n";
        // Pushed in reverse, so that the stack gives the children back in document order.
        for (auto it = node->getChildren().rbegin(); it != node->getChildren().rend(); ++it)
            stack.push_back(*it);
    }
    return out;
}

// The cascade with a spread at every write.
void applyEagerly(const HtmlNodePtr& root, const css::StyleSheet& spreadSheet)
{
    for (const css::Rule& rule : spreadSheet.rules) {
        const std::string joined = stdext::join(rule.selectors, ",");
        // Sorts the rule into one of three kinds: no selector names a state, every selector does,
        // or the list is mixed. The loop at the end chooses the groups by it.
        bool anyState = false, anyPlain = false;
        for (const auto& c : rule.stateConditions)
            (c.empty() ? anyPlain : anyState) = true;
        // The matches of each selector alone. Only a mixed list needs them, to tell which of its
        // selectors a node matched.
        std::vector<std::unordered_set<const HtmlNode*>> own(rule.selectors.size());
        for (size_t i = 0; i < rule.selectors.size(); ++i)
            for (const auto& n : root->querySelectorAll(rule.selectors[i]))
                own[i].insert(n.get());
        for (const HtmlNodePtr& node : root->querySelectorAll(joined)) {
            // Such nodes take no declarations of their own, but propagateInherited, called for an
            // ancestor, can still write to them.
            if (!node->getWidget() || node->isProcessed())
                continue;
            const auto write = [&](const std::string& group, bool spreads) {
                for (const css::Declaration& d : rule.declarations) {
                    // try_emplace leaves an existing entry as it is, so that its important flag
                    // can be looked at before anything is overwritten.
                    auto [it, inserted] = node->styleGroups()[group].try_emplace(d.property);
                    // A locked entry is neither written nor spread again, even if the new
                    // declaration is important too. This also holds within one rule: the first
                    // important declaration of a property wins.
                    if (!inserted && it->second.important)
                        continue;
                    // The empty source marks the value as the node's own, also where an inherited
                    // entry stood before.
                    it->second = {d.value, "", d.important};
                    // Spreading right here lets a later write, to this node or to a descendant,
                    // replace what was spread. This order is what the deferred version has to
                    // reproduce.
                    if (spreads && isInheritedProperty(d.property))
                        propagateInherited(node->getWidget()->getHtmlId(), *node, group, d.property, d.value);
                }
            };
            const auto states = [&](const std::vector<css::StateCondition>& conditions) {
                for (const auto& c : conditions)
                    write((c.negated ? "$!" : "$") + c.name, true);
            };
            // Without states the group is written once, at the first selector. In an all-state
            // list every selector's states are written, whichever one matched: "span:active,
            // div:active" writes $active twice on each match. In a mixed list such as ".a,
            // .c:hover" a node of class a gets only "styles", one of class c only "$hover", and
            // one with both classes gets both.
            for (size_t i = 0; i < rule.selectors.size(); ++i) {
                // Only a rule whose whole list is "*" does not spread; "*, i" is joined to "*,i"
                // and does.
                if (!anyState && i == 0)
                    write("styles", joined != "*");
                else if (anyState && !anyPlain)
                    states(rule.stateConditions[i]);
                else if (anyState && own[i].contains(node.get()))
                    rule.stateConditions[i].empty() ? write("styles", true) : states(rule.stateConditions[i]);
            }
        }
    }
}

// A random element with up to three children, about one in five of them the text "t". Elements at
// depth 4 get no children, which ends the recursion.
std::string element(std::mt19937& rng, int depth)
{
    static const char* const tags[] = {"div", "span", "b", "i"};
    static const char* const classes[] = {"", " class=a", " class=b", " class=c", " class='a c'"};
    const std::string tag = tags[rng() % 4];
    std::string s = "<" + tag + classes[rng() % 5] + ">";
    for (int n = depth < 4 ? rng() % 4 : 0; n > 0; --n)
        s += rng() % 5 == 0 ? "t" : element(rng, depth + 1);
    return s + "</" + tag + ">";
}

// Eight rules of up to three declarations each. Few selectors and properties make the rules
// collide often, while values up to v999 mostly show which write won. About one declaration in
// four is important.
std::string spreadSheet(std::mt19937& rng)
{
    static const char* const selectors[] = {".a", ".b", ".c", "div", "span", "*", ".a .b", "div > .c", "b:hover",
                                            ".b:not(:focus)", ".a, .c:hover", "*, i", "span:active, div:active"};
    static const char* const properties[] = {"color", "font-size", "*color", "margin", "text-align", "width"};
    std::string s;
    for (int r = 0; r < 8; ++r) {
        s += std::string(selectors[rng() % 13]) + " {";
        for (int d = rng() % 4; d > 0; --d)
            s += std::string(" ") + properties[rng() % 6] + ": v" + std::to_string(rng() % 1000) +
                 (rng() % 4 == 0 ? " !important" : "") + ";";
        s += " }\n";
    }
    return s;
}

TEST_F(CascadeSpread, SameAsSpreadingAtEveryWrite)
{
    // The fixed seed gives the same rounds at every run, so a reported failure can be repeated.
    std::mt19937 rng(54);
    int failures = 0;
    for (int round = 0; round < 250; ++round) {
        std::string html;
        for (int n = 1 + rng() % 3; n > 0; --n)
            html += element(rng, 0);
        const std::string first = spreadSheet(rng), second = spreadSheet(rng);
        // Both are parsed from the same text, so index i is the same element in each.
        BoundDocument deferred(html), eager(html);
        // Some nodes already bound, some without a widget.
        for (size_t i = 0; i < deferred.elements.size(); ++i) {
            // Drawn once per position, outside the loop over the documents, so that both are
            // prepared alike.
            const unsigned pick = rng() % 10;
            for (BoundDocument* doc : {&deferred, &eager}) {
                if (pick == 0) {
                    doc->elements[i]->setProcessed();
                } else if (pick == 1) {
                    // The widget's link goes first, while the node still leads to the widget. The
                    // destructor of BoundDocument skips nodes without a widget and would not clear
                    // it later.
                    doc->elements[i]->getWidget()->setHtmlNode(nullptr);
                    doc->elements[i]->setWidget(nullptr);
                }
            }
        }
        // The second sheet meets the entries, locks and inherited values left by the first, so
        // spreading across sheets is compared as well.
        for (const std::string& text : {first, second}) {
            applyStyleSheet(deferred.root, css::parse(text));
            applyEagerly(eager.root, css::parse(text));
        }
        // The counter only moves when the states differ, and the first three differences are
        // printed in full.
        if (state(deferred) != state(eager) && ++failures <= 3)
            ADD_FAILURE() << html << "\n" << first << "\n" << second << "\ndeferred:\n" << state(deferred) << "\neager:\n" << state(eager);
    }
    EXPECT_EQ(failures, 0);
}

} // namespace
