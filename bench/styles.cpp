// The pointer sweeping a 200-item list whose items have a hover sub-style:
// each step takes the hover off one item and gives it to the next, and both
// update their state style. The baseline builds the same state nodes (the
// clones of the reset keys and the merge of the sub-style) and applies nothing.
// The sub-style changes the look only, as hover styles do: a geometry key
// would add a layout pass of the whole list to every step.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <vector>

#include "base/core/dispatcher.h"
#include "lua/luainterface.h"
#include "markup/qvml.h"
#include "ui/uimanager.h"
#include "ui/uiverticallayout.h"
#include "ui/uiwidget.h"

namespace {

constexpr int Items = 200;

const char* const ItemStyle =
    "ListItem < UIWidget\n"
    "  height: 18\n"
    "  color: #c0c0c0\n"
    "  background-color: #00000000\n"
    "  border-width: 0\n"
    "  padding: 2 4\n"
    "  opacity: 1\n"
    "  icon-color: #808080\n"
    "  $hover:\n"
    "    color: #ffffff\n"
    "    background-color: #ffffff22\n"
    "    icon-color: #ffff00\n"
    "    opacity: 0.9\n";

struct Engine
{
    Engine()
    {
        g_lua.init();
        g_lua.registerClass<UIWidget>("UIWidget");
        g_ui.init();
        std::istringstream in(ItemStyle);
        g_ui.importStyleNode(QVMLDocument::parse(in, "/bench/list.qvui")->childAt(0));
    }
    ~Engine()
    {
        g_dispatcher.poll();
        g_ui.terminate();
        g_dispatcher.poll();
        g_lua.terminate();
    }
};

void BM_HoverSweep(benchmark::State& state)
{
    Engine engine;
    auto list = std::make_shared<UIWidget>();
    g_ui.getRootWidget()->addChild(list);
    list->setLayout(std::make_shared<UIVerticalLayout>(list));
    std::vector<UIWidgetPtr> items;
    for (int i = 0; i < Items; ++i) {
        auto item = std::make_shared<UIWidget>();
        list->addChild(item);
        item->setStyle("ListItem");
        items.push_back(item);
    }
    g_dispatcher.poll();
    int at = 0;
    for (auto _ : state) {
        const int next = (at + 1) % Items;
        items[at]->setState(Fw::HoverState, false);
        items[next]->setState(Fw::HoverState, true);
        at = next;
        // What the keys queue is part of their cost; the poll itself, once a
        // frame in the client, is not.
        if (next % 50 == 0)
            g_dispatcher.poll();
    }
    list->destroy();
}
BENCHMARK(BM_HoverSweep);

// The state node updateStyle builds, without applying it.
QVMLNodePtr buildStateNode(const QVMLNodePtr& style, const QVMLNodePtr& previous, bool hovered)
{
    const QVMLNodePtr node = QVMLNode::create();
    if (previous)
        for (const QVMLNodePtr& key : previous->allChildren())
            if (const QVMLNodePtr base = style->findChild(key->tag()))
                node->addChild(base->clone());
    if (hovered)
        node->merge(style->findChild("$hover"));
    return node;
}

void BM_StateNodesBaseline(benchmark::State& state)
{
    Engine engine;
    std::vector<QVMLNodePtr> styles, previous(Items);
    for (int i = 0; i < Items; ++i)
        styles.push_back(g_ui.getStyle("ListItem")->clone());
    int at = 0;
    for (auto _ : state) {
        const int next = (at + 1) % Items;
        previous[at] = buildStateNode(styles[at], previous[at], false);
        previous[next] = buildStateNode(styles[next], previous[next], true);
        benchmark::DoNotOptimize(previous[next].get());
        at = next;
    }
}
BENCHMARK(BM_StateNodesBaseline);

} // namespace
