// The framework registration's start-up cost, against making the Lua state
// itself; and a call through a registered singleton binding (g_clock.millis)
// against a raw lua_CFunction doing the same work. Both sides run in
// alternation in the same run and report their times and ratio.
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

#include <lua.hpp>

#include "base/core/clock.h"
#include "bindings/registration.h"
#include "lua/luainterface.h"
#include "lualoops.h"

namespace {

using lualoops::threadSeconds;


int rawMillis(lua_State* L)
{
    lua_pushnumber(L, static_cast<lua_Number>(g_clock.millis()));
    return 1;
}

void BM_FrameworkRegistration(benchmark::State& state)
{
    double initSeconds = 0, registerSeconds = 0;
    for (auto _ : state) {
        double start = threadSeconds();
        g_lua.init();
        initSeconds += threadSeconds() - start;
        start = threadSeconds();
        bindings::registerFramework();
        registerSeconds += threadSeconds() - start;
        state.PauseTiming();
        g_lua.terminate();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["state_us"] = initSeconds * 1e6 / n;
    state.counters["registration_us"] = registerSeconds * 1e6 / n;
    state.counters["ratio"] = registerSeconds / initSeconds;
}


void BM_SingletonCall(benchmark::State& state)
{
    g_lua.init();
    bindings::registerFramework();
    g_lua.bindGlobalFunction("rawMillis", rawMillis);
    lualoops::alternate(state, lualoops::compileLoop("local f = rawMillis"), lualoops::compileLoop("local f = g_clock.millis"));
    g_lua.terminate();
}

} // namespace

BENCHMARK(BM_FrameworkRegistration)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SingletonCall);
