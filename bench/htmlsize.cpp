// One sizing batch over a 96 x 10 table (content in every cell) inside four
// nested blocks of automatic width, 1,930 widgets, against the baseline: the
// same tree with every width and height given in pixels. Both must settle
// in one batch (at most 2,048 visits).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "base/core/dispatcher.h"
#include "html/htmllayout.h"
#include "html/htmlnode.h"
#include "lua/luainterface.h"
#include "ui/uiconst.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

namespace {

struct Document
{
    std::vector<UIWidgetPtr> widgets; // document order
    UIWidgetPtr firstCell;
};

void init()
{
    static bool done = [] {
        g_lua.init();
        g_lua.registerClass<UIWidget>("UIWidget");
        g_ui.init();
        g_ui.resize(Size(1280, 2000));
        return true;
    }();
    (void)done;
}

UIWidgetPtr add(Document& d, const UIWidgetPtr& parent, DisplayType display, const char* width, const char* height)
{
    auto w = std::make_shared<UIWidget>();
    w->setHtmlNode(std::make_shared<HtmlNode>(HtmlNode::Element, "div"));
    w->cssBox().display = display;
    parent->addChild(w);
    w->setWidth(width);
    w->setHeight(height);
    d.widgets.push_back(w);
    return w;
}

Document build(bool pixels)
{
    init();
    Document d;
    auto px = [pixels](const char* fixed) { return pixels ? fixed : "auto"; };
    UIWidgetPtr parent = g_ui.getRootWidget();
    for (int i = 0; i < 4; ++i)
        parent = add(d, parent, DisplayType::Block, pixels ? "800px" : "auto", px("1200px"));
    const UIWidgetPtr table = add(d, parent, DisplayType::Table, px("800px"), px("1200px"));
    const UIWidgetPtr body = add(d, table, DisplayType::TableRowGroup, px("800px"), px("1200px"));
    for (int r = 0; r < 96; ++r) {
        const UIWidgetPtr row = add(d, body, DisplayType::TableRow, px("800px"), px("12px"));
        for (int c = 0; c < 10; ++c) {
            const UIWidgetPtr cell = add(d, row, DisplayType::TableCell, px("80px"), px("12px"));
            if (!d.firstCell)
                d.firstCell = cell;
            add(d, cell, DisplayType::InlineBlock, "20px", "12px");
        }
    }
    clearHtmlLayoutQueue();
    return d;
}

void sizingBatch(benchmark::State& state, bool pixels)
{
    Document d = build(pixels);
    if (d.widgets.size() > 2048)
        state.SkipWithError("more widgets than one batch visits");
    for (auto _ : state) {
        state.PauseTiming();
        for (const UIWidgetPtr& w : d.widgets) {
            // As after a style change: the automatic lengths are resolved again.
            CssBox& box = w->cssBox();
            box.width.changed = box.width.unit != CssUnit::Pixels;
            box.height.changed = box.height.unit != CssUnit::Pixels;
            w->scheduleHtmlTask(HtmlTask::flexRefresh);
        }
        state.ResumeTiming();
        runHtmlLayoutBatch();
        if (htmlPendingCount() != 0)
            state.SkipWithError("the batch left widgets behind");
    }
    // The shrink-to-fit table is as wide as its content: 20 a column.
    if (d.firstCell->getWidth() != (pixels ? 80 : 20))
        state.SkipWithError(("the first cell is " + std::to_string(d.firstCell->getWidth()) + " wide").c_str());
    state.counters["widgets"] = double(d.widgets.size());
    d.widgets.front()->destroy();
    g_dispatcher.poll();
}

void BM_HtmlSizePixels(benchmark::State& state) { sizingBatch(state, true); }
void BM_HtmlSizeAuto(benchmark::State& state) { sizingBatch(state, false); }
BENCHMARK(BM_HtmlSizePixels)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HtmlSizeAuto)->Unit(benchmark::kMicrosecond);

} // namespace
