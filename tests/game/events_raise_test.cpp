// How a raise reaches Lua: nothing converted without a handler, tables of
// handlers, results dropped, the thread guard, objects of their own class;
// and the extended-opcode messages of the protocol object.
#include "eventkit.h"

#include "base/core/dispatcher.h"
#include "base/core/thread.h"
#include "game/game.h"
#include "game/events/gameevents.h"
#include "lua/luainterface.h"
#include "world/creatures/creature.h"

using namespace gametest;

namespace {

// Counts its conversions to Lua.
struct Counted
{
    // Shared by all instances and not cleared by the fixture, so a test sets it to 0 before it
    // counts.
    static inline int pushes = 0;
};

} // namespace

// Stands outside the unnamed namespace because a specialization belongs to its template's
// namespace, and before the tests because it must be declared ahead of the first use that would
// instantiate it.
template<>
struct Conv<Counted>
{
    static int push(const Counted&)
    {
        ++Counted::pushes;
        // The value itself is not checked, but it must not be nil, or the list's length in Lua
        // would not be 3.
        luaconv::pushBoolean(true);
        return 1;
    }
};

namespace {

class RaiseTest : public eventkit::EventTest
{
protected:
    void TearDown() override
    {
        // -1 means that there is no Lua thread yet. Resetting it here covers a test that ended
        // early and would otherwise leave its index to the next one.
        g_luaThreadIndex = -1;
        eventkit::EventTest::TearDown();
    }
};

// Conversion costs time, so a raise must look for its handler before it touches the arguments. The
// first three rows end that search at different points with 0 conversions; the last converts each
// of the three elements.
TEST_F(RaiseTest, NoHandlerConvertsNothing)
{
    const std::vector<Counted> values(3);
    const struct
    {
        const char* name;
        const char* setup;
        int pushes;
    } rows[] = {
        {"no g_game", "g_game = nil", 0},
        {"g_game not a table", "g_game = 5", 0},
        {"no field", "g_game = {}", 0},
        {"handler set", "g_game = {onCounted = function(list) counted = #list end}", 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        run(row.setup);
        Counted::pushes = 0;
        // The early exits must also leave the Lua stack at the height they found it.
        const int top = g_lua.getTop();
        gameevents::raise("onCounted", values);
        EXPECT_EQ(Counted::pushes, row.pushes);
        EXPECT_EQ(g_lua.getTop(), top);
    }
    // Only the last row's handler sets this global, so 3 proves that it ran and got the whole
    // list.
    EXPECT_EQ(eval("counted"), "3");
    run("counted = nil");
}

// The handlers run in table order until one returns true; returning false or nothing passes the
// event on. Each handler gets the full arguments: 65535, 'Ann' and 3 join to "65535Ann3" in both.
TEST_F(RaiseTest, TableOfHandlersStopsAtTheFirstTrue)
{
    const struct
    {
        const char* first;
        const char* ran;
    } rows[] = {
        {"return true", "first"},
        {"return", "first second"},
        {"return false", "first second"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        run(std::string("ran = {} g_game = {onChannelEvent = {"
                        "function(id, text, kind) ran[#ran + 1] = 'first' seen1 = id .. text .. kind ") +
            row.first + " end, "
                        "function(id, text, kind) ran[#ran + 1] = 'second' seen2 = id .. text .. kind end}}");
        gameevents::onChannelEvent(65535, "Ann", 3);
        EXPECT_EQ(eval("table.concat(ran, ' ')"), row.ran);
        EXPECT_EQ(eval("seen1"), "65535Ann3");
        if (std::string(row.ran).find("second") != std::string::npos)
            EXPECT_EQ(eval("seen2"), "65535Ann3");
        // Cleared so that the next row cannot pass on values left by this one.
        run("seen1, seen2 = nil, nil");
    }
}

// A raise drops whatever its handler returns, be it several values or a table, and an error in the
// handler ends in the log without reaching the caller.
TEST_F(RaiseTest, ResultsAndErrorsLeaveTheStackAsBefore)
{
    for (const char* body : {"return 1, 2, 3", "return {}", "error('broken handler')"}) {
        SCOPED_TRACE(body);
        run(std::string("g_game = {onPassiveData = function() ") + body + " end}");
        LogCapture log;
        const int top = g_lua.getTop();
        gameevents::onPassiveData(1, 2, true);
        EXPECT_EQ(g_lua.getTop(), top);
        g_dispatcher.poll(); // the log's observers hear on the dispatcher
        // Compares two booleans: the message must be logged for the row that raises an error and
        // be absent for the others.
        EXPECT_EQ(log.all().find("broken handler") != std::string::npos, std::string(body).find("error") == 0);
    }
}

TEST_F(RaiseTest, OffTheLuaThreadOnlyWarns)
{
    catchEvent("onChannelEvent");
    // Any index other than the current one makes this thread look like a foreign one, so no second
    // thread is needed.
    g_luaThreadIndex = ThreadIndex(currentThreadIndex() + 1);
    {
        LogCapture log;
        gameevents::onChannelEvent(1, "a", 2);
        g_dispatcher.poll();
        EXPECT_EQ(log.lines(Fw::LogWarning),
                  std::vector<std::string>{
                      "CallGlobalField(g_game, onChannelEvent) is being called outside the context of the lua call."});
        EXPECT_TRUE(log.lines(Fw::LogError).empty());
    }
    g_luaThreadIndex = -1;
    EXPECT_EQ(calls("onChannelEvent"), 0);
    // Before the logic loop runs there is no Lua thread: the call goes through.
    gameevents::onChannelEvent(1, "a", 2);
    EXPECT_EQ(calls("onChannelEvent"), 1);
    // The third case, the Lua thread's own index, must let the call through just as -1 did. The
    // count goes 0, 1, 2 over the three cases.
    g_luaThreadIndex = currentThreadIndex();
    gameevents::onChannelEvent(1, "a", 2);
    EXPECT_EQ(calls("onChannelEvent"), 2);
}

// The literal gives only key 2, so arguments 1 and 3 must be nil while n still counts them.
// Position(65535, 65535, 255) thus arrives as nil, whereas an x of 65535 alone still makes a
// table. The monster is passed as a CreaturePtr, yet Lua must see its own class, Monster.
TEST_F(RaiseTest, PositionsAndObjectsTakeTheirForms)
{
    catchEvents({"onTeleport", "onAttackingCreatureChange"});
    gameevents::onTeleport(nullptr, Position(65535, 10, 7), Position(65535, 65535, 255));
    EXPECT_EQ(callDiffers("onTeleport", "{n = 3, [2] = {x = 65535, y = 10, z = 7}}"), "");
    const CreaturePtr monster = std::make_shared<Monster>();
    gameevents::onAttackingCreatureChange(monster, nullptr);
    EXPECT_EQ(callDiffers("onAttackingCreatureChange", "{n = 2, object('Monster')}"), "");
}

class ExtendedOpcodeTest : public RaiseTest
{
protected:
    void SetUp() override
    {
        RaiseTest::SetUp();
        setGame(1310, {});
    }
    void TearDown() override
    {
        // Drops the globals that refer to the protocol object and collects them, so that Lua lets
        // go of it before m_protocol does.
        run("protocol = nil hooked = nil collectgarbage()");
        m_protocol.reset();
        RaiseTest::TearDown();
    }
    std::shared_ptr<TestProtocolGame> m_protocol;
};

// Opcode 0 switches extended opcodes on and 2 is taken as a ping answer, which logs an error
// because no ping is outstanding. Neither reaches the hook; 1, 3 and 255 do.
TEST_F(ExtendedOpcodeTest, ZeroEnablesTwoAnswersOthersGoToTheHook)
{
    const struct
    {
        uint8_t opcode;
        // One buffer holds a zero byte and is built with its length, 3; without it the string
        // would end after "a". It must reach Lua whole.
        std::string buffer;
        bool enabled;
        const char* pingError; // logged by the ping answer when none is outstanding
        const char* hooked;
    } rows[] = {
        {0, "x", true, nullptr, "{}"},
        {2, "", false, "Got an invalid ping from server", "{}"},
        {1, "", false, nullptr, "{{'TestProtocolGame', n = 2, 1, ''}}"},
        {3, std::string("a\0b", 3), false, nullptr, "{{'TestProtocolGame', n = 2, 3, 'a\\0b'}}"},
        {255, "z", false, nullptr, "{{'TestProtocolGame', n = 2, 255, 'z'}}"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(int(row.opcode));
        run("hooked = {}");
        // A new object for each row, since the flag that opcode 0 sets would otherwise carry over
        // to the rows after it.
        m_protocol = std::make_shared<TestProtocolGame>();
        g_lua.pushObject(m_protocol);
        g_lua.setGlobal("protocol");
        // The hook is a field set on the object from Lua. Each record holds the class name first
        // and then the arguments, while n counts only the arguments after self:
        // {'TestProtocolGame', n = 2, 1, ''}.
        run("function protocol.onExtendedOpcode(self, ...) "
            "hooked[#hooked + 1] = {self:getClassName(), n = select('#', ...), ...} end");
        LogCapture log;
        m_protocol->onExtendedOpcodeMessage(row.opcode, row.buffer);
        g_dispatcher.poll();
        EXPECT_EQ(m_protocol->isExtendedOpcodesEnabled(), row.enabled);
        EXPECT_EQ(log.lines(Fw::LogError),
                  row.pingError ? std::vector<std::string>{row.pingError} : std::vector<std::string>{});
        EXPECT_EQ(eval(std::string("eventDiff(hooked, ") + row.hooked + ", 'hooked')"), "");
    }
}

} // namespace

namespace {

// The protocol's hook has a thread guard of its own, with a different warning from that of the
// g_game events.
TEST_F(ExtendedOpcodeTest, OffTheLuaThreadTheHookOnlyWarns)
{
    const auto protocol = std::make_shared<TestProtocolGame>();
    g_lua.pushObject(protocol);
    g_lua.setGlobal("protocol");
    run("hooked = 0 function protocol.onExtendedOpcode() hooked = hooked + 1 end");
    g_luaThreadIndex = ThreadIndex(currentThreadIndex() + 1);
    LogCapture log;
    protocol->onExtendedOpcodeMessage(1, "data");
    g_luaThreadIndex = -1;
    g_dispatcher.poll();
    EXPECT_EQ(log.lines(Fw::LogWarning),
              std::vector<std::string>{
                  "LuaCallLuaField(onExtendedOpcode) is being called outside the context of the lua call."});
    EXPECT_EQ(eval("hooked"), "0");
    // The same call on the same object now reaches the hook, so the 0 before came from the guard
    // and not from a hook that was never set.
    protocol->onExtendedOpcodeMessage(1, "data");
    EXPECT_EQ(eval("hooked"), "1");
}

} // namespace
