// A bound member whose event handler fails: the failure empties the member's
// frame, and a collection during the rest of the call must free nothing the
// call still uses (the object, an object argument, string bytes behind a
// view). Under AddressSanitizer a use after free fails the test.
#include "../lua/luatest.h"

#include <functional>

#include "base/stdext/geometry.h"
#include "lua/luabinder.h"
#include "lua/luacallback.h"
#include "lua/luacallfield.h"

namespace {
int g_live = 0;
}

struct NfThing : LuaObject
{
    explicit NfThing(int v = 7) : value(v) { ++g_live; }
    ~NfThing() override
    {
        --g_live;
        value = -1;
    }
    int value;

    // Raises the event, whose handler fails, then collects and makes new
    // strings of the arguments' sizes (LuaJIT's allocator would hand freed
    // string memory to them): what the call holds must still be there.
    void failAndCollect()
    {
        callLuaField("onPoke");
        g_lua.collectGarbage();
        for (int i = 0; i < 64; ++i) {
            g_lua.pushString(std::string(43, 'z') + std::to_string(i));
            g_lua.pop(1);
        }
    }
    std::string tail() const { return ":" + std::to_string(value); }

    std::string pokeObject(const std::shared_ptr<NfThing>& other)
    {
        failAndCollect();
        return (other ? std::to_string(other->value) : "nil") + tail();
    }
    std::string pokeString(const std::string& text)
    {
        failAndCollect();
        return text + tail();
    }
    std::string pokeView(std::string_view text)
    {
        failAndCollect();
        return std::string(text) + tail();
    }
    std::string pokeRect(const Rect& rect)
    {
        failAndCollect();
        return fmt::format("{},{},{},{}", rect.x(), rect.y(), rect.width(), rect.height()) + tail();
    }
    std::string pokeCallback(const std::function<void(int)>& callback)
    {
        failAndCollect();
        if (callback)
            callback(value);
        return "called" + tail();
    }
};

namespace {

class NestedFailure : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        g_lua.registerClass<NfThing>("Thing");
        g_lua.bindStaticFunction<NfThing>("create", luabinder::create<NfThing, int>);
        g_lua.bindClassMethod<NfThing, &NfThing::pokeObject>("pokeObject");
        g_lua.bindClassMethod<NfThing, &NfThing::pokeString>("pokeString");
        g_lua.bindClassMethod<NfThing, &NfThing::pokeView>("pokeView");
        g_lua.bindClassMethod<NfThing, &NfThing::pokeRect>("pokeRect");
        g_lua.bindClassMethod<NfThing, &NfThing::pokeCallback>("pokeCallback");
        run("function Thing.onPoke() error('handler broke') end");
    }
};

} // namespace

TEST_F(NestedFailure, ArgumentsOutliveAFailedHandlerAndACollection)
{
    struct Case
    {
        const char* name;
        const char* call;     // every value lives only in the call's frame
        const char* expected; // the member's result, from what it still holds
    };
    const Case cases[] = {
        {"object argument", "Thing.create(3):pokeObject(Thing.create(5))", "5:3"},
        {"string", "Thing.create(3):pokeString(('s'):rep(40) .. 'end')", "ssssssssssssssssssssssssssssssssssssssssend:3"},
        {"string view", "Thing.create(3):pokeView(('v'):rep(40) .. 'end')", "vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvend:3"},
        {"string view, object held elsewhere", "held:pokeView(('w'):rep(40) .. 'end')",
         "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwend:4"},
        {"number as string view", "Thing.create(3):pokeView(2 ^ 40 + 0.5)", "1099511627776.5:3"},
        {"table to a rectangle", "Thing.create(3):pokeRect({x = 1, y = 2, width = 30, height = 40})", "1,2,30,40:3"},
        {"callback", "Thing.create(3):pokeCallback(function(v) seen = v * 2 end)", "called:3"},
    };
    run("held = Thing.create(4)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int failures = 0, messages = 0;
        {
            LogCapture log;
            run(std::string("result = ") + c.call);
            failures = log.count("Lua exception: ");
            messages = log.count("handler broke");
        }
        EXPECT_EQ(eval("result"), c.expected);
        EXPECT_EQ(failures, 1);
        EXPECT_EQ(messages, 1);
        EXPECT_EQ(g_lua.getTop(), 0);
        EXPECT_EQ(g_lua.getCppCallbackDepth(), 0);
        // Nothing stays anchored once the call is over.
        run("result = nil");
        g_lua.collectGarbage();
        EXPECT_EQ(g_live, 1);
    }
    EXPECT_EQ(eval("seen"), "6");
}

TEST_F(NestedFailure, AViewCarriesZeroBytesAndTheCallerKeepsItsValues)
{
    // A view of a string with a zero byte has all its bytes; the caller's
    // locals are untouched by the failure inside the call.
    {
        LogCapture log;
        run(R"(
            local s = 'a\0b'
            local t = Thing.create(3)
            local r = t:pokeView(s)
            viewLength, intact = #r, (s == 'a\0b' and t:pokeString('x') == 'x:3')
        )");
    }
    EXPECT_EQ(eval("viewLength"), "5"); // 'a\0b' .. ':3'
    EXPECT_EQ(eval("intact"), "true");
}

TEST_F(NestedFailure, FailuresNestedInsideEachOther)
{
    // The handler itself calls a member whose handler fails: each level keeps
    // its own values until it returns.
    run(R"(
        function Thing.onPoke(self)
            if self.depth == nil then
                local inner = Thing.create(9)
                inner.depth = 1
                innerResult = inner:pokeView(('i'):rep(40))
            end
            error('handler broke')
        end
    )");
    int failures = 0;
    {
        LogCapture log;
        run("result = Thing.create(3):pokeView(('o'):rep(40))");
        failures = log.count("Lua exception: ");
    }
    EXPECT_EQ(eval("result"), std::string(40, 'o') + ":3");
    EXPECT_EQ(eval("innerResult"), std::string(40, 'i') + ":9");
    EXPECT_EQ(failures, 2);
    run("result, innerResult = nil, nil");
    g_lua.collectGarbage();
    EXPECT_EQ(g_live, 0);
    EXPECT_EQ(g_lua.getCppCallbackDepth(), 0);
}
