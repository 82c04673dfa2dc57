// Anchor layout against hand-computed rectangles, HTML rows included.
#include "uitest.h"

#include "../lua/luatest.h"
#include "html/htmlnode.h"
#include "ui/uianchorlayout.h"

namespace {

// Most cases measure children of this parent, which spans x 0..99 and y 0..199. Rectangles count
// whole pixels, so the bottom edge is top + height - 1. The top padding of 20 puts a child hooked
// to the parent's top at y 20; cases that need round numbers set the padding back to 0.
class Anchors : public UITest
{
protected:
    UIWidgetPtr parent;
    void SetUp() override
    {
        UITest::SetUp();
        parent = make("parent", root);
        parent->setRect(Rect(0, 0, 100, 200));
        parent->setPaddingTop(20);
        poll();
    }
    UIWidgetPtr child(const std::string& id, const Rect& rect)
    {
        const auto w = make(id, parent);
        w->setRect(rect);
        return w;
    }
    // Having an HTML node is what turns on the HTML placement rules for a widget. The display is
    // written straight into the CSS box, so call this before the addAnchor whose layout pass has
    // to see it.
    static void html(const UIWidgetPtr& w, DisplayType display)
    {
        w->setHtmlNode(std::make_shared<HtmlNode>());
        w->cssBox().display = display;
    }
};

TEST_F(Anchors, MarginAndVirtualOffset)
{
    const auto c = child("c", Rect(0, 0, 10, 10));
    c->setMarginTop(5);
    c->addAnchor(Fw::AnchorTop, "parent", Fw::AnchorTop);
    // The padding of 20 plus the margin of 5 gives 25. A virtual offset scrolls the content the
    // other way, so an offset of 10 moves the child up to 15. Neither check polls: both calls lay
    // the parent out before they return.
    EXPECT_EQ(c->getRect(), Rect(0, 25, 10, 10));
    parent->setVirtualOffset(Point(0, 10));
    EXPECT_EQ(c->getRect(), Rect(0, 15, 10, 10));
}

TEST_F(Anchors, TopAndBottomStretch)
{
    const auto c = child("c", Rect(0, 0, 10, 10));
    c->setMarginVertical(5);
    c->addAnchor(Fw::AnchorTop, "parent", Fw::AnchorTop);
    EXPECT_EQ(c->getRect().height(), 10); // top alone keeps the height
    c->addAnchor(Fw::AnchorBottom, "parent", Fw::AnchorBottom);
    Rect expected;
    // setCoords takes edges, not a size. The top is 20 + 5 = 25 and the bottom 199 - 5 = 194, so
    // two opposite anchors stretch the height from 10 to 170, while x keeps its 0..9 because no
    // horizontal edge is anchored.
    expected.setCoords(0, 25, 9, 194);
    EXPECT_EQ(c->getRect(), expected);
}

TEST_F(Anchors, HooksByWord)
{
    const auto a = child("a", Rect(0, 0, 10, 10));
    const auto b = child("b", Rect(0, 0, 10, 10));
    const auto c = child("c", Rect(0, 0, 10, 10));
    a->addAnchor(Fw::AnchorTop, "prev", Fw::AnchorBottom); // first: no previous sibling
    EXPECT_EQ(a->getRect(), Rect(0, 0, 10, 10));
    a->addAnchor(Fw::AnchorLeft, "parent", Fw::AnchorLeft);
    b->addAnchor(Fw::AnchorTop, "prev", Fw::AnchorBottom);
    b->addAnchor(Fw::AnchorLeft, "next", Fw::AnchorRight);
    c->setRect(Rect(40, 40, 10, 10));
    c->addAnchor(Fw::AnchorTop, "a", Fw::AnchorBottom);
    // c was moved after b had been hooked to it, so b has to be laid out again before it is
    // measured. Then b's left lies on c's right edge, 40 + 10 - 1 = 49, and its top on a's bottom
    // edge, 9.
    poll();
    // Outside HTML an edge lies on the hooked edge itself.
    EXPECT_EQ(b->getRect(), Rect(49, 9, 10, 10));
    EXPECT_EQ(c->getRect(), Rect(40, 9, 10, 10));
    // An edge holds one anchor, so this replaces c's hook on a. The new target does not exist, and
    // an unresolved hook leaves the widget at the rectangle set by hand.
    c->addAnchor(Fw::AnchorTop, "nobody", Fw::AnchorBottom);
    c->setRect(Rect(40, 77, 10, 10));
    poll();
    EXPECT_EQ(c->getRect(), Rect(40, 77, 10, 10));
}

TEST_F(Anchors, CenterInAndFill)
{
    parent->setPaddingTop(0);
    const auto c = child("c", Rect(0, 0, 51, 20));
    c->centerIn("parent");
    // Centres are halved inclusive coordinates: (0 + 99) / 2 = 49 and (0 + 199) / 2 = 99. The
    // child's own half is (size - 1) / 2, so 25 for the width of 51 and 9 for the height of 20.
    EXPECT_EQ(c->getRect(), Rect(24, 90, 51, 20)); // 49 - 25, 99 - 9
    const auto d = child("d", Rect(0, 0, 1, 1));
    d->setMargin(3);
    d->fill("parent");
    // The margin of 3 is taken off each side: x runs 3..96 and y 3..196, which makes 94 by 194.
    // The anchor list below is compared as a vector, so the order in which fill() adds its edges
    // counts too.
    EXPECT_EQ(d->getRect(), Rect(3, 3, 94, 194));
    EXPECT_EQ(d->getAnchors(), (std::vector{Fw::AnchorLeft, Fw::AnchorRight, Fw::AnchorTop, Fw::AnchorBottom}));
    EXPECT_EQ(d->getAnchorType(Fw::AnchorRight), Fw::AnchorRight);
    EXPECT_EQ(d->getAnchorType(Fw::AnchorVerticalCenter), Fw::AnchorNone);
}

TEST_F(Anchors, MutualHooksLogOncePerPassAndPlaceBoth)
{
    const auto a = child("a", Rect(0, 0, 10, 10));
    const auto b = child("b", Rect(0, 50, 10, 10));
    // With updates off, neither addAnchor lays the parent out. The single update() below is then
    // the one pass whose messages are counted, and both widgets still hold their starting
    // rectangles when it begins.
    parent->getLayout()->disableUpdates();
    a->addAnchor(Fw::AnchorTop, "b", Fw::AnchorBottom);
    b->addAnchor(Fw::AnchorTop, "a", Fw::AnchorBottom);
    parent->getLayout()->enableUpdates();
    {
        LogCapture log;
        parent->getLayout()->update();
        EXPECT_EQ(log.count("is recursively anchored to itself"), 1);
    }
    // The inner one is placed from the other's old rectangle, the outer one
    // from the inner one's new rectangle.
    const bool aInner = a->getRect().top() == 59;
    const auto& inner = aInner ? a : b;
    const auto& outer = aInner ? b : a;
    // Either widget may be resolved first. If a is the inner one, it goes to b's old bottom, 50 +
    // 9 = 59, and b then to 68. If b is, it goes to a's old bottom, 9, and a to 18.
    EXPECT_EQ(inner->getRect().top(), aInner ? 59 : 9);
    EXPECT_EQ(outer->getRect().top(), inner->getRect().bottom());
    // Such a pair never settles: drop it before the dispatcher runs.
    a->breakAnchors();
    b->breakAnchors();
}

// A cycle moves its widgets on every pass; the dispatcher must still come
// back, the pair then stays put, and a request from outside lays it out again.
TEST_F(Anchors, MutualHooksLeaveTheDispatcherIdle)
{
    const auto a = child("a", Rect(0, 0, 10, 10));
    const auto b = child("b", Rect(0, 50, 10, 10));
    {
        LogCapture log;
        a->addAnchor(Fw::AnchorTop, "b", Fw::AnchorBottom);
        b->addAnchor(Fw::AnchorTop, "a", Fw::AnchorBottom);
        poll();
        // How many passes run before the dispatcher gives the pair up is left open, hence "at
        // least one". The poll further down expects exactly 0, which shows that no pass is still
        // queued.
        EXPECT_GE(log.count("is recursively anchored to itself"), 1);
    }
    const Rect ra = a->getRect(), rb = b->getRect();
    {
        LogCapture log;
        poll();
        EXPECT_EQ(log.count("is recursively anchored to itself"), 0);
    }
    EXPECT_EQ(a->getRect(), ra);
    EXPECT_EQ(b->getRect(), rb);
    {
        LogCapture log;
        parent->getLayout()->updateLater();
        poll();
        EXPECT_GE(log.count("is recursively anchored to itself"), 1);
    }
    EXPECT_NE(a->getRect(), ra); // placed again from the other's new rectangle
    {
        LogCapture log;
        poll();
        EXPECT_EQ(log.count("is recursively anchored to itself"), 0);
    }
    a->breakAnchors();
    b->breakAnchors();
}

TEST_F(Anchors, RemoveAnchorKeepsTheSlot)
{
    const auto c = child("c", Rect(0, 0, 10, 10));
    c->addAnchor(Fw::AnchorTop, "parent", Fw::AnchorTop);
    EXPECT_EQ(c->getRect().top(), 20);
    // Removal empties the anchor but leaves its entry in the list, with the type AnchorNone. The
    // padding change to 40 therefore no longer moves the child, and adding the same edge again
    // reuses the entry, so the count stays 1.
    c->removeAnchor(Fw::AnchorTop);
    parent->setPaddingTop(40);
    EXPECT_EQ(c->getRect().top(), 20);
    EXPECT_EQ(c->getAnchors().size(), 1u);
    EXPECT_EQ(c->getAnchorType(Fw::AnchorTop), Fw::AnchorNone);
    c->addAnchor(Fw::AnchorTop, "parent", Fw::AnchorTop);
    EXPECT_EQ(c->getAnchors().size(), 1u);
    EXPECT_EQ(c->getRect().top(), 40);
}

TEST_F(Anchors, AnIdenticalAnchorRunsNoUpdate)
{
    const auto c = child("c", Rect(0, 0, 10, 10));
    c->addAnchor(Fw::AnchorTop, "parent", Fw::AnchorTop);
    poll();
    expose("p", parent);
    // The Lua hook records one call per layout pass of the parent. The poll above has already run
    // the pending passes, so what is counted from here comes from the two addAnchor calls: 0 for
    // the identical one, 1 once the hooked edge differs.
    run("p.onLayoutUpdate = function() calls[#calls+1] = 'pass' end");
    c->addAnchor(Fw::AnchorTop, "parent", Fw::AnchorTop);
    EXPECT_EQ(callCount(), 0);
    c->addAnchor(Fw::AnchorTop, "parent", Fw::AnchorBottom);
    EXPECT_EQ(callCount(), 1);
}

TEST_F(Anchors, BreakAnchorsAndClearInParent)
{
    const auto c = child("c", Rect(0, 0, 10, 10));
    c->addAnchor(Fw::AnchorTop, "parent", Fw::AnchorTop);
    // Clearing empties the child's anchors but keeps it registered with the parent's layout.
    // breakAnchors() is the call that takes it out of there.
    c->clearAnchorsInParent();
    EXPECT_TRUE(c->isAnchoredInParent());
    EXPECT_TRUE(c->getAnchors().empty());
    c->breakAnchors();
    EXPECT_FALSE(c->isAnchoredInParent());
}

// ---- HTML ----

TEST_F(Anchors, BlockMarginsCollapse)
{
    const auto first = child("first", Rect(0, 30, 100, 10)); // bottom 39
    const auto second = child("second", Rect(0, 0, 100, 10));
    html(first, DisplayType::Block);
    html(second, DisplayType::Block);
    first->setMarginBottom(20);
    second->setMarginTop(10);
    second->addAnchor(Fw::AnchorTop, "prev", Fw::AnchorBottom);
    EXPECT_EQ(second->getRect().top(), 39 + 20 + 1); // max(10, 20), not 30
    // The margin setter of the sibling lays the parent out by itself, so second moves from 60 to
    // 50 without a new anchor.
    first->setMarginBottom(0);
    EXPECT_EQ(second->getRect().top(), 39 + 10 + 1); // nothing to collapse: the sum
}

TEST_F(Anchors, InlineBlockLineTopMargin)
{
    const auto a = child("a", Rect(0, 0, 30, 10));
    const auto b = child("b", Rect(0, 0, 30, 10));
    html(a, DisplayType::InlineBlock);
    html(b, DisplayType::InlineBlock);
    parent->setTextAlign(Fw::AlignLeft); // no centred run
    a->setMarginTop(4);
    b->setMarginTop(9);
    a->addAnchor(Fw::AnchorTop, "parent", Fw::AnchorTop);
    // b has no anchor, yet its margin of 9 counts because both boxes stand on the same line. a's
    // own 4 loses, and the result is 29 instead of 24.
    EXPECT_EQ(a->getRect().top(), 20 + 9); // the tallest top margin of the line
}

TEST_F(Anchors, CentredInlineRun)
{
    parent->setPaddingTop(0);
    const auto a = child("a", Rect(0, 0, 30, 10));
    const auto b = child("b", Rect(0, 0, 20, 10));
    html(a, DisplayType::Inline);
    html(b, DisplayType::Inline);
    b->setMarginLeft(2);
    // b is not anchored but belongs to the run. By the formula below a alone would start at 49 -
    // 14 = 35; half of b's 22 pixels pulls it 11 to the left.
    a->addAnchor(Fw::AnchorHorizontalCenter, "parent", Fw::AnchorHorizontalCenter);
    // Run width 20 + 2 follows a: left = 49 - 11 - 29 / 2.
    EXPECT_EQ(a->getRect().left(), 24);
}

TEST_F(Anchors, FloatsOffsetByTheMarginDifference)
{
    const auto h = child("h", Rect(0, 40, 100, 10)); // bottom 49
    const auto w = child("w", Rect(0, 0, 10, 10));
    html(h, DisplayType::Block);
    html(w, DisplayType::Block);
    w->cssBox().floatType = FloatType::Left;
    h->setMarginTop(10);
    w->setMarginTop(3);
    w->addAnchor(Fw::AnchorTop, "prev", Fw::AnchorBottom);
    // The result is 43, inside the rows 40..49 that h covers: for a float the two margins are
    // subtracted, neither summed nor collapsed.
    EXPECT_EQ(w->getRect().top(), 49 + (3 - 10) + 1);
}

TEST_F(Anchors, RelativeOffset)
{
    const auto w = child("w", Rect(0, 0, 10, 10));
    html(w, DisplayType::Block);
    w->cssBox().position = PositionType::Relative;
    w->cssBox().top = {SizeUnit::Pixels, 7};
    w->addAnchor(Fw::AnchorTop, "parent", Fw::AnchorTop);
    EXPECT_EQ(w->getRect().top(), 20 - 20 + 7); // from the border box of the parent
}

TEST_F(Anchors, AbsoluteWithItsContainingWidget)
{
    const auto container = make("container", root);
    container->setRect(Rect(0, 0, 300, 300));
    container->setPadding(10);
    // This makes the container the box that absolute offsets refer to. The owner in between has no
    // position of its own, so the left offset skips it: 15 from the container's border edge, not
    // 50 + 15. The top has no offset and falls back to the owner's 50.
    container->cssBox().position = PositionType::Relative;
    const auto owner = make("owner", container);
    owner->setRect(Rect(50, 50, 100, 100));
    poll();
    const auto w = make("w", owner);
    w->setRect(Rect(0, 0, 10, 10));
    html(w, DisplayType::Block);
    w->cssBox().position = PositionType::Absolute;
    w->cssBox().left = {SizeUnit::Pixels, 15};
    w->setMarginLeft(15); // the size task hands the offset over as the margin
    w->addAnchor(Fw::AnchorLeft, "parent", Fw::AnchorLeft);
    w->addAnchor(Fw::AnchorTop, "parent", Fw::AnchorTop); // no top offset: the owner
    EXPECT_EQ(w->getRect().left(), 10 - 10 + 15);
    EXPECT_EQ(w->getRect().top(), 50);
}

// Whole pixels both ways: an edge hooked to the opposite edge of a sibling
// sits on the next pixel after it (left, top) or the one before it (right,
// bottom); inline margins of both boxes lie between.
TEST_F(Anchors, OppositeEdgesOfSiblingsLeaveNoOverlap)
{
    parent->setPaddingTop(0);
    // The margins belong to the two sides that face each other, and expected is the coordinate of
    // w's anchored edge.
    struct Row { DisplayType display; int hMargin, wMargin; Fw::AnchorEdge anchored, hooked; int expected; };
    // h spans x 40..59 and y 40..59.
    const Row rows[] = {
        {DisplayType::Block, 0, 0, Fw::AnchorLeft, Fw::AnchorRight, 60},
        {DisplayType::Block, 0, 0, Fw::AnchorRight, Fw::AnchorLeft, 39},
        {DisplayType::Block, 0, 0, Fw::AnchorTop, Fw::AnchorBottom, 60},
        {DisplayType::Block, 0, 0, Fw::AnchorBottom, Fw::AnchorTop, 39},
        {DisplayType::InlineBlock, 3, 2, Fw::AnchorLeft, Fw::AnchorRight, 60 + 3 + 2},
        {DisplayType::InlineBlock, 3, 2, Fw::AnchorRight, Fw::AnchorLeft, 39 - 3 - 2},
        {DisplayType::Block, 0, 0, Fw::AnchorRight, Fw::AnchorRight, 59}, // same edge: no step
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "edge " << row.anchored << " to " << row.hooked);
        const auto h = child("h", Rect(40, 40, 20, 20));
        const auto w = child("w", Rect(0, 0, 10, 10));
        html(h, row.display);
        html(w, row.display);
        parent->setTextAlign(Fw::AlignLeft);
        const bool horizontal = row.anchored == Fw::AnchorLeft || row.anchored == Fw::AnchorRight;
        // Putting each margin on the facing side makes it lie in the gap: left to right gives 59 +
        // 1 + 3 + 2 = 65, right to left 40 - 1 - 3 - 2 = 34. The vertical rows carry zero margins
        // and need no setter.
        if (horizontal) {
            (row.anchored == Fw::AnchorLeft ? h->setMarginRight(row.hMargin) : h->setMarginLeft(row.hMargin));
            (row.anchored == Fw::AnchorLeft ? w->setMarginLeft(row.wMargin) : w->setMarginRight(row.wMargin));
        }
        w->addAnchor(row.anchored, "h", row.hooked);
        const Rect r = w->getRect();
        const int edge = row.anchored == Fw::AnchorLeft ? r.left() : row.anchored == Fw::AnchorRight ? r.right()
                       : row.anchored == Fw::AnchorTop  ? r.top()  : r.bottom();
        EXPECT_EQ(edge, row.expected);
        EXPECT_EQ(r.width(), 10);
        EXPECT_EQ(r.height(), 10);
        // Each row makes its boxes under the same ids, so the old pair has to go before the next
        // "h" is looked up.
        w->destroy();
        h->destroy();
    }
}

} // namespace
