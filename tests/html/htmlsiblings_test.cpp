// Placement of siblings after a size set from a style: each sibling waits for
// its placement in the next batch, and building n siblings stays linear.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "html/htmllayout.h"
#include "html/htmlnode.h"
#include "markup/qvml.h"
#include "ui/uiconst.h"
#include "ui/uiwidget.h"
#include "htmltree_fixture.h"

namespace {

constexpr uint32_t SIBLING_PLACE = HtmlTask::layoutUpdate;
constexpr int RowHeight = 18;

class HtmlSiblingsTest : public HtmlTreeTest
{
protected:
    HtmlSiblingsTest() : HtmlTreeTest(Size(1000, 800)) {}

    void SetUp() override
    {
        HtmlTreeTest::SetUp();
        p = make(root, DisplayType::Block, 200, 800);
        settle();
    }

    // A block bound to a node; nothing is scheduled for it by the set-up.
    UIWidgetPtr make(const UIWidgetPtr& parent, DisplayType display = DisplayType::Block, int width = 0,
                     int height = 0, bool onHtml = true)
    {
        return makeBox(parent, "w" + std::to_string(made.size()), display, width, height, onHtml);
    }
    static void sizeFromStyle(const UIWidgetPtr& w)
    {
        std::istringstream doc("width: 100px\nheight: " + std::to_string(RowHeight) + "px\n");
        w->parseBaseStyle(QVMLDocument::parse(doc, "/row.qvml"));
    }
    static void settle()
    {
        while (htmlPendingCount() > 0)
            runHtmlLayoutBatch();
    }
    // The HTML children of p that will not be placed by the next batch.
    std::vector<std::string> notPending() const
    {
        std::vector<std::string> ids;
        for (const UIWidgetPtr& c : p->children())
            if (c->isOnHtml() && !c->hasProp(SIBLING_PLACE))
                ids.push_back(c->getId());
        return ids;
    }
    // Blocks of one height stack in child order once placed.
    void expectStacked() const
    {
        int y = p->getY();
        for (const UIWidgetPtr& c : p->children()) {
            if (!c->isOnHtml())
                continue;
            EXPECT_EQ(c->getY(), y) << c->getId();
            EXPECT_EQ(c->getX(), p->getX()) << c->getId();
            y += c->getHeight();
        }
    }

    UIWidgetPtr p;
};

TEST_F(HtmlSiblingsTest, siblingsSizedFromAStyleAreEachLookedAtAFewTimes)
{
    // Looking at every sibling for each size made this about n^2 = 4,000,000.
    constexpr size_t n = 2000;
    const uint64_t before = UIWidget::htmlSiblingChecks();
    for (size_t i = 0; i < n; ++i)
        sizeFromStyle(make(p));
    EXPECT_LE(UIWidget::htmlSiblingChecks() - before, 2 * n);
    EXPECT_TRUE(notPending().empty());
    settle();
    ASSERT_EQ(p->getChildCount(), n);
    EXPECT_EQ(p->children().back()->getY() - p->getY(), RowHeight * int(n - 1));
    expectStacked();
}

// After all siblings wait (the walk has nothing left to add), something
// changes the list or the tasks; then one old sibling is sized again. The
// old walk scheduled every HTML sibling there, and so must this one.
TEST_F(HtmlSiblingsTest, siblingsChangedAfterTheyAllWaitedAreStillPlaced)
{
    struct Case
    {
        const char* name;
        std::function<void(std::vector<UIWidgetPtr>&)> change;
    };
    const std::vector<Case> cases = {
        {"appended", [&](auto&) { make(p, DisplayType::Block, 100, RowHeight); }},
        {"inserted first", [&](auto&) {
             const UIWidgetPtr w = make(nullptr, DisplayType::Block, 100, RowHeight);
             p->insertChild(1, w);
         }},
        {"inserted in the middle", [&](auto&) {
             const UIWidgetPtr w = make(nullptr, DisplayType::Block, 100, RowHeight);
             p->insertChild(3, w);
         }},
        {"moved in from another parent", [&](auto&) {
             const UIWidgetPtr other = make(root, DisplayType::Block, 100, 100);
             const UIWidgetPtr w = make(other, DisplayType::Block, 100, RowHeight);
             settle();
             p->insertChild(2, w);
         }},
        {"batch ran", [&](auto&) { settle(); }},
        {"queue cleared", [&](auto&) { clearHtmlLayoutQueue(); }},
        {"removed and re-added last", [&](auto& rows) {
             settle();
             p->removeChild(rows[1]);
             p->addChild(rows[1]);
         }},
        {"lowered", [&](auto& rows) {
             const UIWidgetPtr w = make(p, DisplayType::Block, 100, RowHeight);
             p->lowerChild(w);
             rows.insert(rows.begin(), w);
         }},
        {"raised", [&](auto& rows) {
             settle();
             p->raiseChild(rows[0]);
         }},
        {"moved to an index", [&](auto&) {
             const UIWidgetPtr w = make(p, DisplayType::Block, 100, RowHeight);
             p->moveChildToIndex(w, 2);
         }},
        {"reordered", [&](auto&) {
             make(p, DisplayType::Block, 100, RowHeight);
             auto order = p->children();
             std::reverse(order.begin(), order.end());
             p->reorderChildren({order.begin(), order.end()});
         }},
        {"children destroyed and new ones added", [&](auto& rows) {
             p->destroyChildren();
             rows.clear();
             for (int i = 0; i < 3; ++i)
                 rows.push_back(make(p, DisplayType::Block, 100, RowHeight));
             rows.push_back(make(p, DisplayType::Block, 100, RowHeight));
         }},
        {"a widget off HTML joins it", [&](auto& rows) {
             const UIWidgetPtr w = make(p, DisplayType::Block, 100, RowHeight, false);
             sizeFromStyle(rows[1]); // the walk passes it while it takes no task
             w->setHtmlNode(std::make_shared<HtmlNode>(HtmlNode::Element, "div"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p->destroyChildren();
        settle();
        std::vector<UIWidgetPtr> rows;
        for (int i = 0; i < 5; ++i) {
            rows.push_back(make(p));
            sizeFromStyle(rows.back());
        }
        ASSERT_TRUE(notPending().empty());
        c.change(rows);
        sizeFromStyle(rows.front());
        EXPECT_EQ(notPending(), std::vector<std::string>{});
        settle();
        expectStacked();
    }
}

// Random changes of the child list and of the tasks, each followed by a size
// from a style on a random sibling: afterwards every HTML sibling waits.
TEST_F(HtmlSiblingsTest, randomChangesNeverLeaveASiblingUnscheduled)
{
    const UIWidgetPtr other = make(root, DisplayType::Block, 100, 100);
    std::mt19937 rng(55);
    const auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
    const auto anyChild = [&]() -> UIWidgetPtr {
        return p->getChildCount() ? p->children()[pick(p->getChildCount())] : nullptr;
    };
    const std::vector<std::function<void()>> changes = {
        [&] { make(p, DisplayType::Block, 100, RowHeight); },
        [&] { make(p, DisplayType::Block, 100, RowHeight, false); },
        [&] { p->insertChild(int32_t(pick(p->getChildCount() + 1)) + 1, make(nullptr, DisplayType::Block, 100, RowHeight)); },
        [&] { if (auto c = anyChild()) p->removeChild(c); },
        [&] { if (auto c = anyChild()) c->destroy(); },
        [&] { if (auto c = anyChild()) other->addChild(c); },
        [&] {
            if (other->getChildCount()) {
                const UIWidgetPtr c = other->children().front(); // not a reference into the list it leaves
                p->addChild(c);
            }
        },
        [&] { if (auto c = anyChild()) p->lowerChild(c); },
        [&] { if (auto c = anyChild()) p->raiseChild(c); },
        [&] { if (auto c = anyChild()) p->moveChildToIndex(c, int32_t(pick(p->getChildCount())) + 1); },
        [&] {
            auto order = p->children();
            std::shuffle(order.begin(), order.end(), rng);
            p->reorderChildren({order.begin(), order.end()});
        },
        [&] { if (auto c = anyChild(); c && !c->isOnHtml()) c->setHtmlNode(std::make_shared<HtmlNode>(HtmlNode::Element, "div")); },
        [&] { if (auto c = anyChild()) c->placeHtmlWidget(); },
        [&] { runHtmlLayoutBatch(); },
        [&] { clearHtmlLayoutQueue(); },
        [&] { if (pick(8) == 0) p->destroyChildren(); },
    };
    for (int step = 0; step < 3000; ++step) {
        changes[pick(changes.size())]();
        if (p->getChildCount() == 0 || pick(3) != 0)
            continue;
        const UIWidgetPtr sized = anyChild();
        if (!sized->isOnHtml())
            continue;
        sizeFromStyle(sized);
        ASSERT_EQ(notPending(), std::vector<std::string>{}) << "step " << step;
    }
}

} // namespace
