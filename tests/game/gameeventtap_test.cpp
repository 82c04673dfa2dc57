// The tap sees each raise's name and native arguments before Lua does, and
// alone sees the events that have no Lua form yet.
#include "gamefixture.h"

#include "game/events/gameevents.h"
#include "game/events/tap.h"
#include "lua/luainterface.h"

using namespace gametest;

namespace {

class EventTapTest : public GameTest
{
protected:
    // Defines a g_game that knows onUse alone and writes its arguments as one line, so the tests
    // can compare what Lua got with what the tap got.
    void SetUp() override
    {
        g_lua.runBuffer(R"(
            gameEventList = {}
            g_game = {onUse = function(pos, id, stack, index)
                gameEventList[#gameEventList + 1] = table.concat({'onUse', pos.x, pos.y, pos.z, id, stack, index}, ' ')
            end}
        )", "=tapTest");
    }
};

TEST_F(EventTapTest, HandsNameAndNativesToTheTapThenLua)
{
    GameEventTap tap;
    gameevents::onUse(Position(65535, 10, 7), 3031, 2, -1);

    ASSERT_EQ(tap.events().size(), 1u);
    const auto& event = tap.events()[0];
    EXPECT_EQ(event.name, "onUse");
    ASSERT_EQ(event.args.size(), 4u);
    // any_cast throws unless the stored type matches exactly, so these lines check the native
    // types as well as the values.
    EXPECT_EQ(std::any_cast<Position>(event.args[0]), Position(65535, 10, 7));
    EXPECT_EQ(std::any_cast<int>(event.args[1]), 3031);
    EXPECT_EQ(std::any_cast<int>(event.args[2]), 2);
    EXPECT_EQ(std::any_cast<int>(event.args[3]), -1);
    EXPECT_EQ(gameEvents(), (std::vector<std::string>{"onUse 65535 10 7 3031 2 -1"}));
}

TEST_F(EventTapTest, TapOnlyEventsNeverReachLua)
{
    GameEventTap tap;
    // Uses a name that has a Lua handler, so the empty list shows that Lua was bypassed and not
    // merely that no handler was found.
    gameevents::tapOnly("onUse", Position(1, 2, 3), 4, 5, 6);
    EXPECT_EQ(tap.named("onUse").size(), 1u);
    EXPECT_TRUE(gameEvents().empty());
}

TEST_F(EventTapTest, NestedTapsRestoreTheOuterOne)
{
    EXPECT_EQ(GameEventTap::current(), nullptr);
    GameEventTap outer;
    {
        GameEventTap inner;
        // While the inner tap lives it takes the event and the outer one gets nothing, which is
        // why the outer tap counts one onPing below although two were raised.
        gameevents::onPing();
        EXPECT_EQ(inner.events().size(), 1u);
    }
    EXPECT_EQ(GameEventTap::current(), &outer);
    gameevents::onPing();
    EXPECT_EQ(outer.named("onPing").size(), 1u);
    outer.clear();
    EXPECT_TRUE(outer.events().empty());
}

} // namespace
