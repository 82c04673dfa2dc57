// Recording the widget tree: opacity, skip rules, clipping and rotation,
// debug boxes and draw orders, read back from the replayed interface pool.
#include <cmath>

#include "drawtest.h"
#include "html/htmlnode.h"

namespace {

// Builds small widget trees, draws them into the interface pool and checks the rectangles the
// recording painter receives on replay. A recorded rectangle does not say which widget it came
// from, so widgets get distinct fill colours and ofColor() picks them out; an empty result means
// the widget was not drawn. Tests that loop over cases destroy their widgets and poll before the
// next case, so that no earlier fill is counted.
const Color red(255, 0, 0, 255), drawGreen(0, 255, 0, 255), blue(0, 0, 255, 255);

// Where a transform takes a point (column-major, as GL reads it).
Point apply(const Matrix3& m, float x, float y)
{
    // Rounding matters for rotations: the cosine of a quarter turn is not exactly zero in floating
    // point, so 129 may come out as 128.99999, which a plain cast would cut to 128. m[6] and m[7]
    // hold the translation.
    return Point(int(std::lround(m[0] * x + m[3] * y + m[6])), int(std::lround(m[1] * x + m[4] * y + m[7])));
}

class WidgetDrawTest : public DrawTest
{
protected:
    UIWidgetPtr filled(const std::string& id, const UIWidgetPtr& parent, const Rect& rect, const Color& color)
    {
        auto w = make(id, parent);
        w->setRect(rect);
        w->setBackgroundColor(color);
        return w;
    }
    // The drawn rectangles of one fill colour.
    static std::vector<Drawn> ofColor(const std::vector<Drawn>& drawn, const Color& color)
    {
        std::vector<Drawn> out;
        for (const Drawn& d : drawn)
            if (d.color == color.rgba())
                out.push_back(d);
        return out;
    }
};

TEST_F(WidgetDrawTest, ChildOpacityIsTheSmallestOnThePath)
{
    struct Case
    {
        float parent, child, drawn;
    };
    // The pairs tell a minimum from a product: 0.8 over 0.5 must give 0.5, not 0.4, and 0.3 over
    // 0.5 must give 0.3, not 0.15.
    for (const Case& c : {Case{0.8f, 0.5f, 0.5f}, Case{0.3f, 0.5f, 0.3f}, Case{1.0f, 1.0f, 1.0f}}) {
        SCOPED_TRACE(testing::Message() << c.parent << " over " << c.child);
        auto parent = filled("p", root, Rect(10, 10, 100, 100), red);
        auto child = filled("c", parent, Rect(20, 20, 10, 10), blue);
        parent->setOpacity(c.parent);
        child->setOpacity(c.child);
        const auto drawn = record();
        const auto parentFill = ofColor(drawn, red), childFill = ofColor(drawn, blue);
        ASSERT_EQ(parentFill.size(), 1u);
        ASSERT_EQ(childFill.size(), 1u);
        EXPECT_FLOAT_EQ(parentFill[0].opacity, c.parent);
        EXPECT_FLOAT_EQ(childFill[0].opacity, c.drawn);
        parent->destroy();
        poll();
    }
}

TEST_F(WidgetDrawTest, SkippedChildrenAreNotVisited)
{
    struct Case
    {
        const char* name;
        void (*change)(UIWidget&);
    };
    // Each change touches only the child c. The last one moves it to x 500, past the parent's
    // right edge at 109.
    const Case cases[] = {
        {"explicitly hidden", [](UIWidget& w) { w.setVisible(false); }},
        {"opacity 0.003", [](UIWidget& w) { w.setOpacity(0.003f); }},
        {"display none", [](UIWidget& w) { w.cssBox().display = DisplayType::None; }},
        {"empty rectangle", [](UIWidget& w) { w.setRect(Rect(20, 20, 0, 0)); }},
        {"outside its parent", [](UIWidget& w) { w.setRect(Rect(500, 500, 10, 10)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto parent = filled("p", root, Rect(10, 10, 100, 100), red);
        auto child = filled("c", parent, Rect(20, 20, 10, 10), blue);
        filled("g", child, Rect(22, 22, 4, 4), drawGreen); // skipped with its parent
        // Proves the grandchild is drawn before the change, so its absence afterwards can only
        // come from the change.
        ASSERT_EQ(ofColor(record(), drawGreen).size(), 1u);
        c.change(*child);
        const auto drawn = record();
        EXPECT_TRUE(ofColor(drawn, blue).empty());
        EXPECT_TRUE(ofColor(drawn, drawGreen).empty());
        EXPECT_EQ(ofColor(drawn, red).size(), 1u);
        parent->destroy();
        poll();
    }
    // Opacity 0.004 is still drawn.
    auto lone = filled("lone", root, Rect(0, 0, 10, 10), blue);
    lone->setOpacity(0.004f);
    EXPECT_EQ(ofColor(record(), blue).size(), 1u);
}

TEST_F(WidgetDrawTest, ChildOutsideIsDrawnOnHtmlWithOverflowVisible)
{
    auto parent = filled("p", root, Rect(10, 10, 100, 100), red);
    parent->setHtmlNode(std::make_shared<HtmlNode>(HtmlNode::Element, "div"));
    auto child = filled("c", parent, Rect(300, 300, 20, 20), blue);
    child->setClipping(true); // shows the visible rectangle it was given
    EXPECT_TRUE(ofColor(record(), blue).empty()) << "overflow hidden is the default";

    parent->setOverflow(OverflowType::Visible);
    const auto drawn = ofColor(record(), blue);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].dest, Rect(300, 300, 20, 20));
    // The painter records calls, not pixels, so a fill is listed even though its clip does not
    // touch it.
    EXPECT_EQ(drawn[0].clip, Rect(10, 10, 100, 100)) << "the parent's visible rectangle";
}

TEST_F(WidgetDrawTest, ClippingWithRotationRotatesChildrenAboutTheCentre)
{
    // Far edges are inclusive: x runs from 100 to 159 and y from 100 to 139, and halving the sums
    // 259 and 239 as integers gives the centre. With 5 pixels of padding the inner clip runs from
    // 105 to 154 and from 105 to 134.
    auto parent = filled("p", root, Rect(100, 100, 60, 40), red); // centre (129, 119)
    parent->setClipping(true);
    parent->setRotation(90);
    parent->setPadding(5);
    auto child = filled("c", parent, Rect(90, 110, 50, 10), blue);
    // Added to the root after the parent, so it is drawn once the rotated subtree is finished and
    // shows any transform or clip left behind.
    auto sibling = filled("s", root, Rect(0, 0, 10, 10), drawGreen);
    const auto drawn = record();

    const auto own = ofColor(drawn, red), inner = ofColor(drawn, blue), after = ofColor(drawn, drawGreen);
    ASSERT_EQ(own.size(), 1u);
    ASSERT_EQ(inner.size(), 1u);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(own[0].clip, Rect(100, 100, 60, 40)) << "its visible rectangle";
    EXPECT_EQ(inner[0].clip, coordsRect(105, 105, 154, 134)) << "the padding rectangle";
    for (const Drawn* d : {&own[0], &inner[0]}) {
        EXPECT_EQ(apply(d->transform, 129, 119), Point(129, 119)) << "the centre stays";
        // This point lies 10 pixels right of the centre. A quarter turn puts it straight above or
        // below, at y 109 or 129; the absolute value below accepts either direction.
        const Point turned = apply(d->transform, 139, 119);
        EXPECT_EQ(turned.x, 129) << "a quarter turn";
        EXPECT_EQ(std::abs(turned.y - 119), 10);
    }
    EXPECT_TRUE(after[0].transform == Matrix3()) << "popped after the subtree";
    EXPECT_EQ(after[0].clip, Rect(0, 0, -1, -1)) << "the clip restored";
}

TEST_F(WidgetDrawTest, BackgroundNeedsAlphaAboveTheThreshold)
{
    struct Case
    {
        float alpha;
        size_t drawn;
    };
    for (const Case& c : {Case{0.0f, 0}, Case{0.003f, 0}, Case{0.004f, 1}, Case{1.0f, 1}}) {
        SCOPED_TRACE(c.alpha);
        auto w = make("w", root);
        w->setRect(Rect(5, 5, 10, 10));
        w->setBackgroundColor(Color(1.0f, 0.0f, 0.0f, c.alpha));
        EXPECT_EQ(record().size(), c.drawn);
        w->destroy();
        poll();
    }
}

TEST_F(WidgetDrawTest, DebugBoxesAreYellowForTheFocusedChildGreenOtherwise)
{
    const Color yellow(1.0f, 1.0f, 0.0f, 1.0f), boxGreen(0.0f, 1.0f, 0.0f, 1.0f);
    auto a = make("a", root);
    a->setRect(Rect(10, 10, 20, 20));
    auto b = make("b", root);
    b->setRect(Rect(50, 10, 20, 20));
    root->focusChild(b, Fw::ActiveFocusReason);
    ASSERT_TRUE(b->isFocused());
    EXPECT_TRUE(record().empty()) << "no boxes unless asked";

    g_ui.setDebugBoxesDrawing(true);
    const auto drawn = record();
    // Turned off before the assertions on the boxes: the flag belongs to the global g_ui, and a
    // failed ASSERT returns from the test at once, which would leave the boxes on for later tests.
    g_ui.setDebugBoxesDrawing(false);
    // A box may arrive as several strips; their union is what must equal the widget's rectangle.
    // It starts from the first strip so that a default rectangle does not enter the union.
    const auto bounding = [](const std::vector<Drawn>& strips) {
        Rect all = strips.empty() ? Rect() : strips[0].dest;
        for (const Drawn& d : strips)
            all = all.united(d.dest);
        return all;
    };
    const auto yellows = ofColor(drawn, yellow), greens = ofColor(drawn, boxGreen);
    ASSERT_FALSE(yellows.empty());
    ASSERT_FALSE(greens.empty());
    EXPECT_EQ(bounding(yellows), Rect(50, 10, 20, 20));
    EXPECT_EQ(bounding(greens), Rect(10, 10, 20, 20));
    EXPECT_EQ(yellows.size() + greens.size(), drawn.size());
}

TEST_F(WidgetDrawTest, PartsStackByTheirDrawOrders)
{
    auto w = make("w", root);
    w->setRect(Rect(10, 10, 20, 20));
    w->setBackgroundColor(red);
    w->setBorderWidth(1);
    w->setBorderColor(blue);
    // The recording order among equal orders: background first, border last.
    auto drawn = record();
    // One background fill and four border strips.
    ASSERT_EQ(drawn.size(), 5u);
    EXPECT_EQ(drawn.front().color, red.rgba());
    EXPECT_EQ(drawn.back().color, blue.rgba());

    w->setBackgroundDrawOrder(9); // stops at the last layer
    drawn = record();
    ASSERT_EQ(drawn.size(), 5u);
    EXPECT_EQ(drawn.front().color, blue.rgba());
    EXPECT_EQ(drawn.back().color, red.rgba());

    w->setBorderDrawOrder(4);
    w->setBackgroundDrawOrder(3);
    drawn = record();
    ASSERT_EQ(drawn.size(), 5u);
    EXPECT_EQ(drawn.front().color, red.rgba()) << "order 3 under order 4";
}

TEST_F(WidgetDrawTest, OwnPartsOnlyOnTheInterfacePane)
{
    auto w = filled("w", root, Rect(10, 10, 20, 20), red);
    painter.calls.clear();
    // Forces a commit, so that an empty call list means nothing was recorded and not that an
    // unchanged frame was passed over.
    uiPool().repaint();
    g_drawPool.preDraw(DrawPoolType::FOREGROUND_UI, [&] { w->drawSelf(DrawPoolType::FOREGROUND_MAP); });
    g_drawPool.draw();
    EXPECT_TRUE(painter.calls.empty());
    // The same widget is drawn on the matching pane, which rules out a widget that has nothing to
    // draw.
    EXPECT_EQ(record(w).size(), 1u);
}

TEST_F(WidgetDrawTest, LaterChildrenAreOnTop)
{
    filled("a", root, Rect(0, 0, 10, 10), red);
    filled("b", root, Rect(5, 5, 10, 10), blue);
    filled("c", root, Rect(8, 8, 10, 10), drawGreen);
    const auto drawn = record();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].color, red.rgba());
    EXPECT_EQ(drawn[1].color, blue.rgba());
    EXPECT_EQ(drawn[2].color, drawGreen.rgba());
    root->getChildById("a")->raise();
    EXPECT_EQ(record().back().color, red.rgba());
}

TEST_F(WidgetDrawTest, RepaintAsksTheInterfacePool)
{
    EXPECT_FALSE(takeRepaint());
    root->repaint();
    EXPECT_TRUE(takeRepaint());
    EXPECT_FALSE(takeRepaint()) << "one request, one commit";
}

TEST_F(WidgetDrawTest, SetShaderWithUnknownOrEmptyNameLeavesNone)
{
    auto w = make("w", root);
    w->setShader("nothing-by-this-name");
    EXPECT_FALSE(w->hasShader());
    // Checked on both sides of the poll, so that a shader set by deferred work would be noticed
    // too.
    poll();
    EXPECT_FALSE(w->hasShader());
    w->setShader("");
    EXPECT_FALSE(w->hasShader());
}

} // namespace
