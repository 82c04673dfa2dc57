// Selector queries: the scanning quirks, candidate order and the pseudo-classes.
#include <gtest/gtest.h>

#include <chrono>

#include "html/htmlparser.h"
#include "html/htmlselector.h"
#include "htmldump.h"

namespace {

// Five sibling items under one list, with l1 and l3 active, give positional selectors answers that
// are easy to count: odd positions are l1, l3 and l5.
const char* kList = "<ul id=list><li id=l1 class=active>a</li><li id=l2>b</li><li id=l3 class=active>c</li>"
                    "<li id=l4>d</li><li id=l5>e</li></ul>";
// Two top-level divs: d1 holds s1 and p1 side by side, while d2 holds d3, which holds p2. Class a
// occurs on both d2 and d3, so nested class matches can be told from single ones.
const char* kNest = "<div id=d1><span id=s1></span><p id=p1 title=x></p></div><div id=d2 class='a b'>"
                    "<div id=d3 class=a><p id=p2 lang=en-us data-v='one two'></p></div></div>";

// Joins results with single spaces in the order they were returned, so a comparison checks order
// as well as membership. Elements show as their id and other nodes as their dump, which is how a
// text node appears as "x" in quotes.
std::string names(const HtmlNodeList& nodes)
{
    std::string out;
    for (const auto& n : nodes)
        out += (out.empty() ? "" : " ") + (n->getType() == HtmlNode::Element ? n->getAttribute("id") : dumpTree(*n));
    return out;
}

TEST(HtmlSelector, Table)
{
    struct Case
    {
        const char* document;
        const char* on; // id of the query node; empty: the parse root
        const char* selector;
        // The ids in result order, which need not be document order: ":not(div > span)" expects d2
        // and its descendants before d1. An empty string means nothing matches.
        const char* result;
    };
    // Rows pin this engine's behaviour even where it differs from standard CSS. An unknown
    // pseudo-class filters nothing, so "li:xyz" returns all five items, and so does
    // "li:first-child.active", whose whole tail is read as one unknown name. In a list, results
    // are grouped by piece: "p, div" gives both paragraphs before the divs, and empty pieces
    // between commas are ignored.
    const Case cases[] = {
        {kList, "", "li:first-child.active", "l1 l2 l3 l4 l5"},
        {kList, "", "li:not(:first-child)", "l1 l2 l3 l4 l5"},
        {kList, "", "li:nth-child(2n+1)", "l1 l3 l5"},
        {kList, "", "li:nth-child(2n+1x)", "l1 l3 l5"},
        {kList, "", "li:nth-child(-n+2)", "l1 l2"},
        {kList, "", "li:nth-child( EVEN )", "l2 l4"},
        {kList, "", "li:nth-child(0n+2)", "l2"},
        {kList, "", "li:nth-child(+5)", "l5"},
        {kList, "", "li:nth-child(x)", ""},
        {kList, "", "li:nth-child(99999999999n)", ""},
        {kList, "", "li:nth-last-child(1)", "l5"},
        {kList, "", "li:nth-last-of-type(2)", "l4"},
        {kList, "", "li:first-child, li:last-child", "l1 l5"},
        {kList, "", "li:only-child", ""},
        {kList, "", "ul:only-child", "list"},
        {kList, "", ".active", "l1 l3"},
        {kList, "", "ul .active", "l1 l3"}, // not a command line
        {kList, "", "p.active", ""},
        {kList, "", "#l2", "l2"},
        {kList, "", "li#l2.active", ""},
        {kList, "", ":hover", ""},
        {kList, "", "li:focus", ""},
        {kList, "", "li:xyz", "l1 l2 l3 l4 l5"},
        {kList, "", "ul > li + li", "l2 l3 l4 l5"}, // not a command line
        {kList, "", "#l1 + li", "l2"},
        {kList, "", "#l1 ~ li", "l2 l3 l4 l5"},
        {kList, "", "li ~ #l3", "l3"},
        {kList, "", "> > li", "l1 l2 l3 l4 l5"},
        {kList, "list", ":scope > li", "l1 l2 l3 l4 l5"},
        {kList, "list", "ul", ""},
        {kList, "", ",,li:nth-child(1),,", "l1"},
        {kNest, "", ":not(div > span)", "d2 d3 p2 d1 p1"},
        {kNest, "", "div:has(> span)", "d1"},
        {kNest, "", "div:has(div, p)", "d1 d2 d3"},
        {kNest, "", "[title=]", "d2 d3 p2 d1 s1"},
        {kNest, "", "[class~=]", ""},
        {kNest, "", "[lang|=en]", "p2"},
        {kNest, "", "[lang|=en-us]", "p2"},
        {kNest, "", "[lang|=e]", ""},
        {kNest, "", "[data-v~=two]", "p2"},
        {kNest, "", "[data-v~=tw]", ""},
        {kNest, "", "[data-v^=on]", "p2"},
        {kNest, "", "[data-v$=wo]", "p2"},
        {kNest, "", "[data-v*=\"e t\"]", "p2"},
        {kNest, "", "[ TITLE = 'x' ]", "p1"},
        {kNest, "", "p[title]", "p1"},
        {kNest, "", "p[title==x]", "p1"},
        {kNest, "", ".a .a", "d3"},
        {kNest, "d2", ".a .a", "d3"},
        {kNest, "", "div, p", "d1 d2 d3 p1 p2"},
        {kNest, "", "p, div", "p1 p2 d1 d2 d3"},
        {kNest, "", "div:is(.b, #d1)", "d1 d2"},
        {kNest, "", "div:where()", ""},
        {kNest, "", "div:not()", "d1 d2 d3"},
        {kNest, "", "span:empty", "s1"},
        {kNest, "", "div > :first-child", "d3 p2 s1"},
        {kNest, "", "*:root", ""},
        {"<html><b id=b1></b><i id=i1></i></html>", "", "html > :first", "i1 b1"},
        {"<b id=x>1</b><i id=x>2</i>", "", "#x", "x"},
        {"<p id=t>x<b id=b>y</b></p>", "", "p > :nodes", "b \"x\""},
        {"<input id=a disabled><input id=b aria-disabled=1><input id=c checked><input id=d aria-checked=true>", "",
         "input:enabled", "c d"},
        {"<input id=a disabled><input id=b aria-disabled=1><input id=c checked><input id=d aria-checked=true>", "",
         "input:checked", "c d"},
    };
    for (const Case& c : cases) {
        // Each row gets its own tree, so no row depends on what an earlier query did.
        const HtmlNodePtr root = parseHtml(c.document);
        const HtmlNodePtr on = *c.on ? root->getElementById(c.on) : root;
        // A query node id that is absent from the document ends the test here, before the null
        // pointer is used.
        ASSERT_TRUE(on) << c.on;
        EXPECT_EQ(names(on->querySelectorAll(c.selector)), c.result) << c.selector << " on " << c.document;
        // querySelector must agree with the head of the list that querySelectorAll gives for the
        // same selector.
        const HtmlNodePtr first = on->querySelector(c.selector);
        // Cuts the expected list at its first space: "l1 l3 l5" becomes "l1". A single id has no
        // space and is kept whole, and an empty result stays empty, which matches the null case
        // below.
        const std::string expectedFirst(c.result, std::string_view(c.result).find(' ') == std::string_view::npos
                                                      ? std::string_view(c.result).size()
                                                      : std::string_view(c.result).find(' '));
        EXPECT_EQ(first ? names({first}) : "", expectedFirst) << c.selector;
    }
}

// Both elements have the id x, so the "#x" row of the table cannot show which one answered; the
// tag can.
TEST(HtmlSelector, DuplicateIdAnswersWithTheLater)
{
    const HtmlNodePtr root = parseHtml("<b id=x>1</b><i id=x>2</i>");
    EXPECT_EQ(root->querySelector("#x")->getTag(), "i");
}

TEST(HtmlSelector, DetachedSubtreeFallsBackToTheWalk)
{
    const HtmlNodePtr root = parseHtml(kNest);
    const HtmlNodePtr d2 = root->getElementById("d2");
    // The local pointer keeps d2 and its descendants alive once the document no longer holds them.
    d2->remove();
    // An id query finds nothing here although d3 is still below d2, while class and tag queries
    // still reach the descendants. The query node itself is not a result: d2 has class a too, yet
    // only d3 is returned.
    EXPECT_EQ(names(d2->querySelectorAll("#d3")), "");
    EXPECT_EQ(names(d2->querySelectorAll(".a")), "d3");
    EXPECT_EQ(names(d2->querySelectorAll("p")), "p2");
}

TEST(HtmlSelector, ScanningQuirks)
{
    // A dot does not end a pseudo-class name, so ".active" becomes part of the name and not a
    // class condition.
    const ParsedSelectorPtr li = parseSelector("li:first-child.active");
    ASSERT_EQ(li->size(), 1u);
    EXPECT_EQ(li->front().pseudoClasses, (std::vector<std::string>{"first-child.active"}));
    // A colon does end the name, even inside parentheses, which splits the negation into two names
    // that match no known pseudo-class.
    const ParsedSelectorPtr negated = parseSelector(":not(:first-child)");
    EXPECT_EQ(negated->front().pseudoClasses, (std::vector<std::string>{"not(", "first-child)"}));
    // Compounds are stored from right to left, so index 0 is the subject "e". Each combinator
    // tells how a compound relates to the one on its left: "e" descends from "d", "d" directly
    // follows "c", "c" comes somewhere after "b", and "b" is a child of "a".
    const ParsedSelectorPtr chain = parseSelector("a > b ~ c + d e");
    ASSERT_EQ(chain->size(), 5u);
    EXPECT_EQ(chain->at(0).tag, "e");
    EXPECT_EQ(chain->at(0).combinator, CompoundSelector::Descendant);
    EXPECT_EQ(chain->at(1).combinator, CompoundSelector::NextSibling);
    EXPECT_EQ(chain->at(2).combinator, CompoundSelector::FollowingSibling);
    EXPECT_EQ(chain->at(3).combinator, CompoundSelector::Child);
    // Without an equals sign, "[a~b]" is only a presence test. Spaces around the operator and at
    // the ends of an unquoted value are dropped, but inner ones stay, so "d= v w " yields "v w".
    const ParsedSelectorPtr attr = parseSelector("[a~b][c |= 'x y'][d= v w ]");
    ASSERT_EQ(attr->front().attributes.size(), 3u);
    EXPECT_EQ(attr->front().attributes[0].op, AttributeSelector::Presence);
    EXPECT_EQ(attr->front().attributes[1].value, "x y");
    EXPECT_EQ(attr->front().attributes[1].op, AttributeSelector::DashPrefix);
    EXPECT_EQ(attr->front().attributes[2].value, "v w");
    // Commas inside quotes, brackets or parentheses do not split the list, and the space after a
    // splitting comma stays with the next piece.
    EXPECT_EQ(splitSelectorList("a[x=','], b:is(c, d)"), (std::vector<std::string>{"a[x=',']", " b:is(c, d)"}));
}

TEST(HtmlSelector, PiecesAreParsedOnce)
{
    const HtmlNodePtr root = parseHtml(kList);
    // The counter keeps running across tests in the process, so only the difference is checked.
    // The odd class name appears in no other test here; a piece already cached would make the
    // difference zero.
    const uint64_t before = selectorParseCount();
    root->querySelectorAll("li.cache-probe-52");
    root->querySelectorAll("li.cache-probe-52");
    EXPECT_EQ(selectorParseCount(), before + 1);
}

TEST(HtmlSelector, CacheIsBounded)
{
    // Thousands of distinct pieces empty the cache instead of growing it: the
    // first piece must then be parsed again.
    const HtmlNodePtr root = parseHtml("<b></b>");
    root->querySelectorAll("i.bound-first");
    for (int i = 0; i < 5000; ++i)
        parseSelector("i.bound-" + std::to_string(i));
    // Read after the flood, so the 5000 parses above do not count and only the renewed parse of
    // the first piece is seen.
    const uint64_t before = selectorParseCount();
    root->querySelectorAll("i.bound-first");
    EXPECT_EQ(selectorParseCount(), before + 1);
}

TEST(HtmlSelector, LongDescendantChainsStayFast)
{
    // The unclosed divs nest 300 deep, and no element is a "q". A matcher that retried each choice
    // of ancestors for the 29 "div" steps would go through an astronomical number of combinations
    // before giving up.
    std::string deep;
    for (int i = 0; i < 300; ++i)
        deep += "<div>";
    const HtmlNodePtr root = parseHtml(deep);
    std::string selector = "q";
    for (int i = 0; i < 29; ++i)
        selector += " div";
    // The best of three runs, so a page-faulting first run on a loaded machine does not decide.
    auto best = std::chrono::steady_clock::duration::max();
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(root->querySelectorAll(selector).empty());
        best = std::min(best, std::chrono::steady_clock::now() - start);
    }
    // This is a wall-clock limit, so heavy instrumentation or a very slow machine can affect it.
    EXPECT_LT(best, std::chrono::milliseconds(100));
}

TEST(HtmlSelector, Nth)
{
    struct Case
    {
        // Passed straight to the matcher, so the rows can include zero and negative values that no
        // child position has.
        int index;
        const char* expression;
        bool matches;
    };
    // An index matches when it equals a*n+b for some n of zero or more. "-n+3" accepts 3 with n=0
    // but rejects 4, which would need n=-1, and "n-2" accepts 4 with n=6. Case, spaces and
    // trailing characters are tolerated; a coefficient of 2147483648, one past the largest 32-bit
    // int, matches nothing.
    const Case cases[] = {{3, "odd", true},       {4, "odd", false},        {0, "even", true},   {5, "2n+1", true},
                          {4, "2n+1", false},     {3, "-n+3", true},        {4, "-n+3", false},  {2, "0n+2", true},
                          {7, "n", true},         {1, "-n", false},         {0, "-n", true},     {6, "3n", true},
                          {5, "+5", true},        {5, "x", false},          {1, "2n+1x", true},  {3, " 2 N + 1 ", true},
                          {1, "2147483648n", false}, {-2147483647, "-2147483647", true}, {4, "n-2", true}};
    for (const Case& c : cases)
        EXPECT_EQ(matchesNth(c.index, c.expression), c.matches) << c.index << " " << c.expression;
}

} // namespace
