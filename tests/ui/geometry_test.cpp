// Rectangles, size limits, the deferred geometry notification and moves.
#include "uitest.h"

#include "html/htmlnode.h"

namespace {

// Checks that a widget stores a new rectangle at once but reports it later. The fixture gives one
// widget Lua handlers that append a line to the calls log, so a test sets rectangles, polls to
// deliver the queued notification and compares the log text. Tests that read the log first poll
// and clear it, because earlier steps queue notifications too. The tests on limits, parent
// binding, child bounds and hit queries read rectangles or answers straight back instead.
class Geometry : public UITest
{
protected:
    // Has no parent unless a test adds it to root, so no parent or layout moves it.
    UIWidgetPtr w;
    void SetUp() override
    {
        UITest::SetUp();
        w = std::make_shared<UIWidget>();
        expose("w", w);
        // The argument order differs: onResize gets the old rectangle first, the other three
        // handlers the new value first. The log keeps that order, so "width 30 10" reads new, then
        // old.
        run(R"(
            local function r(t) return t.x .. ',' .. t.y .. ',' .. t.width .. 'x' .. t.height end
            w.onWidthChange = function(self, new, old) calls[#calls+1] = 'width ' .. new .. ' ' .. old end
            w.onHeightChange = function(self, new, old) calls[#calls+1] = 'height ' .. new .. ' ' .. old end
            w.onResize = function(self, old, new) calls[#calls+1] = 'resize ' .. r(old) .. ' ' .. r(new) end
            w.onGeometryChange = function(self, new, old) calls[#calls+1] = 'geometry ' .. r(new) .. ' ' .. r(old) end
        )");
    }
};

// The maximum has the last word: with minimum 20 and maximum 10, a requested width of 100 ends at
// 10. In the second case a minimum height of 0 is the one limit set, yet the width of -4 is raised
// to 0 as well.
TEST_F(Geometry, SizeLimits)
{
    struct Case { Size min, max; Rect requested, expected; };
    const Case cases[] = {
        {{-1, -1}, {-1, -1}, Rect(5, 6, 0, -3), Rect(5, 6, 0, -3)},   // no limits: stored as given
        {{-1, 0}, {-1, -1}, Rect(5, 6, -4, 10), Rect(5, 6, 0, 10)},  // a limit set: width 0 at least
        {{20, 30}, {-1, -1}, Rect(5, 6, 10, 10), Rect(5, 6, 20, 30)},
        {{20, 30}, {10, 15}, Rect(5, 6, 100, 100), Rect(5, 6, 10, 15)}, // max below min wins
        {{-1, -1}, {50, 40}, Rect(1, 2, 100, 10), Rect(1, 2, 50, 10)},
    };
    for (const Case& c : cases) {
        auto widget = std::make_shared<UIWidget>();
        widget->setMinSize(c.min);
        widget->setMaxSize(c.max);
        // The limits have to be set before this call, because the clamping under test happens as
        // the rectangle is stored.
        widget->setRect(c.requested);
        EXPECT_EQ(widget->getRect(), c.expected) << c.requested.width() << "x" << c.requested.height();
    }
}

TEST_F(Geometry, BurstsNotifyOnceAgainstTheFirstRectangle)
{
    w->setRect(Rect(0, 0, 10, 10));
    poll();
    clearCalls();
    // The return value tells whether the stored rectangle changed, so the repeated 30x15 gives
    // false.
    EXPECT_TRUE(w->setRect(Rect(0, 0, 20, 10)));
    EXPECT_TRUE(w->setRect(Rect(0, 0, 30, 15)));
    EXPECT_FALSE(w->setRect(Rect(0, 0, 30, 15)));
    poll();
    // The old side is the 10x10 rectangle from before the burst. The 20x10 in between was
    // overwritten before the poll and appears nowhere.
    EXPECT_EQ(calls(), "width 30 10\nheight 15 10\nresize 0,0,10x10 0,0,30x15\ngeometry 0,0,30x15 0,0,10x10");

    clearCalls();
    w->setRect(Rect(0, 0, 40, 15));
    w->setRect(Rect(0, 0, 30, 15)); // and back
    poll();
    // Old and new are compared when the notification runs, not when it is queued, so a change that
    // is undone before the poll stays silent.
    EXPECT_EQ(callCount(), 0);
}

TEST_F(Geometry, AMoveAloneFiresResizeButNoSizeEvents)
{
    w->setRect(Rect(0, 0, 10, 10));
    poll();
    clearCalls();
    w->setRect(Rect(5, 5, 10, 10));
    poll();
    // The size is 10x10 on both sides, which leaves out the width and height lines, while resize
    // still reports the new position.
    EXPECT_EQ(calls(), "resize 0,0,10x10 5,5,10x10\ngeometry 5,5,10x10 0,0,10x10");
}

// Unlike setRect, a move reports 0,0,0x0 as its old rectangle. The size events therefore fire with
// old values of 0 although the size stayed 10x20.
TEST_F(Geometry, MoveNotifiesFromTheEmptyRectangle)
{
    w->setRect(Rect(0, 0, 10, 20));
    poll();
    clearCalls();
    w->setX(7);
    w->setY(8);
    EXPECT_EQ(w->getRect(), Rect(7, 8, 10, 20)); // stored at once, size kept
    EXPECT_TRUE(w->hasProp(WidgetProp::movePending));
    poll();
    EXPECT_FALSE(w->hasProp(WidgetProp::movePending));
    // setX and setY made one move task, so one notification.
    EXPECT_EQ(calls(), "width 10 0\nheight 20 0\nresize 0,0,0x0 7,8,10x20\ngeometry 7,8,10x20 0,0,0x0");
}

// The move stores its position at once, so the setRect after it takes 3,3,10x20 as the old
// rectangle. The log shows the height going from 20 to 30 and no trace of the position 0,0.
TEST_F(Geometry, MoveAfterAPendingSetRectKeepsTheEarlierOldRectangle)
{
    w->setRect(Rect(0, 0, 10, 20));
    poll();
    clearCalls();
    w->move(3, 3);
    w->setRect(Rect(3, 3, 10, 30));
    poll();
    // The move's own setRect finds the notification pending and posts none.
    EXPECT_EQ(calls(), "height 30 20\nresize 3,3,10x20 3,3,10x30\ngeometry 3,3,10x30 3,3,10x20");
}

TEST_F(Geometry, BindRectToParent)
{
    const auto parent = make("parent", root);
    parent->setRect(Rect(100, 100, 100, 100));
    // The parent covers 100 to 199, so padding 10 leaves 110 to 189 for the child. A 20 wide child
    // at 185 would end at 204 and is pulled back to 189 - 19 = 170.
    parent->setPadding(10);
    struct Case { Rect child, expected; };
    const Case cases[] = {
        {Rect(150, 150, 100, 20), Rect(110, 150, 100, 20)}, // wider than the padding rect: left edges meet
        {Rect(50, 50, 20, 20), Rect(110, 110, 20, 20)},
        {Rect(185, 185, 20, 20), Rect(170, 170, 20, 20)},
        {Rect(120, 120, 10, 10), Rect(120, 120, 10, 10)},
        {Rect(0, 0, 200, 200), Rect(110, 110, 200, 200)},
    };
    const auto child = make("child", parent);
    for (const Case& c : cases) {
        child->setRect(c.child);
        child->bindRectToParent();
        EXPECT_EQ(child->getRect(), c.expected);
    }
}

// When the parent shrinks to 50x50, the free child at 80 moves to 50 - 20 = 30. The hidden and the
// anchored child are left out of this rebinding.
TEST_F(Geometry, ParentGeometryRebindsOnlyFreeVisibleChildren)
{
    const auto parent = make("parent", root);
    parent->setRect(Rect(0, 0, 100, 100));
    const auto free = make("free", parent);
    const auto hidden = make("hidden", parent);
    const auto anchored = make("anchored", parent);
    for (const auto& c : {free, hidden, anchored})
        c->setRect(Rect(80, 80, 20, 20));
    hidden->hide();
    anchored->addAnchor(Fw::AnchorTop, "parent", Fw::AnchorTop);
    // Set again after the anchor is added, so that the left edge is known to start at 80.
    anchored->setRect(Rect(80, 80, 20, 20));
    poll();
    parent->setRect(Rect(0, 0, 50, 50));
    poll();
    EXPECT_EQ(free->getRect(), Rect(30, 30, 20, 20));
    EXPECT_EQ(hidden->getRect(), Rect(80, 80, 20, 20));
    // Just the left edge is compared, because the anchor governs the top one.
    EXPECT_EQ(anchored->getRect().left(), 80);
}

TEST_F(Geometry, ChildrenRect)
{
    const auto parent = make("parent", root);
    parent->setRect(Rect(0, 0, 100, 50));
    parent->setPadding(5);
    // Without children the result is the padding rectangle: 100x50 less 5 on each side.
    EXPECT_EQ(parent->getChildrenRect(), Rect(5, 5, 90, 40));
    const auto a = make("a", parent);
    a->setRect(Rect(10, 10, 200, 10));
    a->setMargin(2);
    const auto hidden = make("hidden", parent);
    // Placed far to the upper left so that it would drag the result to -500 if hidden children
    // counted.
    hidden->setRect(Rect(-500, -500, 10, 10));
    hidden->hide();
    // a's margin rect (8,8)-(211,21), widened to the padding height, left/top kept.
    Rect expected;
    expected.setCoords(8, 8, 211, 8 + 40 - 1);
    EXPECT_EQ(parent->getChildrenRect(), expected);
}

TEST_F(Geometry, Queries)
{
    // Right and bottom are inclusive: 10 + 31 - 1 = 40 and 20 + 11 - 1 = 30. Padding 2 moves the
    // last inner column to 38, and margin 3 moves the outer corner to (43, 33).
    w->setRect(Rect(10, 20, 31, 11));
    w->setPadding(2);
    w->setMargin(3);
    EXPECT_EQ(w->getCenter(), Point(25, 25));
    EXPECT_TRUE(w->containsPoint(Point(40, 30)));
    EXPECT_FALSE(w->containsPoint(Point(41, 30)));
    EXPECT_FALSE(w->containsPaddingPoint(Point(39, 30)));
    EXPECT_TRUE(w->containsMarginPoint(Point(43, 33)));
    // The two rectangles share the single pixel (40, 20), which is enough to intersect.
    EXPECT_TRUE(w->intersects(Rect(41 - 1, 0, 5, 21)));
    EXPECT_FALSE(w->isClipping());
    w->setClipping(true);
    EXPECT_TRUE(w->isClipping());
}

TEST_F(Geometry, AFlexContainerMovedWithoutResizeShiftsItsContent)
{
    const auto box = make("box", root);
    box->setHtmlNode(std::make_shared<HtmlNode>());
    box->cssBox().display = DisplayType::Flex;
    box->setRect(Rect(0, 0, 50, 50));
    box->setLayout(std::make_shared<UILayout>(nullptr)); // nothing places the children
    // A child and a grandchild, to show that the shift reaches the whole subtree.
    const auto item = make("item", box);
    const auto deep = make("deep", item);
    item->setRect(Rect(5, 5, 10, 10));
    deep->setRect(Rect(6, 6, 2, 2));
    poll();
    // The box moves by (20, 30) at an unchanged size, and the content follows inside this call,
    // before a poll.
    box->setRect(Rect(20, 30, 50, 50));
    EXPECT_EQ(item->getRect(), Rect(25, 35, 10, 10));
    EXPECT_EQ(deep->getRect(), Rect(26, 36, 2, 2));
    box->setRect(Rect(20, 30, 60, 50)); // resized: no shift
    EXPECT_EQ(item->getRect(), Rect(25, 35, 10, 10));
}

TEST_F(Geometry, ChangesUnderThePointerAskForAHoverUpdate)
{
    // The pointer rests at (0, 0) in a headless run.
    poll();
    ASSERT_FALSE(g_ui.isHoverUpdatePending());
    const auto far = make("far", root);
    far->setRect(Rect(300, 300, 10, 10));
    poll();
    EXPECT_FALSE(g_ui.isHoverUpdatePending());
    w->setRect(Rect(0, 0, 10, 10));
    EXPECT_FALSE(g_ui.isHoverUpdatePending()); // at the notification, not before
    // Runs the queued notification without the fixture's poll(), which would leave no hover update
    // pending, as the last check shows.
    g_dispatcher.poll();
    root->addChild(w);
    EXPECT_TRUE(g_ui.isHoverUpdatePending());
    poll();
    EXPECT_FALSE(g_ui.isHoverUpdatePending());
}

// A widget answering only "onGeometryChange", on itself or on its class,
// still hears it; one without handlers next to it changes nothing for it.
TEST_F(Geometry, TheGeometryHandlerAloneIsCalled)
{
    const auto quiet = make("quiet", root);
    const auto own = make("own", root);
    const auto parentOfAnchored = make("holder", root);
    const auto anchored = make("anchored", parentOfAnchored);
    anchored->addAnchor(Fw::AnchorLeft, "parent", Fw::AnchorLeft);
    expose("own", own);
    expose("holder", parentOfAnchored);
    run(R"(
        own.onGeometryChange = function(self, new, old) calls[#calls+1] = 'own ' .. new.width .. ' ' .. old.width end
        holder.onGeometryChange = function(self, new, old) calls[#calls+1] = 'holder ' .. new.width end
    )");
    // Delivers and drops whatever building the tree and adding the anchor queued.
    poll();
    clearCalls();
    quiet->setRect(Rect(0, 0, 7, 7));
    own->setRect(Rect(0, 0, 9, 9));
    parentOfAnchored->setRect(Rect(0, 0, 11, 11));
    poll();
    // The lines follow the order of the setRect calls, and quiet adds none.
    EXPECT_EQ(calls(), "own 9 0\nholder 11");

    // A handler of the class reaches a widget without fields of its own.
    clearCalls();
    run("UIWidget.onGeometryChange = function(self, new) calls[#calls+1] = 'class ' .. new.width end");
    quiet->setRect(Rect(0, 0, 8, 8));
    poll();
    // The class is shared by all widgets, so the handler is taken off before anything else can
    // trigger it.
    run("UIWidget.onGeometryChange = nil");
    EXPECT_EQ(calls(), "class 8");
}

} // namespace
