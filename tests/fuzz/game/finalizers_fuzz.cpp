// libFuzzer target for scripts' finalizers that raise, with the JIT on (the
// client's default) and the collector at any pace: the finalizers are
// installed every way a script can, and the collector's steps are taken in
// JIT-compiled loops, in native calls, in coroutines, in handlers that C++
// looks up and calls outside any Lua call, and in the state's close.
// Input: operations, two bytes each: the low four bits of the first pick the
// operation from the table below, the second its count n (1-64 rounds, or
// the collector's pace).
// At pause 0 the collector never rests, and at the multiplier 100,000 each
// allocation takes a whole cycle, which walks all the state holds: an input
// there would cost the square of what it makes. So at pause 0 an input holds
// at most HeldAtPauseZero values (then lets go of them), and its rounds at a
// whole cycle per allocation have a budget (WholeCycleRounds), past which
// the collector goes back to its default pace.
// Properties: the process goes on through every operation (no Lua panic, no
// crash in the unwinder or in lua_close), each leaves the Lua stack empty,
// every handler call from C++ enters its handler, and the state still runs
// a chunk after it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/core/luaobject.h"
#include "base/core/thread.h"
#include "base/log/logger.h"
#include "lua/luacallfield.h"
#include "lua/luainterface.h"

namespace {

struct FuzzObject : LuaObject {};

// %d is n. Every loop runs long enough to be JIT-compiled.
const char* const Operations[] = {
    // 0 proxies
    "for i = 1, %d * 4 do local p = newproxy(true) getmetatable(p).__gc = function() error('proxy') end\n"
    "  if i %% 3 == 0 then held[#held + 1] = p end end",
    // 1 cdata with ffi.gc and a metatype's __gc
    "local ffi = require('ffi') ct = ct or ffi.metatype('struct { int x; }', {__gc = function() error('metatype') end})\n"
    "for i = 1, %d * 4 do local c = ffi.gc(ffi.new('int[1]'), function() error('cdata') end)\n"
    "  if i %% 2 == 0 then held[#held + 1] = ct() end end",
    // 2 the collector's pace: pause and step multiplier
    "local n = %d collectgarbage('setpause', n %% 4 == 0 and 200 or 0)\n"
    "collectgarbage('setstepmul', n %% 3 == 0 and 200 or 100000)",
    // 3 native calls in a compiled loop; each makes garbage in C
    "local s for i = 1, %d * 4 do s = native(i) end",
    // 4 a coroutine that makes garbage, resumed from a compiled loop
    "local co = coroutine.wrap(function() while true do local t = {} for i = 1, 30 do t[i] = {i} end\n"
    "  coroutine.yield(t) end end) for i = 1, %d * 2 do co() end",
    // 5 proxies that share a metatable, rewritten and set by rawset
    "local first = newproxy(true) local mt = getmetatable(first) mt.__gc = function() end\n"
    "mt.__gc = function() error('shared') end rawset(mt, '__gc', function() error('rawset') end)\n"
    "for i = 1, %d * 4 do held[#held + 1] = newproxy(first) end",
    // 6 debug.setmetatable and debug.getmetatable
    "for i = 1, %d * 4 do local u = newproxy() debug.setmetatable(u, {__gc = function() error('set') end})\n"
    "  debug.getmetatable(u).__gc = function() error('got') end held[#held + 1] = u end",
    // 7 an engine class's metatable and its objects
    "FuzzObject_mt.__gc = function() error('class') end for i = 1, %d * 2 do held[#held + 1] = newObject() end",
    // 8 let go of what is held
    "held = {} local n = %d",
    // 9 a native call that calls back into Lua, which makes garbage
    "for i = 1, %d * 2 do callBack(function() local t = {} for j = 1, 10 do t[j] = 'x' .. j end end) end",
    // 10 a native call that fails, in a compiled loop of protected calls
    "for i = 1, %d * 4 do pcall(fail, i) end",
    // 11 finalizers made inside a coroutine, which then dies
    "coroutine.wrap(function() for i = 1, %d * 4 do local p = newproxy(true)\n"
    "  getmetatable(p).__gc = function() error('coroutine') end end end)()",
    // 12 a handler that raises, called from a compiled loop through its object
    "function FuzzObject:onBroken() error('handler') end for i = 1, %d do pcall(object.onBroken, object) end",
};

constexpr int OperationCount = sizeof(Operations) / sizeof(Operations[0]);
constexpr int PaceOperation = 2;
constexpr int HeldAtPauseZero = 128;
constexpr int WholeCycleRounds = 128;

// The collector's pace as operation 2 sets it.
struct Pace
{
    bool pauseZero = false;
    bool wholeCycles = false; // pause 0 and the multiplier at 100,000
    int wholeCycleRounds = 0;

    void set(int n)
    {
        pauseZero = n % 4 != 0;
        wholeCycles = pauseZero && n % 3 != 0;
    }
};

void check(bool ok, const char* what)
{
    if (!ok) {
        fprintf(stderr, "broken property: %s\n", what);
        std::abort();
    }
}

void runChunk(const std::string& code)
{
    try {
        g_lua.runBuffer(code, "=fuzz");
    } catch (const stdext::exception&) {
        // A chunk that fails is logged and abandoned, as a module's is.
    }
}

void setUp()
{
    g_lua.init();
    g_lua.registerClass<FuzzObject>("FuzzObject");
    g_lua.bindGlobalFunction("newObject", [](LuaInterface* lua) {
        lua->pushObject(std::make_shared<FuzzObject>());
        return 1;
    });
    g_lua.bindGlobalFunction("native", [](LuaInterface* lua) {
        const std::string text = "made " + lua->toString(1);
        lua->clearStack();
        lua->newTable();
        lua->pushString(text);
        lua->setField("text", -2);
        lua->pushString(text);
        return 2;
    });
    g_lua.bindGlobalFunction("callBack", [](LuaInterface* lua) {
        lua->fitStack(1);
        lua->pushString("argument");
        lua->protectedCall(1, 0);
        return 0;
    });
    g_lua.bindGlobalFunction("fail", [](LuaInterface* lua) -> int { lua->throwError("failed on purpose"); });
    runChunk("held, entered = {}, 0\n"
             "function FuzzObject:onEvent(n) entered = entered + 1 local t = {} for i = 1, 5 do t[i] = {} end end\n"
             "handlers = setmetatable({onTalk = function() entered = entered + 1 end},\n"
             "  {__index = function(t, k) return rawget(t, 'on' .. k) end})");
}

int entered()
{
    g_lua.getGlobal("entered");
    const int value = static_cast<int>(g_lua.popInteger());
    return value;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_logger.setLevel(Fw::LogFatal);
    g_luaThreadIndex = -1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setUp();
    const auto object = std::make_shared<FuzzObject>();
    g_lua.pushObject(object);
    g_lua.setGlobal("object");
    Pace pace;
    for (size_t at = 0; at + 2 <= size; at += 2) {
        const int n = data[at + 1] % 64 + 1;
        const int operation = data[at] & 15;
        if (pace.wholeCycles && operation != PaceOperation) {
            if (pace.wholeCycleRounds >= WholeCycleRounds) {
                runChunk("collectgarbage('setpause', 200) collectgarbage('setstepmul', 200)");
                pace.pauseZero = pace.wholeCycles = false;
            } else {
                pace.wholeCycleRounds += n;
            }
        }
        if (operation < OperationCount) {
            char code[1024];
            snprintf(code, sizeof(code), Operations[operation], n);
            runChunk(code);
            if (operation == PaceOperation)
                pace.set(n);
            if (pace.pauseZero)
                runChunk("if #held > " + std::to_string(HeldAtPauseZero) + " then held = {} end");
        } else if (operation == 13 || operation == 14) {
            // Handlers looked up and called from C++ outside any Lua call.
            const int before = entered();
            for (int i = 0; i < n; ++i) {
                if (operation == 13)
                    object->callLuaField("onEvent", i);
                else
                    g_lua.callGlobalField("handlers", "Talk", i);
            }
            check(entered() == before + n, "a handler called from C++ was not entered");
        } else if (operation == 15) {
            g_lua.collectGarbage();
        }
        check(g_lua.getTop() == 0, "an operation left values on the Lua stack");
    }
    g_lua.getGlobal("tostring");
    g_lua.pushInteger(2);
    g_lua.safeCall(1, 1);
    check(g_lua.popString() == "2", "the state no longer runs a call");
    g_lua.terminate();
    return 0;
}
