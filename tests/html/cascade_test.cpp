// The cascade of style sheets onto nodes with widgets: order decides, not
// specificity; "!important" locks an entry; inherited properties spread.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cascade_widgets.h"
#include "html/stylecascade.h"

namespace {

class StyleCascade : public WithLua
{
};

// "group: property=value<source!, ...; group2: ..." with sources shown by
// their element's id attribute.
std::string describe(const HtmlNode& node, const BoundDocument& doc)
{
    std::string out;
    for (const auto& [group, entries] : node.getStyleGroups()) {
        out += (out.empty() ? "" : "; ") + group + ":";
        bool first = true;
        for (const auto& [property, entry] : entries) {
            out += (first ? " " : ", ") + property + "=" + entry.value;
            first = false;
            if (!entry.source.empty()) {
                // The "?" form stays when no element's widget has that id, so an unexpected source
                // shows up in the failure text instead of vanishing.
                std::string from = "?" + entry.source;
                for (const HtmlNodePtr& e : doc.elements)
                    if (e->getWidget() && e->getWidget()->getHtmlId() == entry.source)
                        from = e->getAttribute("id");
                out += "<" + from;
            }
            // The mark comes after the source. A group without entries is still named, as in
            // "$hover:".
            if (entry.important)
                out += "!";
        }
    }
    return out;
}

// One document and the sheets applied to it in turn. Elements left out of the expected map must
// have no groups at all.
struct Case
{
    const char* html;
    std::vector<const char*> sheets;
    std::map<std::string, std::string> expected; // element id -> its described groups
};

void expectCascadesOf(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        // A new document for each case, so no entries or locks carry over; the sheets of one case
        // do build on each other.
        BoundDocument doc(c.html);
        for (const char* sheet : c.sheets)
            applyStyleSheet(doc.root, css::parse(sheet));
        for (const HtmlNodePtr& e : doc.elements) {
            const std::string id = e->getAttribute("id");
            const auto it = c.expected.find(id);
            // Every element is checked, listed or not, so a value that spreads too far fails as
            // well. Text nodes are not in doc.elements and need checks of their own.
            EXPECT_EQ(describe(*e, doc), it == c.expected.end() ? "" : it->second)
                << "element " << id << " of " << c.html << " with " << c.sheets.at(0);
        }
    }
}

TEST_F(StyleCascade, OrderDecides)
{
    // Rules write in turn, property by property. In the third case the first rule sets x=1 and y=2
    // and the second replaces only x, leaving "x=3, y=2". In the nested div case o is written
    // before i, so b ends with the colour of i, its nearest div. In the last one margin stays on
    // d, while *color and font-size reach b.
    expectCascadesOf({
        {"<div id=d><span id=s></span></div>", {"div { color: red } span { color: blue }"},
         {{"d", "styles: color=red"}, {"s", "styles: color=blue"}}},
        // A later ancestor rule's inherited value replaces the descendant's own.
        {"<div id=d><span id=s></span></div>", {"span { color: blue } div { color: red }"},
         {{"d", "styles: color=red"}, {"s", "styles: color=red<d"}}},
        // No specificity: the later, less specific rule wins.
        {"<p id=p class=k></p>", {"p.k#p { x: 1; y: 2 } p { x: 3 }"}, {{"p", "styles: x=3, y=2"}}},
        // Sheets in the order applied, each rule's matches in document order.
        {"<div id=o><div id=i><b id=b></b></div></div>", {"div { color: red }", "b { margin: 1px }"},
         {{"o", "styles: color=red"}, {"i", "styles: color=red"}, {"b", "styles: color=red<i, margin=1px"}}},
        {"<div id=d><b id=b></b></div>", {"div { margin: 1px; *color: red; font-size: 9px }"},
         {{"d", "styles: *color=red, font-size=9px, margin=1px"}, {"b", "styles: *color=red<d, font-size=9px<d"}}},
    });
}

TEST_F(StyleCascade, ImportantLocks)
{
    // In the first case p locks blue and hands it to b as an ordinary inherited value. The later
    // red from d stops at p, so b keeps "blue<p" although its own entry is not locked. In the
    // second case the lock holds even against an important declaration of a later sheet, while x,
    // which was never locked, is still written.
    expectCascadesOf({
        {"<div id=d><p id=p><b id=b></b></p></div>", {"p { color: blue !important } div { color: red }"},
         {{"d", "styles: color=red"}, {"p", "styles: color=blue!"}, {"b", "styles: color=blue<p"}}},
        {"<div id=d></div>", {"div { color: red !important }", "div { color: blue !important; x: 1 }"},
         {{"d", "styles: color=red!, x=1"}}},
        // An important entry of its own shields the node and its subtree from a later ancestor.
        {"<div id=d><p id=p><b id=b></b></p></div>", {"b { color: green } p { color: blue !important } div { color: red }"},
         {{"d", "styles: color=red"}, {"p", "styles: color=blue!"}, {"b", "styles: color=blue<p"}}},
        // Inherited values are never important, so a later own value replaces them.
        {"<div id=d><b id=b></b></div>", {"div { color: red !important } b { color: blue }"},
         {{"d", "styles: color=red!"}, {"b", "styles: color=blue"}}},
    });
}

TEST_F(StyleCascade, UniversalRuleSpreadsNothing)
{
    expectCascadesOf({
        {"<div id=d><span id=s></span></div>", {"* { color: red; margin: 1px }"},
         {{"d", "styles: color=red, margin=1px"}, {"s", "styles: color=red, margin=1px"}}},
        // "*" in a longer list is not universal.
        {"<div id=d><span id=s></span></div>", {"*, p { color: red }"},
         {{"d", "styles: color=red"}, {"s", "styles: color=red"}}},
    });
    // expectCascadesOf looks at elements only, so the text child and the inherited map are checked
    // here. The div matches "*" itself, but nothing is recorded for handing down and its text gets
    // no entry.
    BoundDocument doc("<div id=d>text</div>");
    applyStyleSheet(doc.root, css::parse("* { color: red }"));
    EXPECT_TRUE(doc.byId("d")->getInheritedStyles().empty());
    EXPECT_TRUE(doc.byId("d")->getChildren().at(0)->getStyleGroups().empty());
}

TEST_F(StyleCascade, StateGroups)
{
    // A selector with two states writes its declarations to the group of each:
    // "div:checked:not(:focus)" puts y=2 in "$checked" and again in "$!focus", with no group for
    // the pair. Inherited values stay in the group they were written to, so the span under
    // div:hover gets color in "$hover", not in "styles".
    expectCascadesOf({
        {"<div id=d><span id=s></span></div>", {"div:hover { color: red; margin: 2px }"},
         {{"d", "$hover: color=red, margin=2px"}, {"s", "$hover: color=red<d"}}},
        {"<div id=d></div>", {"div:not(:disabled) { x: 1 } div:checked:not(:focus) { y: 2 }"},
         {{"d", "$!disabled: x=1; $!focus: y=2; $checked: y=2"}}},
        // Every state of an all-state list, whichever selector matched.
        {"<a id=a></a><b id=b></b>", {"a:hover, b:focus { x: 1 }"},
         {{"a", "$focus: x=1; $hover: x=1"}, {"b", "$focus: x=1; $hover: x=1"}}},
        // A mixed list: each selector's own groups.
        {"<a id=a><i id=i></i></a><b id=b><u id=u></u></b>", {"a:hover, b { color: red }"},
         {{"a", "$hover: color=red"}, {"i", "$hover: color=red<a"}, {"b", "styles: color=red"}, {"u", "styles: color=red<b"}}},
        {"<p id=p class=k></p>", {"p, .k:active { x: 1 }"}, {{"p", "$active: x=1; styles: x=1"}}},
        // A rule without declarations still gives its matches its groups, empty.
        {"<div id=d><b id=b></b></div>", {"div:hover {} b { color: red } b:focus { }"},
         {{"d", "$hover:"}, {"b", "$focus:; styles: color=red"}}},
    });
}

TEST_F(StyleCascade, SkipsBoundAndWidgetlessNodes)
{
    BoundDocument doc("<div id=d><p id=p><b id=b></b></p><i id=i></i></div>");
    // p counts as already bound and i loses its widget below. The rule "p, i" must therefore leave
    // no margin on either, while b is an ordinary node under a skipped one.
    doc.byId("p")->setProcessed();
    // Unhooked from the widget's side first, since the node is the way to reach the widget.
    doc.byId("i")->getWidget()->setHtmlNode(nullptr);
    doc.byId("i")->setWidget(nullptr);
    applyStyleSheet(doc.root, css::parse("p, i { margin: 1px } div { color: red }"));
    EXPECT_EQ(describe(*doc.byId("p"), doc), "styles: color=red<d"); // spreading still reaches it
    EXPECT_EQ(describe(*doc.byId("i"), doc), "styles: color=red<d");
    // The colour passed through p to get here, and its source is still d, where the value was
    // declared, not the parent.
    EXPECT_EQ(describe(*doc.byId("b"), doc), "styles: color=red<d");
}

TEST_F(StyleCascade, InheritedStylesAndTextChildren)
{
    BoundDocument doc("<div id=d>text<p id=p><b id=b></b></p></div>");
    applyStyleSheet(doc.root, css::parse("div:focus { color: red } p { font-size: 9px }"));
    const HtmlNodePtr& d = doc.byId("d");
    using Inherited = HtmlNode::InheritedStyles;
    // The map holds what a node hands down to its children, by group: the colour d declared itself
    // is in it, although d inherited nothing.
    EXPECT_EQ(d->getInheritedStyles(), (Inherited{{"$focus", {{"color", "red"}}}}));
    // p passes on what came from d together with its own font-size. b declares nothing and has the
    // same map as p.
    EXPECT_EQ(doc.byId("p")->getInheritedStyles(), (Inherited{{"$focus", {{"color", "red"}}}, {"styles", {{"font-size", "9px"}}}}));
    EXPECT_EQ(doc.byId("b")->getInheritedStyles(), (Inherited{{"$focus", {{"color", "red"}}}, {"styles", {{"font-size", "9px"}}}}));
    // The text stands before p in the markup, so it is child 0.
    const HtmlNodePtr& text = d->getChildren().at(0);
    ASSERT_EQ(text->getType(), HtmlNode::Text);
    // Text nodes receive inherited entries like elements do, with the HTML id of the declaring
    // element as source.
    const HtmlStyleEntry& entry = text->getStyleGroups().at("$focus").at("color");
    EXPECT_EQ(entry.value, "red");
    EXPECT_EQ(entry.source, doc.htmlId("d"));
    EXPECT_TRUE(text->getInheritedStyles().empty()); // elements only
}

TEST_F(StyleCascade, PropagateInheritedStopsAtImportant)
{
    BoundDocument doc("<div id=d><p id=p><b id=b></b></p><i id=i></i></div>");
    // Planted by hand as an own, locked entry: value, empty source, important.
    doc.byId("p")->styleGroups()["styles"]["color"] = {"blue", "", true};
    // The first argument is only recorded as the source of the entries written; "src" belongs to
    // no widget here.
    propagateInherited("src", *doc.byId("d"), "styles", "color", "red");
    EXPECT_EQ(doc.byId("d")->getStyleGroups().count("styles"), 0u); // the node itself is not written
    EXPECT_EQ(doc.byId("d")->getInheritedStyles().at("styles").at("color"), "red");
    EXPECT_EQ(doc.byId("p")->getStyleGroups().at("styles").at("color").value, "blue");
    // The spread does not enter the subtree of a locked node: p records nothing to hand down, so b
    // stays empty, while its uncle i is still reached.
    EXPECT_TRUE(doc.byId("p")->getInheritedStyles().empty());
    EXPECT_TRUE(doc.byId("b")->getStyleGroups().empty());
    const HtmlStyleEntry& i = doc.byId("i")->getStyleGroups().at("styles").at("color");
    EXPECT_EQ(i.source, "src");
    EXPECT_FALSE(i.important);
}

TEST(InheritedProperties, Names)
{
    // One leading "*" is allowed before any of these names, as in "*color".
    for (const char* name : {"color", "cursor", "direction", "font", "font-family", "font-scale", "font-size", "font-style",
                             "font-variant", "font-weight", "letter-spacing", "line-height", "text-align", "text-indent",
                             "text-transform", "unicode-bidi", "white-space", "word-spacing", "writing-mode", "hyphens",
                             "text-lang", "*color", "*text-lang"})
        EXPECT_TRUE(isInheritedProperty(name)) << name;
    // The name must match whole and in the same case: "colo" and "colors" both fail. A lone "*"
    // leaves no name, and of "**color" only one star is taken off.
    for (const char* name : {"", "*", "**color", "Color", "background", "margin", "colo", "colors", "font-", "visibility"})
        EXPECT_FALSE(isInheritedProperty(name)) << name;
}

TEST(InlineStyle, Pieces)
{
    // The first colon ends the name, so " font : 12px a:b:c " gives font the value "12px a:b:c".
    // Both sides are trimmed and the case is kept. A piece without a colon, without a name or
    // without a value is dropped, and the last of two equal names wins.
    const std::vector<std::pair<const char*, std::map<std::string, std::string>>> cases = {
        {"color: red;; width; color: blue ; height:3px", {{"color", "blue"}, {"height", "3px"}}},
        {"background: url(http://x/y.png); b:c", {{"background", "url(http://x/y.png)"}, {"b", "c"}}},
        {"Color : Red", {{"Color", "Red"}}},
        {" font : 12px a:b:c ", {{"font", "12px a:b:c"}}},
        {":x; y:; ; :", {}},
        {"", {}},
    };
    for (const auto& [text, expected] : cases) {
        std::map<std::string, std::string> map;
        parseInlineStyle(text, map);
        EXPECT_EQ(map, expected) << text;
    }
    // The pieces are merged into the map given: color is replaced and other keys stay.
    std::map<std::string, std::string> map{{"kept", "1"}, {"color", "old"}};
    parseInlineStyle("color: new", map);
    EXPECT_EQ(map, (std::map<std::string, std::string>{{"color", "new"}, {"kept", "1"}}));
}

TEST_F(StyleCascade, PropertiesIterateBytewise)
{
    BoundDocument doc("<p id=p></p>");
    // The parser turns "--B" into "b", so five declarations leave four names, and the 3 replaces
    // the 2.
    applyStyleSheet(doc.root, css::parse("p { \xC3\xA9: 1; b: 2; --B: 3; a-b: 4; a: 5 }"));
    std::string order;
    for (const auto& [property, entry] : doc.byId("p")->getStyleGroups().at("styles"))
        order += property + " ";
    // "a" comes before the longer "a-b". The bytes of the last name are above ASCII and sort after
    // it only when compared as unsigned; signed chars would put it first.
    EXPECT_EQ(order, "a a-b b \xC3\xA9 ");
}

} // namespace
