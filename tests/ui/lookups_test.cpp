// Lookups by id, index, point and state, and the HTML flow neighbours.
#include "uitest.h"

#include "html/htmlnode.h"

namespace {

class Lookups : public UITest
{
protected:
    // Joins the ids in list order, so a comparison checks the order as well as the content; an
    // empty list gives an empty string.
    static std::string ids(const UIWidgetList& list)
    {
        std::string out;
        for (const auto& w : list)
            out += (out.empty() ? "" : " ") + w->getId();
        return out;
    }
    // Gives null a printable name, so that a missing widget can be compared, and shown in a
    // failure, like any other.
    static std::string id(const UIWidgetPtr& w) { return w ? w->getId() : "null"; }
};

TEST_F(Lookups, ByIndex)
{
    const auto p = make("p", root);
    for (const char* name : {"a", "b", "c"})
        make(name, p);
    struct Case { int index; const char* expected; };
    // Positive indexes count from 1 and negative ones from the end: of three children, -1 is c and
    // -3 is a. Zero and anything beyond either end give null.
    const Case cases[] = {{1, "a"}, {3, "c"}, {4, "null"}, {0, "null"}, {-1, "c"}, {-3, "a"}, {-4, "null"}};
    for (const Case& c : cases)
        EXPECT_EQ(id(p->getChildByIndex(c.index)), c.expected) << c.index;
    EXPECT_EQ(id(p->getFirstChild()), "a");
    EXPECT_EQ(id(p->getLastChild()), "c");
}

TEST_F(Lookups, NeighboursOfStrangersAreNull)
{
    const auto p = make("p", root);
    const auto a = make("a", p), b = make("b", p);
    const auto other = make("other", root);
    const auto strangerChild = make("x", other);
    // Gives x a real neighbour under its own parent, which a lookup through p must not return.
    make("y", other);
    const auto detached = make("detached");
    EXPECT_EQ(id(p->getChildAfter(a)), "b");
    EXPECT_EQ(id(p->getChildBefore(b)), "a");
    EXPECT_EQ(id(p->getChildAfter(strangerChild)), "null"); // its index 1 names b here
    EXPECT_EQ(id(p->getChildBefore(detached)), "null");     // index -1
    EXPECT_EQ(id(p->getChildAfter(detached)), "null");
    EXPECT_EQ(id(p->getChildAfter(nullptr)), "null");
    // The last child has nothing after it, and the detached widget has no parent to ask.
    EXPECT_EQ(id(b->getNextWidget()), "null");
    EXPECT_EQ(id(detached->getPrevWidget()), "null");
}

TEST_F(Lookups, ById)
{
    const auto p = make("p", root);
    const auto a = make("a", p);
    // Puts the widget three levels below p, so that the direct lookup fails where the recursive
    // one succeeds.
    const auto deep = make("deep", make("mid", a));
    const auto sibling = make("sibling", root);
    EXPECT_EQ(p->getChildById("deep"), nullptr);
    EXPECT_EQ(p->recursiveGetChildById("deep"), deep);
    EXPECT_EQ(deep->backwardsGetWidgetById("sibling"), sibling); // a child of an ancestor
    EXPECT_EQ(deep->backwardsGetWidgetById("nothere"), nullptr);
    EXPECT_EQ(sibling->backwardsGetWidgetById("deep"), nullptr); // deeper relatives are not searched
}

TEST_F(Lookups, ByPoint)
{
    const auto window = make("window", root);
    window->setRect(Rect(0, 0, 100, 100));
    poll();
    const auto under = make("under", window);
    under->setRect(Rect(10, 10, 30, 30));
    // Same rectangle as the widget before it. Being added later it lies on top and wins a lookup
    // by point.
    const auto over = make("over", window);
    over->setRect(Rect(10, 10, 30, 30));
    const auto sticking = make("sticking", window);
    // Covers 90 to 119 and so reaches past the window, which ends at 99.
    sticking->setRect(Rect(90, 90, 30, 30));
    const auto inner = make("inner", over);
    inner->setRect(Rect(15, 15, 5, 5));
    poll();

    // Inside both overlapping widgets, but short of the innermost one, which starts at 15.
    EXPECT_EQ(id(window->getChildByPos(Point(12, 12))), "over");
    EXPECT_EQ(id(root->recursiveGetChildByPos(Point(16, 16), false)), "inner");
    // The list runs from the top down: a child comes before its parent and a later sibling before
    // an earlier one.
    EXPECT_EQ(ids(root->recursiveGetChildrenByPos(Point(16, 16))), "inner over under window");
    // Outside the window's rectangle, yet its child is found as long as the window does not clip.
    // With clipping on, the same point finds nothing.
    EXPECT_EQ(id(root->recursiveGetChildByPos(Point(110, 110), false)), "sticking");
    window->setClipping(true);
    EXPECT_EQ(id(root->recursiveGetChildByPos(Point(110, 110), false)), "null");
    window->setClipping(false);
    over->setPhantom(true);
    // Both candidates cover 10 to 39. The last argument tells whether phantom widgets count: false
    // looks through the upper one, true returns it.
    EXPECT_EQ(id(window->recursiveGetChildByPos(Point(30, 30), false)), "under");
    EXPECT_EQ(id(window->recursiveGetChildByPos(Point(30, 30), true)), "over");
    under->setMargin(5);
    // The margin of 5 extends the area from 10 down to 5, so the point 7,7 hits although it is
    // outside the rectangle itself.
    EXPECT_EQ(ids(window->recursiveGetChildrenByMarginPos(Point(7, 7))), "under");
    EXPECT_EQ(id(window->getNearestChild(Point(100, 100))), "sticking");
}

TEST_F(Lookups, ByState)
{
    const auto p = make("p", root);
    const auto a = make("a", p);
    const auto a1 = make("a1", a);
    const auto b = make("b", p);
    const auto b1 = make("b1", b);
    a->setOn(true);
    a1->setOn(true);
    b1->setOn(true); // under b, which lacks the state
    // b1 has the state but is missing, because the search does not go below a child that lacks it.
    // Children are listed before their parent.
    EXPECT_EQ(ids(p->recursiveGetChildrenByState(Fw::OnState)), "a1 a");
    EXPECT_EQ(id(p->recursiveGetChildByState(Fw::OnState, false)), "a1");
    a1->setPhantom(true);
    // The phantom child is passed over and its parent is the next match.
    EXPECT_EQ(id(p->recursiveGetChildByState(Fw::OnState, false)), "a");
    EXPECT_EQ(id(p->getChildByState(Fw::OnState)), "a");
    // Without a filter neither the phantom flag nor the state matters, and all four descendants
    // are listed.
    EXPECT_EQ(ids(p->recursiveGetChildren()), "a1 a b1 b");
}

class Flow : public Lookups
{
protected:
    UIWidgetPtr parent;
    void SetUp() override
    {
        Lookups::SetUp();
        parent = make("parent", root);
        parent->setLayout(std::make_shared<UILayout>(nullptr)); // rectangles stay as set
    }
    // Each call appends a child to the parent, so the order of the calls in a test is the order of
    // the siblings and gives them their indexes, counted from 0. The style is written straight
    // into the box instead of coming from a style sheet.
    UIWidgetPtr sibling(const std::string& name, DisplayType display, FloatType side = FloatType::None,
                        const Rect& rect = Rect(0, 0, 10, 10))
    {
        const auto w = make(name, parent);
        w->setHtmlNode(std::make_shared<HtmlNode>());
        w->cssBox().display = display;
        w->cssBox().floatType = side;
        w->setRect(rect);
        return w;
    }
};

TEST_F(Flow, EmptyRecordForAbsoluteOrDetached)
{
    // A float stands before the subject, so an empty record comes from the subject itself and not
    // from a lack of siblings.
    sibling("f", DisplayType::Block, FloatType::Left);
    const auto w = sibling("w", DisplayType::Block);
    w->cssBox().position = PositionType::Absolute;
    // -1 stands for no such sibling. The first subject is out of the flow by its position, the
    // second has no parent and so no siblings.
    for (const auto& subject : {w, make("detached")}) {
        const FlowNeighbors n = UIWidget::findFlowNeighbors(subject, FloatType::None);
        EXPECT_EQ(n.lastLeftFloatIndex, -1);
        EXPECT_EQ(n.prevNonFloatIndex, -1);
        EXPECT_FALSE(n.hasLeftFloat);
        EXPECT_EQ(n.lineWidth, 0);
    }
}

TEST_F(Flow, SidesAndSkippedSiblings)
{
    sibling("none", DisplayType::None);
    const auto start = sibling("start", DisplayType::Block, FloatType::InlineStart);
    const auto end = sibling("end", DisplayType::Block, FloatType::InlineEnd);
    sibling("bar", DisplayType::Block)->setInFlow(false);
    const auto block = sibling("block", DisplayType::Block);
    const auto w = sibling("w", DisplayType::Block);
    // The siblings have the indexes none 0, start 1, end 2, bar 3 and block 4. InlineStart is
    // found as a left float and InlineEnd as a right one, so asking for the left side returns
    // start.
    const FlowNeighbors n = UIWidget::findFlowNeighbors(w, FloatType::Left);
    EXPECT_EQ(n.lastLeftFloat, start);
    EXPECT_EQ(n.lastLeftFloatIndex, 1); // the skipped first sibling still counts
    EXPECT_EQ(n.lastRightFloat, end);
    EXPECT_EQ(n.lastRightFloatIndex, 2);
    EXPECT_EQ(n.prevNonFloat, block);
    EXPECT_EQ(n.prevNonFloatIndex, 4);
    EXPECT_EQ(n.prevRequestedSide, start);
    EXPECT_TRUE(n.hasLeftFloat && n.hasRightFloat);
}

TEST_F(Flow, LineWidths)
{
    {
        const auto a = sibling("a", DisplayType::InlineBlock, FloatType::None, Rect(0, 0, 40, 10));
        const auto b = sibling("b", DisplayType::InlineBlock, FloatType::None, Rect(40, 0, 50, 20));
        b->setMarginLeft(6);
        b->setPaddingRight(4); // 6 + 50 + 4 = 60
        const auto w = sibling("w", DisplayType::Inline);
        const FlowNeighbors n = UIWidget::findFlowNeighbors(w, FloatType::None);
        // The first box adds 40 and the second 60, its margin and right padding included. The
        // second is also the taller one, 20 against 10.
        EXPECT_EQ(n.lineWidth, 100);
        EXPECT_EQ(n.tallestInLine, b);
        // Removed so that the next subject follows the same two boxes, this time with a block in
        // between. The block ends their line, and the count starts again from zero.
        w->destroy();
        sibling("blockBreak", DisplayType::Block);
        const auto w2 = sibling("w2", DisplayType::Inline);
        const FlowNeighbors broken = UIWidget::findFlowNeighbors(w2, FloatType::None);
        EXPECT_EQ(broken.lineWidth, 0);
        EXPECT_EQ(broken.tallestInLine, nullptr);
    }
    // Starts over with an empty parent, since the earlier boxes would count as siblings too.
    parent->destroyChildren();
    sibling("a", DisplayType::Inline, FloatType::None, Rect(0, 0, 40, 10));
    sibling("lower", DisplayType::Inline, FloatType::None, Rect(0, 20, 60, 10)); // a new line
    const auto w = sibling("w", DisplayType::Inline);
    // The second box begins at y 20, below the first, which ends at 9. Only the second shares the
    // line, so the width is 60 and not 100.
    EXPECT_EQ(UIWidget::findFlowNeighbors(w, FloatType::None).lineWidth, 60);
}

// Needs no fixture, because the function is static and depends on the display value alone. A table
// does not count as block level here.
TEST(BlockLevel, Displays)
{
    struct Case { DisplayType display; bool block; };
    const Case cases[] = {{DisplayType::Block, true}, {DisplayType::Flex, true}, {DisplayType::Grid, true},
                          {DisplayType::ListItem, true}, {DisplayType::Table, false}, {DisplayType::InlineBlock, false},
                          {DisplayType::None, false}, {DisplayType::Inline, false}};
    for (const Case& c : cases)
        EXPECT_EQ(UIWidget::isBlockLevel(c.display), c.block) << int(c.display);
}

TEST_F(Lookups, HtmlQueriesOffHtmlAreEmpty)
{
    // Has no HTML node, so each call must come back with null, an empty list or a count of zero
    // instead of failing.
    const auto w = make("w", root);
    EXPECT_EQ(w->querySelector("div"), nullptr);
    EXPECT_TRUE(w->querySelectorAll("div").empty());
    EXPECT_EQ(w->insert(1, "<div/>"), nullptr);
    EXPECT_EQ(w->append("<div/>"), nullptr);
    EXPECT_EQ(w->prepend("<div/>"), nullptr);
    EXPECT_EQ(w->remove("div"), 0u);
}

} // namespace
