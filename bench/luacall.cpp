// Cost of the guarded calls of Lua fields against the bare lookup and
// protected call they wrap (no guard, no timing scope).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "lua/luacallfield.h"

namespace {
// Measures calls to Lua functions looked up by name, in a global table or on an object's class.
// Each benchmark holds its own Lua value, which defines the handlers before timing starts and ends
// the state on return. All pass 1 and "text", so the results differ by call path.
struct Target : LuaObject {};

struct Lua
{
    Lua()
    {
        g_lua.init();
        g_lua.registerClass<Target>("Target");
        g_lua.runBuffer("g_game = { onPing = function(a, b) return a end } "
                        "Target.onHit = function(self, a, b) return a end",
                        "=bench");
    }
    ~Lua() { g_lua.terminate(); }
};

void BM_BareGlobalCall(benchmark::State& state)
{
    Lua lua;
    for (auto _ : state) {
        g_lua.getGlobalField("g_game", "onPing");
        g_lua.pushInteger(1);
        g_lua.pushString("text");
        // Takes the two pushed arguments; popping the returned count keeps the stack level between
        // iterations.
        const int r = g_lua.protectedCall(2, -1);
        g_lua.pop(r);
    }
}

void BM_GuardedGlobalCall(benchmark::State& state)
{
    Lua lua;
    for (auto _ : state)
        g_lua.callGlobalField("g_game", "onPing", 1, std::string("text"));
}

void BM_GuardedGlobalCallMissing(benchmark::State& state)
{
    Lua lua;
    // The script defines no onMissing, so this times a lookup that finds nothing to call.
    for (auto _ : state)
        g_lua.callGlobalField("g_game", "onMissing", 1, std::string("text"));
}

void BM_GuardedFieldCall(benchmark::State& state)
{
    Lua lua;
    // Declared after lua, so it is released before the state ends.
    auto target = std::make_shared<Target>();
    for (auto _ : state)
        target->callLuaField("onHit", 1, std::string("text"));
}
}

BENCHMARK(BM_BareGlobalCall);
BENCHMARK(BM_GuardedGlobalCall);
BENCHMARK(BM_GuardedGlobalCallMissing);
BENCHMARK(BM_GuardedFieldCall);
