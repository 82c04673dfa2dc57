// A fragment build cascades onto its own subtree only; this compares that
// with the cascade over the whole document, on seeded documents, fragments
// and sheets whose selectors reach across the fragment's edge (ancestors,
// siblings, positions, ids shared with the document).
#include <gtest/gtest.h>

#include <algorithm>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "cascade_widgets.h"
#include "html/css.h"
#include "html/htmlselector.h"
#include "html/stylecascade.h"

namespace {

class CascadeFragment : public WithLua
{
};

// A bound document with one fragment inserted into it, as a build leaves it
// before its cascade: the document's elements bound, the fragment's not.
struct Scene
{
    BoundDocument document;
    BoundDocument fragment;
    HtmlNodePtr top;

    Scene(const std::string& html, const std::string& fragmentHtml, size_t parentPick, size_t indexPick)
        : document(html), fragment(fragmentHtml), top(fragment.root->getChildren().front())
    {
        for (const HtmlNodePtr& node : document.elements)
            node->setProcessed();
        const HtmlNodePtr& parent = document.elements[parentPick % document.elements.size()];
        parent->insertChild(top, indexPick % (parent->getChildren().size() + 1));
    }
};

// Every node's groups and inherited map; sources by element index.
std::string state(const Scene& scene)
{
    std::unordered_map<std::string, size_t> index;
    size_t i = 0;
    for (const auto* list : {&scene.document.elements, &scene.fragment.elements})
        for (const HtmlNodePtr& node : *list)
            index[node->getWidget()->getHtmlId()] = i++;
    std::string out;
    std::vector<HtmlNodePtr> stack{scene.document.root};
    while (!stack.empty()) {
        const HtmlNodePtr node = stack.back();
        stack.pop_back();
        out += "node " + node->getTag() + "\n";
        for (const auto& [group, entries] : node->getStyleGroups())
            for (const auto& [property, e] : entries) {
                const auto found = index.find(e.source);
                out += "  " + group + " " + property + "=" + e.value + (e.important ? "!" : "") + " from " +
                       (e.source.empty() ? "-" : found == index.end() ? "?" : std::to_string(found->second)) + "\n";
            }
        for (const auto& [group, values] : node->getInheritedStyles())
            for (const auto& [property, value] : values)
                out += "  inherited " + group + " " + property + "=" + value + "\n";
        for (auto it = node->getChildren().rbegin(); it != node->getChildren().rend(); ++it)
            stack.push_back(*it);
    }
    return out;
}

std::string element(std::mt19937& rng, int depth, int maxDepth)
{
    static const char* const tags[] = {"div", "span", "b", "i"};
    static const char* const attributes[] = {"", " class=a", " class=b", " class=c", " class='a c'", " id=x", " id=y", " title=t"};
    const std::string tag = tags[rng() % 4];
    std::string s = "<" + tag + attributes[rng() % 8] + ">";
    for (int n = depth < maxDepth ? rng() % 4 : 0; n > 0; --n)
        s += rng() % 5 == 0 ? "t" : element(rng, depth + 1, maxDepth);
    return s + "</" + tag + ">";
}

std::string sheet(std::mt19937& rng)
{
    static const char* const selectors[] = {
        ".a", "div", "*", ".a .b", "div > .c", "#x", "#x > span", "#y .a", ".a + .b", ".b ~ div", "span + *",
        ":first-child", ":last-child", "div:nth-child(2n+1)", ":nth-last-child(2)", ":only-child", "b:first-of-type",
        ":empty", ":not(.a)", ".a:has(.c)", "[title]", "[class~=c] i", ".c:hover", ".a, .c:hover", "*, i",
        ":root > div", "div div div", ".missing", ".missing span"};
    constexpr size_t count = sizeof(selectors) / sizeof(selectors[0]);
    static const char* const properties[] = {"color", "font-size", "*color", "margin", "text-align", "width"};
    std::string s;
    for (int r = 0; r < 10; ++r) {
        s += std::string(selectors[rng() % count]) + " {";
        for (int d = 1 + rng() % 3; d > 0; --d)
            s += std::string(" ") + properties[rng() % 6] + ": v" + std::to_string(rng() % 1000) +
                 (rng() % 4 == 0 ? " !important" : "") + ";";
        s += " }\n";
    }
    return s;
}

TEST_F(CascadeFragment, SameStylesAsTheWholeDocumentCascade)
{
    std::mt19937 rng(56);
    int failures = 0;
    for (int round = 0; round < 300; ++round) {
        std::string html;
        for (int n = 1 + rng() % 3; n > 0; --n)
            html += element(rng, 0, 3);
        const std::string fragmentHtml = element(rng, 0, 2);
        const size_t parentPick = rng(), indexPick = rng();
        const std::string first = sheet(rng), second = sheet(rng);
        Scene whole(html, fragmentHtml, parentPick, indexPick), scoped(html, fragmentHtml, parentPick, indexPick);
        for (const std::string& text : {first, second}) {
            applyStyleSheet(whole.document.root, css::parse(text));
            applyStyleSheet(scoped.document.root, css::parse(text), scoped.top);
        }
        if (state(whole) != state(scoped) && ++failures <= 3)
            ADD_FAILURE() << html << "\nfragment " << fragmentHtml << "\n" << first << "\n" << second << "\nwhole:\n"
                          << state(whole) << "\nscoped:\n" << state(scoped);
    }
    EXPECT_EQ(failures, 0);
}

// The reduced query finds the nodes the whole query finds inside the subtree,
// each once. Their order need not be the whole query's: a node that joins the
// subtree later is at the end of the indexes the whole query reads, but a walk
// of the subtree meets a last child first.
TEST_F(CascadeFragment, QueryWithinFindsTheWholeQueryInTheSubtree)
{
    const char* const cases[] = {"#x > span", ".a + .b", ".b ~ *", ":last-child", "div .a", "#y", "*", ".missing",
                                 "span, .a", ":scope > div", ".a", "span.a, i"};
    const auto sorted = [](HtmlNodeList list) {
        std::sort(list.begin(), list.end());
        return list;
    };
    for (bool joinedLater : {false, true}) {
        for (const char* selector : cases) {
            Scene scene("<div id=x><span class=b></span><div class=a><i class=a></i></div></div><div id=y></div>",
                        "<span class=b><b class=a></b><i class='a b'></i><div id=y class=a></div></span>", 0, 1);
            if (joinedLater) {
                const HtmlNodePtr other = parseHtml("<u class=a></u>");
                scene.top->insertChild(other->getChildren().front(), scene.top->getChildren().size());
            }
            HtmlNodeList expected;
            for (const HtmlNodePtr& node : scene.document.root->querySelectorAll(selector))
                for (HtmlNodePtr up = node; up; up = up->getParent())
                    if (up == scene.top) {
                        expected.push_back(node);
                        break;
                    }
            const HtmlNodeList within = querySelectorAllWithin(*scene.document.root, selector, scene.top);
            const HtmlNodeList once = sorted(within);
            EXPECT_TRUE(std::adjacent_find(once.begin(), once.end()) == once.end()) << selector;
            EXPECT_EQ(once, sorted(expected)) << selector << (joinedLater ? " (a child joined later)" : "");
        }
    }
}

// Class queries answer from the document's index: nodes moved in from another
// tree are found, nodes taken out are not, and a class on no node finds nothing.
TEST_F(CascadeFragment, ClassQueriesFollowNodesThatMoveBetweenTrees)
{
    const HtmlNodePtr document = parseHtml("<div id=host><i class=old></i></div>");
    const HtmlNodePtr other = parseHtml("<p class=moved><b class='inner old'></b></p>");
    const HtmlNodePtr moved = other->getChildren().front();
    const HtmlNodePtr host = document->getElementById("host");
    host->appendChild(moved);
    const auto tags = [](const HtmlNodeList& list) {
        std::string out;
        for (const HtmlNodePtr& node : list)
            out += node->getTag() + " ";
        return out;
    };
    EXPECT_EQ(tags(document->querySelectorAll(".moved")), "p ");
    EXPECT_EQ(tags(document->querySelectorAll(".inner")), "b ");
    EXPECT_EQ(tags(document->querySelectorAll(".old")), "i b ");
    EXPECT_EQ(tags(other->querySelectorAll(".moved, .inner")), "");
    EXPECT_EQ(tags(document->querySelectorAll(".nowhere, div .nowhere")), "");
    moved->remove();
    EXPECT_EQ(tags(document->querySelectorAll(".inner, .moved")), "");
    EXPECT_EQ(tags(document->querySelectorAll(".old")), "i ");
    // Taken out, the subtree has no index of its own and is walked.
    EXPECT_EQ(tags(moved->querySelectorAll(".inner")), "b ");
}

TEST_F(CascadeFragment, OutsideNodesAndDetachedSubtreesAreLeftAlone)
{
    Scene scene("<div id=x class=a><span></span></div>", "<span class=b></span>", 0, 1);
    const css::StyleSheet sheet = css::parse(".a { width: 1 } span:last-child { color: red } .a > .b { margin: 2 }");
    applyStyleSheet(scene.document.root, sheet, scene.top);
    // The old last child is bound: it keeps what its own build gave it.
    EXPECT_TRUE(scene.document.byId("x")->getStyleGroups().empty());
    EXPECT_TRUE(scene.document.elements[1]->getStyleGroups().empty());
    const auto& styles = scene.top->getStyleGroups().at("styles");
    EXPECT_EQ(styles.at("color").value, "red");
    EXPECT_EQ(styles.at("margin").value, "2");
    EXPECT_FALSE(styles.contains("width"));
    // A subtree outside the document matches nothing.
    BoundDocument loose("<span class=b></span>");
    applyStyleSheet(scene.document.root, sheet, loose.elements.front());
    EXPECT_TRUE(loose.elements.front()->getStyleGroups().empty());
}

} // namespace
