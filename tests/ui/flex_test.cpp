// The flex engine's worked examples, its guards, and the faults it mends,
// read through the rectangles and the float item records of the run.
#include <cmath>
#include <cstring>
#include <functional>
#include <map>

#include "../lua/luatest.h"
#include "flextest.h"
#include "lua/luabinder.h"
#include "ui/flexlayout.h"
#include "ui/uiflexlayout.h"

namespace {

class Flex : public FlexTest
{
protected:
    // A row container of the given declarations with one item per entry.
    UIWidgetPtr row(const std::string& css, const std::vector<std::string>& items)
    {
        container = box(frame, "display: flex; " + css);
        for (const auto& item : items)
            this->items.push_back(box(container, item));
        layout();
        return container;
    }
    // Inclusive left and right edges of item i relative to the container.
    std::pair<int, int> span(size_t i) const
    {
        const Rect& r = items[i]->getRect();
        return {r.left() - container->getX(), r.right() - container->getX()};
    }
    const FlexItemRecord& record(size_t i) const { return lastFlexItemRecords().at(i); }

    UIWidgetPtr container;
    std::vector<UIWidgetPtr> items;
};

// Edges are rounded on their own: neighbours share no pixel and leave none.
TEST_F(Flex, GrowSharesTheFreeSpaceAndRoundsEdges)
{
    row("width: 300px; height: 40px", {"flex: 1 1 50px", "flex: 1 1 50px", "flex: 2 1 50px"});
    ASSERT_EQ(lastFlexItemRecords().size(), 3u);
    EXPECT_FLOAT_EQ(record(0).targetSize, 87.5f);
    EXPECT_FLOAT_EQ(record(1).targetSize, 87.5f);
    EXPECT_FLOAT_EQ(record(2).targetSize, 125.0f);
    EXPECT_EQ(span(0), std::make_pair(0, 87));
    EXPECT_EQ(span(1), std::make_pair(88, 174));
    EXPECT_EQ(span(2), std::make_pair(175, 299));
}

TEST_F(Flex, AnItemAtItsMaximumFreezesAndTheOthersShareTheRest)
{
    row("width: 300px; height: 40px", {"flex: 1 1 50px; max-width: 60px", "flex: 1 1 50px", "flex: 2 1 50px"});
    EXPECT_TRUE(record(0).frozen);
    EXPECT_FLOAT_EQ(record(0).targetSize, 60.0f);
    EXPECT_NEAR(record(1).targetSize, 50.0f + 37.5f + 27.5f / 3.0f, 1e-3);
    EXPECT_NEAR(record(2).targetSize, 50.0f + 75.0f + 55.0f / 3.0f, 1e-3);
}

TEST_F(Flex, ShrinkTakesInProportionToTheBasis)
{
    row("width: 240px; height: 40px", {"flex: 0 1 200px", "flex: 0 1 100px"});
    EXPECT_FLOAT_EQ(record(0).targetSize, 160.0f);
    EXPECT_FLOAT_EQ(record(1).targetSize, 80.0f);
}

TEST_F(Flex, WrapBreaksLinesWithHalfAPixelOfTolerance)
{
    struct Case { std::string css; std::vector<std::string> items; std::vector<int> tops; };
    const Case cases[] = {
        {"width: 100px; flex-wrap: wrap; column-gap: 10px", {"width: 60px; height: 10px", "width: 60px; height: 10px"}, {0, 10}},
        {"width: 100px; flex-wrap: wrap; column-gap: 10px", {"width: 45px; height: 10px", "width: 45px; height: 10px"}, {0, 0}},
        {"width: 100px; flex-wrap: wrap", {"flex-basis: 50.3px; height: 10px", "flex-basis: 50px; height: 10px"}, {0, 0}},
        {"width: 100px; flex-wrap: wrap", {"flex-basis: 50.6px; height: 10px", "flex-basis: 50px; height: 10px"}, {0, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items[0]);
        frame->destroyChildren();
        items.clear();
        row(c.css, c.items);
        for (size_t i = 0; i < c.tops.size(); ++i)
            EXPECT_EQ(items[i]->getY() - container->getY(), c.tops[i]) << "item " << i;
    }
}

// Both ends get the same space when there is a gap.
TEST_F(Flex, SpaceAroundAndEvenlyLeadWithTheShareAlone)
{
    struct Case { const char* justify; int width; float first, second; };
    const Case cases[] = {
        {"space-around", 50, 10.0f, 90.0f}, // free 40: 10 at each end, 20 + gap between
        {"space-evenly", 40, 20.0f, 90.0f}, // free 60: 20 at each end and between, plus the gap
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.justify);
        frame->destroyChildren();
        items.clear();
        const std::string item = "height: 10px; width: " + std::to_string(c.width) + "px";
        row(std::string("width: 150px; height: 20px; column-gap: 10px; justify-content: ") + c.justify, {item, item});
        EXPECT_FLOAT_EQ(record(0).mainPos, c.first);
        EXPECT_FLOAT_EQ(record(1).mainPos, c.second);
        const float end = 150.0f - (record(1).mainPos + float(c.width));
        EXPECT_FLOAT_EQ(end, record(0).mainPos);
    }
}

TEST_F(Flex, CenterAlignsAcrossTheLine)
{
    row("width: 100px; height: 50px; align-items: center", {"width: 10px; height: 20px"});
    EXPECT_FLOAT_EQ(record(0).crossPos, 15.0f);
    EXPECT_EQ(items[0]->getY() - container->getY(), 15);
}

TEST_F(Flex, AutomaticMarginsTakeAllPositiveFreeSpace)
{
    row("width: 300px; height: 20px", {"width: 50px; flex-grow: 1; margin-left: auto", "width: 50px"});
    EXPECT_FLOAT_EQ(record(0).targetSize, 50.0f); // no growing then
    EXPECT_FLOAT_EQ(record(0).marginMainStart, 200.0f);
    frame->destroyChildren();
    items.clear();
    row("width: 300px; height: 20px", {"width: 50px; margin-right: auto", "width: 50px; margin-left: auto", "width: 50px"});
    EXPECT_FLOAT_EQ(record(0).marginMainEnd, 75.0f);
    EXPECT_FLOAT_EQ(record(1).marginMainStart, 75.0f);
    EXPECT_EQ(span(1).first, 50 + 75 + 75);
}

TEST_F(Flex, WrapReversePutsTheFirstLineAtTheCrossEnd)
{
    row("width: 100px; height: 100px; flex-wrap: wrap-reverse; align-content: flex-start",
        {"width: 60px; height: 20px", "width: 60px; height: 30px"});
    // Lines are taken last first: the second line leads, the first follows it.
    EXPECT_EQ(items[1]->getY() - container->getY(), 0);
    EXPECT_EQ(items[0]->getY() - container->getY(), 30);
}

TEST_F(Flex, AContainerBeingLaidOutIsSkipped)
{
    container = box(frame, "display: flex; width: 100px; height: 20px");
    items.push_back(box(container, "width: 30px; height: 10px; margin-left: 40px"));
    container->setFlexLayoutActive(true);
    layoutFlex(container);
    EXPECT_EQ(items[0]->getX(), 0);
    container->setFlexLayoutActive(false);
    layoutFlex(container);
    EXPECT_EQ(items[0]->getX() - container->getX(), 40);
    EXPECT_FALSE(container->isFlexLayoutActive());
}

TEST_F(Flex, TheThirtyThirdNestedContainerWarnsOnceAndIsNotLaidOut)
{
    UIWidgetPtr parent = box(frame, "display: flex; width: 500px; height: 100px");
    std::vector<UIWidgetPtr> nested{parent};
    for (int i = 1; i < 33; ++i)
        nested.push_back(parent = box(parent, "display: flex; width: 100px; height: 50px; padding-left: 1px; flex-shrink: 0"));
    const UIWidgetPtr leaf = box(parent, "width: 10px; height: 10px; margin-left: 5px");
    for (int attempt = 0; attempt < 2; ++attempt) {
        LogCapture log;
        layoutFlex(nested.front());
        EXPECT_EQ(log.count("LayoutFlex: maximum nesting depth (32) exceeded, skipping layout"), 1) << "attempt " << attempt;
    }
    EXPECT_EQ(nested[31]->getX() - nested[30]->getX(), 1); // the 32nd is placed
    EXPECT_EQ(nested[32]->getX() - nested[31]->getX(), 1); // and places the 33rd
    EXPECT_EQ(leaf->getX() - nested[32]->getX(), 0);       // which places nothing
    for (const auto& w : nested)
        EXPECT_FALSE(w->isFlexLayoutActive());
}

// Grow, shrink and basis come from outside (style text, scripts through the
// setters): what is not finite or does not fit must not reach an integer.
TEST_F(Flex, HostileFactorsAndBasesAreRefusedOrClamped)
{
    container = box(frame, "display: flex; width: 300px; height: 20px");
    for (int i = 0; i < 4; ++i)
        items.push_back(box(container, "width: 20px; flex: 0 1 50px"));
    const auto pixels = static_cast<SizeUnit>(1); // the basis unit codes: auto 0, pixels 1
    items[0]->setFlexGrow(std::nanf(""));
    items[1]->setFlexGrow(1.0f);
    items[2]->setFlexShrink(0.0f);
    items[3]->setFlexBasis(pixels, std::nanf(""));
    items[3]->setFlexShrink(INFINITY);
    layout();
    EXPECT_FLOAT_EQ(record(0).grow, 0.0f);
    EXPECT_FLOAT_EQ(record(0).targetSize, 50.0f);
    EXPECT_FLOAT_EQ(record(3).shrink, 1.0f);
    EXPECT_EQ(record(3).basisUnit, 0); // refused: the width then
    EXPECT_FLOAT_EQ(record(3).targetSize, 20.0f);
    EXPECT_FLOAT_EQ(record(1).targetSize, 180.0f); // all 130 free pixels
    items[2]->setFlexBasis(pixels, 1e30f);
    layout();
    EXPECT_EQ(items[2]->getWidth(), 1 << 24);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(std::isfinite(record(i).targetSize) && std::isfinite(record(i).mainPos)) << i;
        EXPECT_GE(items[i]->getWidth(), 0) << i;
    }
}

// Pixels round half away from zero as lround does, over floats of every
// magnitude and sign, the neighbours of each half, and what is not finite.
TEST(FlexPixels, RoundLikeLroundOfTheClampedFloat)
{
    const auto expected = [](float v) { return static_cast<int>(std::lround(flex::finite(v))); };
    for (float v : {0.0f, -0.0f, 0.5f, -0.5f, 1.5f, -1.5f, 2.5f, -2.5f, 0.49999997f, -0.49999997f, 8388607.5f,
                    -8388607.5f, 16777215.0f, 16777216.0f, 1e30f, -1e30f, INFINITY, -INFINITY, std::nanf("")})
        EXPECT_EQ(flex::toPixels(v), expected(v)) << v;
    for (float half = 0.5f; half < 1e7f; half = half * 1.7f + 1.0f) {
        const float h = std::floor(half) + 0.5f;
        for (float v : {h, std::nextafter(h, 0.0f), std::nextafter(h, INFINITY), -h, std::nextafter(-h, 0.0f)})
            EXPECT_EQ(flex::toPixels(v), expected(v)) << v;
    }
    // A stride through every bit pattern: all exponents, both signs.
    for (uint64_t bits = 0; bits < (1ull << 32); bits += 9973) {
        float v;
        const uint32_t b = uint32_t(bits);
        std::memcpy(&v, &b, sizeof v);
        ASSERT_EQ(flex::toPixels(v), expected(v)) << v;
    }
}

// The same request twice within one pass, a handler changing an item's grow
// in between: the second must be laid out with the new value, not be given
// the first one's result back.
TEST_F(Flex, ARequestAfterAHandlerChangedAValueIsLaidOutAfresh)
{
    g_lua.bindClassMethod<UIWidget, &UIWidget::setFlexGrow>("setFlexGrow");
    g_lua.bindGlobalFunction("layOut", [](const UIWidgetPtr& w) { layoutFlex(w); });
    std::vector<int> widths[2];
    for (bool reuse : {false, true}) {
        SCOPED_TRACE(reuse ? "reused" : "fresh");
        frame->destroyChildren();
        setFlexRunReuse(reuse);
        const UIWidgetPtr outer = box(frame, "display: flex; width: 400px; height: 100px");
        // Its rectangle changes during the outer run, which runs its handler.
        const UIWidgetPtr trigger = box(outer, "display: flex; margin-left: 10px; width: 50px; height: 20px");
        box(trigger, "width: 5px; height: 5px");
        const UIWidgetPtr nested = box(frame, "display: flex; width: 200px; height: 40px");
        std::vector<UIWidgetPtr> columns;
        for (int i = 0; i < 2; ++i) {
            columns.push_back(box(nested, "display: flex; flex-direction: column; flex-grow: 0"));
            box(columns.back(), "width: 30px; height: 10px");
        }
        layoutFlex(nested); // settled: the next request changes nothing
        const int before = columns[1]->getWidth();
        expose("nested", nested);
        expose("column", columns[1]);
        expose("trigger", trigger);
        run("fired = 0; trigger.onLayoutUpdate = function(self) if fired == 0 then fired = 1; layOut(nested); "
            "column:setFlexGrow(1); layOut(nested) end end");
        layoutFlex(outer);
        EXPECT_EQ(eval("fired"), "1");
        EXPECT_GT(columns[1]->getWidth(), before);
        for (const auto& c : columns)
            widths[reuse].push_back(c->getWidth());
        setFlexRunReuse(true);
    }
    EXPECT_EQ(widths[true], widths[false]);
}

// A request replayed from an earlier run must leave the tree as the run left
// it, also what only the deferred batch reads: whether an item's automatic
// lengths are marked for measuring. Here a nested container's run asks its
// parent item for a refresh, and the outer run measures that item again
// afterwards; a replay that marks it after restoring its end state leaves it
// marked, and the batch then sizes it from its content.
TEST_F(Flex, AReplayedRunLeavesTheBatchWhatAFreshRunLeaves)
{
    const auto add = [](const UIWidgetPtr& parent, bool flex, bool column, bool wrap) {
        auto w = std::make_shared<UIWidget>();
        w->setHtmlNode(std::make_shared<HtmlNode>(HtmlNode::Element, "div"));
        parent->addChild(w);
        w->setDisplay(flex ? DisplayType::Flex : DisplayType::Block);
        w->setSizeFromText(true, "auto");
        w->setSizeFromText(false, "auto");
        w->setFlexDirection(column ? 2 : 0);
        w->setFlexWrap(wrap ? 1 : 0);
        w->setGap(2, 3);
        return w;
    };
    const auto container = [](const UIWidgetPtr& w, uint8_t justify, uint8_t items, uint8_t content, int rowGap,
                              int columnGap, float grow, float shrink) {
        w->setJustifyContent(justify);
        w->setAlignItems(items);
        w->setAlignContent(content);
        w->setGap(rowGap, columnGap);
        w->setFlexGrow(grow);
        w->setFlexShrink(shrink);
    };
    std::vector<std::vector<int>> rects[2];
    for (bool reuse : {false, true}) {
        SCOPED_TRACE(reuse ? "reused" : "fresh");
        setFlexRunReuse(reuse);
        const UIWidgetPtr top = add(root, true, true, true);
        top->setSizeFromText(true, "600px");
        const UIWidgetPtr first = add(top, true, false, true);
        container(first, 4, 3, 1, 2, 3, 0, 1);
        first->setPadding(4);
        const UIWidgetPtr fixed = add(first, false, false, true);
        fixed->setFlexGrow(2);
        fixed->setFlexShrink(2);
        fixed->setSizeFromText(true, "80px");
        fixed->setSizeFromText(false, "40px");
        const UIWidgetPtr column = add(top, true, true, false);
        container(column, 2, 1, 4, 0, 4, 0, 1);
        column->setSizeFromText(true, "80px");
        const UIWidgetPtr empty = add(column, true, true, false);
        container(empty, 1, 1, 4, 1, 0, 1, 0);
        empty->setPadding(1);
        empty->setAlignSelf(2);
        const UIWidgetPtr row = add(column, true, false, false); // the item the refresh marks
        container(row, 2, 0, 6, 3, 4, 0, 1);
        row->setMargin(0);
        row->setFlexBasis(SizeUnit::Pixels, 46);
        const UIWidgetPtr inner = add(row, true, true, true);
        container(inner, 5, 0, 5, 3, 2, 0, 1);
        inner->setFlexBasis(SizeUnit::Pixels, 64);
        const UIWidgetPtr leaf = add(inner, false, true, false);
        leaf->setMargin(1);
        leaf->setFlexGrow(2);
        leaf->setFlexShrink(0);
        leaf->setSizeFromText(true, "39px");
        leaf->setSizeFromText(false, "20px");
        poll();
        layoutFlex(top);
        const std::function<void(const UIWidgetPtr&)> collect = [&](const UIWidgetPtr& w) {
            rects[reuse].push_back(rel(w, top));
            for (const auto& c : w->children())
                collect(c);
        };
        collect(top);
        poll();
        collect(top);
        setFlexRunReuse(true);
        top->destroy();
        poll();
    }
    EXPECT_EQ(rects[true], rects[false]);
}

// Runs per container, through the engine's run hook.
std::map<const UIWidget*, int> g_runs;
void countRun(const UIWidget& container) { ++g_runs[&container]; }

class FlexNested : public FlexTest
{
protected:
    // Rows and columns nested four deep, wrapping, as the benchmark builds them.
    void build()
    {
        root = box(frame, "display: flex; flex-wrap: wrap; width: 300px; column-gap: 3px; row-gap: 2px");
        for (int a = 0; a < 2; ++a) {
            auto col = box(root, "display: flex; flex-direction: column; flex-grow: 1; row-gap: 2px");
            columns.push_back(col);
            for (int b = 0; b < 2; ++b) {
                auto row = box(col, "display: flex; flex-wrap: wrap; column-gap: 3px; row-gap: 2px");
                rows.push_back(row);
                for (int c = 0; c < 3; ++c) {
                    auto inner = box(row, "display: flex; flex-direction: column; flex-grow: " + std::to_string(c % 3));
                    inners.push_back(inner);
                    for (int d = 0; d < 3; ++d)
                        box(inner, "width: " + std::to_string(20 + 9 * d) + "px; height: " + std::to_string(3 + c) +
                                       "px; flex-shrink: " + std::to_string(d % 2));
                }
            }
        }
    }
    // Every rectangle relative to the frame, in tree order.
    void collect(const UIWidgetPtr& w, std::vector<std::vector<int>>& out)
    {
        out.push_back(rel(w, frame));
        for (const auto& c : w->children())
            collect(c, out);
    }
    // `prepare` runs on the new tree before it is laid out.
    std::vector<std::vector<int>> layOut(bool reuse, std::map<const UIWidget*, int>& runs,
                                         const std::function<void()>& prepare = {})
    {
        frame->destroyChildren();
        columns.clear();
        rows.clear();
        inners.clear();
        setFlexRunReuse(reuse);
        build();
        if (prepare)
            prepare();
        g_runs.clear();
        setFlexRunObserver(countRun);
        layoutFlex(root);
        setFlexRunObserver(nullptr);
        setFlexRunReuse(true);
        runs = g_runs;
        // Right after the layout, then after the deferred work.
        std::vector<std::vector<int>> out;
        collect(root, out);
        poll();
        collect(root, out);
        return out;
    }

    UIWidgetPtr root;
    std::vector<UIWidgetPtr> columns, rows, inners;
};

// Within one root pass a nested container is measured several times; a
// request that finds it as an earlier request found it is not laid out again,
// and gets the same rectangles as when every request is laid out afresh.
TEST_F(FlexNested, RequestsInTheSameStateAreLaidOutOnce)
{
    std::map<const UIWidget*, int> fresh, reused;
    const auto freshRects = layOut(false, fresh);
    const std::vector<UIWidgetPtr> freshRows = rows;
    const auto reusedRects = layOut(true, reused);
    EXPECT_EQ(reusedRects, freshRects);
    EXPECT_EQ(reused[root.get()], 1);
    for (const auto& col : columns)
        EXPECT_GE(reused[col.get()], 1);
    // The rows are measured by their column once per column run, several
    // times each: the requests that repeat a state are not laid out again.
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_GE(reused[rows[i].get()], 1);
        EXPECT_LT(reused[rows[i].get()], fresh[freshRows[i].get()]);
    }
    int freshTotal = 0, reusedTotal = 0;
    for (const auto& [w, n] : fresh)
        freshTotal += n;
    for (const auto& [w, n] : reused)
        reusedTotal += n;
    EXPECT_LT(reusedTotal, freshTotal);
}

// A nested container is laid out again only in a state no earlier request of
// the pass started from. The bounds are the runs of this tree's requests that
// differ for real (a column is asked four times by the root; each column run
// asks its rows about seven times, of which five or six differ); a change
// that lays a container out again in a state already seen raises them.
TEST_F(FlexNested, NestedContainersAreLaidOutNoMoreThanNeeded)
{
    std::map<const UIWidget*, int> fresh, reused;
    layOut(false, fresh);
    const auto freshRows = rows;
    const auto freshInners = inners;
    layOut(true, reused);
    const auto most = [](std::map<const UIWidget*, int>& runs, const std::vector<UIWidgetPtr>& level) {
        int n = 0;
        for (const auto& w : level)
            n = std::max(n, runs[w.get()]);
        return n;
    };
    EXPECT_EQ(reused[root.get()], 1);
    EXPECT_LE(most(reused, columns), 4);
    EXPECT_LE(most(reused, rows), 21);
    EXPECT_LE(most(reused, inners), 74);
    // Fewer than when every request is laid out.
    EXPECT_LT(most(reused, rows), most(fresh, freshRows));
    EXPECT_LT(most(reused, inners), most(fresh, freshInners));
}

// A script's handler that changes a flex value while the pass runs: requests
// after the change must see it, as when every request is laid out afresh.
TEST_F(FlexNested, AValueAHandlerChangesDuringThePassIsHonoured)
{
    g_lua.bindClassMethod<UIWidget, &UIWidget::setFlexGrow>("setFlexGrow");
    g_lua.bindClassMethod<UIWidget, &UIWidget::setMarginLeft>("setMarginLeft");
    g_lua.bindClassMethod<UIWidget, &UIWidget::setFlexDirection>("setFlexDirection");
    struct Case
    {
        const char* what;
        size_t source, target; // inner columns: the handler's widget, the changed one
        int fireOn;            // the source's nth layout update fires it
        const char* action;
    };
    const Case cases[] = {
        {"grow of a column in an earlier row", 4, 0, 1, "target:setFlexGrow(4)"},
        {"margin of a column in an earlier row", 7, 2, 2, "target:setMarginLeft(7)"},
        {"direction of a column late in the pass", 10, 1, 3, "target:setFlexDirection(0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<int>> rects[2];
        for (bool reuse : {false, true}) {
            std::map<const UIWidget*, int> runs;
            rects[reuse] = layOut(reuse, runs, [&] {
                expose("source", inners[c.source]);
                expose("target", inners[c.target]);
                run("seen = 0; fired = 0; source.onLayoutUpdate = function(self) seen = seen + 1; if seen == " +
                    std::to_string(c.fireOn) + " then fired = fired + 1; " + c.action + " end end");
            });
            EXPECT_EQ(eval("fired"), "1") << "reuse " << reuse;
        }
        EXPECT_EQ(rects[true], rects[false]);
    }
}

// A handler that rewrites a node's style texts during the pass, through each
// way they are written: a request after the write must read the new text, as
// when every request is laid out afresh, and the write must change the
// layout for the case to show anything.
TEST_F(FlexNested, AStyleTextWrittenDuringThePassIsHonoured)
{
    g_lua.bindGlobalFunction("writeStyle", [](const UIWidgetPtr& w, const std::string& how, const std::string& property,
                                              const std::string& value) {
        HtmlNode& node = *w->getHtmlNode();
        if (how == "group")
            node.styleGroups()["styles"][property] = HtmlStyleEntry{value, {}, false};
        else if (how == "inline")
            node.inlineStyle()[property] = value;
        else if (how == "state")
            node.styleGroups()["hover"][property] = HtmlStyleEntry{value, {}, false};
        else
            w->setSizeFromText(property == "width", value);
    });
    struct Case
    {
        const char* what;
        size_t source, inner; // inner columns: the handler's; the written one's
        int leaf;             // the written leaf of that column, -1 for the column itself
        int fireOn;
        const char* how;
        const char* property;
        const char* value;
    };
    const Case cases[] = {
        {"a leaf's width text made automatic in its group", 4, 0, 1, 1, "group", "width", "auto"},
        {"a leaf's width text made automatic inline", 7, 2, 0, 2, "inline", "width", "auto"},
        {"a leaf's width text emptied", 4, 1, 2, 1, "group", "width", ""},
        {"a column laid out as text through a state group late in the pass", 10, 1, -1, 3, "state", "inherit-text",
         "true"},
        {"a column laid out as text from then on", 4, 0, -1, 1, "group", "inherit-text", "true"},
        {"a leaf's size text and length", 5, 3, 2, 1, "size", "width", "11px"},
    };
    std::map<const UIWidget*, int> runs;
    const auto plain = layOut(true, runs);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<int>> rects[2];
        for (bool reuse : {false, true}) {
            rects[reuse] = layOut(reuse, runs, [&] {
                expose("source", inners[c.source]);
                expose("target", c.leaf < 0 ? inners[c.inner] : inners[c.inner]->children()[size_t(c.leaf)]);
                run(std::string("seen = 0; fired = 0; source.onLayoutUpdate = function(self) seen = seen + 1; ") +
                    "if seen == " + std::to_string(c.fireOn) + " then fired = fired + 1; writeStyle(target, '" + c.how +
                    "', '" + c.property + "', '" + c.value + "') end end");
            });
            EXPECT_EQ(eval("fired"), "1") << "reuse " << reuse;
        }
        EXPECT_NE(rects[false], plain);
        EXPECT_EQ(rects[true], rects[false]);
    }
}

} // namespace
