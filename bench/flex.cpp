// A flex tree of 2,000 items (rows and columns nested four deep, wrapping)
// laid out from its root at two widths in turn, beside a twin tree given the
// same final rectangles by a plain setRect loop, and the same layout with
// every request of a pass laid out afresh.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "base/core/dispatcher.h"
#include "html/htmllayout.h"
#include "html/htmlnode.h"
#include "lua/luainterface.h"
#include "ui/flexlayout.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

namespace {

constexpr int widthA = 1200, widthB = 1000;

size_t g_runs = 0, g_placed = 0;
void countRun(const UIWidget& container)
{
    ++g_runs;
    g_placed += container.children().size();
}

UIWidgetPtr add(const UIWidgetPtr& parent, bool flex, bool column, bool wrap)
{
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
}

// Depth 1: 5 columns; 2: 5 wrapping rows each; 3: 8 columns each; 4: 10 items each.
UIWidgetPtr build(const UIWidgetPtr& parent)
{
    auto root = add(parent, true, false, true);
    root->setSizeFromText(true, std::to_string(widthA) + "px");
    for (int a = 0; a < 5; ++a) {
        auto col = add(root, true, true, false);
        col->setFlexGrow(1.0f);
        for (int b = 0; b < 5; ++b) {
            auto row = add(col, true, false, true);
            for (int c = 0; c < 8; ++c) {
                auto inner = add(row, true, true, false);
                inner->setFlexGrow(float(c % 3));
                for (int d = 0; d < 10; ++d) {
                    auto item = add(inner, false, false, false);
                    item->setSizeFromText(true, std::to_string(4 + d) + "px");
                    item->setSizeFromText(false, std::to_string(3 + c) + "px");
                    item->setFlexShrink(float(d % 2));
                }
            }
        }
    }
    return root;
}

void collect(const UIWidgetPtr& w, std::vector<UIWidgetPtr>& out)
{
    out.push_back(w);
    for (const auto& c : w->children())
        collect(c, out);
}

struct World
{
    UIWidgetPtr real, twin;
    std::vector<UIWidgetPtr> realList, twinList;
    std::vector<Rect> rectsA, rectsB;
    World()
    {
        real = build(g_ui.getRootWidget());
        twin = build(std::make_shared<UIWidget>());
        collect(real, realList);
        collect(twin, twinList);
        // The final rectangles are those after the deferred work; the set-up
        // of both trees is drained here so that no timed iteration runs it.
        for (int width : {widthA, widthB}) {
            layoutAt(width);
            drain();
            auto& rects = width == widthA ? rectsA : rectsB;
            for (const auto& w : realList)
                rects.push_back(w->getRect());
        }
        if (htmlPendingCount() != 0 || isHtmlBatchScheduled())
            std::fprintf(stderr, "the trees' set-up layout is still pending before timing\n");
    }
    // A batch visits a bounded number of widgets; the rest waits for the next poll.
    static void drain()
    {
        for (int polls = 0; polls < 64 && (htmlPendingCount() != 0 || isHtmlBatchScheduled()); ++polls)
            g_dispatcher.poll();
    }
    // Each benchmark and repetition starts from a tree of its own: a tree
    // left under the root would slow every later one.
    ~World()
    {
        real->destroy();
        twin->destroy();
        g_dispatcher.poll();
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    void layoutAt(int width) { layoutAt(real, width); }
    static void layoutAt(const UIWidgetPtr& root, int width)
    {
        root->cssBox().width.value = width;
        root->setPixelWidth(width);
        layoutFlex(root);
    }
};

// `reuse` off lays out every request of a pass afresh, as before runs were reused.
void layoutLoop(benchmark::State& state, bool reuse)
{
    World world;
    bool toA = true;
    g_runs = g_placed = 0;
    setFlexRunReuse(reuse);
    setFlexRunObserver(countRun);
    for (auto _ : state) {
        world.layoutAt(toA ? widthA : widthB);
        g_dispatcher.poll();
        toA = !toA;
    }
    setFlexRunObserver(nullptr);
    setFlexRunReuse(true);
    size_t containers = 0;
    for (const auto& w : world.realList)
        containers += w->getDisplay() == DisplayType::Flex ? 1 : 0;
    state.counters["widgets"] = double(world.realList.size());
    state.counters["containers"] = double(containers);
    // Flex runs per root layout: one per container when nothing is laid out twice.
    const double layouts = double(std::max<int64_t>(1, state.iterations()));
    state.counters["runs"] = double(g_runs) / layouts;
    // Items the runs laid out afresh place with setRect in a root layout (a
    // reused run places its items again as recorded), against the twin's one each.
    state.counters["placed"] = double(g_placed) / layouts;
}

void BM_FlexLayout(benchmark::State& state) { layoutLoop(state, true); }
void BM_FlexLayoutFresh(benchmark::State& state) { layoutLoop(state, false); }

void BM_BaselineSetRect(benchmark::State& state)
{
    World world;
    bool toA = true;
    for (auto _ : state) {
        const auto& rects = toA ? world.rectsA : world.rectsB;
        for (size_t i = 0; i < world.twinList.size(); ++i)
            world.twinList[i]->setRect(rects[i]);
        g_dispatcher.poll();
        toA = !toA;
    }
    state.counters["widgets"] = double(world.twinList.size());
}

// Reused runs must give the rectangles of runs laid out afresh: two trees go
// in turn through the same widths, one with each, read after each layout and
// after the deferred work that follows it.
bool reuseMatchesFresh()
{
    std::vector<Rect> rects[2];
    for (bool reuse : {true, false}) {
        setFlexRunReuse(reuse);
        const UIWidgetPtr root = build(g_ui.getRootWidget());
        std::vector<UIWidgetPtr> list;
        collect(root, list);
        for (int width : {widthA, widthB}) {
            World::layoutAt(root, width);
            for (const auto& w : list)
                rects[reuse].push_back(w->getRect());
            g_dispatcher.poll();
            for (const auto& w : list)
                rects[reuse].push_back(w->getRect());
        }
        root->destroy();
        g_dispatcher.poll();
    }
    setFlexRunReuse(true);
    return rects[true] == rects[false];
}

BENCHMARK(BM_FlexLayout)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlexLayoutFresh)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BaselineSetRect)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    g_lua.init();
    g_lua.registerClass<UIWidget>("UIWidget");
    g_ui.init();
    benchmark::Initialize(&argc, argv);
    if (!reuseMatchesFresh()) {
        std::fprintf(stderr, "reused flex runs give other rectangles than fresh ones\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    g_ui.terminate();
    g_dispatcher.poll();
    g_lua.terminate();
}
