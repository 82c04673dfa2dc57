// UIWidget members through the registration against raw lua_CFunctions doing
// the same work (widget:getWidth(), widget:setText(s)); and a script that
// builds and destroys a 2,000-widget tree against the same tree built in C++.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include "base/core/dispatcher.h"
#include "bindings/registration.h"
#include "lua/luainterface.h"
#include "lualoops.h"
#include "ui/uiwidget.h"

namespace {

// Returns null both when there is no slot at the index and when the object in it is not a
// UIWidget, so callers need a single check.
UIWidget* widgetAt(lua_State* L, int index)
{
    const LuaObjectPtr* slot = LuaInterface::objectSlot(L, index);
    return slot ? dynamic_cast<UIWidget*>(slot->get()) : nullptr;
}

int rawGetWidth(lua_State* L)
{
    UIWidget* w = widgetAt(L, 1);
    lua_pushinteger(L, w ? w->getWidth() : 0);
    return 1;
}

// A text that is neither string nor number becomes an empty view instead of one built from null,
// and an absent third argument reads as false.
int rawSetText(lua_State* L)
{
    if (UIWidget* w = widgetAt(L, 1)) {
        size_t n = 0;
        const char* s = lua_tolstring(L, 2, &n);
        w->setText(std::string_view(s ? s : "", s ? n : 0), lua_toboolean(L, 3));
    }
    return 0;
}

// Registration has to precede the script, which calls UIWidget.create. The widget stays in the
// global bw for the loops and for tearDown.
void setUp()
{
    g_lua.init();
    bindings::registerFramework();
    g_lua.bindGlobalFunction("rawGetWidth", rawGetWidth);
    g_lua.bindGlobalFunction("rawSetText", rawSetText);
    g_lua.runBuffer("bw = UIWidget.create() bw:resize(40, 20)", "=bench");
}

void tearDown()
{
    g_lua.runBuffer("bw:destroy() bw = nil", "=bench");
    // Polled before g_lua goes down, so that anything the destroy has queued runs while Lua is
    // still up.
    g_dispatcher.poll();
    g_lua.terminate();
}

void BM_GetWidth(benchmark::State& state)
{
    setUp();
    lualoops::alternate(state, lualoops::compileLoop("local w = bw", "rawGetWidth(w)"),
                        lualoops::compileLoop("local w = bw", "w:getWidth()"));
    tearDown();
}

void BM_SetText(benchmark::State& state)
{
    setUp();
    // Two texts in turn, so every call changes the text.
    const char* locals = "local w, t = bw, {'first text', 'second text'}";
    // The index alternates between 1 and 2: i = 4 picks 'first text', i = 5 picks 'second text'.
    lualoops::alternate(state, lualoops::compileLoop(locals, "rawSetText(w, t[i % 2 + 1])"),
                        lualoops::compileLoop(locals, "w:setText(t[i % 2 + 1])"));
    tearDown();
}

// 2,000 widgets: 40 rows of 49 under one root.
void buildNative()
{
    const auto root = std::make_shared<UIWidget>();
    for (int r = 0; r < 40; ++r) {
        const auto row = std::make_shared<UIWidget>();
        root->addChild(row);
        for (int c = 0; c < 49; ++c)
            row->addChild(std::make_shared<UIWidget>());
    }
    root->destroy();
}

void BM_Tree2000(benchmark::State& state)
{
    setUp();
    // The chunk only returns the builder function. safeCall leaves that on the stack and ref()
    // keeps it, so compiling the script stays out of the timings.
    g_lua.loadBuffer("return function() local root = UIWidget.create() for r = 1, 40 do local row = UIWidget.create() "
                     "root:addChild(row) for c = 1, 49 do row:addChild(UIWidget.create()) end end root:destroy() end",
                     "=tree");
    g_lua.safeCall(0, 1);
    const int script = g_lua.ref();
    double nativeSeconds = 0, scriptSeconds = 0;
    for (auto _ : state) {
        // Both halves run in each iteration under their own clock, each with its own poll, so
        // deferred work is charged to the side that queued it.
        double start = lualoops::threadSeconds();
        buildNative();
        g_dispatcher.poll();
        nativeSeconds += lualoops::threadSeconds() - start;
        start = lualoops::threadSeconds();
        g_lua.getRef(script);
        g_lua.call(0, 0);
        // Collected inside the timed stretch, so the script side pays for its own garbage and does
        // not hand it to the next native pass.
        g_lua.collectGarbage();
        g_dispatcher.poll();
        scriptSeconds += lualoops::threadSeconds() - start;
    }
    g_lua.unref(script);
    const double n = static_cast<double>(state.iterations());
    state.counters["native_ms"] = nativeSeconds * 1e3 / n;
    state.counters["script_ms"] = scriptSeconds * 1e3 / n;
    state.counters["ratio"] = scriptSeconds / nativeSeconds;
    tearDown();
}

} // namespace

BENCHMARK(BM_GetWidth);
BENCHMARK(BM_SetText);
BENCHMARK(BM_Tree2000)->Unit(benchmark::kMillisecond);
