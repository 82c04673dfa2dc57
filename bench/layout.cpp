// Layout passes over a generated 2,000-widget tree (windows anchored to the
// root, chains of anchors, vertical boxes, flow grids) resized between two
// root sizes, beside a twin tree without layouts given the same rectangles.
#include "base/core/dispatcher.h"
#include "lua/luainterface.h"
#include "ui/uianchorlayout.h"
#include "ui/uigridlayout.h"
#include "ui/uimanager.h"
#include "ui/uiverticallayout.h"
#include "ui/uiwidget.h"
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {
// Times a root resize that makes layouts reposition a whole tree, and against it the plain
// assignment of the rectangles that resize produced. World builds both trees through buildWindow,
// settles the real one at each size and records its rectangles. runPass then flips between the two
// sizes, so each iteration has something to move. main starts the engine once for all runs, and
// each World clears the shared root before filling it.
const Size sizeA(1280, 1024), sizeB(1000, 760);

UIWidgetPtr add(const UIWidgetPtr& parent, const std::string& id)
{
    auto w = std::make_shared<UIWidget>();
    w->setId(id);
    parent->addChild(w);
    return w;
}

// 200 widgets per window.
void buildWindow(const UIWidgetPtr& root, int n, bool layouts)
{
    // The total is the window, 40 chained widgets, box, grid and their 69 and 88 children: 1 + 40
    // + 2 + 69 + 88 = 200.
    auto win = add(root, "win" + std::to_string(n));
    win->resize(400, 400);
    if (layouts) {
        win->fill("parent");
        win->setMargin(5 + n);
    }
    for (int i = 0; i < 40; ++i) {
        auto c = add(win, "c" + std::to_string(i));
        c->resize(20, 8);
        // The twin still gets every widget, in the same order, but no anchors.
        if (!layouts)
            continue;
        // The first widget has no previous sibling to hang from, so it anchors to the window. Each
        // later one depends on the one before, which makes a chain 40 long.
        if (i == 0) {
            c->addAnchor(Fw::AnchorTop, "parent", Fw::AnchorTop);
            c->addAnchor(Fw::AnchorLeft, "parent", Fw::AnchorLeft);
        } else {
            c->addAnchor(Fw::AnchorTop, "prev", Fw::AnchorBottom);
            c->addAnchor(Fw::AnchorLeft, "prev", Fw::AnchorLeft);
        }
        c->addAnchor(Fw::AnchorRight, "parent", Fw::AnchorRight);
    }
    auto box = add(win, "box");
    auto grid = add(win, "grid");
    if (layouts) {
        box->addAnchor(Fw::AnchorLeft, "parent", Fw::AnchorLeft);
        box->addAnchor(Fw::AnchorRight, "parent", Fw::AnchorHorizontalCenter);
        box->addAnchor(Fw::AnchorTop, "parent", Fw::AnchorVerticalCenter);
        box->addAnchor(Fw::AnchorBottom, "parent", Fw::AnchorBottom);
        // The grid's left edge follows the box's right edge, which itself sits at the window's
        // centre, so the box has to be resolved first.
        grid->addAnchor(Fw::AnchorLeft, "box", Fw::AnchorRight);
        grid->addAnchor(Fw::AnchorRight, "parent", Fw::AnchorRight);
        grid->addAnchor(Fw::AnchorTop, "parent", Fw::AnchorTop);
        grid->addAnchor(Fw::AnchorBottom, "parent", Fw::AnchorBottom);
        box->setLayout(std::make_shared<UIVerticalLayout>(box));
        auto g = std::make_shared<UIGridLayout>(grid);
        g->setCellSize(Size(20, 20));
        g->setCellSpacing(2);
        g->setFlow(true);
        grid->setLayout(g);
    }
    for (int i = 0; i < 69; ++i)
        add(box, "b" + std::to_string(i))->resize(10, 3);
    for (int i = 0; i < 88; ++i)
        add(grid, "g" + std::to_string(i));
}

// Lists a parent before its children. Both trees are built by the same calls, so index i means the
// same widget in each, and rects[i] recorded from one fits the other.
void collect(const UIWidgetPtr& w, std::vector<UIWidgetPtr>& out)
{
    out.push_back(w);
    for (const auto& c : w->children())
        collect(c, out);
}

struct World {
    UIWidgetPtr root, twin;
    std::vector<UIWidgetPtr> real, copy;
    std::vector<Rect> rectsA, rectsB;
    int widgets = 0;
    explicit World(int windows)
    {
        root = g_ui.getRootWidget();
        // The root outlives each World, so windows from an earlier run must go or they would be
        // counted and laid out again.
        root->destroyChildren();
        // The twin has no parent, so resizing the root leaves it alone.
        twin = std::make_shared<UIWidget>();
        for (int n = 0; n < windows; ++n) {
            buildWindow(root, n, true);
            buildWindow(twin, n, false);
        }
        real.clear();
        copy.clear();
        collect(root, real);
        collect(twin, copy);
        // Leaves out the root: 10 windows give 2,000 widgets and 20 give 4,000.
        widgets = int(real.size()) - 1;
        for (auto* s : { &sizeA, &sizeB }) {
            g_ui.resize(*s);
            // Rectangles are read only after the poll, so that layout work deferred to the
            // dispatcher is included.
            g_dispatcher.poll();
            auto& rects = s == &sizeA ? rectsA : rectsB;
            rects.clear();
            for (auto& w : real)
                rects.push_back(w->getRect());
        }
    }
};

void runPass(benchmark::State& state, bool layouts)
{
    const int windows = int(state.range(0));
    World world(windows);
    // World's constructor ends at sizeB, so starting with sizeA makes the first pass a real
    // change.
    bool toA = true;
    for (auto _ : state) {
        const Size& s = toA ? sizeA : sizeB;
        if (layouts) {
            g_ui.resize(s);
        } else {
            const auto& rects = toA ? world.rectsA : world.rectsB;
            for (size_t i = 0; i < world.copy.size(); ++i)
                world.copy[i]->setRect(rects[i]);
        }
        // Both variants poll inside the timed loop, so deferred work counts towards the pass that
        // caused it.
        g_dispatcher.poll();
        toA = !toA;
    }
    state.counters["widgets"] = world.widgets;
    state.counters["us_per_widget"] = benchmark::Counter(
        double(world.widgets) * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Only the twin is destroyed here; the root's windows stay until the next World or the
    // shutdown in main.
    world.twin->destroy();
}

void BM_LayoutPass(benchmark::State& s)
{
    runPass(s, true);
}
void BM_BaselineSetRect(benchmark::State& s)
{
    runPass(s, false);
}
BENCHMARK(BM_LayoutPass)->Arg(10)->Arg(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BaselineSetRect)->Arg(10)->Arg(20)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    g_lua.init();
    g_lua.registerClass<UIWidget>("UIWidget");
    g_ui.init();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_ui.terminate();
    g_dispatcher.poll();
    g_lua.terminate();
}
