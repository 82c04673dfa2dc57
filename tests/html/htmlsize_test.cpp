// The HTML size task: stretched and percentage widths, inline boxes, flex
// items, absolute boxes and the content measurement.
#include "htmlsize_fixture.h"

namespace {

// Percentages divide the parent's 380 of content and not its 400 rectangle: 50% gives 190 where
// the rectangle would give 200, and 25% gives 95. With no width at all a block child fills the
// whole 380.
TEST_F(HtmlSizeTest, blockStretchesAndPercentagesResolveAgainstContentBox)
{
    struct Case { const char* css; int width; } cases[] = {
        {"", 380},
        {"width: 50%", 190},
        {"width: 25%", 95},
        {"display: inline-block", 0}, // no content: an inline box is not stretched
    };
    for (const Case& c : cases) {
        // A CSS width is the content box's: the rectangle is 400 wide.
        const UIWidgetPtr parent = box(root, "width: 380px; height: 100px; padding: 10px");
        const UIWidgetPtr child = box(parent, c.css);
        settle();
        EXPECT_EQ(child->getWidth(), c.width) << c.css;
        EXPECT_EQ(rerun(), std::vector<std::string>{}) << c.css;
        // The parent goes before the next case, so a later case does not lay out beside boxes left
        // under the shared root.
        parent->destroy();
    }
}

// A pixel width or height holds the padding whichever comes first, as a
// document's style keys arrive in key order rather than declaration order.
TEST_F(HtmlSizeTest, pixelSizeHoldsItsPaddingInEitherOrder)
{
    // The last two orders split the padding into its four sides and mix them with the lengths, so
    // the padding is still incomplete when some of the lengths arrive.
    const char* const orders[] = {
        "width: 100px; height: 10px; padding: 5px",
        "padding: 5px; width: 100px; height: 10px",
        "height: 10px; padding-top: 2px; width: 100px; padding-left: 5px; padding-bottom: 8px; padding-right: 5px",
        "padding-left: 5px; padding-top: 2px; height: 10px; padding-right: 5px; width: 100px; padding-bottom: 8px",
    };
    for (const char* css : orders) {
        const UIWidgetPtr parent = box(root, css);
        const UIWidgetPtr child = box(parent, "width: 50%; height: 50%");
        settle();
        // The width is 100 + 5 + 5 = 110 and the height is 10 plus either 5 + 5 or 2 + 8, so the
        // four orders agree on 110 x 20. The child takes half of the 100 x 10 content box, which
        // is 50 x 5, not half of the padded rectangle.
        EXPECT_EQ(std::vector<int>({parent->getWidth(), parent->getHeight(), child->getWidth(), child->getHeight()}),
                  std::vector<int>({110, 20, 50, 5}))
            << css;
        EXPECT_EQ(rerun(), std::vector<std::string>{}) << css;
        // A later padding change applies the length again.
        parent->setPaddingTop(7);
        // 17 is the declared 10 plus the new top padding of 7. The bottom padding is 5 in the
        // first two orders and 8 in the others, so the expected height is 22 or 25. Adding 7 to
        // the old padded height of 20 would give 27 and fail.
        EXPECT_EQ(parent->getHeight(), 17 + parent->getPaddingBottom()) << css;
        // The stored CSS length must move together with the rectangle, since it holds the padding
        // as well.
        EXPECT_EQ(parent->getCssBox().height.value, 17 + parent->getPaddingBottom()) << css;
        parent->destroy();
    }
    // Off HTML a size is the rectangle's, padding or not.
    const auto plain = std::make_shared<UIWidget>();
    // This widget has no HTML node, so its 10px stays 10 and the top padding set afterwards does
    // not make it 15.
    plain->setHeight("10px");
    plain->setPaddingTop(5);
    EXPECT_EQ(plain->getHeight(), 10);
}

// The two children share one line: 30 + 20 = 50 wide and as high as the taller one, 12. The box
// adds its own 3 of padding on each side, which gives 56 x 18 although the parent offers 400.
TEST_F(HtmlSizeTest, inlineBoxTakesItsContentWidth)
{
    const UIWidgetPtr parent = box(root, "width: 400px; height: 100px");
    const UIWidgetPtr inlineBox = box(parent, "display: inline-block; padding: 3px");
    box(inlineBox, "display: inline-block; width: 30px; height: 12px");
    box(inlineBox, "display: inline-block; width: 20px; height: 8px");
    settle();
    EXPECT_EQ(inlineBox->getWidth(), 56);
    EXPECT_EQ(inlineBox->getHeight(), 18);
}

// Half of the 100 content height is 50, where half of the 110 rectangle would be 55. The child has
// no width of its own, so it also stretches to the 190 content width.
TEST_F(HtmlSizeTest, percentHeightNeedsAnAvailableHeight)
{
    const UIWidgetPtr parent = box(root, "width: 190px; height: 100px; padding: 5px"); // 200 x 110
    const UIWidgetPtr child = box(parent, "height: 50%");
    settle();
    EXPECT_EQ(child->getHeight(), 50);
    EXPECT_EQ(child->getWidth(), 190);
}

TEST_F(HtmlSizeTest, measureCountsLinesAndBlocksAndSkipsFloatsAndAbsolutes)
{
    const UIWidgetPtr parent = box(root, "display: inline-block");
    box(parent, "display: inline-block; width: 30px; height: 10px");
    box(parent, "display: inline-block; width: 40px; height: 12px");
    box(parent, "width: 50px; height: 20px");
    box(parent, "float: left; width: 500px; height: 500px");
    box(parent, "position: absolute; width: 600px; height: 600px");
    int maxWidth = 0, totalHeight = 0;
    parent->measureHtmlContent(maxWidth, totalHeight);
    // The two inline boxes form a line of 30 + 40 = 70 by 12, and the block starts a new one of 50
    // by 20. The width is the larger, 70, and the height the sum, 12 + 20 = 32. The float and the
    // absolute box are made far bigger than the rest so that counting either would show at once.
    EXPECT_EQ(maxWidth, 70);
    EXPECT_EQ(totalHeight, 32);
    // The values are in-out: the larger width stays, the height adds up.
    maxWidth = 100, totalHeight = 5;
    parent->measureHtmlContent(maxWidth, totalHeight);
    // Starting from 100 and 5, the width is max(100, 70) = 100 and the height 5 + 32 = 37. A
    // caller that wants the plain content size must therefore pass zeros.
    EXPECT_EQ(maxWidth, 100);
    EXPECT_EQ(totalHeight, 37);
}

TEST_F(HtmlSizeTest, contentSizeIsMeasuredOnEveryCall)
{
    const UIWidgetPtr parent = box(root, "display: inline-block");
    // The object is taken while the parent is still empty, and the same object must report the
    // children added below. It works as a view on the widget, so it must not be used as a snapshot
    // of the size at this moment.
    const UIWidget::HtmlContentSize content = parent->htmlContentSize();
    EXPECT_EQ(content.width(), 0);
    EXPECT_EQ(content.height(), 0);
    box(parent, "width: 50px; height: 20px");
    box(parent, "width: 80px; height: 5px");
    // Both children are blocks and stack: the width is max(50, 80) = 80 and the height 20 + 5 =
    // 25.
    EXPECT_EQ(content.width(), 80);
    EXPECT_EQ(content.height(), 25);
    EXPECT_EQ(content.width(), 80); // nothing accumulates between calls
}

TEST_F(HtmlSizeTest, measureInFlexModesAddsGaps)
{
    // Two items have one gap between them, on the main axis alone. The row is 30 + 5 + 40 = 75
    // wide and max(10, 12) = 12 high; the column is max(30, 40) = 40 wide and 10 + 5 + 12 = 27
    // high.
    struct Case { const char* css; int width, height; } cases[] = {
        {"display: flex; flex-direction: row; column-gap: 5px", 75, 12},
        {"display: flex; flex-direction: column; row-gap: 5px", 40, 27},
    };
    for (const Case& c : cases) {
        const UIWidgetPtr parent = box(root, c.css);
        box(parent, "display: inline-block; width: 30px; height: 10px");
        box(parent, "display: inline-block; width: 40px; height: 12px");
        int maxWidth = 0, totalHeight = 0;
        parent->measureHtmlContent(maxWidth, totalHeight);
        EXPECT_EQ(maxWidth, c.width) << c.css;
        EXPECT_EQ(totalHeight, c.height) << c.css;
        // What the flex layout is offered: the same, measured from 0.
        const UIWidget::HtmlContentSize content = parent->htmlContentSize();
        EXPECT_EQ(content.width(), c.width) << c.css;
        EXPECT_EQ(content.height(), c.height) << c.css;
        parent->destroy();
    }
}

TEST_F(HtmlSizeTest, columnFlexItemHeightFromContentWithOnePixelRule)
{
    // The item's content asks for 20 + 4 + 4 = 28. A height already within one pixel of that is
    // kept, so 27 and 29 stay as they are, while 0, 10 and 30 are replaced by 28.
    struct Case { int before, after; } cases[] = {{0, 28}, {10, 28}, {27, 27}, {29, 29}, {30, 28}};
    for (const Case& c : cases) {
        const UIWidgetPtr flex = box(root, "display: flex; flex-direction: column; width: 200px; height: 300px");
        const UIWidgetPtr item = box(flex, "padding: 4px");
        box(item, "width: 50px; height: 20px");
        settle();
        // Resolved in an earlier batch, and asked for again.
        item->setPixelHeight(c.before);
        // A generation one behind the current one makes the height count as old, so the task works
        // it out again rather than taking it as settled in this batch.
        item->cssBox().height.setResolved(c.before, htmlLayoutGeneration() - 1);
        item->cssBox().height.changed = true;
        // The flag is raised around this one call, so the item is sized as it would be from within
        // its parent's flex layout, and it is lowered again before the flex box is used for
        // anything else.
        flex->setFlexLayoutActive(true);
        item->updateHtmlSize();
        flex->setFlexLayoutActive(false);
        EXPECT_EQ(item->getHeight(), c.after) << c.before;
        EXPECT_FALSE(item->getCssBox().height.changed);
        // The value recorded is the height the item really has, for example 27 when 27 was kept,
        // and not the 28 that was measured.
        EXPECT_EQ(item->getCssBox().height.resolved, c.after);
        flex->destroy();
    }
}

TEST_F(HtmlSizeTest, absoluteBoxFromOffsetsKeepsItsGeometryOnLaterRuns)
{
    const UIWidgetPtr cb = box(root, "position: relative; width: 200px; height: 100px");
    const UIWidgetPtr abs = box(cb, "position: absolute; left: 10px; right: 10px; top: 5px; height: 20px");
    settle();
    abs->breakAnchors(); // the size task's own result, without the placement's anchors
    abs->updateHtmlSize();
    // The offsets end up in the margins, and 200 - 10 - 10 leaves 180. Each pass calls the task
    // again, so a run that took its own margins as further input would make the box narrower on
    // the next pass.
    for (int run = 0; run < 3; ++run) {
        EXPECT_EQ(abs->getWidth(), 180) << run;
        EXPECT_EQ(abs->getMarginLeft(), 10) << run;
        EXPECT_EQ(abs->getMarginRight(), 10) << run;
        EXPECT_EQ(abs->getMarginTop(), 5) << run;
        EXPECT_EQ(abs->getMarginBottom(), 0) << run;
        abs->updateHtmlSize();
    }
}

TEST_F(HtmlSizeTest, absoluteOffsetsAndContainingBlock)
{
    // Percentages follow their axis of the 400 x 200 outer box: left 25% is 100, top 10% is 20,
    // bottom 50% is 100. With both sides and a width given, the left offset and the width win and
    // the right margin becomes 400 - 10 - 100 = 290 instead of 30. With both vertical offsets and
    // no height, the height is what is left, 200 - 10 - 20 = 170.
    struct Case { const char* css; int left, top, right, bottom, width, height; } cases[] = {
        {"left: 25%; top: 10%; width: 40px; height: 30px", 100, 20, 0, 0, 40, 30},
        {"right: 5px; bottom: 50%; width: 40px; height: 30px", 0, 0, 5, 100, 40, 30},
        {"left: 10px; right: 30px; width: 100px; height: 30px", 10, 0, 290, 0, 100, 30},
        {"top: 10px; bottom: 20px; width: 10px", 0, 10, 0, 20, 10, 170},
        {"width: 40px; height: 30px; margin: 7px", 0, 0, 0, 0, 40, 30}, // no offset: margins cleared
    };
    for (const Case& c : cases) {
        const UIWidgetPtr outer = box(root, "position: relative; width: 400px; height: 200px");
        // Its size differs from the outer box's on both axes, so resolving against it would show:
        // left 25% would be 75, not 100.
        const UIWidgetPtr middle = box(outer, "width: 300px; height: 100px"); // static: not the containing block
        const UIWidgetPtr abs = box(middle, std::string("position: absolute; ") + c.css);
        abs->updateHtmlSize(); // its own result, before any placement
        EXPECT_EQ(abs->getContainingBlock(), outer);
        EXPECT_EQ(std::vector<int>({abs->getMarginLeft(), abs->getMarginTop(), abs->getMarginRight(), abs->getMarginBottom(),
                                    abs->getWidth(), abs->getHeight()}),
                  std::vector<int>({c.left, c.top, c.right, c.bottom, c.width, c.height}))
            << c.css;
        outer->destroy();
    }
}

TEST_F(HtmlSizeTest, absoluteWithoutPositionedAncestorIsLeftAlone)
{
    // A tree outside the widget manager's root, which is positioned.
    auto top = std::make_shared<UIWidget>();
    const UIWidgetPtr parent = box(top, "width: 300px; height: 100px");
    const UIWidgetPtr abs = box(parent, "position: absolute; left: 10px; right: 10px; margin: 4px; height: 10px");
    abs->updateHtmlSize();
    EXPECT_EQ(abs->getContainingBlock(), nullptr);
    // Without a containing block the task returns the box as it was: the declared margins of 4 are
    // neither replaced by the offsets of 10 nor cleared, as they are for a box that has a
    // containing block and no offsets.
    EXPECT_EQ(abs->getMarginLeft(), 4);
    EXPECT_EQ(abs->getMarginRight(), 4);
    // A box that is not absolute has its parent as containing block, positioned or not.
    EXPECT_EQ(parent->getContainingBlock(), top);
    top->destroy();
}

// With one horizontal offset and no width there is nothing to stretch between, so the content
// decides: 60 + 2 + 2 = 64 by 15 + 2 + 2 = 19. The second box would be 60 wide in the same way and
// is raised to its minimum of 100.
TEST_F(HtmlSizeTest, absoluteShrinksToItsContentAndMinMaxClamp)
{
    const UIWidgetPtr cb = box(root, "position: relative; width: 400px; height: 200px");
    const UIWidgetPtr abs = box(cb, "position: absolute; left: 10px; padding: 2px");
    box(abs, "width: 60px; height: 15px");
    const UIWidgetPtr clamped = box(cb, "position: absolute; right: 10px; min-width: 100px");
    box(clamped, "width: 60px; height: 15px");
    settle();
    for (const UIWidgetPtr& w : {abs, clamped}) {
        w->breakAnchors();
        w->updateHtmlSize();
    }
    EXPECT_EQ(abs->getWidth(), 64);
    EXPECT_EQ(abs->getHeight(), 19);
    EXPECT_EQ(clamped->getWidth(), 100);
    EXPECT_EQ(clamped->getMarginRight(), 10);
}

// 2147483000 fits in an int but twice that does not. The sum is reached on both axes: by the two
// inline boxes side by side, and by the line's height plus the block below it. Both must stop at
// 2147483647 and not wrap to a negative size.
TEST_F(HtmlSizeTest, hugePixelSizesClampInsteadOfOverflowing)
{
    const UIWidgetPtr parent = box(root, "display: inline-block");
    box(parent, "display: inline-block; width: 2147483000px; height: 2147483000px");
    box(parent, "display: inline-block; width: 2147483000px; height: 10px");
    box(parent, "width: 10px; height: 2147483000px");
    int maxWidth = 0, totalHeight = 0;
    parent->measureHtmlContent(maxWidth, totalHeight);
    EXPECT_EQ(maxWidth, 2147483647);
    EXPECT_EQ(totalHeight, 2147483647);
    // The padding on top of a pixel size near the limit, before and after it.
    for (const char* css : {"width: 2147483600px; padding: 100px", "padding: 100px; height: 2147483600px"}) {
        const UIWidgetPtr padded = box(root, css);
        // Each style sets one of the two lengths, so the larger value is the one under test.
        // 2147483600 + 200 would pass the limit by 153.
        EXPECT_EQ(std::max(padded->getCssBox().width.value, padded->getCssBox().height.value), 2147483647) << css;
    }
}

TEST_F(HtmlSizeTest, widgetOutsideTheFlowIsLeftAlone)
{
    const UIWidgetPtr parent = box(root, "width: 300px; height: 100px");
    const UIWidgetPtr child = box(parent, "");
    child->setInFlow(false);
    child->setPixelWidth(7);
    // The width is marked as changed on purpose: even with work pending, the task must skip the
    // widget. In the flow this child would be stretched from 7 to 300.
    child->cssBox().width.changed = true;
    child->updateHtmlSize();
    EXPECT_EQ(child->getWidth(), 7);
}

} // namespace
