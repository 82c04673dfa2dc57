// The base style parser over a 30-key style node (geometry, look, border,
// margins, paddings, flex and CSS words), against a plain loop that reads the
// same 30 values with the node's own casts and stores nothing.
#include <benchmark/benchmark.h>

#include <sstream>

#include "base/core/dispatcher.h"
#include "base/stdext/color.h"
#include "base/stdext/geometry.h"
#include "base/stdext/string.h"
#include "lua/luainterface.h"
#include "markup/qvml.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

namespace {

// Says which cast the baseline applies to a value. Text stands for keywords and multi-part values,
// which the baseline reads without splitting.
enum Form { Int, Rounded, Float, Bool, ColorForm, RectForm, Text };

struct Key
{
    const char* line;
    Form form;
};

// The order matters: the baseline pairs entry i with child i of the parsed node, so a line and its
// form must stay together.
const Key Keys[] = {
    {"opacity: 0.5", Float}, {"rotation: 12", Float}, {"color: #ff8800", ColorForm},
    {"background-color: #20202080", ColorForm}, {"background-rect: 1 2 30 40", RectForm},
    {"icon-rect: 2 2 16 16", RectForm}, {"icon-color: white", ColorForm}, {"icon-align: center", Text},
    {"enabled: true", Bool}, {"visible: true", Bool}, {"focusable: false", Bool}, {"phantom: false", Bool},
    {"border-width: 1px", Rounded}, {"border-color: #000000", ColorForm}, {"margin-top: 4", Rounded},
    {"margin-left: auto", Text}, {"padding: 2 4", Text}, {"margin-right: 3", Rounded}, {"min-width: 12.5px", Rounded},
    {"max-width: 400", Rounded}, {"flex-direction: column", Text}, {"flex-wrap: wrap", Text},
    {"justify-content: space-between", Text}, {"align-items: center", Text}, {"gap: 8px", Text},
    {"flex: 1 1 auto", Text}, {"order: 2", Int}, {"display: flex", Text}, {"overflow: hidden", Text},
    {"text-draw-order: 3", Int},
};
static_assert(std::size(Keys) == 30);

// One key per line, parsed into a node whose children are the keys. Both benchmarks call this
// before their loops, so reading the text is not measured.
QVMLNodePtr styleNode()
{
    std::string text;
    for (const Key& k : Keys)
        text += std::string(k.line) + "\n";
    std::istringstream in(text);
    return QVMLDocument::parse(in, "/bench/style.qvml");
}

void BM_ParseBaseStyle(benchmark::State& state)
{
    g_lua.init();
    g_lua.registerClass<UIWidget>("UIWidget");
    g_ui.init();
    const QVMLNodePtr node = styleNode();
    auto widget = std::make_shared<UIWidget>();
    g_ui.getRootWidget()->addChild(widget);
    for (auto _ : state) {
        // The same widget is styled every round, so from the second round on it already has these
        // values. A setter that skips unchanged values would show only its short path here.
        widget->parseBaseStyle(node);
        // What the keys queue (layout and HTML refreshes) is part of their cost.
        g_dispatcher.poll();
        benchmark::ClobberMemory();
    }
    // The widget goes first, and the poll runs what its destruction queued while the UI is still
    // up. The second poll does the same for what the UI's shutdown queued, before the Lua state is
    // closed.
    widget->destroy();
    widget.reset();
    g_dispatcher.poll();
    g_ui.terminate();
    g_dispatcher.poll();
    g_lua.terminate();
}
BENCHMARK(BM_ParseBaseStyle);

void BM_CastLoopBaseline(benchmark::State& state)
{
    const QVMLNodePtr node = styleNode();
    const QVMLNodeList children = node->children();
    for (auto _ : state) {
        // `i` indexes both lists, so the node must yield no more than the 30 children that Keys
        // describes, in the same order.
        for (size_t i = 0; i < children.size(); ++i) {
            const QVMLNodePtr& c = children[i];
            switch (Keys[i].form) {
            case Int: benchmark::DoNotOptimize(c->value<int>()); break;
            // Takes the raw text, since these values may carry a unit or a fraction, as in
            // "12.5px".
            case Rounded: benchmark::DoNotOptimize(stdext::parse_rounded_int(c->rawValue())); break;
            case Float: benchmark::DoNotOptimize(c->value<float>()); break;
            case Bool: benchmark::DoNotOptimize(c->value<bool>()); break;
            case ColorForm: benchmark::DoNotOptimize(c->value<Color>()); break;
            case RectForm: benchmark::DoNotOptimize(c->value<Rect>()); break;
            // Only fetches the text: "2 4" for the padding is not broken up into sides, which the
            // real parser has to do on top.
            case Text: benchmark::DoNotOptimize(c->value()); break;
            }
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CastLoopBaseline);

} // namespace
