// Mouse moves over a 2,004-widget tree six levels deep (root and five levels
// of tiles), each move running the hover update and the move routing through
// g_ui with no Lua handlers; against a plain recursive walk over the same
// rectangles that finds the same hovered widget and target list.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "base/core/dispatcher.h"
#include "base/window/platformwindow.h"
#include "lua/luainterface.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

namespace {

// The pointer set the way the window's own moves set it.
struct WindowInput : PlatformWindow
{
    static void movePointer(PlatformWindow& window, const Point& p) { (window.*(&WindowInput::setMousePosition))(p); }
};

struct Box
{
    Rect rect;
    std::vector<Box> children;
};

constexpr int Fanout[] = {4, 4, 4, 5, 5};
constexpr Size Screen(1600, 1000);

// Tiles `rect` with `count` columns-or-rows alternately, `depth` levels down.
void tile(Box& box, int level)
{
    if (level == int(std::size(Fanout)))
        return;
    const int n = Fanout[level];
    const Rect& r = box.rect;
    for (int i = 0; i < n; ++i) {
        Box child;
        if (level % 2 == 0)
            child.rect = Rect(r.x() + r.width() * i / n, r.y(), r.width() / n, r.height());
        else
            child.rect = Rect(r.x(), r.y() + r.height() * i / n, r.width(), r.height() / n);
        tile(child, level + 1);
        box.children.push_back(std::move(child));
    }
}

const Box& boxes()
{
    static const Box root = [] {
        Box b{Rect(Point(0, 0), Screen), {}};
        tile(b, 0);
        return b;
    }();
    return root;
}

void build(const Box& box, const UIWidgetPtr& widget)
{
    for (const Box& childBox : box.children) {
        auto child = std::make_shared<UIWidget>();
        widget->addChild(child);
        child->setRect(childBox.rect);
        build(childBox, child);
    }
}

std::vector<Point> points()
{
    std::mt19937 rng(7);
    std::vector<Point> out;
    Point p(800, 500);
    for (int i = 0; i < 4096; ++i) {
        // Mostly short steps, as a hand moves, with an occasional jump.
        if (i % 64 == 0)
            p = Point(int(rng() % Screen.width()), int(rng() % Screen.height()));
        else
            p = Point(std::clamp(p.x + int(rng() % 41) - 20, 0, Screen.width() - 1),
                      std::clamp(p.y + int(rng() % 41) - 20, 0, Screen.height() - 1));
        out.push_back(p);
    }
    return out;
}

void BM_UIManagerMove(benchmark::State& state)
{
    g_lua.init();
    g_lua.registerClass<UIWidget>("UIWidget");
    g_ui.init();
    g_ui.resize(Screen);
    build(boxes(), g_ui.getRootWidget());
    g_dispatcher.poll();
    const std::vector<Point> path = points();
    InputEvent event;
    event.type = Fw::MouseMoveInputEvent;
    size_t i = 0;
    for (auto _ : state) {
        const Point p = path[i++ & 4095];
        event.mouseDelta = p - event.mousePosition;
        event.mousePosition = p;
        WindowInput::movePointer(g_window, p);
        g_ui.handleInputEvent(event);
        if ((i & 63) == 0)
            g_dispatcher.poll(); // the frame's deferred work
    }
    benchmark::DoNotOptimize(g_ui.getHoveredWidget());
    g_ui.terminate();
    g_dispatcher.poll();
    g_lua.terminate();
}
BENCHMARK(BM_UIManagerMove);

const Box* deepest(const Box& box, const Point& p)
{
    for (auto it = box.children.rbegin(); it != box.children.rend(); ++it) {
        if (const Box* found = deepest(*it, p))
            return found;
        if (it->rect.contains(p))
            return &*it;
    }
    return nullptr;
}

void moveTargets(const Box& box, const Point& p, std::vector<const Box*>& out)
{
    for (const Box& child : box.children)
        if (child.rect.contains(p))
            moveTargets(child, p, out);
    out.push_back(&box);
}

void BM_PlainWalk(benchmark::State& state)
{
    const Box& root = boxes();
    const std::vector<Point> path = points();
    std::vector<const Box*> targets;
    const Box* hovered = nullptr;
    size_t i = 0;
    for (auto _ : state) {
        const Point p = path[i++ & 4095];
        hovered = deepest(root, p);
        targets.clear();
        moveTargets(root, p, targets);
        benchmark::DoNotOptimize(hovered);
        benchmark::DoNotOptimize(targets.data());
    }
}
BENCHMARK(BM_PlainWalk);

} // namespace
