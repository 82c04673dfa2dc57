// HTML ids of widgets built for nodes, and the widget id they settle on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/core/clock.h"
#include "base/core/dispatcher.h"
#include "html/htmlparser.h"
#include "lua/luaexception.h"
#include "lua/luainterface.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

namespace {

// Brings up the clock, Lua and the UI for each test and takes them down in reverse. The HTML id
// counter is not reset between tests, so tests compare numbers with each other instead of
// expecting fixed values.
class HtmlIds : public testing::Test
{
protected:
    void SetUp() override
    {
        g_clock.setSource(&m_clock);
        g_lua.init();
        g_lua.registerClass<UIWidget>("UIWidget");
        g_ui.init();
        root = g_ui.getRootWidget();
    }
    void TearDown() override
    {
        // The dispatcher is polled both before and after the UI ends, and in both cases while Lua
        // is still up.
        g_dispatcher.poll();
        g_ui.terminate();
        g_dispatcher.poll();
        g_lua.terminate();
        // The clock source is a member of this fixture, so the global pointer must be cleared
        // before the fixture is destroyed.
        g_clock.setSource(nullptr);
    }
    // A widget bound to node, with a factory id, under parent.
    static UIWidgetPtr bind(const HtmlNodePtr& node, const UIWidgetPtr& parent, const std::string& factoryId = "widget")
    {
        auto w = std::make_shared<UIWidget>();
        w->setId(factoryId);
        // Node and widget are linked in both directions before addChild, because adding the widget
        // also moves its node within the parent's node.
        w->setHtmlNode(node);
        node->setWidget(w);
        parent->addChild(w);
        return w;
    }
    // Drops the five characters of "html_", so "html_12" gives 12. The widget must already have an
    // HTML id: on an empty string substr throws.
    static int number(const UIWidgetPtr& w) { return std::stoi(w->getHtmlId().substr(5)); }

    ManualClock m_clock;
    UIWidgetPtr root;
};

// Alone in its process (see FirstThreeOfARun) the counter starts at 0.
TEST_F(HtmlIds, CountsFromOne)
{
    const HtmlNodePtr doc = parseHtml("<b></b><i></i><u></u>");
    UIWidgetPtr w[3];
    for (int i = 0; i < 3; ++i) {
        w[i] = bind(doc->getChildren().at(i), root);
        w[i]->assignHtmlId();
    }
    // Exact numbers hold only in a process where nothing took an id earlier, which the variable
    // signals; the relative checks below hold in any run.
    if (std::getenv("DV_HTML_FIRST_IDS")) {
        EXPECT_EQ(w[0]->getHtmlId(), "html_1");
        EXPECT_EQ(w[1]->getHtmlId(), "html_2");
        EXPECT_EQ(w[2]->getHtmlId(), "html_3");
    }
    EXPECT_EQ(number(w[1]), number(w[0]) + 1);
    EXPECT_EQ(number(w[2]), number(w[0]) + 2);
    EXPECT_EQ(w[0]->getId(), "widget"); // no id attribute: the factory id stays
}

TEST(HtmlIdsRun, FirstThreeOfARun)
{
    // Runs this same executable again with one test selected, so its counter is fresh. The path
    // names this process's pid because "self" would mean the shell or whatever it starts. Output
    // is discarded, which leaves the exit status as the only report.
    const std::string command = "DV_HTML_FIRST_IDS=1 /proc/" + std::to_string(getpid()) +
                                "/exe --gtest_filter=HtmlIds.CountsFromOne >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST_F(HtmlIds, NodelessWidgetTakesNoNumber)
{
    const auto plain = std::make_shared<UIWidget>();
    plain->setId("plain");
    plain->assignHtmlId();
    EXPECT_EQ(plain->getHtmlId(), "");
    EXPECT_EQ(plain->getId(), "plain");
    const HtmlNodePtr doc = parseHtml("<b></b><i></i>");
    const auto a = bind(doc->getChildren().at(0), root), b = bind(doc->getChildren().at(1), root);
    a->assignHtmlId();
    // Called between the two bound widgets on purpose: if a widget without a node used up a
    // number, b would be two ahead of a.
    plain->assignHtmlId();
    b->assignHtmlId();
    EXPECT_EQ(number(b), number(a) + 1);
}

TEST_F(HtmlIds, WidgetIdFromTheDocumentIndex)
{
    const HtmlNodePtr doc = parseHtml("<div id=top><b id=d></b><i id=d></i><u id=own></u><s></s></div>");
    const HtmlNodePtr top = doc->getElementById("top");
    const auto topWidget = bind(top, root); // parent widget without a node: no lookup
    topWidget->assignHtmlId();
    EXPECT_EQ(topWidget->getId(), "top");

    // The list is copied because binding reorders the live children, which would make the later
    // indexes pick the wrong nodes.
    const HtmlNodeList kids = top->getChildren(); // binding mirrors addChild: nodes move to the end
    const auto earlier = bind(kids.at(0), topWidget), later = bind(kids.at(1), topWidget);
    const auto own = bind(kids.at(2), topWidget), late = bind(kids.at(3), topWidget);
    late->getHtmlNode()->setAttribute("id", "late"); // after registration: not in the index
    for (const auto& w : {earlier, later, own, late})
        w->assignHtmlId();
    // A node gets its id attribute as widget id only if the document index leads back to that same
    // node; otherwise the widget takes its generated HTML id.
    EXPECT_EQ(earlier->getId(), earlier->getHtmlId()); // the index names the later one
    EXPECT_EQ(later->getId(), "d");
    EXPECT_EQ(own->getId(), "own");
    EXPECT_EQ(late->getId(), late->getHtmlId());
    // The parent must find the child under its new id, not just under the factory id it was added
    // with.
    EXPECT_EQ(topWidget->getChildById("own"), own);
}

TEST_F(HtmlIds, InsertingAChildReassignsTheReceiver)
{
    const HtmlNodePtr doc = parseHtml("<div id=box></div><p id=x></p>");
    const auto box = bind(doc->getChildren().at(0), root);
    const auto para = bind(doc->getChildren().at(1), root);
    box->assignHtmlId();
    para->assignHtmlId();
    const std::string boxBefore = box->getHtmlId(), paraBefore = para->getHtmlId();
    // Appending gives the receiving widget a fresh number, the next after para's, while the moved
    // child keeps its own. The widget id "box" survives because the index still names that node.
    box->getHtmlNode()->appendChild(para->getHtmlNode());
    EXPECT_EQ(number(box), number(para) + 1);
    EXPECT_NE(box->getHtmlId(), boxBefore);
    EXPECT_EQ(para->getHtmlId(), paraBefore);
    EXPECT_EQ(box->getId(), "box");
    // A node without a widget receives children without any id change.
    const auto before = para->getHtmlId();
    std::make_shared<HtmlNode>()->appendChild(std::make_shared<HtmlNode>());
    EXPECT_EQ(para->getHtmlId(), before);
}

TEST_F(HtmlIds, WidgetQueriesRunOnTheNodes)
{
    const HtmlNodePtr doc = parseHtml("<div id=box><b class=k></b><i class=k></i><u class=k></u></div>");
    const HtmlNodePtr box = doc->getElementById("box");
    const HtmlNodeList kids = box->getChildren();
    const auto boxWidget = bind(box, root);
    // The widgets for b and u are bound while the middle node stays without one, although it
    // matches ".k" as well.
    const auto b = bind(kids.at(0), boxWidget, "b"), u = bind(kids.at(2), boxWidget, "u"); // i has no widget
    EXPECT_EQ(boxWidget->querySelector(".k"), b);
    const UIWidgetList found = boxWidget->querySelectorAll(".k");
    EXPECT_EQ(found, (UIWidgetList{b, u}));
    // The node exists and matches, but with no widget to return the answer is null.
    EXPECT_EQ(boxWidget->querySelector("i"), nullptr);
    // A widget without a node has no tree to search, so even "*" gives an empty list.
    EXPECT_TRUE(std::make_shared<UIWidget>()->querySelectorAll("*").empty());
}

} // namespace
