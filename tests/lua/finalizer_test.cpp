// Scripts' finalizers that raise, run by a step of the collector that the
// engine's own calls take, inside and outside protected calls.
#include "luatest.h"

#include <functional>

#include "base/stdext/exception.h"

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
        if (g_lua.isString(-1))
            EXPECT_EQ(g_lua.toString(-1), c.value);
        g_lua.pop();
        EXPECT_EQ(log.count("Lua exception: a finalizer failed: "), c.failures) << log.text();
        EXPECT_EQ(log.count(" broke"), c.failures) << log.text();
        // The state goes on.
        EXPECT_EQ(eval("1 + 1"), "2");
    }
}

} // namespace
