// safeCall, protectedCall, the error handler and native exceptions reaching Lua.
#include "luatest.h"

#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

// The values of the current frame, each as tostring gives it.
std::vector<std::string> frameValues()
{
    std::vector<std::string> values;
    // The height is read once, before anything is pushed. Each round pushes tostring and the
    // value, then pops the text, so index i keeps its meaning and the frame ends as it began.
    const int top = g_lua.getTop();
    for (int i = 1; i <= top; ++i) {
        g_lua.getGlobal("tostring");
        g_lua.pushValue(i);
        g_lua.call(1, 1);
        values.push_back(g_lua.popString());
    }
    return values;
}

} // namespace

using ProtectedCall = LuaTest;

TEST_F(ProtectedCall, CasesOfCalleeAndResultCount)
{
    struct Case
    {
        const char* callee;           // Lua expression of the called value
        int numArgs;                  // the arguments pushed are 10, 20, ...
        // -1 asks for whatever a single function returns; any other number is an exact demand.
        int numResults;
        int count;                    // what protectedCall returns
        // What is left on the stack, bottom first. The callee and its arguments must be gone, so
        // the size equals `count` in each row.
        std::vector<std::string> frame;
        const char* calls;            // what the handlers recorded
        int failures;                 // failures logged ("Protected lua call failed" or a Lua error's own line)
        const char* failureText;
    };
    // A nil callee is no failure and just yields the nils asked for. A single function must return
    // exactly numResults values, otherwise the failure is logged and nils take their place. A
    // table is walked until a handler returns true: in the "a10b10" row the first returns false,
    // so the second runs with the same argument 10 and the result is true. If none returns true,
    // the one result is false.
    const std::vector<Case> cases = {
        {"nil", 1, -1, 0, {}, "", 0, ""},
        {"nil", 0, 2, 2, {"nil", "nil"}, "", 0, ""},
        {"function(a) rec('f') return a + 1 end", 1, -1, 1, {"11"}, "f", 0, ""},
        {"function(a, b) rec('f') return a, b, 3 end", 2, -1, 3, {"10", "20", "3"}, "f", 0, ""},
        {"function() rec('f') return 1 end", 0, 1, 1, {"1"}, "f", 0, ""},
        {"function() rec('f') end", 0, 0, 0, {}, "f", 0, ""},
        {"function() rec('f') return 1, 2 end", 0, 1, 1, {"nil"}, "f", 1,
         "function call didn't return the expected number of results"},
        {"function() rec('f') end", 0, 1, 1, {"nil"}, "f", 1,
         "function call didn't return the expected number of results"},
        {"{function(a) rec('a' .. a) return false end, function(a) rec('b' .. a) return true end}", 1, -1, 1,
         {"true"}, "a10b10", 0, ""},
        {"{function() rec('a') return true end, function() rec('b') return true end}", 0, -1, 1, {"true"}, "a", 0, ""},
        {"{function() rec('a') end, function() rec('b') return nil end}", 0, 1, 1, {"false"}, "ab", 0, ""},
        {"{function() rec('a') return true end}", 0, 2, 2, {"nil", "nil"}, "a", 0, ""},
        {"{function() rec('a') return true end}", 0, 0, 0, {}, "a", 0, ""},
        {"{function() rec('a') return 1, 2 end}", 0, -1, 0, {}, "a", 1,
         "function call didn't return the expected number of results"},
        // A value that is no function is skipped: the walk goes on to its end.
        {"{5}", 0, -1, 1, {"false"}, "", 1, "attempt to call a non function"},
        {"{5, function() rec('b') return true end}", 0, -1, 1, {"true"}, "b", 1, "attempt to call a non function"},
        {"42", 0, -1, 0, {}, "", 1, "attempt to call a non function value"},
        {"'text'", 1, 1, 1, {"nil"}, "", 1, "attempt to call a non function value"},
        {"function() rec('f') error('boom') end", 0, 0, 0, {}, "f", 1, "boom"},
        {"function() rec('f') error('boom') end", 0, 2, 2, {"nil", "nil"}, "f", 1, "boom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.callee << " args " << c.numArgs << " results " << c.numResults);
        // Rebuilt for each case, so that what one case's handlers recorded does not show up in the
        // next.
        run("calls = '' function rec(s) calls = calls .. s end");
        run(std::string("callee = ") + c.callee);
        int count = -2;
        // Started after the setup, so only the call's own output is counted. GoogleTest allows one
        // capture of a stream at a time; the destructor ends this one before the next case begins.
        LogCapture log;
        {
            g_lua.getGlobal("callee");
            for (int i = 1; i <= c.numArgs; ++i)
                g_lua.pushInteger(10 * i);
            count = g_lua.protectedCall(c.numArgs, c.numResults);
        }
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(g_lua.getTop(), static_cast<int>(c.frame.size()));
        EXPECT_EQ(frameValues(), c.frame);
        // A failure is logged under one of two prefixes, depending on its kind, so the sum counts
        // failures whichever is used.
        EXPECT_EQ(log.count("Protected lua call failed: ") + log.count("Lua exception: "), c.failures) << log.text();
        if (c.failures) {
            EXPECT_EQ(log.count(c.failureText), 1) << log.text();
        }
        // Results still on the stack would be counted in the next case's frame.
        g_lua.clearStack();
        EXPECT_EQ(eval("calls"), c.calls);
    }
}

TEST_F(ProtectedCall, ARuntimeErrorIsLoggedOnceWithOneTraceback)
{
    // The name of the local appears in LuaJIT's message, which gives the test a text to count.
    run("function failing() local x = nil; return x.field end");
    LogCapture log;
    g_lua.getGlobal("failing");
    EXPECT_EQ(g_lua.protectedCall(0, -1), 0);
    EXPECT_EQ(log.count("Lua exception: "), 1);
    EXPECT_EQ(log.count("Protected lua call failed: "), 0);
    EXPECT_EQ(log.count("attempt to index local 'x'"), 1);
    EXPECT_EQ(log.count("stack traceback:"), 1);
}

TEST_F(ProtectedCall, SafeCallPadsTrimsAndThrows)
{
    run("function one() return 'v' end function three() return 1, 2, 3 end");
    g_lua.getGlobal("one");
    // safeCall fits the results to the number asked for, where protectedCall logs a mismatch: one
    // value becomes "v", nil, nil, and three values asked for as one keep the first.
    EXPECT_EQ(g_lua.safeCall(0, 3), 3);
    EXPECT_EQ(frameValues(), (std::vector<std::string>{"v", "nil", "nil"}));
    g_lua.clearStack();
    g_lua.getGlobal("three");
    EXPECT_EQ(g_lua.safeCall(0, 1), 1);
    EXPECT_EQ(frameValues(), std::vector<std::string>{"1"});
    g_lua.clearStack();
    g_lua.getGlobal("three");
    EXPECT_EQ(g_lua.safeCall(0, -1), 3);
    g_lua.clearStack();

    // A failure empties the frame, values below the function included.
    run("function bad() error('broken') end");
    g_lua.pushString("below");
    g_lua.getGlobal("bad");
    LogCapture log;
    try {
        g_lua.safeCall(0, 0);
        ADD_FAILURE() << "no exception";
    } catch (const LuaException& e) {
        // The position "test:1:" comes from the chunk name "=test" that run passes; Lua drops the
        // "=".
        EXPECT_TRUE(std::string_view(e.what()).starts_with("LUA ERROR:\ntest:1: broken\nstack traceback:")) << e.what();
    }
    EXPECT_EQ(g_lua.getTop(), 0);
    EXPECT_EQ(log.count("Lua exception: test:1: broken"), 1) << log.text();
}

TEST_F(ProtectedCall, ErrorHandlerKeepsMessagesThatCarryATraceback)
{
    // `error` is a Lua literal raised with level 0, so no position is put before a text. `kept`
    // marks messages that must come through without a second traceback.
    struct Case { const char* error; bool kept; };
    const Case cases[] = {
        {"'stack traceback:'", true},
        {"'before stack traceback: after'", true},
        {"'plain'", false},
        {"{}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        run(std::string("function thrower() error(") + c.error + ", 0) end");
        g_lua.getGlobal("thrower");
        LogCapture log;
        try {
            g_lua.safeCall(0, 0);
        } catch (const LuaException& e) {
            const std::string what = e.what();
            // The first and last match being the same place means the header does not occur twice.
            EXPECT_EQ(what.find("stack traceback:"), what.rfind("stack traceback:")) << what;
            if (c.kept) {
                // Cuts the Lua quotes off the literal: 18 characters with quotes give the 16 of
                // "stack traceback:".
                EXPECT_EQ(what, std::string("LUA ERROR:\n") + std::string(c.error + 1, std::strlen(c.error) - 2));
            } else {
                EXPECT_NE(what.find("\nstack traceback:"), std::string::npos) << what;
            }
        }
    }
}

TEST_F(ProtectedCall, NativeExceptionsBecomeLuaErrorsWithTheirTexts)
{
    // The return type is spelled out because a lambda body that only throws would be deduced as
    // void.
    g_lua.bindGlobalFunction("throwEngine", [](LuaInterface*) -> int { throw stdext::exception("engine boom"); });
    g_lua.bindGlobalFunction("throwStd", [](LuaInterface*) -> int { throw std::runtime_error("std boom"); });
    g_lua.bindGlobalFunction("throwOther", [](LuaInterface*) -> int { throw 7; });
    // The pcall below passes {} as first argument, hence the 'table' in the expected text.
    g_lua.bindGlobalFunction("throwCast", [](LuaInterface* lua) -> int {
        throw LuaBadValueCastException(lua->typeName(1), "int");
    });
    g_lua.bindGlobalFunction("raise", [](LuaInterface* lua) -> int { lua->throwError("raised as is"); });
    struct Case { const char* function; const char* prefix; };
    const Case cases[] = {
        {"throwEngine", "C++ call failed: engine boom\nstack traceback:"},
        {"throwStd", "C++ std::exception: std boom\nstack traceback:"},
        // No C++ handler takes what it cannot name: LuaJIT's protected call does.
        {"throwOther", "C++ exception"},
        {"throwCast", "C++ call failed: LUA ERROR: attempt to cast a 'table' lua value to 'int'\nstack traceback:"},
        {"raise", "raised as is"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        run(std::string("ok, message = pcall(") + c.function + ", {}, 2, 3)");
        EXPECT_EQ(eval("ok"), "false");
        // rfind from position 0 can match only at the start, so this tests the prefix and leaves
        // the varying traceback lines out.
        EXPECT_EQ(eval("message").rfind(c.prefix, 0), 0u) << eval("message");
        // The depth must return to zero when a callback is left by an exception too, or later code
        // would seem to run inside one.
        EXPECT_EQ(g_lua.getCppCallbackDepth(), 0);
    }
    // `message` still holds the last case's value, so "raise" must stay last. The exact match
    // shows that throwError adds no traceback.
    EXPECT_EQ(eval("message"), "raised as is");
}

TEST_F(ProtectedCall, NativeExceptionInsideAHandlerIsLoggedByTheProtectedCall)
{
    g_lua.bindGlobalFunction("throwEngine", [](LuaInterface*) -> int { throw stdext::exception("engine boom"); });
    run("function handler() throwEngine() end");
    LogCapture log;
    g_lua.getGlobal("handler");
    // The failed handler still yields the one result asked for, as a nil.
    EXPECT_EQ(g_lua.protectedCall(0, 1), 1);
    EXPECT_EQ(g_lua.getTop(), 1);
    EXPECT_TRUE(g_lua.isNil());
    EXPECT_EQ(log.count("Lua exception: C++ call failed: engine boom"), 1) << log.text();
    // Counting the bare text as well rules out a second report under some other prefix.
    EXPECT_EQ(log.count("engine boom"), 1) << log.text();
    EXPECT_EQ(g_lua.getCppCallbackDepth(), 0);
}

TEST_F(ProtectedCall, LuaErrorsOfLuaCodeCalledFromNativeCodePassThrough)
{
    // The native frame is unwound (its destructors run) and the Lua error
    // reaches the Lua caller unchanged.
    static int destroyed;
    // A static can be used in the lambda without a capture, but it outlives the test, so a
    // repeated run in one process needs the reset.
    destroyed = 0;
    g_lua.bindGlobalFunction("callBack", [](LuaInterface* lua) -> int {
        struct Guard { ~Guard() { ++destroyed; } } guard;
        EXPECT_TRUE(lua->isInCppCallback());
        // This call is unprotected: the error leaves through this frame, and `guard` is destroyed
        // on the way.
        lua->call(0, 0);
        return 0;
    });
    // Level 0 keeps the position out of the message, so it can be compared whole.
    run("ok, message = pcall(callBack, function() error('from lua', 0) end)");
    EXPECT_EQ(eval("ok"), "false");
    EXPECT_EQ(eval("message"), "from lua");
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(g_lua.getCppCallbackDepth(), 0);
}

TEST_F(ProtectedCall, NativeCallsFromACoroutineWorkOnItsStack)
{
    static lua_State* seen;
    seen = nullptr;
    g_lua.bindGlobalFunction("where", [](LuaInterface* lua) {
        // During the callback the interface works on the calling coroutine's state, not the main
        // one; the last check below shows it is switched back afterwards.
        seen = lua->getLuaState();
        // Counts this call's arguments only: a, b and 3 make 3.
        const int args = lua->getTop();
        lua->pushInteger(args);
        return 1;
    });
    run("co = coroutine.create(function(a, b) return where(a, b, 3) end) ok, n = coroutine.resume(co, 1, 2)");
    EXPECT_EQ(eval("n"), "3");
    EXPECT_NE(seen, nullptr);
    EXPECT_NE(seen, g_lua.getMainState());
    EXPECT_EQ(g_lua.getLuaState(), g_lua.getMainState());
}

TEST_F(ProtectedCall, TracebackSourceAndFunctionDescriptions)
{
    EXPECT_EQ(g_lua.traceback("msg", 0).rfind("msg\nstack traceback:", 0), 0u);
    EXPECT_EQ(g_lua.getSource(50), ":0");
    g_lua.pushNumber(1);
    EXPECT_EQ(g_lua.describeFunction(-1), "not-a-function");
    // The "@" marks the chunk name as a file name and does not appear in the description.
    g_lua.loadBuffer("return function() end", "@/mods/a.lua");
    g_lua.safeCall(0, 1);
    EXPECT_EQ(g_lua.describeFunction(-1), "/mods/a.lua:1 ? [Lua]");
    g_lua.getGlobal("print");
    EXPECT_EQ(g_lua.describeFunction(-1), "[C]:-1 ? [C]");
    // The number, the Lua function and print are all still there: describing a value does not pop
    // it.
    EXPECT_EQ(g_lua.getTop(), 3);

    static std::string source;
    g_lua.bindGlobalFunction("whereFrom", [](LuaInterface* lua) {
        source = lua->getSource(1);
        return 0;
    });
    g_lua.loadBuffer("\n\nwhereFrom()", "@/mods/b.lua");
    g_lua.safeCall(0, 0);
    EXPECT_EQ(source, "/mods/b.lua:3");
}
