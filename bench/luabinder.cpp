// Calls from a JIT-compiled Lua loop into native code: each binder form
// against a raw lua_CFunction doing the same work, timed in alternation in
// the same run (the machine's load changes both alike). Each benchmark
// reports the time per call of both and their ratio.
//
// The raw baselines are what a careful hand-written binding does: a member
// checks that its object is a userdata carrying the class's metatable (the
// luaL_checkudata test), and reads the arguments with the plain
// Lua C calls; the method baseline is found through a metatable whose
// __index is the table of raw functions.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include <lua.hpp>

#include "base/stdext/geometry.h"
#include "lua/luabinder.h"
#include "lualoops.h"

namespace {

struct BenchObject : LuaObject
{
    int value = 42;
    std::string name;
    int getValue() const { return value; }
    void setName(const std::string& n) { name = n; }
};
// Five classes deep, for lookups through the bases.
struct BenchDeep1 : BenchObject {};
struct BenchDeep2 : BenchDeep1 {};
struct BenchDeep3 : BenchDeep2 {};
struct BenchDeep4 : BenchDeep3 {};

struct BenchManager
{
    int value = 7;
    std::shared_ptr<BenchObject> object = std::make_shared<BenchObject>();
    std::shared_ptr<BenchDeep4> deep = std::make_shared<BenchDeep4>();
    int getValue() const { return value; }
    std::shared_ptr<BenchObject> getObject() const { return object; }
};
BenchManager g_benchManager;

int place(int id, const std::string& name, const Rect& rect)
{
    return id + static_cast<int>(name.size()) + rect.width() + rect.height();
}

// --- raw baselines ---------------------------------------------------------

int rawSingleton(lua_State* L)
{
    lua_pushnumber(L, g_benchManager.getValue());
    return 1;
}

// Upvalue 1: the metatable of the raw object userdata.
int rawMember(lua_State* L)
{
    auto* slot = static_cast<LuaObjectPtr*>(lua_touserdata(L, 1));
    if (!slot || !lua_getmetatable(L, 1) || !lua_rawequal(L, -1, lua_upvalueindex(1)))
        return luaL_error(L, "bad object");
    lua_settop(L, -2);
    lua_pushnumber(L, static_cast<BenchObject*>(slot->get())->getValue());
    return 1;
}

int rawIntField(lua_State* L, const char* key)
{
    lua_getfield(L, 3, key);
    const int value = static_cast<int>(lua_tointeger(L, -1));
    lua_settop(L, -2);
    return value;
}

int rawPlace(lua_State* L)
{
    const int id = static_cast<int>(lua_tointeger(L, 1));
    size_t len = 0;
    const char* s = lua_tolstring(L, 2, &len);
    const std::string name(s ? s : "", s ? len : 0);
    if (!lua_istable(L, 3))
        return luaL_error(L, "bad rect");
    const int x = rawIntField(L, "x"), y = rawIntField(L, "y");
    const Rect rect(x, y, rawIntField(L, "width"), rawIntField(L, "height"));
    lua_pushnumber(L, place(id, name, rect));
    return 1;
}

int rawCollect(lua_State* L)
{
    static_cast<LuaObjectPtr*>(lua_touserdata(L, 1))->~LuaObjectPtr();
    return 0;
}

// rawObject: a userdata holding the bench object, with a metatable of its
// own whose __index is {getValue = rawMember}.
void pushRawObject(lua_State* L)
{
    new (lua_newuserdata(L, sizeof(LuaObjectPtr))) LuaObjectPtr(g_benchManager.object);
    lua_newtable(L);
    lua_pushcfunction(L, rawCollect);
    lua_setfield(L, -2, "__gc");
    lua_newtable(L);
    lua_pushvalue(L, -2);
    lua_pushcclosure(L, rawMember, 1);
    lua_pushvalue(L, -1);
    lua_setglobal(L, "rawMember");
    lua_setfield(L, -2, "getValue");
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "rawObject");
}

void setUp()
{
    if (g_lua.hasState())
        return;
    g_lua.init();
    g_lua.registerClass<BenchObject>("BenchObject");
    g_lua.registerClass<BenchDeep1, BenchObject>("BenchDeep1");
    g_lua.registerClass<BenchDeep2, BenchDeep1>("BenchDeep2");
    g_lua.registerClass<BenchDeep3, BenchDeep2>("BenchDeep3");
    g_lua.registerClass<BenchDeep4, BenchDeep3>("BenchDeep4");
    g_lua.bindClassMethod<BenchObject, &BenchObject::getValue>("getValue");
    g_lua.bindClassMethod<BenchObject, &BenchObject::setName>("setName");
    g_lua.createGlobalTable("g_bench");
    g_lua.bindSingletonMethod<&BenchManager::getValue, &g_benchManager>("g_bench", "getValue");
    g_lua.bindSingletonMethod<&BenchManager::getObject, &g_benchManager>("g_bench", "getObject");
    g_lua.bindGlobalFunction("place", luabinder::function<&place>);
    g_lua.bindGlobalFunction("rawSingleton", rawSingleton);
    g_lua.bindGlobalFunction("rawPlace", rawPlace);
    pushRawObject(g_lua.getLuaState());
    g_lua.pushObject(g_benchManager.object);
    g_lua.setGlobal("object");
    g_lua.pushObject(g_benchManager.deep);
    g_lua.setGlobal("deep");
    if (const char* dump = std::getenv("BENCH_JIT_DUMP"))
        g_lua.runBuffer(std::string("require('jit.dump').on('") + dump + "', '/tmp/binder-jit.txt')", "=jit");
}


// The raw loop and the bound loop, run one after the other per iteration.
void compare(benchmark::State& state, const std::string& rawLocals, const std::string& rawBody,
             const std::string& locals, const std::string& body)
{
    setUp();
    lualoops::alternate(state, lualoops::compileLoop(rawLocals, rawBody), lualoops::compileLoop(locals, body));
    g_lua.collectGarbage();
}

void BM_SingletonGetter(benchmark::State& state)
{
    compare(state, "local f = rawSingleton", "f()", "local f = g_bench.getValue", "f()");
}
void BM_MemberGetter(benchmark::State& state)
{
    compare(state, "local f, o = rawMember, rawObject", "f(o)", "local f, o = BenchObject.getValue, object", "f(o)");
}
void BM_MethodCall(benchmark::State& state)
{
    compare(state, "local o = rawObject", "o:getValue()", "local o = object", "o:getValue()");
}
// The same call on an object whose class is four bases below the one that
// holds the function (every lookup misses in four accessor tables too).
void BM_MethodCallFiveClassesDeep(benchmark::State& state)
{
    compare(state, "local o = rawObject", "o:getValue()", "local o = deep", "o:getValue()");
}
void BM_ThreeArguments(benchmark::State& state)
{
    compare(state, "local f = rawPlace", "f(i, 'name', {x = 1, y = 2, width = 3, height = 4})", "local f = place",
            "f(i, 'name', {x = 1, y = 2, width = 3, height = 4})");
}
// Informative: pushing an object (a new userdata per call) against the raw
// singleton getter.
void BM_ObjectPush(benchmark::State& state)
{
    compare(state, "local f = rawSingleton", "f()", "local f = g_bench.getObject", "f()");
}

} // namespace

BENCHMARK(BM_SingletonGetter);
BENCHMARK(BM_MemberGetter);
BENCHMARK(BM_MethodCall);
BENCHMARK(BM_MethodCallFiveClassesDeep);
BENCHMARK(BM_ThreeArguments);
BENCHMARK(BM_ObjectPush);
