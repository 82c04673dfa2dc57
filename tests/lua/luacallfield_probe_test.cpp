// The missing-field answers that guarded calls rely on, asked over and over
// in mixed orders: each stays right for its own class and field while the
// last answers are kept, also when a handler appears on one class only, on
// the root class table, or after every remembered answer was dropped.
#include "luatest.h"

#include <memory>
#include <string>

#include "base/core/thread.h"
#include "lua/luacallfield.h"

namespace {

struct ProbeA : LuaObject {};
struct ProbeB : LuaObject {};

class FieldProbeTest : public LuaTest
{
protected:
    void SetUp() override
    {
        g_luaThreadIndex = -1;
        LuaTest::SetUp();
        g_lua.registerClass<ProbeA>("ProbeA");
        g_lua.registerClass<ProbeB>("ProbeB");
        a = std::make_shared<ProbeA>();
        b = std::make_shared<ProbeB>();
    }
    // "ab" for each object: 1 when the field is certainly missing.
    std::string lacks(const std::string& field)
    {
        std::string out;
        for (const LuaObject* o : {static_cast<LuaObject*>(a.get()), static_cast<LuaObject*>(b.get())})
            out += g_lua.lacksField(*o, field) ? '1' : '0';
        EXPECT_EQ(g_lua.getTop(), 0);
        return out;
    }
    std::shared_ptr<ProbeA> a;
    std::shared_ptr<ProbeB> b;
};

} // namespace

// Fields of one length ending in the same letter, asked in turns on two
// classes, share the places where recent answers are kept.
TEST_F(FieldProbeTest, AnswersStayPerClassAndField)
{
    const char* const fields[] = {"onA1", "onB1", "onC1", "onD1"};
    for (int round = 0; round < 3; ++round)
        for (const char* f : fields)
            EXPECT_EQ(lacks(f), "11") << f;
    run("function ProbeA:onB1() end");
    EXPECT_EQ(lacks("onA1"), "11");
    EXPECT_EQ(lacks("onB1"), "01");
    EXPECT_EQ(lacks("onC1"), "11");
    EXPECT_EQ(lacks("onB1"), "01");
    run("ProbeA.onB1 = nil");
    EXPECT_EQ(lacks("onB1"), "11");
    // The root class table has no metatable: its additions are found by
    // reading it again, under the remembered key.
    EXPECT_EQ(lacks("onC1"), "11");
    run("rawset(LuaObject, 'onC1', function() end)");
    EXPECT_EQ(lacks("onC1"), "00");
    EXPECT_EQ(lacks("onD1"), "11");
    EXPECT_EQ(lacks("onA1"), "11");
    run("LuaObject.onC1 = nil");
    EXPECT_EQ(lacks("onC1"), "11");
}

// More fields than are remembered drop every answer; a new state drops them
// too. Answers asked after either are still right (the sanitizer build sees
// any answer kept past its drop).
TEST_F(FieldProbeTest, AnswersAfterEverythingWasDropped)
{
    EXPECT_EQ(lacks("onKept"), "11");
    for (int i = 0; i < 5000; ++i)
        ASSERT_TRUE(g_lua.lacksField(*a, "onMany" + std::to_string(i)));
    EXPECT_EQ(lacks("onKept"), "11");
    run("function ProbeB:onKept() end");
    EXPECT_EQ(lacks("onKept"), "10");

    g_lua.terminate();
    g_lua.init();
    g_lua.registerClass<ProbeA>("ProbeA");
    g_lua.registerClass<ProbeB>("ProbeB");
    EXPECT_EQ(lacks("onKept"), "11");
    run("rawset(LuaObject, 'onKept', function() end)");
    EXPECT_EQ(lacks("onKept"), "00");
}

// What a guarded call does follows the answers: it runs a handler as soon as
// one exists, and the call is counted under the class's name either way.
TEST_F(FieldProbeTest, CallsFollowTheAnswers)
{
    run("hits = 0");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(a->luaCallLuaField("onHit"), -1);
    run("function ProbeA:onHit() hits = hits + 1 end");
    EXPECT_EQ(a->luaCallLuaField("onHit"), 0);
    EXPECT_EQ(b->luaCallLuaField("onHit"), -1);
    EXPECT_EQ(eval("hits"), "1");
    EXPECT_EQ(g_lua.getTop(), 0);
}
