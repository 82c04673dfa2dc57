#pragma once
// Timing a Lua call loop against its raw twin: both compiled once, warmed,
// then run one after the other per iteration on this thread's CPU clock
// (steadier than wall time on a busy machine).
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

#include "lua/luainterface.h"

namespace lualoops {

constexpr int CALLS = 10000;

inline double threadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// A loop over `body` (with `locals` set up before it) compiled once.
inline int compileLoop(const std::string& locals, const std::string& body = "f()")
{
    g_lua.loadBuffer("return function(n) " + locals + " for i = 1, n do " + body + " end end", "=bench");
    g_lua.safeCall(0, 1);
    return g_lua.ref();
}

inline double timeLoop(int function)
{
    g_lua.getRef(function);
    g_lua.pushInteger(CALLS);
    const double start = threadSeconds();
    g_lua.call(1, 0);
    return threadSeconds() - start;
}

// Runs both loops per iteration, releases them and reports ns per call and the ratio.
inline void alternate(benchmark::State& state, int raw, int bound)
{
    for (int i = 0; i < 20; ++i) {
        timeLoop(raw); // warm both traces
        timeLoop(bound);
    }
    double rawSeconds = 0, boundSeconds = 0;
    for (auto _ : state) {
        rawSeconds += timeLoop(raw);
        boundSeconds += timeLoop(bound);
    }
    g_lua.unref(raw);
    g_lua.unref(bound);
    const double calls = static_cast<double>(state.iterations()) * CALLS;
    state.counters["raw_ns"] = rawSeconds * 1e9 / calls;
    state.counters["bound_ns"] = boundSeconds * 1e9 / calls;
    state.counters["ratio"] = boundSeconds / rawSeconds;
}

} // namespace lualoops
