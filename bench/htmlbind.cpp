// Binding 2,000 widgets built from HTML, with no Lua hook defined, against
// merging the same style nodes, composed in advance, into the same widgets
// (baseline). Widgets are rebuilt outside the timed part of each iteration.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/core/dispatcher.h"
#include "html/css.h"
#include "html/htmlbind.h"
#include "html/htmlparser.h"
#include "html/htmlwidgets.h"
#include "html/stylecascade.h"
#include "lua/luabinder.h"
#include "lua/luainterface.h"
#include "markup/qvml.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

namespace {

// Both benchmarks start an Engine, then make a new Build in every iteration: parse the document,
// create its widgets and apply the style sheet. One then times bindNodeToWidget over the widgets,
// the other only mergeStyle with nodes it composed while the clock was stopped. The difference is
// the cost of composing styles and the other binding work. Build must live and die inside the
// Engine's lifetime, since it uses the root widget.
constexpr int Widgets = 2000;

std::string documentText()
{
    std::string html = "<html><div id=\"list\" style=\"color: #c0c0c0\">";
    // Counting starts at 1 because the enclosing list div takes a widget too: 1 + 1,999 rows gives
    // the 2,000 items reported per iteration.
    for (int i = 1; i < Widgets; ++i)
        html += "<div class=\"row\" title=\"item\" style=\"height: 18px; opacity: 1\"></div>";
    return html + "</div></html>";
}

const char* const Sheet = ".row { width: 100px; background-color: #202020 } .row:hover { color: #ffffff }";

struct Engine
{
    Engine()
    {
        g_lua.init();
        g_lua.registerClass<UIWidget>("UIWidget");
        g_lua.bindStaticFunction<UIWidget>("create", luabinder::create<UIWidget>);
        g_lua.runBuffer("UIHTML = {} function UIHTML.create() return UIWidget.create() end", "=bench");
        g_ui.init();
    }
    ~Engine()
    {
        // Events already queued run while the UI still exists, and the second poll runs what its
        // termination may post. Lua goes last, so it is still there for both.
        g_dispatcher.poll();
        g_ui.terminate();
        g_dispatcher.poll();
        g_lua.terminate();
    }
};

struct Build
{
    HtmlNodePtr document;
    std::vector<UIWidgetPtr> widgets;

    Build() : document(parseHtml(documentText()))
    {
        for (const HtmlNodePtr& child : document->querySelector("html")->getChildren())
            createWidgetFromNode(child, g_ui.getRootWidget(), 1, "bench", widgets);
        applyStyleSheet(document, css::parse(Sheet));
    }
    // The widgets are destroyed through the root before the members are released, so the next
    // Build starts under an empty root.
    ~Build() { g_ui.getRootWidget()->destroyChildren(); }
};

void BM_BindWidgets(benchmark::State& state)
{
    Engine engine;
    HtmlRadioGroups groups;
    for (auto _ : state) {
        state.PauseTiming();
        {
            Build build;
            state.ResumeTiming();
            for (const UIWidgetPtr& widget : build.widgets)
                bindNodeToWidget(widget, widget->getHtmlNode(), groups, "bench");
            // The clock stops before the scope closes, which keeps the destruction of the widgets
            // and document, and the events polled after it, out of the result.
            state.PauseTiming();
        }
        g_dispatcher.poll();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Widgets);
}
BENCHMARK(BM_BindWidgets)->Unit(benchmark::kMillisecond);

void BM_MergeStyleBaseline(benchmark::State& state)
{
    Engine engine;
    for (auto _ : state) {
        state.PauseTiming();
        {
            Build build;
            // The style nodes the binding would compose, with the inline style on top.
            std::vector<QVMLNodePtr> nodes;
            for (const UIWidgetPtr& widget : build.widgets) {
                const HtmlNodePtr& node = widget->getHtmlNode();
                // The inline style has to be parsed before it is read below, and a node's
                // inherited properties are passed on before its own style is composed. Each
                // composed node keeps the index of its widget, which the timed loop relies on.
                parseInlineStyle(node->getAttribute("style"), node->inlineStyle());
                for (const auto& [property, value] : node->getInlineStyle())
                    if (isInheritedProperty(property))
                        propagateInherited(widget->getHtmlId(), *node, "styles", property, value);
                nodes.push_back(composeHtmlStyle(*node));
            }
            state.ResumeTiming();
            for (size_t i = 0; i < nodes.size(); ++i)
                build.widgets[i]->mergeStyle(nodes[i]);
            state.PauseTiming();
        }
        g_dispatcher.poll();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Widgets);
}
BENCHMARK(BM_MergeStyleBaseline)->Unit(benchmark::kMillisecond);

} // namespace
