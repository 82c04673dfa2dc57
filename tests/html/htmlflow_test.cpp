// The deferred HTML layout (pending list, batches, the length and display
// setters, overflow scroll bars) and the placement of widgets by anchors.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/core/dispatcher.h"
#include "html/htmllayout.h"
#include "html/htmlnode.h"
#include "lua/luabinder.h"
#include "lua/luainterface.h"
#include "markup/qvml.h"
#include "ui/uianchor.h"
#include "ui/uiconst.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"
#include "htmltree_fixture.h"

namespace {

constexpr uint32_t PLACE = HtmlTask::layoutUpdate;
constexpr uint32_t SIZE = HtmlTask::flexRefresh;

// A parent that asks once, while its layout is updated, for the placement of another widget.
class RequestingParent : public UIWidget
{
public:
    UIWidgetPtr request;
    void onLayoutUpdate() override
    {
        // The exchange empties the request before scheduling. Later layout updates of this parent
        // then ask for nothing, and the batch can come to an end.
        if (const UIWidgetPtr w = std::exchange(request, nullptr))
            w->scheduleHtmlTask(PLACE);
    }
};

class HtmlFlowTest : public HtmlTreeTest
{
protected:
    HtmlFlowTest() : HtmlTreeTest(Size(1000, 800)) {}

    UIWidgetPtr make(const UIWidgetPtr& parent, const std::string& id, DisplayType display, int width = 0,
                     int height = 0, bool onHtml = true)
    {
        return makeBox(parent, id, display, width, height, onHtml);
    }
    // The parent for most placement tests: id "p", 200 high, directly under the root. Width and
    // text alignment decide where lines break and from which side they start.
    UIWidgetPtr container(int width = 100, uint32_t textAlign = Fw::AlignLeft, DisplayType display = DisplayType::Block)
    {
        const UIWidgetPtr p = make(root, "p", display, width, 200);
        p->setTextAlign(textAlign);
        return p;
    }
    static void settle()
    {
        while (htmlPendingCount() > 0)
            runHtmlLayoutBatch();
    }
    // Runs the placement of the listed widgets in order and returns w's anchors.
    static std::string placed(const UIWidgetPtr& w, const std::vector<UIWidgetPtr>& before = {})
    {
        // Earlier siblings go first because a widget hooks on to them and the line breaks depend
        // on them. Placement is called directly here, without the pending list or a batch.
        for (const UIWidgetPtr& b : before)
            b->placeHtmlWidget();
        w->placeHtmlWidget();
        return anchors(w);
    }
    // Writes each anchor as "edge:widget.edge". The parts are sorted, so expected texts do not
    // depend on the order in which the anchors were added: left comes before top, and bottom
    // before both.
    static std::string anchors(const UIWidgetPtr& w)
    {
        // Indexed by the anchor edge's numeric value, so the names must stay in the order of that
        // enumeration.
        static const char* names[] = {"none", "top", "bottom", "left", "right", "vcenter", "hcenter"};
        std::vector<std::string> parts;
        for (const auto& a : w->getAnchorsInParent())
            parts.push_back(std::string(names[a->getAnchoredEdge()]) + ":" + a->getHookedWidgetId() + "." +
                            names[a->getHookedEdge()]);
        std::sort(parts.begin(), parts.end());
        std::string out;
        for (const auto& p : parts)
            out += (out.empty() ? "" : " ") + p;
        return out;
    }
    // Gives the form in which the HTML node is expected to keep a length text: " 50% " becomes
    // "50%" and "120PX" becomes "120px".
    static std::string normalised(std::string text)
    {
        text.erase(0, text.find_first_not_of(' '));
        text.erase(text.find_last_not_of(' ') + 1);
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return text;
    }
    // Writes the entry straight into the node's style groups. No widget setter runs, so the value
    // is only seen by the next placement.
    static void setStyle(const UIWidgetPtr& w, const std::string& name, const std::string& value)
    {
        w->getHtmlNode()->styleGroups()["styles"][name] = HtmlStyleEntry{value, {}, false};
    }

};

// ---- pending list and batches ----

TEST_F(HtmlFlowTest, twoRequestsMakeOneEntryAndSizeRunsBeforePlacement)
{
    const UIWidgetPtr p = container(100, Fw::AlignNone);
    const UIWidgetPtr a = make(p, "a", DisplayType::InlineBlock, 60, 10);
    const UIWidgetPtr b = make(p, "b", DisplayType::InlineBlock, 0, 10);
    // Gives a its anchors before the measured part starts; clearing the queue then drops whatever
    // building the boxes had scheduled.
    a->placeHtmlWidget();
    clearHtmlLayoutQueue();
    b->applySize(true, CssUnit::Percent, 50); // schedules b's size task and every sibling's placement
    b->scheduleHtmlTask(PLACE);
    b->scheduleHtmlTask(PLACE);
    EXPECT_EQ(htmlPendingCount(), 2u); // a and b, once each
    // One entry in the list can carry both tasks, as they are kept as flags on the widget.
    EXPECT_TRUE(b->hasProp(SIZE | PLACE));
    EXPECT_TRUE(isHtmlBatchScheduled());
    const int32_t generation = htmlLayoutGeneration();
    g_dispatcher.poll();
    // The counter rises by one for the whole poll, so all the requests above were served by a
    // single batch.
    EXPECT_EQ(htmlLayoutGeneration(), generation + 1);
    EXPECT_FALSE(isHtmlBatchScheduled());
    EXPECT_FALSE(b->hasProp(SIZE | PLACE));
    // The size ran first: b is 50 wide and no longer fits after a's 60 pixels.
    EXPECT_EQ(b->getWidth(), 50);
    EXPECT_EQ(anchors(b), "left:parent.left top:a.bottom");
}

TEST_F(HtmlFlowTest, otherFlagsAndWidgetsOffHtmlAreIgnored)
{
    const UIWidgetPtr plain = make(root, "plain", DisplayType::Block, 10, 10, false);
    const UIWidgetPtr html = make(root, "html", DisplayType::Block, 10, 10);
    clearHtmlLayoutQueue();
    // Each request takes exactly one of the two flags. Zero, a foreign bit and even both flags
    // together are refused, although a widget may hold both after two separate calls. A widget off
    // HTML is refused with either flag.
    struct Case { UIWidgetPtr w; uint32_t flag; } cases[] = {
        {plain, PLACE}, {plain, SIZE}, {html, 0}, {html, 0x1}, {html, PLACE | SIZE}, {html, 0x10000000},
    };
    for (const Case& c : cases) {
        c.w->scheduleHtmlTask(c.flag);
        EXPECT_EQ(htmlPendingCount(), 0u) << c.w->getId() << " " << c.flag;
        EXPECT_FALSE(c.w->hasProp(PLACE | SIZE)) << c.w->getId() << " " << c.flag;
    }
}

TEST_F(HtmlFlowTest, tasksScheduledDuringAPassRunInTheNextPassOfTheSameBatch)
{
    g_lua.registerClass<RequestingParent, UIWidget>("RequestingParent");
    // Built by hand because the object has to be a RequestingParent. It needs the HTML node and
    // the block display, or its children would not be placed as in a block container.
    auto p = std::make_shared<RequestingParent>();
    p->setHtmlNode(std::make_shared<HtmlNode>(HtmlNode::Element, "div"));
    p->setId("p");
    p->cssBox().display = DisplayType::Block;
    p->resize(100, 100);
    root->addChild(p);
    made.push_back(p);
    const UIWidgetPtr a = make(p, "a", DisplayType::Block, 100, 10);
    const UIWidgetPtr b = make(p, "b", DisplayType::Block, 100, 10);
    clearHtmlLayoutQueue();
    p->request = b; // a's anchors update p's layout, which asks for b
    // Only a is queued. The request for b comes up while the batch is already running.
    a->scheduleHtmlTask(PLACE);
    // Called once and without the dispatcher, so b can only have been placed by a further pass of
    // this same batch.
    runHtmlLayoutBatch();
    EXPECT_EQ(htmlPendingCount(), 0u);
    EXPECT_FALSE(b->hasProp(PLACE));
    EXPECT_EQ(anchors(b), "left:parent.left top:a.bottom");
    // The rectangle is checked as well as the anchors: b starts below a's height of 10, so the
    // layout was updated after b got its anchors.
    EXPECT_EQ(b->getY(), a->getY() + 10);
}

TEST_F(HtmlFlowTest, aBatchVisitsAtMost2048AndTheRestGoesFirstInTheNext)
{
    const UIWidgetPtr p = container(1000);
    std::vector<UIWidgetPtr> first, later;
    for (int i = 0; i < 3000; ++i)
        first.push_back(make(p, "f" + std::to_string(i), DisplayType::None));
    for (int i = 0; i < 2000; ++i)
        later.push_back(make(p, "l" + std::to_string(i), DisplayType::None));
    clearHtmlLayoutQueue();
    for (const auto& w : first)
        w->scheduleHtmlTask(PLACE);
    // Visits the first 2048 of the 3000 entries, indexes 0 to 2047, and leaves 952.
    runHtmlLayoutBatch();
    // Counts by the flag on the widget, which is cleared when the widget's task is taken.
    const auto pendingIn = [](const std::vector<UIWidgetPtr>& list) {
        return std::count_if(list.begin(), list.end(), [](const UIWidgetPtr& w) { return w->hasProp(PLACE); });
    };
    EXPECT_EQ(pendingIn(first), 952);
    EXPECT_TRUE(first[2047]->hasProp(PLACE) == false && first[2048]->hasProp(PLACE));
    EXPECT_TRUE(isHtmlBatchScheduled()); // the rest is posted
    // These join while 952 older entries still wait, which is what makes the order between old and
    // new visible.
    for (const auto& w : later)
        w->scheduleHtmlTask(PLACE);
    // The 952 left over go first, which leaves room for 2048 - 952 = 1096 new ones: indexes 0 to
    // 1095 are done and 904 still wait.
    runHtmlLayoutBatch();
    EXPECT_EQ(pendingIn(first), 0);
    EXPECT_EQ(pendingIn(later), 2000 - (2048 - 952));
    EXPECT_FALSE(later[1095]->hasProp(PLACE));
    EXPECT_TRUE(later[1096]->hasProp(PLACE));
    // The remaining 904 fit into one batch, so nothing is scheduled afterwards.
    g_dispatcher.poll();
    EXPECT_EQ(pendingIn(later), 0);
    EXPECT_FALSE(isHtmlBatchScheduled());
}

TEST_F(HtmlFlowTest, destroyedWidgetsAreSkippedButCounted)
{
    const UIWidgetPtr p = container();
    const UIWidgetPtr gone = make(p, "gone", DisplayType::Block, 10, 10);
    const UIWidgetPtr kept = make(p, "kept", DisplayType::Block, 10, 10);
    clearHtmlLayoutQueue();
    gone->scheduleHtmlTask(PLACE);
    kept->scheduleHtmlTask(PLACE);
    // Destroyed after it was queued, so the batch meets an entry whose widget is gone. It must
    // pass over it and still reach the next one.
    gone->destroy();
    g_dispatcher.poll();
    EXPECT_EQ(htmlPendingCount(), 0u);
    // Had gone still counted as a sibling, kept would hang below it and not at the parent's top.
    EXPECT_EQ(anchors(kept), "left:parent.left top:parent.top");
}

// ---- setters ----

TEST_F(HtmlFlowTest, setDisplayShowsHidesAndSchedulesOnlyOnChange)
{
    const UIWidgetPtr p = container();
    const UIWidgetPtr w = make(p, "w", DisplayType::Block, 10, 10);
    // The steps build on each other: each one starts from the display the step before left behind.
    // Setting the same display twice must schedule nothing the second time.
    struct Step { DisplayType display; bool visible; bool scheduled; } steps[] = {
        {DisplayType::None, false, true},
        {DisplayType::None, false, false},
        {DisplayType::Block, true, true},
        {DisplayType::Inline, true, true},
        {DisplayType::Inline, true, false},
    };
    for (const Step& s : steps) {
        // This has to clear the flag on the widget too, or the repeated steps would still see the
        // request of the step before.
        clearHtmlLayoutQueue();
        w->setDisplay(s.display);
        EXPECT_EQ(w->getDisplay(), s.display);
        EXPECT_EQ(w->isVisible(), s.visible) << int(s.display);
        EXPECT_EQ(w->hasProp(PLACE), s.scheduled) << int(s.display);
    }
}

TEST_F(HtmlFlowTest, sizeTextsStoreAndApplyLengths)
{
    // Each row is one text with the state it should leave. Pixel widths on HTML take in the
    // padding: "120PX" with 5 on each side stores 120 + 5 + 5 = 130, while off HTML it stays 120.
    // Relative and automatic widths wait for the size task and leave the widget as it is.
    struct Case
    {
        const char* text;
        DisplayType display;
        bool withParent, onHtml;
        int padding;
        // The unit can differ from the text: auto turns into FitContent on an inline-block but
        // stays Auto on a block.
        CssUnit unit;
        // The stored value may include padding, while computed is the bare length, or -1 when it
        // is not known yet. "12.5em" is stored as the whole number 13 in both.
        int value, computed;
        // Marks a width the size task still has to work out. It stays false for a percentage on an
        // inline box and for auto without a parent.
        bool dirty;
        int width; // -1: untouched
    } cases[] = {
        {"50%", DisplayType::Inline, true, true, 0, CssUnit::Percent, 50, -1, false, -1},
        {" 50% ", DisplayType::Block, true, true, 0, CssUnit::Percent, 50, -1, true, -1},
        {"120PX", DisplayType::Block, true, true, 5, CssUnit::Pixels, 130, 120, false, 130},
        {"120px", DisplayType::Block, true, false, 5, CssUnit::Pixels, 120, 120, false, 120},
        {"12.5em", DisplayType::Block, true, true, 0, CssUnit::Em, 13, 13, false, 13},
        {"auto", DisplayType::Block, false, true, 0, CssUnit::Auto, 0, -1, false, -1},
        {"auto", DisplayType::Block, true, true, 0, CssUnit::Auto, 0, -1, true, -1},
        {"auto", DisplayType::InlineBlock, true, true, 0, CssUnit::FitContent, 0, -1, true, -1},
        {"fit-content", DisplayType::Block, true, true, 0, CssUnit::FitContent, 0, -1, true, -1},
    };
    for (const Case& c : cases) {
        // The starting size of 33 matches no result in the table, so a width that was applied by
        // mistake shows.
        const UIWidgetPtr w = make(c.withParent ? root : nullptr, "w", c.display, 33, 33, c.onHtml);
        w->setPaddingLeft(c.padding);
        w->setPaddingRight(c.padding);
        clearHtmlLayoutQueue();
        w->setSizeFromText(true, c.text);
        const CssLength& l = w->getCssBox().width;
        EXPECT_EQ(l.unit, c.unit) << c.text;
        EXPECT_EQ(l.value, c.value) << c.text;
        EXPECT_EQ(l.resolved, c.computed) << c.text;
        EXPECT_EQ(l.changed, c.dirty) << c.text;
        EXPECT_EQ(w->hasProp(SIZE), c.dirty && c.onHtml) << c.text;
        EXPECT_EQ(w->getWidth(), c.width < 0 ? 33 : c.width) << c.text;
        // A widget off HTML has no node to keep the text, so the stored style is only read for the
        // others.
        if (c.onHtml)
            EXPECT_EQ(w->getHtmlNode()->getStyle("width"), normalised(c.text)) << c.text;
        // Only the widgets put under the root are removed, so each row starts without the box of
        // the row before.
        if (w->getParent())
            w->destroy();
    }
}

TEST_F(HtmlFlowTest, lineHeightAndOffsetsStoreTheirTexts)
{
    const UIWidgetPtr w = make(root, "w", DisplayType::Block, 10, 10);
    clearHtmlLayoutQueue();
    // Blanks and capitals are accepted here just as in the size texts, so the result is 18 pixels.
    w->setLineHeightFromText(" 18PX ");
    EXPECT_EQ(w->getCssBox().lineHeight.unit, CssUnit::Pixels);
    EXPECT_EQ(w->getCssBox().lineHeight.value, 18);
    EXPECT_EQ(w->getCssBox().lineHeight.resolved, 18);
    EXPECT_TRUE(w->getCssBox().lineHeight.changed);
    w->setOffsetFromText("left", "10%");
    w->setOffsetFromText("bottom", "auto");
    w->setOffsetFromText("middle", "5px"); // not an edge
    EXPECT_EQ(w->getCssBox().left.unit, CssUnit::Percent);
    EXPECT_EQ(w->getCssBox().left.value, 10);
    EXPECT_EQ(w->getCssBox().bottom.unit, CssUnit::Auto);
    // The unknown edge name has changed nothing; top keeps its initial unit.
    EXPECT_EQ(w->getCssBox().top.unit, CssUnit::Auto);
    // Storing a line height or an offset does not ask for a layout by itself.
    EXPECT_EQ(htmlPendingCount(), 0u);
}

TEST_F(HtmlFlowTest, absolutePositionReappliesPixelSizesWithoutAddingPaddingTwice)
{
    const UIWidgetPtr w = make(root, "w", DisplayType::Block, 10, 10);
    // The padding has to be there before the width is set, because the setter adds it: 120 + 5 + 5
    // = 130.
    w->setPaddingLeft(5);
    w->setPaddingRight(5);
    w->setSizeFromText(true, "120px");
    w->setSizeFromText(false, "auto");
    // Changing the position applies the stored sizes again. That must start from the bare 120,
    // since starting from the padded 130 would give 140.
    w->setPositionType(PositionType::Absolute);
    EXPECT_EQ(w->getWidth(), 130);
    EXPECT_EQ(w->getCssBox().width.value, 130);
    EXPECT_EQ(w->getCssBox().width.resolved, 120);
    EXPECT_EQ(w->getCssBox().height.unit, CssUnit::FitContent); // auto sizes an absolute box to its content
}

TEST_F(HtmlFlowTest, fitContentAncestorsAreResolvedAgain)
{
    const UIWidgetPtr outer = make(root, "outer", DisplayType::Block, 100, 100);
    const UIWidgetPtr mid = make(outer, "mid", DisplayType::Block, 100, 100);
    const UIWidgetPtr inner = make(mid, "inner", DisplayType::Block, 10, 10);
    const UIWidgetPtr sibling = make(mid, "sibling", DisplayType::Block, 10, 10);
    // The units are written directly into the boxes, so no setter schedules anything. Width is
    // fit-content on outer and mid, height on mid only, so the two axes have different outermost
    // ancestors.
    outer->cssBox().width.unit = CssUnit::FitContent;
    mid->cssBox().width.unit = CssUnit::FitContent;
    mid->cssBox().height.unit = CssUnit::FitContent;
    clearHtmlLayoutQueue();
    // With true, the siblings' placement is requested along with the size of the ancestors.
    inner->refreshHtmlAutoSize(true);
    EXPECT_TRUE(outer->hasProp(SIZE)); // the outermost fit-content width
    EXPECT_TRUE(outer->getCssBox().width.changed);
    EXPECT_TRUE(mid->hasProp(SIZE));   // the outermost fit-content height
    EXPECT_TRUE(inner->hasProp(PLACE) && sibling->hasProp(PLACE));
    clearHtmlLayoutQueue();
    // With false, neither the widget nor its sibling is queued for placement.
    inner->refreshHtmlAutoSize(false);
    EXPECT_FALSE(inner->hasProp(PLACE) || sibling->hasProp(PLACE));
}

TEST_F(HtmlFlowTest, overflowScrollKeepsOneBarThatGoesWithItsWidget)
{
    std::istringstream styles("VerticalScrollBar < UIWidget\n");
    for (const QVMLNodePtr& node : QVMLDocument::parse(styles, "(test)")->children())
        g_ui.importStyleNode(node);
    const UIWidgetPtr p = container();
    const UIWidgetPtr w = make(p, "w", DisplayType::Block, 50, 50);
    make(p, "after", DisplayType::Block, 50, 50);
    // The bar is a sibling of the widget and not its child, so it is counted among p's children as
    // one that is out of the flow.
    const auto bars = [&] {
        int n = 0;
        for (const UIWidgetPtr& c : p->children())
            n += !c->isInFlow();
        return n;
    };
    // Auto alone makes no bar; only Scroll does.
    w->setOverflow(OverflowType::Auto);
    EXPECT_EQ(bars(), 0);
    w->setOverflow(OverflowType::Scroll);
    // The second call must find the bar made by the first instead of adding another.
    w->setOverflow(OverflowType::Scroll);
    ASSERT_EQ(bars(), 1);
    // w and after hold indexes 0 and 1, so the bar was appended behind them.
    const UIWidgetPtr bar = p->getChildByIndex(2);
    EXPECT_FALSE(bar->isInFlow());
    EXPECT_EQ(bar->getDisplay(), DisplayType::Block);
    EXPECT_EQ(anchors(bar), "bottom:w.bottom right:w.right top:w.top");
    EXPECT_TRUE(w->isClipping());
    // Leaving Scroll hides the bar but keeps it, and the later return to Scroll shows the same bar
    // again.
    w->setOverflow(OverflowType::Hidden);
    EXPECT_FALSE(bar->isVisible());
    w->setOverflow(OverflowType::Scroll);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bars(), 1);
    bar->placeHtmlWidget(); // out of the flow: its anchors stay
    EXPECT_EQ(anchors(bar), "bottom:w.bottom right:w.right top:w.top");
    // The bar belongs to p's children, so it would outlive w unless w's destruction took it along.
    // What remains is the box after.
    w->destroy();
    EXPECT_TRUE(bar->isDestroyed());
    EXPECT_EQ(p->getChildCount(), 1u);
}

// The CSS keys of a style reach the setters: hiding, the one scroll bar and
// the tasks they schedule.
TEST_F(HtmlFlowTest, styleKeysCallTheLayoutSetters)
{
    std::istringstream styles("VerticalScrollBar < UIWidget\n");
    for (const QVMLNodePtr& node : QVMLDocument::parse(styles, "(test)")->children())
        g_ui.importStyleNode(node);
    const UIWidgetPtr p = container();
    const UIWidgetPtr w = make(p, "w", DisplayType::Block, 50, 50);
    // Clears the queue before each line, so the tasks read afterwards come from that line alone.
    const auto apply = [&](const std::string& line) {
        clearHtmlLayoutQueue();
        std::istringstream doc(line + "\n");
        w->parseBaseStyle(QVMLDocument::parse(doc, "/keys.qvml"));
    };
    const auto tasks = [&] {
        // Gives "size", "place", "sizeplace" or nothing, so one comparison also catches a task
        // that should not have been scheduled.
        return std::string(w->hasProp(HtmlTask::flexRefresh) ? "size" : "") + (w->hasProp(HtmlTask::layoutUpdate) ? "place" : "");
    };
    apply("display: none");
    EXPECT_EQ(w->getDisplay(), DisplayType::None);
    EXPECT_FALSE(w->isVisible());
    apply("display: inline-block");
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(tasks(), "place");

    // The stored check is a function because the value can only be read after the row's line has
    // been applied.
    struct Row { const char* line; std::string expected; std::function<bool()> stored; };
    const std::vector<Row> rows = {
        {"float: right", "place", [&] { return w->getFloat() == FloatType::Right; }},
        {"clear: both", "place", [&] { return w->getCssBox().clear == ClearType::Both; }},
        {"justify-items: center", "place", [&] { return w->getJustifyItems() == 1; }},
        // Its offsets become margins in the size task, even with pixel sizes.
        {"position: absolute", "size", [&] { return w->getPositionType() == PositionType::Absolute; }},
    };
    for (const Row& row : rows) {
        apply(row.line);
        EXPECT_EQ(tasks(), row.expected) << row.line;
        EXPECT_TRUE(row.stored()) << row.line;
    }

    // Unlike the number of children, this asks for visibility too, since a hidden bar stays in the
    // tree.
    const auto bars = [&] {
        int n = 0;
        for (const UIWidgetPtr& c : p->children())
            n += !c->isInFlow() && c->isVisible();
        return n;
    };
    apply("overflow: scroll");
    apply("overflow: scroll");
    EXPECT_EQ(bars(), 1);
    // Two children, w and its bar: applying the same line twice made no second one.
    EXPECT_EQ(p->getChildCount(), 2u);
    EXPECT_TRUE(w->isClipping());
    apply("overflow: visible");
    EXPECT_EQ(bars(), 0);
    EXPECT_FALSE(w->isClipping());
}

// ---- placement ----

TEST_F(HtmlFlowTest, inlineRunsInBlockContainers)
{
    // Centring moves only the first box, and the others follow it from left to right. Right
    // alignment turns the chain round: a hooks on to b, b on to c, and c on to the parent.
    struct Case { uint32_t align; const char* a; const char* b; const char* c; } cases[] = {
        {Fw::AlignLeft, "left:parent.left top:parent.top", "left:a.right top:a.top", "left:b.right top:b.top"},
        {Fw::AlignLeftCenter, "left:parent.left top:parent.top", "left:a.right top:a.top", "left:b.right top:b.top"},
        {Fw::AlignCenter, "hcenter:parent.hcenter top:parent.top", "left:a.right top:a.top", "left:b.right top:b.top"},
        // Right: the run keeps document order and ends at the parent's right edge.
        {Fw::AlignRight, "right:b.left top:parent.top", "right:c.left top:a.top", "right:parent.right top:b.top"},
    };
    for (const Case& c : cases) {
        const UIWidgetPtr p = container(300, c.align);
        // All three boxes exist before the first is placed, because with right alignment a box
        // hooks on to the sibling that comes after it. At 3 x 20 pixels in 300 none of them wraps.
        const UIWidgetPtr a = make(p, "a", DisplayType::InlineBlock, 20, 10);
        const UIWidgetPtr b = make(p, "b", DisplayType::InlineBlock, 20, 10);
        const UIWidgetPtr w = make(p, "c", DisplayType::InlineBlock, 20, 10);
        EXPECT_EQ(placed(a), c.a) << c.align;
        EXPECT_EQ(placed(b), c.b) << c.align;
        EXPECT_EQ(placed(w), c.c) << c.align;
        p->destroy();
    }
}

TEST_F(HtmlFlowTest, inlineWrapAndBlockAfterALine)
{
    const UIWidgetPtr p = container(100, Fw::AlignNone);
    const UIWidgetPtr a = make(p, "a", DisplayType::InlineBlock, 40, 20);
    const UIWidgetPtr b = make(p, "b", DisplayType::InlineBlock, 20, 30);
    const UIWidgetPtr c = make(p, "c", DisplayType::InlineBlock, 50, 20);
    const UIWidgetPtr d = make(p, "d", DisplayType::Block, 100, 10);
    // Widths 40 and 20 share the first line, with 40 of the 100 pixels left over.
    EXPECT_EQ(placed(a), "left:parent.left top:parent.top");
    EXPECT_EQ(placed(b), "left:a.right top:a.top");
    EXPECT_EQ(placed(c), "left:parent.left top:b.bottom"); // 60 + 50 > 100
    // The new line starts below b, the tallest box of the line before, and not below a, which is
    // only 20 high.
    EXPECT_EQ(b->getY() + 30, c->getY());
    // c alone is on the last line now.
    EXPECT_EQ(placed(d), "left:parent.left top:c.bottom");
    // A box without display no longer makes a line, so the last line is the one of a and b again.
    c->cssBox().display = DisplayType::None;
    EXPECT_EQ(placed(d), "left:parent.left top:b.bottom"); // the taller of 20 and 30
}

TEST_F(HtmlFlowTest, floatsAndClear)
{
    const UIWidgetPtr p = container(300, Fw::AlignNone);
    const UIWidgetPtr l = make(p, "l", DisplayType::Block, 50, 100);
    const UIWidgetPtr r = make(p, "r", DisplayType::Block, 50, 120);
    const UIWidgetPtr x = make(p, "x", DisplayType::Block, 10, 10);
    // l is 100 high and r is 120, which lets the expected anchors tell which float a cleared box
    // went below. InlineEnd behaves as a right float here.
    l->cssBox().floatType = FloatType::Left;
    r->cssBox().floatType = FloatType::InlineEnd;
    EXPECT_EQ(placed(l), "left:parent.left top:parent.top");
    EXPECT_EQ(placed(r), "right:parent.right top:parent.top");
    // The plain block stays at the top and only gives way to the left float beside it.
    EXPECT_EQ(placed(x), "left:l.right right:parent.right top:parent.top");
    x->cssBox().clear = ClearType::Both;
    // Both takes the lower of the two bottoms, 120 against 100, while the horizontal anchors stay
    // as they were.
    EXPECT_EQ(placed(x), "left:l.right right:parent.right top:r.bottom");
    r->resize(50, 100);
    // The float bottoms are read from the rectangles, so these must be brought up to date after
    // the resize.
    p->updateLayout();
    EXPECT_EQ(placed(x), "left:l.right right:parent.right top:l.bottom"); // a tie goes to the left float
    // Looks at the right float alone, so the tie with the left one no longer matters.
    x->cssBox().clear = ClearType::InlineEnd;
    EXPECT_EQ(placed(x), "left:l.right right:parent.right top:r.bottom");
    // A second left float hangs on the first.
    x->cssBox().clear = ClearType::None;
    x->cssBox().floatType = FloatType::Left;
    EXPECT_EQ(placed(x), "left:l.right top:l.top");
}

TEST_F(HtmlFlowTest, oneBatchPlacesLinesAndClearsBelowTheLowerFloat)
{
    // While the batch holds the parent's layout the siblings' rectangles are
    // stale: lines and float bottoms must still come out right.
    const UIWidgetPtr p = container(100, Fw::AlignNone);
    const UIWidgetPtr l = make(p, "l", DisplayType::Block, 20, 100);
    const UIWidgetPtr r = make(p, "r", DisplayType::Block, 20, 120);
    const UIWidgetPtr a = make(p, "a", DisplayType::InlineBlock, 30, 20);
    const UIWidgetPtr b = make(p, "b", DisplayType::InlineBlock, 30, 30);
    const UIWidgetPtr c = make(p, "c", DisplayType::InlineBlock, 50, 20);
    const UIWidgetPtr d = make(p, "d", DisplayType::InlineBlock, 30, 20);
    const UIWidgetPtr x = make(p, "x", DisplayType::Block, 100, 10);
    l->cssBox().floatType = FloatType::Left;
    r->cssBox().floatType = FloatType::Right;
    x->cssBox().clear = ClearType::Both;
    r->resize(20, 10); // placed first while short: the stale bottom would pick the left float
    clearHtmlLayoutQueue();
    // The queue order is the document order, so each box is placed after the siblings it depends
    // on.
    for (const UIWidgetPtr& w : {l, r, a, b, c, d, x})
        w->scheduleHtmlTask(PLACE);
    runHtmlLayoutBatch();
    EXPECT_EQ(anchors(d), "left:c.right top:c.top"); // every box started at the same top
    // Back to 120, now lower than l at 100. The first batch has left anchors and rectangles
    // behind, and the second must not build on those outdated values.
    r->resize(20, 120);
    clearHtmlLayoutQueue();
    for (const UIWidgetPtr& w : {l, r, a, b, c, d, x})
        w->scheduleHtmlTask(PLACE);
    runHtmlLayoutBatch();
    EXPECT_EQ(anchors(c), "left:parent.left top:b.bottom"); // 60 + 50 > 100
    EXPECT_EQ(anchors(d), "left:c.right top:c.top");         // 50 + 30 fits
    EXPECT_EQ(anchors(x), "left:parent.left top:r.bottom");
    // The position confirms the anchor: x starts at 120, the bottom of r.
    EXPECT_EQ(x->getY() - p->getY(), 120);
    // The first line is as high as b, so the second starts at 30.
    EXPECT_EQ(d->getY() - p->getY(), 30);
}

TEST_F(HtmlFlowTest, rightFloatAfterABlockFollowingALeftFloat)
{
    const UIWidgetPtr p = container(300, Fw::AlignNone);
    const UIWidgetPtr l = make(p, "l", DisplayType::Block, 50, 100);
    const UIWidgetPtr b = make(p, "b", DisplayType::Block, 100, 10);
    const UIWidgetPtr r = make(p, "r", DisplayType::Block, 50, 20);
    l->cssBox().floatType = FloatType::Left;
    r->cssBox().floatType = FloatType::Right;
    // The block between the floats moves the right float's line: it hooks on to b's top and not on
    // to the parent's.
    EXPECT_EQ(placed(r, {l, b}), "right:parent.right top:b.top");
}

TEST_F(HtmlFlowTest, parentsOfOtherKinds)
{
    // Each row places two equal children, and the second shows how they follow each other. Rows of
    // a table stack and stretch across it, captions both stay at its top, and columns both span
    // its height. Cells sit side by side, and a block in an inline parent goes below the one
    // before.
    struct Case { DisplayType parent; DisplayType child; bool floated; const char* first; const char* second; } cases[] = {
        {DisplayType::Flex, DisplayType::Block, true, "", ""}, // not a float in a flex parent, and no anchors
        {DisplayType::Grid, DisplayType::Block, false, "left:parent.left top:parent.top", "left:a.right top:a.top"},
        {DisplayType::Table, DisplayType::TableRow, false, "left:parent.left right:parent.right top:parent.top",
         "left:parent.left right:parent.right top:a.bottom"},
        {DisplayType::Table, DisplayType::TableCaption, false, "left:parent.left right:parent.right top:parent.top",
         "left:parent.left right:parent.right top:parent.top"},
        {DisplayType::Table, DisplayType::TableColumn, false, "bottom:parent.bottom left:parent.left top:parent.top",
         "bottom:parent.bottom left:parent.left top:parent.top"},
        {DisplayType::TableRowGroup, DisplayType::TableRow, false, "left:parent.left right:parent.right top:parent.top",
         "left:parent.left right:parent.right top:a.bottom"},
        {DisplayType::TableRow, DisplayType::TableCell, true, "left:parent.left top:parent.top", "left:a.right top:parent.top"},
        {DisplayType::Inline, DisplayType::Block, false, "left:parent.left top:parent.top", "left:parent.left top:a.bottom"},
    };
    for (const Case& c : cases) {
        const UIWidgetPtr p = container(300, Fw::AlignNone, c.parent);
        const UIWidgetPtr a = make(p, "a", c.child, 20, 10);
        const UIWidgetPtr b = make(p, "b", c.child, 20, 10);
        // Only b floats, so its expected anchors show whether the parent's kind honours floats.
        // Neither of the two floated rows gives a right anchor.
        if (c.floated)
            b->cssBox().floatType = FloatType::Right;
        EXPECT_EQ(placed(a), c.first) << int(c.parent) << "/" << int(c.child);
        EXPECT_EQ(placed(b), c.second) << int(c.parent) << "/" << int(c.child);
        p->destroy();
    }
}

TEST_F(HtmlFlowTest, blockContainerCentringAndJustifyItems)
{
    const UIWidgetPtr p = container(300, Fw::AlignNone);
    const UIWidgetPtr a = make(p, "a", DisplayType::Block, 20, 10);
    const UIWidgetPtr b = make(p, "b", DisplayType::Block, 20, 10);
    // Centres on the vertical axis only. No horizontal anchor appears until justifyItems is set
    // below.
    setStyle(p, "align-items", "center");
    EXPECT_EQ(placed(b), "vcenter:parent.vcenter");
    // The value 3 aligns to the right and 1, used further down, to the centre.
    p->cssBox().justifyItems = 3;
    EXPECT_EQ(placed(b), "right:parent.right vcenter:parent.vcenter");
    setStyle(p, "align-items", "start");
    // Without vertical centring b returns to the flow, so a is placed first and b hooks on to its
    // bottom.
    EXPECT_EQ(placed(b, {a}), "right:parent.right top:a.bottom");
    p->cssBox().justifyItems = 1;
    EXPECT_EQ(placed(a), "hcenter:parent.hcenter top:parent.top");
    // An inline-block parent centres on vertical-align middle only.
    p->cssBox().display = DisplayType::InlineBlock;
    setStyle(p, "vertical-align", "middle");
    EXPECT_EQ(placed(a), "hcenter:parent.hcenter vcenter:parent.vcenter");
}

TEST_F(HtmlFlowTest, cellAlignmentComesFromTheTableFamilyOnly)
{
    const UIWidgetPtr outside = make(root, "outside", DisplayType::Block, 400, 400);
    const UIWidgetPtr table = make(outside, "table", DisplayType::Table, 300, 300);
    const UIWidgetPtr row = make(table, "row", DisplayType::TableRow, 300, 100);
    const UIWidgetPtr cell = make(row, "cell", DisplayType::TableCell, 100, 100);
    const UIWidgetPtr w = make(cell, "w", DisplayType::Inline, 10, 10);
    // Set outside the table, so the search that climbs from w must end at the table and not find
    // it.
    setStyle(outside, "text-align", "right");
    EXPECT_EQ(placed(w), "left:parent.left top:parent.top");
    EXPECT_EQ(w->findInheritedStyle("text-align"), "");
    // The two properties come from different ancestors, row and table, and each is looked up
    // separately.
    setStyle(row, "text-align", "right");
    setStyle(table, "vertical-align", "middle");
    EXPECT_EQ(placed(w), "right:parent.right vcenter:parent.vcenter");
    // The nearest value wins: the cell's center replaces the row's right, and w's own bottom
    // replaces the table's middle.
    setStyle(cell, "text-align", "center");
    setStyle(w, "vertical-align", "bottom");
    EXPECT_EQ(placed(w), "bottom:parent.bottom hcenter:parent.hcenter");
}

TEST_F(HtmlFlowTest, placementKeywordsAndAbsoluteOffsets)
{
    const UIWidgetPtr p = container(300);
    const UIWidgetPtr w = make(p, "w", DisplayType::Block, 20, 10);
    // A keyword may name the vertical or the horizontal side first, and "middle" alone centres on
    // both axes. An unknown word falls back to the top left corner.
    struct Keyword { const char* word; const char* anchors; } keywords[] = {
        {"bottom-center", "bottom:parent.bottom hcenter:parent.hcenter"},
        {"center-left", "left:parent.left vcenter:parent.vcenter"},
        {"middle", "hcenter:parent.hcenter vcenter:parent.vcenter"},
        {"top-right", "right:parent.right top:parent.top"},
        {"sideways", "left:parent.left top:parent.top"},
    };
    for (const Keyword& k : keywords) {
        w->setPlacement(k.word);
        EXPECT_EQ(placed(w), k.anchors) << k.word;
    }
    // Takes the keyword away again, so that the offsets below decide the anchors.
    w->setPlacement("");
    w->cssBox().position = PositionType::Absolute;
    // An axis with both offsets automatic falls back to left or top. If one side is given, only
    // that side is anchored, as in the third row, and if both are, the box is held at both.
    struct Offsets { const char* left; const char* right; const char* top; const char* bottom; const char* anchors; } offsets[] = {
        {"auto", "auto", "auto", "auto", "left:parent.left top:parent.top"},
        {"5px", "5px", "auto", "auto", "left:parent.left right:parent.right top:parent.top"},
        {"auto", "5px", "auto", "7px", "bottom:parent.bottom right:parent.right"},
        {"auto", "auto", "1px", "2px", "bottom:parent.bottom left:parent.left top:parent.top"},
    };
    for (const Offsets& o : offsets) {
        // All four offsets are set in each row, so none is carried over from the row before.
        w->setOffsetFromText("left", o.left);
        w->setOffsetFromText("right", o.right);
        w->setOffsetFromText("top", o.top);
        w->setOffsetFromText("bottom", o.bottom);
        EXPECT_EQ(placed(w), o.anchors) << o.left << o.right << o.top << o.bottom;
    }
}

TEST_F(HtmlFlowTest, displayNoneAndOtherLayoutsRemoveTheAnchors)
{
    const UIWidgetPtr p = container(300);
    const UIWidgetPtr w = make(p, "w", DisplayType::Block, 20, 10);
    EXPECT_EQ(placed(w), "left:parent.left top:parent.top");
    // Written directly into the box, so no setter runs and the anchors can only be removed by the
    // placement call itself.
    w->cssBox().display = DisplayType::None;
    EXPECT_EQ(placed(w), "");
    const UIWidgetPtr plain = make(root, "plain", DisplayType::Block, 20, 10, false);
    // An anchor set by hand on a widget off HTML, which the placement must neither remove nor add
    // to.
    plain->addAnchor(Fw::AnchorLeft, "parent", Fw::AnchorLeft);
    plain->placeHtmlWidget(); // not on HTML: left alone
    EXPECT_EQ(anchors(plain), "left:parent.left");
}

} // namespace
