// Guards, lookups, handler tables, results, statistics and event names of the
// guarded calls.
#include "luacall_test.h"

#include <stdexcept>
#include <thread>

#include "base/stdext/geometry.h"

namespace {
// An argument that counts its conversions; a throwing one fails after
// pushing one value.
struct Probe
{
    bool fail = false;
};
// Runs on from test to test, so a test that checks it sets it to zero first.
int s_probePushes = 0;
} // namespace

// Must stand before the first call that passes a Probe, since a specialisation has to be declared
// before its first use. push returns how many values it left on the stack.
template<>
struct Conv<Probe>
{
    static int push(const Probe& probe)
    {
        // Counted before the throw, so that a failing conversion counts as well.
        ++s_probePushes;
        luaconv::pushString("probe");
        if (probe.fail)
            throw stdext::exception("probe conversion failed");
        return 1;
    }
};

namespace {
// Raises its event from its constructor, before any shared pointer owns it.
struct Building : LuaObject
{
    Building()
    {
        // Tries the three forms of the call in turn. The results go into fields because the test
        // can look at them only once the object is built.
        direct = luaCallLuaField("onCreate", Probe{});
        callLuaField("onCreate");
        boolResult = callLuaField<bool>("onCreate");
    }
    // Both fields start with values that a refused call does not give (-1 and false), so the test
    // can tell that the calls really returned.
    int direct = 0;
    bool boolResult = true;
};
} // namespace

using GlobalCallTest = LuaCallTest;
using FieldCallTest = LuaCallTest;

TEST_F(GlobalCallTest, MissingHandlersCostNoConversionButAreCounted)
{
    run("g_game = {} g_number = 5 g_text = 'text'");
    s_probePushes = 0;
    const struct { const char* global; const char* field; } cases[] = {
        {"g_game", "onGameStart"}, // nil field
        {"g_http", "onGet"},       // nil global
        {"g_number", "onX"},       // a global that cannot be indexed
        {"g_text", "onX"},
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c.global) + ":" + c.field;
        const uint32_t before = calls4(name);
        const int top = g_lua.getTop();
        // A missing global handler gives 0, while the object form gives -1 for a missing field.
        EXPECT_EQ(g_lua.luaCallGlobalField(c.global, c.field, Probe{}), 0) << name;
        g_lua.callGlobalField(c.global, c.field, Probe{}, 1, std::string("x"));
        EXPECT_FALSE(g_lua.callGlobalField<bool>(c.global, c.field));
        EXPECT_EQ(g_lua.getTop(), top) << name;
        // The three forms count once each, even though no handler was found.
        EXPECT_EQ(calls4(name), before + 3) << name;
    }
    // Two calls in each of the four rows carry a Probe, and none of these eight was converted: the
    // handler is looked up before the arguments are pushed.
    EXPECT_EQ(s_probePushes, 0);
}

TEST_F(GlobalCallTest, HandlerTablesRunUntilOneReturnsTrue)
{
    run(R"lua(
        g_game = { onTalk = {
            function(...) record("first", ...) end,
            function(...) record("second", ...) return true end,
            function(...) record("third", ...) end } }
        g_app = { onClose = {
            function() record("a") end,
            function() record("b") end } }
    )lua");
    // The second handler returns true, which marks the event as handled, so the third is not
    // called.
    g_lua.callGlobalField("g_game", "onTalk", std::string("Bob"), 3);
    EXPECT_EQ(takeCalls(), "(first,Bob,3) | (second,Bob,3)");
    // No handler returns true, so both run and the answer is false.
    EXPECT_FALSE(g_lua.callGlobalField<bool>("g_app", "onClose"));
    EXPECT_EQ(takeCalls(), "(a) | (b)");
    run("g_app.onClose[1] = function() record('a') return true end");
    EXPECT_TRUE(g_lua.callGlobalField<bool>("g_app", "onClose"));
    EXPECT_EQ(takeCalls(), "(a)");
    EXPECT_EQ(g_lua.getTop(), 0);
}

TEST_F(GlobalCallTest, BoolResultIsTheTruthOfTheLastResult)
{
    // With several results the last one decides: "false, true" is true and "true, false" is false.
    // Lua's own truth applies, so 0 and the empty string count as true.
    const struct { const char* body; bool expected; } cases[] = {
        {"", false}, {"return nil", false}, {"return false", false}, {"return 0", true},
        {"return ''", true}, {"return false, true", true}, {"return true, false", false}, {"return true, 5", true},
        {"return {}", true},
    };
    for (const auto& c : cases) {
        run(std::string("g_app = { onClose = function() ") + c.body + " end }");
        EXPECT_EQ(g_lua.callGlobalField<bool>("g_app", "onClose"), c.expected) << c.body;
        EXPECT_EQ(g_lua.getTop(), 0) << c.body;
    }
}

TEST_F(GlobalCallTest, VoidCallPopsEveryResult)
{
    run("g_game = { onPing = function() return 1, 2, 3 end }");
    // A value of the caller's below the call shows that the call pops its own results and nothing
    // more.
    g_lua.pushString("below");
    g_lua.callGlobalField("g_game", "onPing");
    EXPECT_EQ(g_lua.getTop(), 1);
    // This form leaves the results on the stack and returns their number; the caller has to pop
    // them. Together with "below" that makes 4.
    EXPECT_EQ(g_lua.luaCallGlobalField("g_game", "onPing"), 3);
    EXPECT_EQ(g_lua.getTop(), 4);
    g_lua.pop(4);
}

TEST_F(GlobalCallTest, WidgetResult)
{
    auto made = object<TestWidget>("made");
    g_lua.pushObject(made);
    g_lua.setGlobal("made");
    run("UIRadioGroup = { create = function() return made end }");
    EXPECT_EQ(g_lua.callGlobalField<std::shared_ptr<TestWidget>>("UIRadioGroup", "create"), made);
    run("UIRadioGroup.create = function() return nil end");
    EXPECT_EQ(g_lua.callGlobalField<std::shared_ptr<TestWidget>>("UIRadioGroup", "create"), nullptr);
    // A missing function gives the same null as one that returns nil, so the caller cannot tell
    // them apart by the result.
    run("UIRadioGroup.create = nil");
    EXPECT_EQ(g_lua.callGlobalField<std::shared_ptr<TestWidget>>("UIRadioGroup", "create"), nullptr);
    // A number is neither an object nor nil, so the conversion throws instead of giving null.
    run("UIRadioGroup.create = function() return 1, 2 end");
    EXPECT_THROW(g_lua.callGlobalField<std::shared_ptr<TestWidget>>("UIRadioGroup", "create"), LuaBadValueCastException);
    EXPECT_EQ(g_lua.getTop(), 0) << "the results are removed when the conversion fails";
}

TEST_F(GlobalCallTest, HandlerErrorIsLoggedAndTheNextEventArrives)
{
    run("g_game = { onGameEnd = function() error('broken handler') end, onLogin = record, onPing = 3 }");
    LogCapture log;
    g_lua.callGlobalField("g_game", "onGameEnd");
    g_lua.callGlobalField("g_game", "onPing");
    EXPECT_FALSE(g_lua.callGlobalField<bool>("g_game", "onGameEnd"));
    g_lua.callGlobalField("g_game", "onLogin", 1);
    // The non-function value once; each Lua error once, as itself.
    EXPECT_EQ(log.count("Protected lua call failed"), 1);
    // onGameEnd is raised twice, once in each form, and each raise logs its error. The bool form
    // answers false after it.
    EXPECT_EQ(log.count("Lua exception: "), 2);
    EXPECT_EQ(log.count("broken handler"), 2);
    EXPECT_EQ(takeCalls(), "(1)");
    EXPECT_EQ(g_lua.getTop(), 0);
}

TEST_F(GlobalCallTest, FailingArgumentConversionPropagatesAndLeavesTheStackAsItWas)
{
    run("g_game = { onTalk = record }");
    const uint32_t before = calls4("g_game:onTalk");
    g_lua.pushString("below");
    // The conversion throws with its own "probe" already pushed. The call has to take this off
    // again and pass the exception on, so that just "below" remains.
    EXPECT_THROW(g_lua.callGlobalField("g_game", "onTalk", 1, Probe{true}, 2), stdext::exception);
    EXPECT_EQ(g_lua.getTop(), 1);
    EXPECT_EQ(calls4("g_game:onTalk"), before + 1) << "still timed";
    EXPECT_EQ(takeCalls(), "");
    g_lua.pop(1);
}

TEST_F(GlobalCallTest, ThreadGuard)
{
    run("g_game = { onTalk = record } g_app = { onClose = function() record('close') return true end }");
    // Before the logic loop: any thread passes.
    std::thread early([] { g_lua.callGlobalField("g_game", "onTalk", std::string("early")); });
    // Joined at once, so that the two threads never use the Lua state at the same time.
    early.join();
    EXPECT_EQ(takeCalls(), "(early)");

    // From here on this thread counts as the Lua thread, and calls from others are refused.
    g_luaThreadIndex = currentThreadIndex();
    const uint32_t before = calls4("g_game:onTalk");
    const uint32_t closeBefore = calls4("g_app:onClose");
    s_probePushes = 0;
    // Starts as true, so that false afterwards must come from the refused call.
    bool closed = true;
    {
        LogCapture log;
        std::thread worker([&] {
            g_lua.callGlobalField("g_game", "onTalk", Probe{});
            closed = g_lua.callGlobalField<bool>("g_app", "onClose");
        });
        worker.join();
        EXPECT_EQ(log.count("CallGlobalField(g_game, onTalk) is being called outside the context of the lua call."), 1);
        EXPECT_EQ(log.count("CallGlobalField(g_app, onClose) is being called outside the context of the lua call."), 1);
    }
    EXPECT_FALSE(closed);
    // The thread is checked before anything else: no argument is converted, no call is counted and
    // no handler runs.
    EXPECT_EQ(s_probePushes, 0);
    EXPECT_EQ(calls4("g_game:onTalk"), before);
    EXPECT_EQ(calls4("g_app:onClose"), closeBefore);
    EXPECT_EQ(takeCalls(), "");
    // The Lua thread itself passes.
    EXPECT_TRUE(g_lua.callGlobalField<bool>("g_app", "onClose"));
    EXPECT_EQ(takeCalls(), "(close)");
}

TEST_F(FieldCallTest, HandlerReceivesTheObjectAndEventNamesRecordCalls)
{
    auto player = object<TestPlayer>("player");
    installOn(player, "onHealthChange");
    const uint32_t before = calls4("LocalPlayer:onHealthChange");
    // The handler gets the object itself as its first argument, ahead of the four numbers.
    player->callLuaField("onHealthChange", 90u, 100u, 80u, 100u);
    EXPECT_EQ(takeCalls(), "(<player>,90,100,80,100)");
    // The counter is named after the class name known to Lua, not after the C++ type TestPlayer.
    EXPECT_EQ(calls4("LocalPlayer:onHealthChange"), before + 1);
    EXPECT_TRUE(player->getEventNames().at("onHealthChange"));

    // Missing field: -1, no mark, still counted.
    const uint32_t missing = calls4("LocalPlayer:onAppear");
    // -1 tells a missing field from a handler that ran and returned nothing, which gives 0.
    EXPECT_EQ(player->luaCallLuaField("onAppear"), -1);
    player->callLuaField("onAppear");
    EXPECT_EQ(calls4("LocalPlayer:onAppear"), missing + 2);
    EXPECT_FALSE(player->getEventNames().contains("onAppear"));

    // A value that cannot be called: logged, 0 results, marked.
    g_lua.pushInteger(3);
    // luaSetField takes its value from the top of the stack and removes it.
    player->luaSetField("onDeath");
    {
        LogCapture log;
        player->callLuaField("onDeath");
        EXPECT_FALSE(player->callLuaField<bool>("onDeath"));
        EXPECT_EQ(log.count("Protected lua call failed"), 2);
    }
    // The mark comes from the first of the two calls, as the bool form sets none.
    EXPECT_TRUE(player->getEventNames().contains("onDeath"));

    // The bool form leaves the map alone.
    installOn(player, "onClick");
    EXPECT_FALSE(player->callLuaField<bool>("onClick"));
    EXPECT_FALSE(player->getEventNames().contains("onClick"));
    EXPECT_EQ(g_lua.getTop(), 0);
}

TEST_F(FieldCallTest, ResultsAndHandlerTables)
{
    auto widget = object<TestWidget>("w");
    // The script gets the same object under a global name, so the handlers it sets are those the
    // C++ calls find.
    g_lua.pushObject(widget);
    g_lua.setGlobal("w");
    run("w.onClick = function() return true, 5 end");
    EXPECT_TRUE(widget->callLuaField<bool>("onClick", TPoint<int>(1, 1)));
    run("w.onClick = function() return 1, 2, 3 end");
    widget->callLuaField("onClick");
    // The results stay on the stack here, so the test pops three; the void call before it cleaned
    // up by itself.
    EXPECT_EQ(widget->luaCallLuaField("onClick"), 3);
    g_lua.pop(3);
    run("w.onClick = { function(self) record(self, 'first') return true end, function(self) record(self, 'second') end }");
    EXPECT_TRUE(widget->callLuaField<bool>("onClick"));
    EXPECT_EQ(takeCalls(), "(<w>,first)");
    run("w.onClick = { function(self, p) record(self, p) end, function(self, p) record(self, p) end }");
    // Each handler of the table gets the full arguments again, so both see the point {x=2,y=3}.
    // Neither returns true, which gives false.
    EXPECT_FALSE(widget->callLuaField<bool>("onClick", TPoint<int>(2, 3)));
    EXPECT_EQ(takeCalls(), "(<w>,{x=2,y=3}) | (<w>,{x=2,y=3})");
    run("w.getLoginExtendedData = function() return 'extra' end");
    EXPECT_EQ(widget->callLuaField<std::string>("getLoginExtendedData"), "extra");
    run("w.getLoginExtendedData = nil");
    // A missing field gives an empty string rather than an exception.
    EXPECT_EQ(widget->callLuaField<std::string>("getLoginExtendedData"), "");
    EXPECT_EQ(g_lua.getTop(), 0);
}

TEST_F(FieldCallTest, FunctionsOfTheClassAreFound)
{
    auto widget = object<TestWidget>("w");
    // The function belongs to the class table and not to the object, so the lookup must go on from
    // the object to its class. The colon makes the object arrive as self.
    run("function UIWidget:setStep(n) record(self, n) end");
    widget->callLuaField("setStep", 48);
    EXPECT_EQ(takeCalls(), "(<w>,48)");
}

TEST_F(FieldCallTest, ThreadGuard)
{
    auto player = object<TestPlayer>("player");
    installOn(player, "onHealthChange");
    g_luaThreadIndex = currentThreadIndex();
    const uint32_t before = calls4("LocalPlayer:onHealthChange");
    // Neither 0 nor -1, so the 0 checked below must come from the call.
    int direct = -5;
    bool handled = true;
    {
        LogCapture log;
        std::thread worker([&] {
            player->callLuaField("onHealthChange", 90u, 100u, 80u, 100u);
            direct = player->luaCallLuaField("onHealthChange", 1u);
            handled = player->callLuaField<bool>("onHealthChange");
        });
        worker.join();
        // The three forms share one guard and thus one text, which names LuaCallLuaField whichever
        // form was used.
        EXPECT_EQ(log.count("LuaCallLuaField(onHealthChange) is being called outside the context of the lua call."), 3);
        EXPECT_EQ(log.count("Protected"), 0);
    }
    // A call from the wrong thread gives 0, unlike the -1 for a missing field or an object still
    // being built.
    EXPECT_EQ(direct, 0);
    EXPECT_FALSE(handled);
    EXPECT_EQ(takeCalls(), "");
    EXPECT_EQ(calls4("LocalPlayer:onHealthChange"), before);
    EXPECT_FALSE(player->getEventNames().contains("onHealthChange"));
}

TEST_F(FieldCallTest, ConstructionGuard)
{
    // The class has to be registered first, because the refusal and the counter both use the name
    // Creature.
    g_lua.registerClass<Building>("Creature");
    s_probePushes = 0;
    const uint32_t before = calls4("Creature:onCreate");
    std::shared_ptr<Building> building;
    {
        LogCapture log;
        // The three calls happen inside this line, so the log capture has to be open before it.
        building = std::make_shared<Building>();
        EXPECT_EQ(log.count("(Creature):luaCallLuaField: Calling lua during object construction is not allowed."), 3);
    }
    EXPECT_EQ(building->direct, -1);
    EXPECT_FALSE(building->boolResult);
    EXPECT_EQ(s_probePushes, 0);
    // A refused call is not counted, in contrast to a call whose handler is missing.
    EXPECT_EQ(calls4("Creature:onCreate"), before);
    EXPECT_FALSE(building->getEventNames().contains("onCreate"));

    // An object that no shared pointer owns is refused the same way.
    TestItem loose;
    LogCapture log;
    EXPECT_EQ(loose.luaCallLuaField("onCreate"), -1);
    EXPECT_EQ(log.count("(Item):luaCallLuaField"), 1);
    EXPECT_EQ(g_lua.getTop(), 0);
}

TEST_F(FieldCallTest, FailingArgumentConversionLeavesTheStackAsItWas)
{
    auto player = object<TestPlayer>("player");
    installOn(player, "onWalk");
    EXPECT_THROW(player->callLuaField("onWalk", Probe{true}), stdext::exception);
    // The object form pushes more than the arguments, as the handler also receives the object;
    // none of it may stay after the throw.
    EXPECT_EQ(g_lua.getTop(), 0);
    EXPECT_EQ(takeCalls(), "");
}

// Widgets and other objects live before the scripts start and after they
// end: their events then have nothing to call and must not touch Lua.
TEST(LuaCallWithoutState, FieldAndGlobalCallsDoNothing)
{
    // A plain TEST without the fixture, so no set-up creates a state. The assertion ends the test
    // if an earlier one left its state behind, since the rest would then prove nothing.
    ASSERT_FALSE(g_lua.hasState());
    const auto object = std::make_shared<TestWidget>();
    object->callLuaField("onIdChange", std::string("id"));
    EXPECT_EQ(object->luaCallLuaField("onIdChange"), -1);
    EXPECT_FALSE(object->callLuaField<bool>("onIdChange"));
    g_lua.callGlobalField("g_app", "onRun");
    // The calls must not create a state as a side effect either.
    EXPECT_FALSE(g_lua.hasState());
}
