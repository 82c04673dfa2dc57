// Lua functions as native callbacks: calls, copies, expiry and failures.
#include "../lua/luatest.h"

#include "base/core/event.h"
#include "base/log/loglevel.h"
#include "lua/luacallback.h"

namespace {

using Callback = std::function<void()>;
using LogHook = std::function<void(Fw::LogLevel, std::string_view, long long)>;

class Callbacks : public LuaTest
{
protected:
    // The callback made from a Lua expression, converted as a binding would.
    template<typename F = Callback>
    F make(const std::string& expression)
    {
        g_lua.loadBuffer("return " + expression, "=callbacks");
        g_lua.safeCall(0, 1);
        F callback = g_lua.popValue<F>();
        EXPECT_EQ(g_lua.getTop(), 0);
        return callback;
    }
};

} // namespace

TEST_F(Callbacks, NilIsAnEmptyCallbackAndOtherValuesAreRefused)
{
    EXPECT_FALSE(make("nil"));
    for (const char* value : {"1", "'text'", "true", "{}", "io.stdout"}) {
        SCOPED_TRACE(value);
        g_lua.loadBuffer(std::string("return ") + value, "=v");
        g_lua.safeCall(0, 1);
        const std::string type(g_lua.typeName(-1));
        try {
            g_lua.castValue<Callback>(-1);
            ADD_FAILURE() << "no exception";
        } catch (const LuaBadValueCastException& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("attempt to cast a '" + type + "' lua value to 'function'"), std::string::npos)
                << what;
        }
        g_lua.clearStack();
    }
}

TEST_F(Callbacks, CallsTheFunctionWithItsArgumentsAndLeavesNoValue)
{
    run("calls = 0 function count(...) calls = calls + 1 return 1, 2, 3 end");
    Callback callback = make("count");
    g_lua.pushString("below");
    callback();
    callback();
    EXPECT_EQ(g_lua.getTop(), 1);
    g_lua.pop(1);
    EXPECT_EQ(eval("calls"), "2");

    run("function hook(level, message, time) got = {math.type and '' or type(level), level, message, time} end");
    LogHook hook = make<LogHook>("hook");
    hook(Fw::LogWarning, std::string_view("message\0tail", 12), 1700000000123LL);
    EXPECT_EQ(eval("got[2]"), "3");
    EXPECT_EQ(eval("got[3] == 'message\\0tail'"), "true");
    EXPECT_EQ(eval("got[4] == 1700000000123"), "true");
    EXPECT_EQ(eval("type(got[4])"), "number");

    // A native function is accepted as well.
    g_lua.bindGlobalFunction("native", [](LuaInterface* lua) {
        lua->pushString("native ran");
        lua->setGlobal("nativeRan");
        return 0;
    });
    make("native")();
    EXPECT_EQ(eval("nativeRan"), "native ran");
}

TEST_F(Callbacks, ACopyOutlivesTheFirstAndKeepsTheFunction)
{
    run("calls = 0 function f() calls = calls + 1 end");
    Callback first = make("f");
    Callback copy = first;
    first = nullptr;
    copy();
    EXPECT_EQ(eval("calls"), "1");
    // The registry reference keeps the function when the script drops it.
    run("f = nil");
    g_lua.collectGarbage();
    copy();
    EXPECT_EQ(eval("calls"), "2");
}

TEST_F(Callbacks, TheReferenceIsReleasedOnceWithTheLastCopy)
{
    run("function f() end");
    g_lua.getGlobal("f");
    g_lua.setGlobal("keep");
    // Collected only when both the global and the callback's reference are gone.
    run("weak = setmetatable({f}, {__mode = 'v'}) f = nil keep = nil");
    Callback callback;
    {
        g_lua.getGlobal("weak");
        g_lua.rawGeti(1, -1);
        callback = g_lua.popValue<Callback>();
        g_lua.pop(1);
    }
    Callback copy = callback;
    callback = nullptr;
    g_lua.collectGarbage();
    EXPECT_EQ(eval("type(weak[1])"), "function");
    copy = nullptr;
    g_lua.collectGarbage();
    EXPECT_EQ(eval("type(weak[1])"), "nil");
}

TEST_F(Callbacks, ExpiredCallbacksReportTheirOwnerAndBindSite)
{
    run("function f() end");
    Callback callback;
    g_lua.bindGlobalFunction("take", [&callback](LuaInterface* lua) {
        callback = lua->popValue<Callback>();
        return 0;
    });
    g_lua.loadBuffer("\nlocal function hand() take(f) end\n\nhand()", "@/modules/x/handover.lua");
    g_lua.safeCall(0, 0);

    // Break the registry entry behind every copy.
    int reference = -1;
    {
        // The callback's reference is the last one taken: take a new one and step back.
        g_lua.pushBoolean(true);
        reference = g_lua.ref() - 1;
        g_lua.unref(reference + 1);
    }
    g_lua.pushNil();
    g_lua.rawSeti(reference, LuaInterface::REGISTRY_INDEX);

    for (const char* owner : {"std::function", "OwnerEvent"}) {
        SCOPED_TRACE(owner);
        LogCapture log;
        g_lua.pushString("kept");
        if (std::string_view(owner) == "std::function")
            callback();
        else
            std::make_shared<Event>("OwnerEvent", callback)->execute();
        const std::string text = log.text();
        EXPECT_EQ(log.count("Lua function callback failed: LUA ERROR:\nattempt to call an expired lua function from C++,did you forget"), 1) << text;
        EXPECT_NE(text.find(fmt::format("callback id/ref={} C++ owner/object={} event id=n/a", reference, owner)), std::string::npos) << text;
        // The description stands twice: the function (described off the
        // stack, so without a name), the script line that handed it over and
        // that line's caller.
        EXPECT_EQ(log.count("test:1 ? [Lua] bind=/modules/x/handover.lua:2 bind2=/modules/x/handover.lua:4"), 2) << text;
        EXPECT_EQ(g_lua.getTop(), 0); // the exception emptied the frame
    }
}

TEST_F(Callbacks, ABindSiteWithoutScriptsIsZero)
{
    g_lua.loadBuffer("return function() end", "@/a.lua");
    g_lua.safeCall(0, 1);
    EXPECT_EQ(lua_callback_diag::describeBindSite(-1), "/a.lua:1 ? [Lua] bind=:0 bind2=:0");
    g_lua.pop(1);
}

TEST_F(Callbacks, ALuaErrorIsLoggedAndTheCallerGoesOn)
{
    run("function broken() error('callback broke') end");
    Callback callback = make("broken");
    LogCapture log;
    callback();
    // Once, with one traceback.
    EXPECT_EQ(log.count("Lua exception: "), 1) << log.text();
    EXPECT_EQ(log.count("Lua function callback failed: "), 0) << log.text();
    EXPECT_EQ(log.count("callback broke"), 1);
    EXPECT_EQ(log.count("stack traceback:"), 1);
    EXPECT_EQ(g_lua.getTop(), 0);
}
