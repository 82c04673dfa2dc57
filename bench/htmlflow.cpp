// Placing a 2,000-widget HTML flow document (80 block rows of 24 inline
// boxes) in one layout batch, beside the baseline: one update of every anchor
// layout of the same tree with the same anchors already set.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "base/core/dispatcher.h"
#include "html/htmllayout.h"
#include "html/htmlnode.h"
#include "lua/luainterface.h"
#include "ui/uilayout.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

namespace {

// Compares two ways of placing the same widgets, on one tree that document() builds on first use
// and both benchmarks share. The baseline calls update() on the container's layout and then on
// each row's. The batch benchmark queues a layoutUpdate task per row and box, runs the batch
// itself, and then checks that the queue is empty and the last box sits on its row.
struct Document
{
    UIWidgetPtr container;
    std::vector<UIWidgetPtr> widgets; // rows and boxes, in document order
    std::vector<UIWidgetPtr> rows;
};

UIWidgetPtr box(const UIWidgetPtr& parent, const std::string& id, DisplayType display, int width, int height)
{
    auto w = std::make_shared<UIWidget>();
    w->setHtmlNode(std::make_shared<HtmlNode>(HtmlNode::Element, "div"));
    w->setId(id);
    w->cssBox().display = display;
    w->resize(width, height);
    parent->addChild(w);
    return w;
}

Document& document()
{
    // The static initializer runs this lambda once, so the engine is set up by whichever benchmark
    // comes first. The Document is never deleted, so static destruction at exit does not release
    // its widgets.
    static Document* doc = [] {
        g_lua.init();
        g_lua.registerClass<UIWidget>("UIWidget");
        g_ui.init();
        g_ui.resize(Size(1280, 2000));
        auto* d = new Document;
        d->container = box(g_ui.getRootWidget(), "doc", DisplayType::Block, 1000, 1800);
        d->container->setTextAlign(Fw::AlignNone);
        for (int r = 0; r < 80; ++r) {
            const UIWidgetPtr row = box(d->container, "r" + std::to_string(r), DisplayType::Block, 1000, 20);
            row->setTextAlign(Fw::AlignNone);
            d->rows.push_back(row);
            d->widgets.push_back(row);
            // Widths cycle from 30 to 34, so 24 boxes take 766 of the row's 1000 pixels and fit on
            // one line.
            for (int i = 0; i < 24; ++i)
                d->widgets.push_back(box(row, "b" + std::to_string(i), DisplayType::InlineBlock, 30 + i % 5, 20));
        }
        // Drops whatever building the tree queued, leaving only the tasks scheduled next.
        clearHtmlLayoutQueue();
        for (const UIWidgetPtr& w : d->widgets)
            w->scheduleHtmlTask(HtmlTask::layoutUpdate);
        g_dispatcher.poll();
        return d;
    }();
    return *doc;
}

void BM_AnchorLayoutUpdate(benchmark::State& state)
{
    Document& d = document();
    for (auto _ : state) {
        d.container->getLayout()->update();
        for (const UIWidgetPtr& row : d.rows)
            row->getLayout()->update();
    }
}
BENCHMARK(BM_AnchorLayoutUpdate)->Unit(benchmark::kMicrosecond);

void BM_HtmlPlacementBatch(benchmark::State& state)
{
    Document& d = document();
    // Nothing is paused here, so queuing the 2,000 tasks is part of the measured time.
    for (auto _ : state) {
        for (const UIWidgetPtr& w : d.widgets)
            w->scheduleHtmlTask(HtmlTask::layoutUpdate);
        runHtmlLayoutBatch();
    }
    if (htmlPendingCount() != 0)
        state.SkipWithError("the batch left widgets behind");
    const UIWidgetPtr last = d.widgets.back();
    // A box that had wrapped to a second line would have a larger y than its row.
    if (last->getY() != d.rows.back()->getY())
        state.SkipWithError("boxes not placed on their row");
    g_dispatcher.poll();
}
BENCHMARK(BM_HtmlPlacementBatch)->Unit(benchmark::kMicrosecond);

} // namespace
