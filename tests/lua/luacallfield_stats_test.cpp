// Statistics names of guarded field calls: each call is counted under
// "Class:field" of the object's registered class, whatever order calls come
// in, while names are cached, and the record kept for a slow call holds the
// same name and extra text as one handed over whole.
#include "luatest.h"

#include <memory>
#include <string>
#include <vector>

#include "base/core/stats.h"
#include "base/core/thread.h"
#include "lua/luacallfield.h"

namespace {

struct NameA : LuaObject {};
struct NameB : LuaObject {};
struct Renamed : LuaObject {};

class CallStatsTest : public LuaTest
{
protected:
    void SetUp() override
    {
        g_luaThreadIndex = -1;
        LuaTest::SetUp();
        g_lua.registerClass<NameA>("NameA");
        g_lua.registerClass<NameB>("NameB");
        g_stats.resume();
    }
    void TearDown() override
    {
        g_stats.resume();
        LuaTest::TearDown();
    }
    static uint32_t calls(const std::string& name) { return g_stats.totals(luacall::StatType, name).calls; }
};

} // namespace

TEST_F(CallStatsTest, InterleavedCallsCountUnderTheirOwnNames)
{
    auto a = std::make_shared<NameA>();
    auto b = std::make_shared<NameB>();
    const std::vector<std::string> names = {"NameA:onX", "NameB:onX", "NameA:onY", "NameB:onLongerFieldName"};
    std::vector<uint32_t> before;
    for (const auto& n : names)
        before.push_back(calls(n));
    // Same field on two classes, two fields on one class, repeats and switches.
    a->callLuaField("onX");
    b->callLuaField("onX");
    a->callLuaField("onX");
    a->callLuaField("onY");
    b->callLuaField("onLongerFieldName");
    a->callLuaField("onX");
    b->callLuaField("onX");
    a->luaCallLuaField("onY");
    const uint32_t expected[] = {3, 2, 2, 1};
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(calls(names[i]) - before[i], expected[i]) << names[i];
    // No name is ever made from a field's prefix or another class.
    EXPECT_EQ(calls("NameA:onLongerFieldName"), 0u);
    EXPECT_EQ(calls("NameB:onY"), 0u);
}

// A scope keeps the name it was given while many other names are cached
// (the cache grows and rehashes); the sanitizer build sees a dangling view.
TEST_F(CallStatsTest, NameOfAnOpenScopeSurvivesCacheGrowth)
{
    auto a = std::make_shared<NameA>();
    auto b = std::make_shared<NameB>();
    const uint32_t outerBefore = calls("NameA:onOuter");
    {
        ScopedStat outer(luacall::StatType, luacall::statName(*a, "onOuter"));
        for (int i = 0; i < 300; ++i)
            b->callLuaField("onField" + std::to_string(i));
    }
    EXPECT_EQ(calls("NameA:onOuter"), outerBefore + 1);
    EXPECT_EQ(calls("NameB:onField0"), 1u);
    EXPECT_EQ(calls("NameB:onField299"), 1u);
}

TEST_F(CallStatsTest, ClassRegisteredAgainUnderAnotherNameCountsUnderTheNewName)
{
    g_lua.registerClass<Renamed>("FirstName");
    auto r = std::make_shared<Renamed>();
    const uint32_t first = calls("FirstName:onX");
    r->callLuaField("onX");
    EXPECT_EQ(calls("FirstName:onX"), first + 1);
    g_lua.terminate();
    g_lua.init();
    g_lua.registerClass<Renamed>("SecondName");
    const uint32_t second = calls("SecondName:onX");
    r->callLuaField("onX");
    EXPECT_EQ(calls("SecondName:onX"), second + 1);
    EXPECT_EQ(calls("FirstName:onX"), first + 1);
}

TEST_F(CallStatsTest, PausedStatisticsRecordNothing)
{
    auto a = std::make_shared<NameA>();
    const uint32_t before = calls("NameA:onPaused");
    g_stats.pause();
    a->callLuaField("onPaused");
    g_stats.resume();
    EXPECT_EQ(calls("NameA:onPaused"), before);
    a->callLuaField("onPaused");
    EXPECT_EQ(calls("NameA:onPaused"), before + 1);
}

// Field names made at run time beyond what the cache keeps are still counted.
TEST_F(CallStatsTest, NamesPastTheCacheLimitAreStillCounted)
{
    auto b = std::make_shared<NameB>();
    for (int i = 0; i < 5000; ++i)
        b->callLuaField("onMany" + std::to_string(i));
    b->callLuaField("onMany4999");
    EXPECT_EQ(calls("NameB:onMany0"), 1u);
    EXPECT_EQ(calls("NameB:onMany4500"), 1u);
    EXPECT_EQ(calls("NameB:onMany4999"), 2u);
}
