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

namespace {

double threadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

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

constexpr int CALLS = 10000;

int compileLoop(const std::string& locals)
{
    g_lua.loadBuffer("return function(n) " + locals + " for i = 1, n do f() end end", "=bench");
    g_lua.safeCall(0, 1);
    return g_lua.ref();
}

double timeLoop(int function)
{
    g_lua.getRef(function);
    g_lua.pushInteger(CALLS);
    const double start = threadSeconds();
    g_lua.call(1, 0);
    return threadSeconds() - start;
}

void BM_SingletonCall(benchmark::State& state)
{
    g_lua.init();
    bindings::registerFramework();
    g_lua.bindGlobalFunction("rawMillis", rawMillis);
    const int raw = compileLoop("local f = rawMillis");
    const int bound = compileLoop("local f = g_clock.millis");
    for (int i = 0; i < 20; ++i) {
        timeLoop(raw);
        timeLoop(bound);
    }
    double rawSeconds = 0, boundSeconds = 0;
    for (auto _ : state) {
        rawSeconds += timeLoop(raw);
        boundSeconds += timeLoop(bound);
    }
    g_lua.unref(raw);
    g_lua.unref(bound);
    g_lua.terminate();
    const double calls = static_cast<double>(state.iterations()) * CALLS;
    state.counters["raw_ns"] = rawSeconds * 1e9 / calls;
    state.counters["bound_ns"] = boundSeconds * 1e9 / calls;
    state.counters["ratio"] = boundSeconds / rawSeconds;
}

} // namespace

BENCHMARK(BM_FrameworkRegistration)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SingletonCall);
