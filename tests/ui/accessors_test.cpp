// What each property setter sets off: a repaint of the interface pool, a
// layout pass (own or parent's), a new text layout, an HTML task, or nothing.
#include <functional>

#include "drawtest.h"
#include "html/htmlnode.h"
#include "ui/uilayout.h"

namespace {

// A layout that arranges nothing and counts how often it is asked to. One sits on the parent and
// one on the widget, which tells the two kinds of pass apart.
class CountingLayout : public UILayout
{
public:
    using UILayout::UILayout;
    int passes = 0;

protected:
    bool internalUpdate() override
    {
        ++passes;
        return false;
    }
};

// Counts the text layouts a setter asks for.
class TextCountingWidget : public UIWidget
{
public:
    int layouts = 0;
    // The base is not called, so requests are counted without any text being laid out.
    void layoutText() override { ++layouts; }
};

// A widget inside a parent, each with a counting layout, on top of the repaint tracking of
// DrawTest. The tests change the widget and then read the counters, so anything set off by
// preparation has to be cleared with reset() first.
class AccessorTest : public DrawTest
{
protected:
    // The base goes first, since `root` and the Lua state are used right after it. The widget's
    // class is registered before the first such widget is made.
    void SetUp() override
    {
        DrawTest::SetUp();
        g_lua.registerClass<TextCountingWidget, UIWidget>("TextCountingWidget");
        parent = make("parent", root);
        parentLayout = std::make_shared<CountingLayout>(nullptr);
        parent->setLayout(parentLayout);
        widget = std::make_shared<TextCountingWidget>();
        parent->addChild(widget);
        ownLayout = std::make_shared<CountingLayout>(nullptr);
        widget->setLayout(ownLayout);
        poll();
        reset();
    }
    // Brings the fixture to a quiet state. The order matters: poll() lets pending work run, and
    // only then are the repaint mark taken and the counters zeroed. The other way round, late work
    // from the preparation would be charged to the next setter.
    void reset()
    {
        poll();
        takeRepaint();
        parentLayout->passes = ownLayout->passes = widget->layouts = 0;
    }

    UIWidgetPtr parent;
    std::shared_ptr<TextCountingWidget> widget;
    std::shared_ptr<CountingLayout> parentLayout, ownLayout;
};

// What one setter call is expected to cause. The defaults mean no effect, and the comparison is
// exact, so an unexpected extra pass fails just as a missing one does.
struct Effects
{
    bool repaint = false;
    // Passes of the layout that arranges the widget's children.
    int ownPasses = 0;
    // Passes of the parent's layout, which places the widget itself.
    int parentPasses = 0;
    int textLayouts = 0;
};

// One row of the table. The setter takes a plain UIWidget, so it goes through the public interface
// and not through the counting subclass.
struct AccessorCase
{
    const char* name;
    std::function<void(UIWidget&)> set;
    Effects expected;
};

// Differs from the white that a new widget's colour has, so setting it is a real change.
const Color green(0, 255, 0, 255);
// The values follow the field order of Effects: repaint, own passes, parent passes, text layouts.
// Each of these constants but NOTHING has a single effect.
const Effects REPAINT{true, 0, 0, 0};
const Effects OWN_LAYOUT{false, 1, 0, 0};
const Effects PARENT_LAYOUT{false, 0, 1, 0};
const Effects TEXT_LAYOUT{false, 0, 0, 1};
const Effects NOTHING{};

// Pins the cost of each listed setter. Similar names can differ: setBorderWidth asks for a pass of
// the widget's own layout and no repaint, while setBorderWidthTop asks for a repaint and no pass.
TEST_F(AccessorTest, EachSetterSetsOffItsEffect)
{
    // Rows expecting NOTHING often set a value the widget already has. Clamping comes before the
    // comparison: a column gap of -4 becomes 0, which equals the default. Floats compare with a
    // tolerance, so a grow of 0.0000005 counts as 0. A flex basis changes by unit or by value: 0
    // pixels differs from the default auto, though the number is the same.
    const std::vector<AccessorCase> cases = {
        {"setOpacity", [](UIWidget& w) { w.setOpacity(0.5f); }, REPAINT},
        {"setRotation", [](UIWidget& w) { w.setRotation(30); }, REPAINT},
        {"setColor changed", [](UIWidget& w) { w.setColor(green); }, REPAINT},
        {"setColor unchanged", [](UIWidget& w) { w.setColor(Color::white); }, NOTHING},
        {"setBackgroundColor", [](UIWidget& w) { w.setBackgroundColor(green); }, REPAINT},
        {"setBackgroundOffsetX", [](UIWidget& w) { w.setBackgroundOffsetX(2); }, REPAINT},
        {"setBackgroundOffsetY", [](UIWidget& w) { w.setBackgroundOffsetY(2); }, REPAINT},
        {"setBackgroundOffset", [](UIWidget& w) { w.setBackgroundOffset(Point(1, 2)); }, REPAINT},
        {"setBackgroundWidth", [](UIWidget& w) { w.setBackgroundWidth(4); }, REPAINT},
        {"setBackgroundHeight", [](UIWidget& w) { w.setBackgroundHeight(4); }, REPAINT},
        {"setBackgroundSize", [](UIWidget& w) { w.setBackgroundSize(Size(4, 4)); }, REPAINT},
        {"setBackgroundRect", [](UIWidget& w) { w.setBackgroundRect(Rect(1, 1, 4, 4)); }, REPAINT},
        {"setIconColor", [](UIWidget& w) { w.setIconColor(green); }, REPAINT},
        {"setIconOffsetX", [](UIWidget& w) { w.setIconOffsetX(1); }, REPAINT},
        {"setIconOffsetY", [](UIWidget& w) { w.setIconOffsetY(1); }, REPAINT},
        {"setIconOffset", [](UIWidget& w) { w.setIconOffset(Point(1, 1)); }, REPAINT},
        {"setIconWidth", [](UIWidget& w) { w.setIconWidth(3); }, REPAINT},
        {"setIconHeight", [](UIWidget& w) { w.setIconHeight(3); }, REPAINT},
        {"setIconSize", [](UIWidget& w) { w.setIconSize(Size(3, 3)); }, REPAINT},
        {"setIconRect", [](UIWidget& w) { w.setIconRect(Rect(0, 0, 3, 3)); }, REPAINT},
        {"setIconClip", [](UIWidget& w) { w.setIconClip(Rect(0, 0, 3, 3)); }, REPAINT},
        {"setIconAlign", [](UIWidget& w) { w.setIconAlign(Fw::AlignTopLeft); }, REPAINT},
        {"setBorderWidth", [](UIWidget& w) { w.setBorderWidth(2); }, OWN_LAYOUT},
        {"setBorderColor", [](UIWidget& w) { w.setBorderColor(green); }, OWN_LAYOUT},
        {"setBorderWidthTop", [](UIWidget& w) { w.setBorderWidthTop(2); }, REPAINT},
        {"setBorderWidthRight", [](UIWidget& w) { w.setBorderWidthRight(2); }, REPAINT},
        {"setBorderWidthBottom", [](UIWidget& w) { w.setBorderWidthBottom(2); }, REPAINT},
        {"setBorderWidthLeft", [](UIWidget& w) { w.setBorderWidthLeft(2); }, REPAINT},
        {"setBorderColorTop", [](UIWidget& w) { w.setBorderColorTop(green); }, REPAINT},
        {"setBorderColorRight", [](UIWidget& w) { w.setBorderColorRight(green); }, REPAINT},
        {"setBorderColorBottom", [](UIWidget& w) { w.setBorderColorBottom(green); }, REPAINT},
        {"setBorderColorLeft", [](UIWidget& w) { w.setBorderColorLeft(green); }, REPAINT},
        {"setBackgroundDrawOrder", [](UIWidget& w) { w.setBackgroundDrawOrder(2); }, NOTHING},
        {"setImageDrawOrder", [](UIWidget& w) { w.setImageDrawOrder(2); }, NOTHING},
        {"setIconDrawOrder", [](UIWidget& w) { w.setIconDrawOrder(2); }, NOTHING},
        {"setTextDrawOrder", [](UIWidget& w) { w.setTextDrawOrder(2); }, NOTHING},
        {"setBorderDrawOrder", [](UIWidget& w) { w.setBorderDrawOrder(2); }, NOTHING},
        {"setImageSmooth", [](UIWidget& w) { w.setImageSmooth(true); }, NOTHING},
        {"setImageAutoResize", [](UIWidget& w) { w.setImageAutoResize(true); }, NOTHING},
        {"setImageColor", [](UIWidget& w) { w.setImageColor(green); }, NOTHING},
        {"setTextAlign changed", [](UIWidget& w) { w.setTextAlign(Fw::AlignLeft); }, TEXT_LAYOUT},
        {"setTextAlign unchanged", [](UIWidget& w) { w.setTextAlign(Fw::AlignCenter); }, NOTHING},
        {"setTextOffset changed", [](UIWidget& w) { w.setTextOffset(Point(1, 0)); }, TEXT_LAYOUT},
        {"setTextOffset unchanged", [](UIWidget& w) { w.setTextOffset(Point(0, 0)); }, NOTHING},
        {"setTextWrap changed", [](UIWidget& w) { w.setTextWrap(true); }, TEXT_LAYOUT},
        {"setTextWrap unchanged", [](UIWidget& w) { w.setTextWrap(false); }, NOTHING},
        {"setTextHorizontalAutoResize", [](UIWidget& w) { w.setTextHorizontalAutoResize(true); }, TEXT_LAYOUT},
        {"setTextVerticalAutoResize", [](UIWidget& w) { w.setTextVerticalAutoResize(true); }, TEXT_LAYOUT},
        {"setTextAutoResize off when off", [](UIWidget& w) { w.setTextAutoResize(false); }, NOTHING},
        {"setFontScale", [](UIWidget& w) { w.setFontScale(1.0f); }, TEXT_LAYOUT},
        {"setTextOverflowLength", [](UIWidget& w) { w.setTextOverflowLength(0); }, TEXT_LAYOUT},
        {"setTextOverflowCharacter", [](UIWidget& w) { w.setTextOverflowCharacter("..."); }, TEXT_LAYOUT},
        {"setPaddingLeft", [](UIWidget& w) { w.setPaddingLeft(3); }, OWN_LAYOUT},
        {"setMarginLeft", [](UIWidget& w) { w.setMarginLeft(3); }, PARENT_LAYOUT},
        {"setFlexDirection", [](UIWidget& w) { w.setFlexDirection(2); }, OWN_LAYOUT},
        {"setFlexDirection unchanged", [](UIWidget& w) { w.setFlexDirection(0); }, NOTHING},
        {"setRowGap", [](UIWidget& w) { w.setRowGap(4); }, OWN_LAYOUT},
        {"setColumnGap negative stays 0", [](UIWidget& w) { w.setColumnGap(-4); }, NOTHING},
        {"setGap", [](UIWidget& w) { w.setGap(0, 5); }, OWN_LAYOUT},
        {"setOrder", [](UIWidget& w) { w.setOrder(2); }, PARENT_LAYOUT},
        {"setFlexGrow", [](UIWidget& w) { w.setFlexGrow(1.0f); }, PARENT_LAYOUT},
        {"setFlexGrow below 1e-6", [](UIWidget& w) { w.setFlexGrow(0.0000005f); }, NOTHING},
        {"setFlexGrow negative is 0", [](UIWidget& w) { w.setFlexGrow(-2.0f); }, NOTHING},
        {"setFlexShrink", [](UIWidget& w) { w.setFlexShrink(0.5f); }, PARENT_LAYOUT},
        {"setFlexBasis value", [](UIWidget& w) { w.setFlexBasis(SizeUnit::Auto, 10.0f); }, PARENT_LAYOUT},
        {"setFlexBasis unit", [](UIWidget& w) { w.setFlexBasis(SizeUnit::Pixels, 0.0f); }, PARENT_LAYOUT},
        {"setFlexBasis unchanged", [](UIWidget& w) { w.setFlexBasis(SizeUnit::Auto, 0.0000005f); }, NOTHING},
        {"setAlignSelf", [](UIWidget& w) { w.setAlignSelf(3); }, PARENT_LAYOUT},
    };
    for (const AccessorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh widget per row, in the same place.
        widget->destroy();
        // Rows rely on default values, so none may see what an earlier one set. The "setTextAlign
        // unchanged" row sets the centre, which would be a change on the widget the row before had
        // aligned left.
        widget = std::make_shared<TextCountingWidget>();
        parent->addChild(widget);
        // The own layout is replaced along with its widget, whereas parentLayout lives through the
        // whole table and must be zeroed for each row.
        ownLayout = std::make_shared<CountingLayout>(nullptr);
        widget->setLayout(ownLayout);
        // Removing the old widget and adding the new one may set off passes and repaints of their
        // own; they are dropped here.
        reset();

        c.set(*widget);
        EXPECT_EQ(takeRepaint(), c.expected.repaint);
        EXPECT_EQ(ownLayout->passes, c.expected.ownPasses);
        EXPECT_EQ(parentLayout->passes, c.expected.parentPasses);
        EXPECT_EQ(widget->layouts, c.expected.textLayouts);
    }
}

// Out-of-range input is corrected when it is stored, not refused: opacity is held between 0 and 1,
// so 1.5 becomes 1 and -1 becomes 0, and negative gaps and flex factors become 0.
TEST_F(AccessorTest, StoredValuesAreClamped)
{
    struct OpacityCase
    {
        float set, stored;
    };
    for (const OpacityCase& c : {OpacityCase{1.5f, 1.0f}, OpacityCase{-1.0f, 0.0f}, OpacityCase{0.25f, 0.25f}}) {
        widget->setOpacity(c.set);
        EXPECT_FLOAT_EQ(widget->getOpacity(), c.stored) << c.set;
    }
    widget->setRowGap(-3);
    widget->setFlexGrow(-1.0f);
    widget->setFlexShrink(-1.0f);
    // Read from the CSS box, where the flex values are kept, to check the stored number itself.
    EXPECT_EQ(widget->getCssBox().flexContainer.rowGap, 0);
    EXPECT_FLOAT_EQ(widget->getCssBox().flexItem.grow, 0.0f);
    EXPECT_FLOAT_EQ(widget->getCssBox().flexItem.shrink, 0.0f);
}

// Uses just two visible parts, a background and a top border, so the last recorded entry tells
// which one is drawn on top.
TEST_F(AccessorTest, DrawOrdersStopAtTheLastLayer)
{
    // Each part in turn at 9 (stored as 4) draws after the others at 0.
    widget->setRect(Rect(10, 10, 20, 20));
    widget->setBackgroundColor(green);
    widget->setBorderWidthTop(1);
    // 9 is stored as 4, the last layer. The border is still at 0, so the background, normally
    // below it, is now recorded last and its green is at the back of the list.
    widget->setBackgroundDrawOrder(9);
    auto drawn = record(widget);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn.back().color, green.rgba());
    // 200 is cut to 4 too, so both parts share a layer and the tie falls back to the usual order,
    // with the border after the background. No border colour was set, hence the opaque black
    // expected below.
    widget->setBorderDrawOrder(200);
    drawn = record(widget);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn.back().color, Color(0.0f, 0.0f, 0.0f, 1.0f).rgba()) << "both at 4: recording order";
}

TEST_F(AccessorTest, TextAutoResizeSetsBothFlagsWithOneLayout)
{
    // Starts with one flag already on, so the combined setter has only the vertical one left to
    // change.
    widget->setTextHorizontalAutoResize(true);
    // Drops the layout that the single setter just caused; from here on the count adds up over the
    // steps.
    widget->layouts = 0;
    widget->setTextAutoResize(true);
    EXPECT_TRUE(widget->hasProp(WidgetProp::textHorizontalAutoResize));
    EXPECT_TRUE(widget->hasProp(WidgetProp::textVerticalAutoResize));
    // The two flags are written together and followed by one layout; going through both single
    // setters could lay the text out twice.
    EXPECT_EQ(widget->layouts, 1);
    widget->setTextAutoResize(true);
    EXPECT_EQ(widget->layouts, 1) << "nothing changed";
    widget->setTextAutoResize(false);
    EXPECT_FALSE(widget->hasProp(WidgetProp::textHorizontalAutoResize | WidgetProp::textVerticalAutoResize));
    // One more than before: turning both flags off also costs a single layout.
    EXPECT_EQ(widget->layouts, 2);
}

// A margin moves a widget within its parent's flex flow, so the parent must be refreshed. An
// absolutely positioned child is outside that flow and its margin leaves the parent alone.
TEST_F(AccessorTest, MarginRefreshesAFlexParentUnlessAbsolute)
{
    // The parent needs both an HTML node and a flex display to count as a flex container here.
    parent->setHtmlNode(std::make_shared<HtmlNode>(HtmlNode::Element, "div"));
    parent->cssBox().display = DisplayType::Flex;
    widget->setMarginLeft(4);
    EXPECT_TRUE(parent->hasProp(WidgetProp::flexRefreshScheduled));

    // Cleared by hand so that the second half starts clean; otherwise the mark from the first
    // margin change would still be there.
    parent->setFlag(WidgetProp::flexRefreshScheduled, false);
    widget->setPositionType(PositionType::Absolute);
    widget->setMarginLeft(5);
    // Checked after both calls, so neither the change of position type nor the new margin may have
    // scheduled a refresh.
    EXPECT_FALSE(parent->hasProp(WidgetProp::flexRefreshScheduled));
    // Only the refresh is skipped; the margin itself is stored.
    EXPECT_EQ(widget->getMarginLeft(), 5);
}

// A false condition hides the widget by setting its display to None and remembers the display it
// had, so that a true one can bring it back.
TEST_F(AccessorTest, DisplayAndConditionIf)
{
    widget->setDisplay(DisplayType::Block);
    widget->setConditionIf(false);
    EXPECT_EQ(widget->getDisplay(), DisplayType::None);
    EXPECT_FALSE(widget->isExplicitlyVisible());
    widget->setConditionIf(true);
    EXPECT_EQ(widget->getDisplay(), DisplayType::Block) << "the remembered display";
    EXPECT_TRUE(widget->isExplicitlyVisible());
    // Repeating true with nothing hidden must keep Block and not restore some older or empty
    // value.
    widget->setConditionIf(true);
    EXPECT_EQ(widget->getDisplay(), DisplayType::Block);
}

// The setters store their value in any case; the HTML node decides whether a refresh is scheduled
// as well. The second half checks how text values are parsed.
TEST_F(AccessorTest, CssSettersScheduleHtmlTasksOnHtmlWidgetsOnly)
{
    widget->setTop(5);
    EXPECT_FALSE(widget->hasProp(WidgetProp::htmlRefreshScheduled)) << "not on HTML";
    EXPECT_EQ(widget->getCssBox().top.value, 5);

    widget->setHtmlNode(std::make_shared<HtmlNode>(HtmlNode::Element, "div"));
    // Forgets the passes caused so far, so the count below belongs to setLeft alone.
    ownLayout->passes = 0;
    widget->setLeft(7);
    EXPECT_TRUE(widget->hasProp(WidgetProp::htmlRefreshScheduled));
    // One edge change schedules both the HTML and the flex refresh, besides the immediate pass of
    // the widget's own layout.
    EXPECT_TRUE(widget->hasProp(WidgetProp::flexRefreshScheduled));
    EXPECT_EQ(ownLayout->passes, 1);
    // A bare number is taken as pixels.
    EXPECT_EQ(widget->getCssBox().left.unit, SizeUnit::Pixels);

    // Blanks round the value and the case of the unit don't matter: " 3EM " is stored as 3 in em.
    widget->setCssEdge("bottom", " 3EM ");
    EXPECT_EQ(widget->getCssBox().bottom.unit, SizeUnit::Em);
    EXPECT_EQ(widget->getCssBox().bottom.value, 3);
    // The percentage is kept as written, 150 with its unit, and not turned into a factor of 1.5.
    // The changed mark is set along with it.
    widget->setLineHeight("150%");
    EXPECT_EQ(widget->getCssBox().lineHeight.unit, SizeUnit::Percent);
    EXPECT_EQ(widget->getCssBox().lineHeight.value, 150);
    EXPECT_TRUE(widget->getCssBox().lineHeight.changed);
    widget->setPlacement("bottom-right");
    EXPECT_EQ(widget->getPlacement(), uint32_t(Fw::AlignBottomRight));
}

// Gives nearly every saved field its own value, so a field copied from the wrong place shows up.
TEST_F(AccessorTest, SaveFlexBoxCopiesTheFlexValues)
{
    widget->setDisplay(DisplayType::Flex);
    widget->setFlexDirection(2);
    // Row gap first, column gap second; the different numbers would reveal a swap.
    widget->setGap(3, 4);
    widget->setFlexGrow(2.0f);
    widget->setOrder(-1);
    widget->setMinSize(Size(5, 6));
    widget->setAutoMarginLeft(true);
    // The first argument picks the width; the text is parsed into the number 50 and the unit
    // percent.
    widget->setSizeFromText(true, "50%");
    widget->saveFlexBox();
    widget->setFlexGrow(7.0f); // after the copy: not in it
    // The snapshot is bound after grow was set to 7, yet must still show 2: saveFlexBox() copies
    // the values at the time of the call and is not a live view of the widget.
    const FlexBoxSnapshot& s = widget->getSavedFlexBox();
    EXPECT_EQ(s.display, DisplayType::Flex);
    EXPECT_EQ(s.flexContainer.direction, 2);
    EXPECT_EQ(s.flexContainer.rowGap, 3);
    EXPECT_EQ(s.flexContainer.columnGap, 4);
    EXPECT_FLOAT_EQ(s.flexItem.grow, 2.0f);
    EXPECT_EQ(s.flexItem.order, -1);
    EXPECT_EQ(s.minWidth, 5);
    EXPECT_EQ(s.minHeight, 6);
    EXPECT_TRUE(s.autoMarginLeft);
    EXPECT_EQ(s.width.unit, SizeUnit::Percent);
    EXPECT_EQ(s.width.value, 50);
}

} // namespace
