// The geometry of a widget's background and border strips.
#include "drawtest.h"

namespace {

// Checks where a widget's background and border land, using a single widget that covers x 100 to
// 299 and y 50 to 149. Each test styles it, records from it alone and compares the resulting
// rectangles and colours with numbers in screen coordinates.
class DrawPartsTest : public DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        widget = make("w", root);
        widget->setRect(Rect(100, 50, 200, 100));
    }
    UIWidgetPtr widget;
};

TEST_F(DrawPartsTest, BackgroundRectangle)
{
    struct Case
    {
        const char* name;
        void (*set)(UIWidget&);
        Rect dest;
    };
    const Case cases[] = {
        {"whole widget", [](UIWidget&) {}, Rect(100, 50, 200, 100)},
        {"rect 10 10 20 5", [](UIWidget& w) { w.setBackgroundRect(Rect(10, 10, 20, 5)); }, Rect(110, 60, 20, 5)},
        {"offset y moves it down", [](UIWidget& w) { w.setBackgroundOffsetY(5); }, Rect(100, 55, 200, 100)},
        {"offset x moves it right", [](UIWidget& w) { w.setBackgroundOffsetX(5); }, Rect(105, 50, 200, 100)},
        {"offset and size", [](UIWidget& w) { w.setBackgroundOffset(Point(3, 4)); w.setBackgroundSize(Size(6, 7)); },
         Rect(103, 54, 6, 7)},
        {"width and height", [](UIWidget& w) { w.setBackgroundWidth(8); w.setBackgroundHeight(9); }, Rect(100, 50, 8, 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share the widget, so this drops the rectangle, offset and size left by the one
        // before. Otherwise the y offset of 5 would carry into the x offset case and give (105,
        // 55) instead of (105, 50).
        widget->setBackgroundRect(Rect(0, 0, -1, -1));
        widget->setBackgroundColor(Color(255, 0, 0, 255));
        c.set(*widget);
        const auto drawn = record(widget);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].dest, c.dest);
        EXPECT_EQ(drawn[0].color, Color(255, 0, 0, 255).rgba());
    }
}

TEST_F(DrawPartsTest, BorderStrips)
{
    widget->setBorderWidthTop(3);
    EXPECT_EQ(dests(record(widget)), std::vector<Rect>{Rect(100, 50, 200, 3)}) << "one strip across the top";

    const Color top(255, 0, 0, 255), right(0, 255, 0, 255), bottom(0, 0, 255, 255), left(255, 255, 0, 255);
    widget->setBorderWidthRight(2);
    widget->setBorderWidthBottom(1);
    widget->setBorderWidthLeft(4);
    widget->setBorderColorTop(top);
    widget->setBorderColorRight(right);
    widget->setBorderColorBottom(bottom);
    widget->setBorderColorLeft(left);
    const auto drawn = record(widget);
    ASSERT_EQ(drawn.size(), 4u);
    // Strips lie inside the widget and run the full length of their side, so they overlap at the
    // corners. The right one starts at 100 + 200 - 2 = 298, the bottom one at 50 + 100 - 1 = 149.
    // The list is in drawing order, as it is compared by index.
    const std::vector<std::pair<Rect, Color>> expected = {
        {Rect(100, 50, 200, 3), top},
        {Rect(298, 50, 2, 100), right},
        {Rect(100, 149, 200, 1), bottom},
        {Rect(100, 50, 4, 100), left},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(drawn[i].dest, expected[i].first) << i;
        EXPECT_EQ(drawn[i].color, expected[i].second.rgba()) << i;
    }
}

TEST_F(DrawPartsTest, BorderColourDefaultsToOpaqueBlack)
{
    // Only a width is set, no colour, and all four strips must still be drawn.
    widget->setBorderWidth(1);
    const auto drawn = record(widget);
    ASSERT_EQ(drawn.size(), 4u);
    for (const Drawn& d : drawn)
        EXPECT_EQ(d.color, Color(0.0f, 0.0f, 0.0f, 1.0f).rgba());
}

} // namespace
