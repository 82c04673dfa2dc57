// Fragment builds through the HTML manager: selectors of the document's sheet
// see the nodes around the fragment, and nodes bound earlier keep their styles.
#include "htmlmanager_fixture.h"

namespace {

std::string entries(const UIWidgetPtr& widget)
{
    std::string out;
    for (const auto& [group, properties] : widget->getHtmlNode()->getStyleGroups())
        for (const auto& [property, entry] : properties)
            out += group + " " + property + "=" + entry.value + (entry.source.empty() ? "" : " inherited") + ";";
    return out;
}

TEST_F(HtmlManagerTest, FragmentRulesSeeTheDocumentAroundThem)
{
    load("l.html", "<style>#list > .item { width: 10px } .item + .item { height: 3px } .item:last-child { margin-top: 4px }"
                   " #list .item:first-child { margin-left: 1px } .missing { width: 99px } .item:hover { color: red }"
                   " div:nth-child(2) { margin-right: 2px }</style>"
                   "<html><div id=\"list\"><div id=\"one\" class=\"item\"></div></div></html>");
    const UIWidgetPtr list = child("list");
    const UIWidgetPtr one = child("one");
    const std::string before = entries(one);
    EXPECT_EQ(before, "$hover color=red;styles margin-left=1px;styles margin-top=4px;styles width=10px;");
    const UIWidgetPtr two = list->append("<div id=\"two\" class=\"item\"><i></i></div>");
    const UIWidgetPtr three = list->insert(1, "<div id=\"three\" class=\"item\"></div>");
    ASSERT_TRUE(two && three);
    // Bound nodes are not styled again, though :last-child no longer holds for one.
    EXPECT_EQ(entries(one), before);
    EXPECT_EQ(entries(two), "$hover color=red;styles height=3px;styles margin-right=2px;styles margin-top=4px;styles width=10px;");
    // Inserted first: no previous sibling, and it is the first child now.
    EXPECT_EQ(entries(three), "$hover color=red;styles margin-left=1px;styles width=10px;");
    // The inherited hover colour reached the fragment's own child.
    EXPECT_EQ(entries(two->getFirstChild()), "$hover color=red inherited;");
}

} // namespace
