// Scripts' finalizers that raise, run by a step of the collector that the
// engine's own calls take, inside and outside protected calls.
#include "luatest.h"

#include <functional>
#include <memory>

#include "base/core/thread.h"
#include "base/stdext/exception.h"
#include "lua/luacallfield.h"

namespace {

class Finalizers : public LuaTest
{
protected:
    // Makes `raising` proxies whose finalizers raise (and a cdata, with
    // `cdata`), and one quiet proxy, all held by the global `held`; from then
    // on every check of the collector runs a whole cycle.
    void arm(int raising, bool cdata)
    {
        run("collectgarbage('setpause', 0)\n"
            "collectgarbage('setstepmul', 1000000)\n"
            "collectgarbage('collect')\n"
            "held, quiet = {}, false\n"
            "for i = 1, " + std::to_string(raising) + " do\n"
            "  local p = newproxy(true)\n"
            "  getmetatable(p).__gc = function() error('proxy ' .. i .. ' broke') end\n"
            "  held[#held + 1] = p\n"
            "end\n"
            "if " + std::string(cdata ? "true" : "false") + " then\n"
            "  local ffi = require('ffi')\n"
            "  held[#held + 1] = ffi.gc(ffi.new('int[1]'), function() error('cdata broke') end)\n"
            "end\n"
            "local q = newproxy(true)\n"
            "getmetatable(q).__gc = function() quiet = true end\n"
            "held[#held + 1] = q\n");
    }
};

// Lets go of them, with no check of the collector after it.
void release()
{
    g_lua.pushNil();
    g_lua.setGlobal("held");
}

TEST_F(Finalizers, ARaisingFinalizerIsLoggedAndTheCallGoesOn)
{
    const struct
    {
        const char* what;
        int raising;
        bool cdata;
        // Runs with the finalizers released or releases them itself; the
        // frame as it left it, one value.
        std::function<void()> step;
        const char* type;
        const char* value; // of a string
        int failures; // finalizers that raised and were logged
    } cases[] = {
        {"a string pushed outside any protected call", 1, false,
         [] {
             release();
             g_lua.pushString("pushed");
         },
         "string", "pushed", 1},
        {"a table made outside any protected call", 1, false,
         [] {
             release();
             g_lua.newTable();
         },
         "table", "", 1},
        {"a function pushed outside any protected call", 1, false,
         [] {
             release();
             g_lua.pushCppFunction([](LuaInterface*) { return 0; });
         },
         "function", "", 1},
        // A load takes no step: a finalizer would fail its parse, or raise
        // from the unprotected check after it. The next push takes it.
        {"a chunk loaded outside any protected call", 1, false,
         [] {
             release();
             g_lua.loadBuffer("local t = {} for i = 1, 100 do t[i] = 'x' .. i end return t", "=chunk");
             g_lua.pushString("after");
             g_lua.remove(-2);
         },
         "string", "after", 1},
        // The error does not become that of the native call that took the step.
        {"a string a native function pushes", 1, false,
         [] {
             g_lua.loadBuffer("held = nil\nreturn made()", "=chunk");
             g_lua.safeCall(0, 1);
         },
         "string", "made", 1},
        // Each raising finalizer is logged and the collection goes on to the quiet one.
        {"the whole collection", 3, true,
         [] {
             release();
             g_lua.collectGarbage();
             g_lua.getGlobal("quiet");
             g_lua.pushString(g_lua.popBoolean() ? "the quiet one ran" : "the quiet one did not run");
         },
         "string", "the quiet one ran", 4},
        // No step is taken inside a handler, where a Lua error cannot be
        // caught: the first push after it takes it.
        {"a push inside a handler, then one after it", 1, false,
         [] {
             release();
             try {
                 throw stdext::exception("handled");
             } catch (const stdext::exception&) {
                 g_lua.pushString("in the handler");
                 g_lua.pop();
             }
             g_lua.pushString("after");
         },
         "string", "after", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_lua.terminate();
        g_lua.init();
        g_lua.bindGlobalFunction("made", [](LuaInterface* lua) {
            lua->pushString("made");
            return 1;
        });
        arm(c.raising, c.cdata);
        LogCapture log;
        c.step();
        EXPECT_EQ(g_lua.getTop(), 1);
        EXPECT_EQ(g_lua.typeName(-1), c.type);
        if (g_lua.isString(-1)) {
            EXPECT_EQ(g_lua.toString(-1), c.value);
        }
        g_lua.pop();
        EXPECT_EQ(log.count("Lua exception: a finalizer failed: "), c.failures) << log.text();
        EXPECT_EQ(log.count(" broke"), c.failures) << log.text();
        // The state goes on.
        EXPECT_EQ(eval("1 + 1"), "2");
    }
}

} // namespace

namespace {

// Three classes deep: the handler's lookup walks the chain.
struct FinBase : LuaObject
{
    static inline int destroyed = 0;
    ~FinBase() override { ++destroyed; }
};
struct FinMiddle : FinBase {};
struct FinLeaf : FinMiddle {};
struct FinOther : FinBase {};

} // namespace

// Every way a script installs a finalizer, each raising; the handlers are
// looked up and called from C++ outside any Lua call while the collector
// runs whole cycles, so the lookups (the object index, a global's __index
// function) take the steps that run the finalizers.
TEST_F(Finalizers, HandlersLookedUpFromCppWhileFinalizersRaise)
{
    const struct
    {
        const char* what;
        // Fills `held` with 200 values; the finalizers that raise end their
        // message in " broke". refuse(f, ...) counts the engine's refusals.
        const char* install;
        int failures = 200; // finalizers that raise
        int refused = 0;
        int objects = 0; // engine objects made
    } cases[] = {
        {"a proxy's metatable",
         "for i = 1, 200 do local p = newproxy(true)\n"
         "  getmetatable(p).__gc = function() error('proxy ' .. i .. ' broke') end held[i] = p end"},
        {"a proxy sharing another's metatable",
         "held[1] = newproxy(true) getmetatable(held[1]).__gc = function() error('shared broke') end\n"
         "for i = 2, 200 do held[i] = newproxy(held[1]) end"},
        {"a __gc written again, and by rawset",
         "for i = 1, 200 do local p = newproxy(true) local mt = getmetatable(p)\n"
         "  mt.__gc = function() end mt.__gc = function() error('again broke') end\n"
         "  if i % 2 == 0 then rawset(mt, '__gc', function() error('rawset broke') end) end held[i] = p end"},
        {"the metatable debug.getmetatable gives",
         "for i = 1, 200 do local p = newproxy(true)\n"
         "  debug.getmetatable(p).__gc = function() error('debug broke') end held[i] = p end"},
        {"debug.setmetatable, with the table changed after",
         "local later = {}\n"
         "for i = 1, 200 do local u = newproxy()\n"
         "  if i % 2 == 0 then debug.setmetatable(u, {__gc = function() error('set broke') end})\n"
         "  else debug.setmetatable(u, later) getmetatable(u).__gc = function() error('later broke') end end\n"
         "  held[i] = u end\n"
         "later.__gc = function() error('never installed') end"},
        {"ffi.gc",
         "local ffi = require('ffi')\n"
         "for i = 1, 200 do held[i] = ffi.gc(ffi.new('int[1]'), function() error('cdata broke') end) end"},
        {"ffi.metatype's __gc",
         "local ffi = require('ffi') local mt = {__gc = function() error('metatype broke') end}\n"
         "local ct = ffi.metatype('struct { int x; }', mt) mt.__gc = function() end\n"
         "for i = 1, 200 do held[i] = ct() end"},
        {"an engine class's metatable",
         "FinOther_mt.__gc = function() error('class broke') end\n"
         "for i = 1, 200 do held[i] = newOther() end",
         200, 0, 200},
        // The engine's release of each object still runs.
        {"engine objects stripped of their metatable",
         "local to = {function() return {} end, function() return nil end,\n"
         "  function() return getmetatable(newproxy(true)) end, function() return getmetatable(io.stdout) end}\n"
         "for i = 1, 200 do held[i] = newOther() refuse(debug.setmetatable, held[i], to[i % 4 + 1]()) end",
         0, 200, 200},
        {"engine objects stripped by their class's own __gc",
         "FinOther_mt.__gc = function(o) refuse(debug.setmetatable, o, {}) end\n"
         "for i = 1, 200 do held[i] = newOther() end",
         0, 200, 200},
        {"the io library's file metatable",
         "getmetatable(io.stdout).__gc = function() error('file broke') end\n"
         "for i = 1, 200 do held[i] = io.open('/dev/null') end"},
        // The io library's __gc raises for any userdata but a file, after a
        // script's __gc as before it.
        {"io's file metatable given to proxies",
         "local mt = getmetatable(io.stdout)\n"
         "for i = 1, 200 do if i == 101 then mt.__gc = function() error('file broke') end end\n"
         "  held[i] = newproxy() refuse(debug.setmetatable, held[i], mt) end",
         0, 200},
        {"the ffi's library namespaces",
         "local ffi = require('ffi') getmetatable(ffi.C).__gc = function() error('namespace broke') end\n"
         "for i = 1, 200 do held[i] = ffi.load('libm.so.6') end"},
        {"proxies made in a coroutine",
         "local co = coroutine.create(function() for i = 1, 200 do local p = newproxy(true)\n"
         "  getmetatable(p).__gc = function() error('coroutine broke') end held[i] = p\n"
         "  coroutine.yield() end end)\n"
         "for i = 1, 200 do coroutine.resume(co) end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_lua.terminate();
        g_luaThreadIndex = -1;
        g_lua.init();
        g_lua.registerClass<FinBase>("FinBase");
        g_lua.registerClass<FinMiddle, FinBase>("FinMiddle");
        g_lua.registerClass<FinLeaf, FinMiddle>("FinLeaf");
        g_lua.registerClass<FinOther, FinBase>("FinOther");
        g_lua.bindGlobalFunction("newOther", [](LuaInterface* lua) {
            lua->pushObject(std::make_shared<FinOther>());
            return 1;
        });
        FinBase::destroyed = 0;
        const auto object = std::make_shared<FinLeaf>();
        g_lua.pushObject(object);
        g_lua.setGlobal("object");
        // Both handlers run a coroutine that makes garbage, so steps are
        // also taken inside one.
        run("entered = 0\n"
            "local function churn() coroutine.wrap(function() local t = {} for i = 1, 20 do t[i] = {i} end end)() end\n"
            "function FinBase:onEvent(n) entered = entered + n churn() end\n"
            "handlers = setmetatable({onTalk = function(n) entered = entered + n churn() end},\n"
            "  {__index = function(t, k) return rawget(t, 'on' .. k) end})\n"
            "held, refused = {}, 0\n"
            "function refuse(f, ...)\n"
            "  local ok, e = pcall(f, ...)\n"
            "  if not ok and tostring(e):find(\"the engine's own metatable\", 1, true) then refused = refused + 1 end\n"
            "end\n");
        run(c.install);
        run("held = nil collectgarbage('setpause', 0) collectgarbage('setstepmul', 100000)");
        LogCapture log;
        for (int i = 0; i < 100; ++i) {
            object->callLuaField("onEvent", 1);
            g_lua.callGlobalField("handlers", "Talk", 1000);
        }
        EXPECT_EQ(g_lua.getTop(), 0);
        g_lua.collectGarbage();
        EXPECT_EQ(eval("entered"), "100100");
        // Each raising finalizer ran once and was logged; no other error was.
        EXPECT_EQ(log.count("Lua exception: a finalizer failed: "), c.failures) << log.text();
        EXPECT_EQ(log.count(" broke"), c.failures) << log.text();
        EXPECT_EQ(log.count("Lua exception: "), c.failures) << log.text();
        EXPECT_EQ(eval("refused"), std::to_string(c.refused));
        // Each engine object's own release ran, after any script's finalizer.
        EXPECT_EQ(FinBase::destroyed, c.objects);
        EXPECT_EQ(eval("1 + 1"), "2");
    }
}

// The engine reads an object's block by its metatable, io a file's and the
// ffi a namespace's: a proxy given one of those would be read as one of
// theirs, and one of theirs given another would never be released.
TEST_F(Finalizers, AnEngineMetatableIsRefusedToOtherUserdata)
{
    g_lua.registerClass<FinBase>("FinBase");
    g_lua.bindGlobalFunction("newBase", [](LuaInterface* lua) {
        lua->pushObject(std::make_shared<FinBase>());
        return 1;
    });
    run("ffi = require('ffi')");
    for (const char* metatable : {"FinBase_mt", "getmetatable(io.stdout)", "getmetatable(ffi.C)"}) {
        SCOPED_TRACE(metatable);
        run(std::string("local p = newproxy()\n"
                        "ok, message = pcall(debug.setmetatable, p, ") + metatable + ")\n"
            "kept = getmetatable(p)");
        EXPECT_EQ(eval("ok"), "false");
        EXPECT_NE(eval("message").find("the engine's own metatable"), std::string::npos) << eval("message");
        EXPECT_EQ(eval("kept"), "nil");
    }
    for (const char* userdata : {"newBase()", "io.stdout", "ffi.C", "ffi.load('libm.so.6')"}) {
        for (const char* metatable : {"{}", "nil", "getmetatable(newproxy(true))", "FinBase_mt"}) {
            SCOPED_TRACE(std::string(userdata) + " given " + metatable);
            run(std::string("u = ") + userdata + " before = getmetatable(u)\n"
                "ok, message = pcall(debug.setmetatable, u, " + metatable + ")");
            EXPECT_EQ(eval("ok"), "false");
            EXPECT_NE(eval("message").find("the engine's own metatable"), std::string::npos) << eval("message");
            EXPECT_EQ(eval("getmetatable(u) == before"), "true");
        }
    }
}
