// Calls from a Lua loop into native code: a raw lua_CFunction (the baseline)
// against the binder's forms, in the same run. Each benchmark reports the
// time per call and its ratio to the baseline.
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

#include <lua.hpp>

#include "lua/luabinder.h"

namespace {

struct BenchObject : LuaObject
{
    int value = 42;
    std::string name;
    int getValue() const { return value; }
    void setName(const std::string& n) { name = n; }
};

struct BenchManager
{
    int value = 7;
    std::shared_ptr<BenchObject> object = std::make_shared<BenchObject>();
    int getValue() const { return value; }
    std::shared_ptr<BenchObject> getObject() const { return object; }
};
BenchManager g_benchManager;

int rawNumber(lua_State* L)
{
    lua_pushnumber(L, 42);
    return 1;
}

constexpr int CALLS = 10000;
double g_baselineNs = 0;

void setUp()
{
    if (g_lua.hasState())
        return;
    g_lua.init();
    g_lua.registerClass<BenchObject>("BenchObject");
    g_lua.bindClassMethod<BenchObject, &BenchObject::getValue>("getValue");
    g_lua.bindClassMethod<BenchObject, &BenchObject::setName>("setName");
    g_lua.createGlobalTable("g_bench");
    g_lua.bindSingletonMethod<&BenchManager::getValue, &g_benchManager>("g_bench", "getValue");
    g_lua.bindSingletonMethod<&BenchManager::getObject, &g_benchManager>("g_bench", "getObject");
    g_lua.bindGlobalFunction("rawNumber", rawNumber);
    g_lua.pushObject(g_benchManager.object);
    g_lua.setGlobal("object");
}

// CPU time of this thread: steadier than wall time on a busy machine.
double threadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Compiles `loop` (a function of the call count) once and times its runs.
void runLoop(benchmark::State& state, const char* loop, bool baseline)
{
    setUp();
    g_lua.loadBuffer(std::string("return ") + loop, "=bench");
    g_lua.safeCall(0, 1);
    const int function = g_lua.ref();
    double seconds = 0;
    for (auto _ : state) {
        g_lua.getRef(function);
        g_lua.pushInteger(CALLS);
        const double start = threadSeconds();
        g_lua.call(1, 0);
        seconds += threadSeconds() - start;
    }
    g_lua.unref(function);
    g_lua.collectGarbage();
    const double ns = seconds * 1e9 / (static_cast<double>(state.iterations()) * CALLS);
    if (baseline)
        g_baselineNs = ns;
    state.counters["ns_per_call"] = ns;
    if (g_baselineNs > 0)
        state.counters["ratio"] = ns / g_baselineNs;
}

void BM_RawCFunction(benchmark::State& state)
{
    runLoop(state, "function(n) local f = rawNumber for i = 1, n do f() end end", true);
}
void BM_SingletonGetter(benchmark::State& state)
{
    runLoop(state, "function(n) local f = g_bench.getValue for i = 1, n do f() end end", false);
}
void BM_MemberGetter(benchmark::State& state)
{
    runLoop(state, "function(n) local f, o = BenchObject.getValue, object for i = 1, n do f(o) end end", false);
}
void BM_MemberGetterMethodCall(benchmark::State& state)
{
    runLoop(state, "function(n) local o = object for i = 1, n do o:getValue() end end", false);
}
void BM_MemberTakingString(benchmark::State& state)
{
    runLoop(state, "function(n) local f, o = BenchObject.setName, object for i = 1, n do f(o, 'name') end end", false);
}
void BM_ObjectPush(benchmark::State& state)
{
    runLoop(state, "function(n) local f = g_bench.getObject for i = 1, n do f() end end", false);
}

} // namespace

BENCHMARK(BM_RawCFunction);
BENCHMARK(BM_SingletonGetter);
BENCHMARK(BM_MemberGetter);
BENCHMARK(BM_MemberGetterMethodCall);
BENCHMARK(BM_MemberTakingString);
BENCHMARK(BM_ObjectPush);
