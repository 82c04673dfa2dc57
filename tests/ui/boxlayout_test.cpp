// Box layouts against hand-computed rectangles.
#include "uitest.h"

#include "markup/qvml.h"
#include "ui/uihorizontallayout.h"
#include "ui/uiverticallayout.h"

namespace {

// Checks the rectangles that vertical and horizontal box layouts give to children of a 100 x 200
// owner at the origin. The fixture builds the owner and attaches a vertical layout; the tests add
// children, change layout or widget properties and compare the resulting geometry. Children are
// placed in creation order, so the order of child() calls is part of the expected numbers. Some
// changes show up in the rectangles straight away, while others, such as a fit-to-children resize,
// need poll() to run the queued work first.
class Box : public UITest
{
protected:
    UIWidgetPtr owner;
    std::shared_ptr<UIVerticalLayout> vertical;
    void SetUp() override
    {
        UITest::SetUp();
        owner = make("owner", root);
        owner->setRect(Rect(0, 0, 100, 200));
        poll();
        vertical = std::make_shared<UIVerticalLayout>(owner);
        owner->setLayout(vertical);
    }
    // Width matters only for a fixed-size child in the vertical layout: otherwise the layout
    // stretches it across the padding rect, and just the height is kept.
    UIWidgetPtr child(const std::string& id, int width, int height)
    {
        const auto w = make(id, owner);
        w->resize(width, height);
        return w;
    }
};

TEST_F(Box, StretchedChildrenAndSideMargins)
{
    owner->setPadding(4); // padding rect x 4..95, 92 wide
    const auto a = child("a", 10, 10);
    const auto b = child("b", 10, 20);
    b->setMarginLeft(10);
    const auto hidden = child("hidden", 33, 33);
    hidden->hide();
    // Set after hiding, to a place no pass would choose, so that any placement of the hidden child
    // would show.
    hidden->setRect(Rect(-7, -7, 33, 33));
    const auto c = child("c", 10, 5);
    poll(); // the last resize asked the parent's layout for a later pass
    EXPECT_EQ(a->getRect(), Rect(4, 4, 92, 10));
    EXPECT_EQ(b->getRect(), Rect(4 + 5, 14, 82, 20)); // width 92 - 10, left + 10/2
    EXPECT_EQ(hidden->getRect(), Rect(-7, -7, 33, 33));  // takes no room, untouched
    EXPECT_EQ(c->getRect(), Rect(4, 34, 92, 5));
}

TEST_F(Box, FixedSizeChildrenByTextAlignment)
{
    const auto left = child("left", 40, 10);
    left->setFixedSize(true);
    left->setTextAlign(Fw::AlignLeft);
    left->setMarginLeft(3);
    const auto centred = child("centred", 40, 10);
    centred->setFixedSize(true);
    const auto right = child("right", 40, 10);
    right->setFixedSize(true);
    right->setTextAlign(Fw::AlignRight); // no right case: centred
    const auto wide = child("wide", 120, 10);
    wide->setFixedSize(true);
    EXPECT_EQ(left->getRect(), Rect(3, 0, 40, 10));
    // Centred in the 100 wide owner: (100 - 40) / 2 = 30.
    EXPECT_EQ(centred->getRect(), Rect(30, 10, 40, 10));
    EXPECT_EQ(right->getRect(), Rect(30, 20, 40, 10));
    // Centring alone would give (100 - 120) / 2 = -10, which is clamped to the padding's left
    // edge, 0; the width stays 120 and overflows on the right.
    EXPECT_EQ(wide->getRect(), Rect(0, 30, 120, 10)); // never left of the padding
}

TEST_F(Box, AlignBottomAndSpacing)
{
    const auto a = child("a", 10, 10);
    const auto b = child("b", 10, 20);
    b->setMarginBottom(2);
    vertical->setSpacing(3);
    vertical->setAlignBottom(true);
    // Reverse order from the padding bottom (199), one pixel above it.
    EXPECT_EQ(b->getRect().bottom(), 199 - 2 - 1);
    // Edges are inclusive: bottom 196 and height 20 give top 196 - 20 + 1 = 177. The next child up
    // starts from this top, less the spacing and one pixel.
    EXPECT_EQ(b->getRect().top(), 177);
    EXPECT_EQ(a->getRect().bottom(), 177 - 3 - 1);
    EXPECT_EQ(a->getRect().top(), 164);

    vertical->setAlignBottom(false);
    vertical->setSpacing(-5); // overlaps
    EXPECT_EQ(a->getRect(), Rect(0, 0, 100, 10));
    // The first child ends its room at y 10, and 10 - 5 = 5. The bottom margin of 2 doesn't move
    // its own widget here, as it only takes room after it.
    EXPECT_EQ(b->getRect(), Rect(0, 5, 100, 20));
}

TEST_F(Box, SpacingIsClampedAndPlacedAsStored)
{
    const auto a = child("a", 10, 10);
    const auto b = child("b", 10, 10);
    // Spacing is held to -128..127, and placement uses the clamped value rather than the one
    // passed in.
    vertical->setSpacing(200);
    EXPECT_EQ(vertical->getSpacing(), 127);
    EXPECT_EQ(b->getRect().top(), 10 + 127);
    vertical->setSpacing(-300);
    EXPECT_EQ(vertical->getSpacing(), -128);
    EXPECT_EQ(b->getRect().top(), 10 - 128);
}

TEST_F(Box, FitChildren)
{
    struct Case { bool alignBottom; int visible; int expected; };
    // Three visible children need 10 + 20 + 30, two gaps of 5 and padding 2 + 3, which is 75. With
    // none visible no gap is counted, so only the padding's 5 remains.
    const Case cases[] = {{false, 3, 75}, {true, 3, 75}, {false, 0, 5}, {true, 0, 5}};
    for (const Case& c : cases) {
        owner->destroyChildren();
        owner->setPaddingTop(2);
        owner->setPaddingBottom(3);
        vertical->setAlignBottom(c.alignBottom);
        vertical->setSpacing(5);
        const int heights[] = {10, 20, 30};
        for (int i = 0; i < 3; ++i) {
            const auto w = child("c" + std::to_string(i), 10, heights[i]);
            if (i >= c.visible)
                w->hide();
        }
        vertical->setFitChildren(true);
        // The fitting resize is queued, and a resize can ask for another pass, so several rounds
        // let the height settle.
        for (int pass = 0; pass < 4; ++pass)
            poll();
        EXPECT_EQ(owner->getHeight(), c.expected) << c.alignBottom << " " << c.visible;
        // Switched off so that the owner isn't fitted while the next case replaces its children.
        vertical->setFitChildren(false);
    }
}

TEST_F(Box, ASettledLayoutQueuesNoResize)
{
    child("a", 10, 10);
    vertical->setFitChildren(true);
    poll();
    ASSERT_EQ(owner->getHeight(), 10);
    // A queued resize holds the owner: its use count tells, once Lua has
    // dropped the userdata its handler calls made.
    g_lua.collectGarbage();
    // Taken after a collection, so that userdata awaiting collection doesn't inflate the baseline.
    const long settled = owner.use_count();
    vertical->update();
    g_lua.collectGarbage();
    EXPECT_EQ(owner.use_count(), settled);
    // Height 50 no longer matches the content's 10, so the layout has to queue a resize back,
    // which the poll below carries out.
    owner->resize(100, 50);
    g_lua.collectGarbage();
    EXPECT_EQ(owner.use_count(), settled + 2); // the geometry notification and the resize
    poll();
    EXPECT_EQ(owner->getHeight(), 10);
}

TEST_F(Box, Horizontal)
{
    const auto horizontal = std::make_shared<UIHorizontalLayout>(owner);
    owner->setLayout(horizontal);
    owner->setPadding(10); // padding rect 10..89 x 10..189, 180 high
    const auto top = child("top", 20, 30);
    top->setFixedSize(true);
    top->setTextAlign(Fw::AlignTop);
    top->setMarginTop(4);
    const auto bottom = child("bottom", 20, 30);
    bottom->setFixedSize(true);
    bottom->setTextAlign(Fw::AlignBottom);
    const auto stretched = child("stretched", 15, 1);
    stretched->setMarginVertical(6);
    horizontal->setSpacing(2);
    EXPECT_EQ(top->getRect(), Rect(10, 14, 20, 30));
    // The x is 10 + 20 + 2 = 32. Bottom alignment leaves the same one pixel gap as align-bottom:
    // the child covers 159..188 inside a padding rect ending at 189.
    EXPECT_EQ(bottom->getRect(), Rect(32, 189 - 30, 20, 30));
    // The x is 32 + 20 + 2 = 54; the vertical margin counts on both sides, so the height is 180 -
    // 12 = 168.
    EXPECT_EQ(stretched->getRect(), Rect(54, 16, 15, 168));
    horizontal->setAlignRight(true);
    // Aligning right starts from the last child, so this one moves next to the right padding edge.
    EXPECT_EQ(stretched->getRect().right(), 89 - 1);
    horizontal->setFitChildren(true);
    poll();
    // Three widths, two gaps of 2 and padding of 10 on each side: 79.
    EXPECT_EQ(owner->getWidth(), 20 + 20 + 15 + 2 * 2 + 20);
}

TEST_F(Box, StyleKeys)
{
    const auto node = QVMLNode::create("layout");
    node->addChild(QVMLNode::create("spacing", "7"));
    node->addChild(QVMLNode::create("align-bottom", "true"));
    // An unknown key is passed over without an exception, unlike a known key whose value can't be
    // converted.
    node->addChild(QVMLNode::create("unknown-key", "whatever"));
    vertical->applyStyle(node);
    EXPECT_EQ(vertical->getSpacing(), 7);
    EXPECT_TRUE(vertical->isAlignBottom());
    const auto bad = QVMLNode::create("layout");
    bad->addChild(QVMLNode::create("fit-children", "maybe"));
    try {
        vertical->applyStyle(bad);
        ADD_FAILURE() << "no exception";
    } catch (const QVMLException& e) {
        EXPECT_NE(std::string(e.what()).find("failed to cast node value 'maybe'"), std::string::npos) << e.what();
    }
}

} // namespace

// A placed child whose own layout's handler takes the children away: the
// pass places the list it started with, every widget of it kept alive, and
// the next pass sees the new list.
TEST_F(Box, AHandlerThatTakesTheChildrenAwayDuringThePass)
{
    const auto a = child("a", 10, 10);
    const auto b = child("b", 10, 20);
    const auto c = child("c", 10, 30);
    a->setLayout(std::make_shared<UIVerticalLayout>(a));
    poll();
    // The raw pointer keeps the global Lua function from owning the widget.
    g_lua.bindGlobalFunction("takeChildren", [raw = owner.get()](LuaInterface*) {
        raw->destroyChildren();
        return 0;
    });
    expose("a", a);
    // The handler clears itself before taking the children, so it acts only once.
    run("a.onLayoutUpdate = function() a.onLayoutUpdate = nil; takeChildren() end");
    owner->setPadding(3); // the pass runs at once; b and c are placed after a's handler
    EXPECT_EQ(a->getRect(), Rect(3, 3, 94, 10));
    EXPECT_EQ(owner->getChildCount(), 0u);
    // The local handle keeps the widget readable after its removal from the owner. Padding 5 would
    // give a child still in the list x 5 and width 90, so an unchanged rectangle shows it was left
    // out.
    const Rect placed = b->getRect();
    poll();
    owner->setPadding(5);
    EXPECT_EQ(b->getRect(), placed) << "a later pass leaves a taken child alone";
}
