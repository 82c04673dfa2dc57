// The HTML manager. Appends: the 1st and the 500th single-item append into
// one document styled by 100 rules (the 500th should cost at most twice the
// 1st). Documents: a 2,000-node document loaded through g_html against the
// same widget tree created and styled directly through g_ui (baseline).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/core/dispatcher.h"
#include "base/resources/resourcemanager.h"
#include "html/htmlmanager.h"
#include "lua/luabinder.h"
#include "lua/luainterface.h"
#include "markup/qvml.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

namespace {

namespace fs = std::filesystem;

constexpr int Nodes = 2000;
constexpr int Appends = 500;
const char* const Item = "<div class=\"item\" style=\"height: 18px\">row</div>";

// 100 rules: three reach the items, the others name classes and ids the
// document has elsewhere or not at all, as a module's shared sheet does.
std::string sheet()
{
    std::string css = ".item { width: 100px; background-color: #202020 } .item:hover { color: #ffffff } "
                      "#list > .item { margin-top: 1px } ";
    for (int i = 0; i < 97; ++i)
        css += ".other" + std::to_string(i) + " { width: " + std::to_string(i) + "px } ";
    return css;
}

std::string bigDocument()
{
    std::string html = "<style>.row { width: 100px; background-color: #202020 }</style><html><div id=\"list\">";
    for (int i = 1; i < Nodes; ++i)
        html += "<div class=\"row\"></div>";
    return html + "</div></html>";
}

struct Engine
{
    fs::path work = fs::temp_directory_path() / ("bench_htmlmanager." + std::to_string(::getpid()));

    Engine()
    {
        fs::create_directories(work / "modules" / "bench");
        std::ofstream(work / "modules" / "bench" / "list.html") << "<style>" << sheet() << "</style><html><div id=\"list\"></div></html>";
        std::ofstream(work / "modules" / "bench" / "big.html") << bigDocument();
        g_resources.init(nullptr);
        g_resources.addSearchPath(work.string());
        g_lua.init();
        g_lua.registerClass<UIWidget>("UIWidget");
        g_lua.bindStaticFunction<UIWidget>("create", luabinder::create<UIWidget>);
        g_lua.runBuffer("UIHTML = {} function UIHTML.create() return UIWidget.create() end", "=bench");
        g_ui.init();
    }
    ~Engine()
    {
        g_html.terminate();
        g_dispatcher.poll();
        g_ui.terminate();
        g_dispatcher.poll();
        g_lua.terminate();
        g_resources.terminate();
        fs::remove_all(work);
    }
};

// Times append number `which` (1-based) into a fresh document.
void timeAppend(benchmark::State& state, int which)
{
    Engine engine;
    for (auto _ : state) {
        state.PauseTiming();
        const uint32_t id = g_html.load("bench", "list.html", nullptr);
        const UIWidgetPtr list = g_html.getRootWidget(id);
        for (int i = 1; i < which; ++i)
            list->append(Item);
        state.ResumeTiming();
        benchmark::DoNotOptimize(list->append(Item));
        state.PauseTiming();
        g_html.destroy(id);
        g_dispatcher.poll();
        state.ResumeTiming();
    }
}

void BM_FirstAppend(benchmark::State& state) { timeAppend(state, 1); }
BENCHMARK(BM_FirstAppend)->Unit(benchmark::kMicrosecond);

void BM_500thAppend(benchmark::State& state) { timeAppend(state, Appends); }
BENCHMARK(BM_500thAppend)->Unit(benchmark::kMicrosecond)->Iterations(20);

void BM_LoadDocument(benchmark::State& state)
{
    Engine engine;
    for (auto _ : state) {
        const uint32_t id = g_html.load("bench", "big.html", nullptr);
        state.PauseTiming();
        g_html.destroy(id);
        g_dispatcher.poll();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Nodes);
}
BENCHMARK(BM_LoadDocument)->Unit(benchmark::kMillisecond);

// The same tree and style values, made through the widget manager directly.
void BM_DirectTreeBaseline(benchmark::State& state)
{
    Engine engine;
    const QVMLNodePtr style = QVMLNode::create("row");
    style->writeChild("width", "100px");
    style->writeChild("background-color", "#202020");
    for (auto _ : state) {
        const UIWidgetPtr list = g_ui.createWidget("UIHTML", g_ui.getRootWidget());
        for (int i = 1; i < Nodes; ++i)
            g_ui.createWidget("UIHTML", list)->mergeStyle(style);
        state.PauseTiming();
        list->destroy();
        g_dispatcher.poll();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Nodes);
}
BENCHMARK(BM_DirectTreeBaseline)->Unit(benchmark::kMillisecond);

} // namespace
