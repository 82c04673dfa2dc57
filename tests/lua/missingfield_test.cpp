// Guarded field calls that find no handler make no userdata, yet still count
// in the statistics; every way a handler can appear is still seen, and
// objects handed to handlers keep their identity and collection rules.
#include "luatest.h"

#include <chrono>
#include <memory>
#include <thread>
#include <string>

#include "base/core/stats.h"
#include "base/core/thread.h"
#include "lua/luacallfield.h"

namespace {

struct ProbeBase : LuaObject {};
struct ProbeWidget : ProbeBase {};

class MissingFieldTest : public LuaTest
{
protected:
    void SetUp() override
    {
        g_luaThreadIndex = -1;
        LuaTest::SetUp();
        g_lua.registerClass<ProbeBase>("ProbeBase");
        g_lua.registerClass<ProbeWidget, ProbeBase>("ProbeWidget");
        run("hits = 0 function hit(self, n) hits = hits + (n or 1) end");
        // Nothing is collected behind the tests' backs.
        run("collectgarbage('stop')");
    }
    int hits() { return std::stoi(eval("hits")); }
    static Stats::Totals totals(const std::string& name) { return g_stats.totals(luacall::StatType, name); }
};

} // namespace

TEST_F(MissingFieldTest, MissingHandlerMakesNoUserdataButIsCounted)
{
    auto widget = std::make_shared<ProbeWidget>();
    const int owners = widget->getUseCount();
    const uint32_t before = totals("ProbeWidget:onLayoutUpdate").calls;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(widget->luaCallLuaField("onLayoutUpdate", 1, std::string("x")), -1);
    widget->callLuaField("onLayoutUpdate");
    // With the collector stopped, every userdata made would still hold a share.
    EXPECT_EQ(widget->getUseCount(), owners);
    EXPECT_EQ(totals("ProbeWidget:onLayoutUpdate").calls, before + 6);
    EXPECT_FALSE(widget->getEventNames().contains("onLayoutUpdate"));
    EXPECT_EQ(g_lua.getTop(), 0);
}

// Each way a handler can come to exist after the same field was looked up
// and found missing: the next call must find and run it.
TEST_F(MissingFieldTest, HandlersAppearingAfterAMissAreFound)
{
    const struct { const char* name; const char* setup; const char* install; } cases[] = {
        {"own field", "", "w.onX = hit"},
        {"class function", "", "function ProbeWidget:onX(n) hit(self, n) end"},
        {"base class function", "", "function ProbeBase:onX(n) hit(self, n) end"},
        {"rawset into the class", "", "rawset(ProbeWidget, 'onX', hit)"},
        {"rawset into the base", "", "rawset(ProbeBase, 'onX', hit)"},
        {"getter", "", "ProbeWidget_fieldmethods.get_onX = function(self) return hit end"},
        {"base getter", "", "ProbeBase_fieldmethods.get_onX = function(self) return hit end"},
        {"replaced __index", "", "ProbeWidget_mt.__index = function(self, k) if k == 'onX' then return hit end end"},
        // The root class table carries no metatable, so additions to it are
        // not watched; nor is a base a script linked itself.
        {"root class function", "", "function LuaObject:onX(n) hit(self, n) end"},
        {"root class rawset", "", "rawset(LuaObject, 'onX', hit)"},
        {"base linked to the root", "extra = {}", "setmetatable(LuaObject, {__index = extra}) extra.onX = hit"},
        {"script's own base", "extra = {} setmetatable(ProbeBase, {__index = extra})", "extra.onX = hit"},
        {"script's getter base", "extra = {} setmetatable(ProbeBase_fieldmethods, {__index = extra})",
         "extra.get_onX = function() return hit end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh tables and metatables for every case.
        g_lua.registerClass<ProbeBase>("ProbeBase");
        g_lua.registerClass<ProbeWidget, ProbeBase>("ProbeWidget");
        auto widget = std::make_shared<ProbeWidget>();
        g_lua.pushObject(widget);
        g_lua.setGlobal("w");
        run("hits = 0");
        run(c.setup);
        EXPECT_EQ(widget->luaCallLuaField("onX", 2), -1);
        EXPECT_EQ(widget->luaCallLuaField("onX", 2), -1);
        run(c.install);
        EXPECT_EQ(widget->luaCallLuaField("onX", 2), 0);
        EXPECT_EQ(hits(), 2);
        run("w = nil extra = nil LuaObject.onX = nil setmetatable(LuaObject, nil)");
        EXPECT_EQ(g_lua.getTop(), 0);
    }
}

TEST_F(MissingFieldTest, RemovedHandlerIsMissingAgain)
{
    auto widget = std::make_shared<ProbeWidget>();
    g_lua.pushObject(widget);
    g_lua.setGlobal("w");
    const struct { const char* install; const char* remove; } cases[] = {
        {"w.onX = hit", "w.onX = nil"},
        {"function ProbeBase:onX() hit(self) end", "ProbeBase.onX = nil"},
        {"ProbeWidget_fieldmethods.get_onX = function() return hit end", "ProbeWidget_fieldmethods.get_onX = nil"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.install);
        run("hits = 0");
        run(c.install);
        EXPECT_EQ(widget->luaCallLuaField("onX"), 0);
        run(c.remove);
        EXPECT_EQ(widget->luaCallLuaField("onX"), -1);
        EXPECT_EQ(hits(), 1);
    }
}

TEST_F(MissingFieldTest, OwnFieldsOfOneObjectDoNotAnswerForAnother)
{
    auto first = std::make_shared<ProbeWidget>();
    auto second = std::make_shared<ProbeWidget>();
    g_lua.getGlobal("hit");
    first->luaSetField("onX");
    EXPECT_EQ(first->luaCallLuaField("onX"), 0);
    EXPECT_EQ(second->luaCallLuaField("onX"), -1);
    first->clearLuaField("onX");
    EXPECT_EQ(first->luaCallLuaField("onX"), -1);
    EXPECT_EQ(hits(), 1);
}

TEST_F(MissingFieldTest, CallsThatRunAreCountedAndTimedUnderTheirName)
{
    auto widget = std::make_shared<ProbeWidget>();
    g_lua.pushObject(widget);
    g_lua.setGlobal("w");
    // Busy for at least 3 ms of wall time (os.clock counts every thread's
    // processor time, which can run ahead of the wall clock).
    g_lua.bindGlobalFunction("waitThreeMs", [](LuaInterface*) {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        return 0;
    });
    run("function w:onBusy() waitThreeMs() end");
    const Stats::Totals before = totals("ProbeWidget:onBusy");
    widget->callLuaField("onBusy");
    widget->callLuaField("onBusy");
    const Stats::Totals after = totals("ProbeWidget:onBusy");
    EXPECT_EQ(after.calls, before.calls + 2);
    EXPECT_GE(after.time - before.time, 6000u);
    EXPECT_TRUE(widget->getEventNames().at("onBusy"));
    // The class name is the object's own, not the class that holds the handler.
    run("function ProbeBase:onBase() end");
    const uint32_t base = totals("ProbeWidget:onBase").calls;
    widget->callLuaField("onBase");
    EXPECT_EQ(totals("ProbeWidget:onBase").calls, base + 1);
    EXPECT_EQ(totals("ProbeBase:onBase").calls, 0u);
}

TEST_F(MissingFieldTest, HandlersGetAFreshUserdataEachCallThatCompareEqual)
{
    auto widget = std::make_shared<ProbeWidget>();
    run(R"lua(
        seen = {}
        function ProbeWidget:onX() seen[#seen + 1] = self end
    )lua");
    widget->callLuaField("onX");
    widget->callLuaField("onX");
    EXPECT_EQ(eval("#seen"), "2");
    EXPECT_EQ(eval("seen[1] == seen[2]"), "true");
    EXPECT_EQ(eval("rawequal(seen[1], seen[2])"), "false");
}

TEST_F(MissingFieldTest, ReleasedObjectIsCollectedAfterItsHandlersRan)
{
    std::weak_ptr<ProbeWidget> watch;
    {
        auto widget = std::make_shared<ProbeWidget>();
        watch = widget;
        run("function ProbeWidget:onX() kept = self end");
        widget->callLuaField("onX");
        EXPECT_EQ(widget->luaCallLuaField("onMissing"), -1);
        widget->callLuaField("onX");
    }
    // Lua still holds it through `kept` and the handler's earlier self.
    EXPECT_FALSE(watch.expired());
    run("kept = nil collectgarbage('restart')");
    g_lua.collectGarbage();
    EXPECT_TRUE(watch.expired());
}
