// A new centre of the map puts a local player that stands on no tile back
// onto it, on the logic thread's next pass; a player its tile still lists,
// or one already there, is left alone.
#include <gtest/gtest.h>

#include <functional>

#include "localplayerkit.h"

namespace {

class Recentre : public localplayerkit::PlayerWorld
{
protected:
    void SetUp() override
    {
        PlayerWorld::SetUp();
        listen(*player, {"onAppear", "onDisappear"});
    }
    // The player somewhere its tile does not list it, as a server message
    // that moved it without placing it leaves it.
    void stray(const Position& to)
    {
        g_map.getTile(player->getPosition())->removeThing(player);
        g_dispatcher.poll();
        player->onAppear(); // not marked removed
        player->setPosition(to);
        g_dispatcher.poll();
        takeEvents();
    }
};

} // namespace

TEST_F(Recentre, AStrayedPlayerIsPutOnTheNewCentre)
{
    const Position away = home.translated(3, 0), centre = home.translated(1, 1);
    stray(away);
    g_map.setCentralPosition(centre);
    EXPECT_EQ(player->getPosition(), away) << "only on the next pass";
    g_dispatcher.poll();
    EXPECT_EQ(player->getPosition(), centre);
    EXPECT_EQ(player->getOldPosition(), away) << "it disappeared from where it stood";
    EXPECT_EQ(takeEvents(), "onDisappear; onAppear");
    EXPECT_FALSE(player->isRemoved());
    // Its pass after: nothing more.
    g_dispatcher.poll();
    EXPECT_EQ(takeEvents(), "");
}

TEST_F(Recentre, ARemovedPlayerAppearsWithoutDisappearingAgain)
{
    const Position centre = home.translated(2, 0);
    g_map.removeThing(player);
    g_dispatcher.poll();
    ASSERT_TRUE(player->isRemoved());
    ASSERT_EQ(takeEvents(), "onDisappear");
    ASSERT_FALSE(player->getOldPosition().isValid());
    g_map.setCentralPosition(centre);
    g_dispatcher.poll();
    EXPECT_EQ(player->getPosition(), centre);
    EXPECT_FALSE(player->isRemoved());
    EXPECT_EQ(takeEvents(), "onAppear");
    EXPECT_FALSE(player->getOldPosition().isValid()) << "no disappearance from the old square";
    g_dispatcher.poll();
    EXPECT_EQ(takeEvents(), "") << "no disappearance pending either";
    EXPECT_TRUE(player->getPosition() == centre && !player->isRemoved());
}

TEST_F(Recentre, PlayersLeftAlone)
{
    struct Case
    {
        const char* name;
        std::function<void()> act;
        Position expected;
    };
    const Position away = home.translated(3, 0);
    const Case cases[] = {
        {"on its tile", [&] { g_map.setCentralPosition(home.translated(1, 0)); }, home},
        {"the centre unchanged: nothing queued",
         [&] {
             stray(away);
             g_map.setCentralPosition(home);
         },
         away},
        {"already on the new centre",
         [&] {
             stray(away);
             g_map.setCentralPosition(away);
         },
         away},
        {"no local player",
         [&] {
             stray(away);
             host().localPlayer = nullptr;
             g_map.setCentralPosition(home.translated(1, 0));
         },
         away},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        g_dispatcher.poll();
        EXPECT_EQ(player->getPosition(), c.expected);
        EXPECT_EQ(takeEvents(), "");
        // Back on its square at the old centre for the next case.
        host().localPlayer = player;
        if (const TilePtr& tile = player->getTile(); tile && tile->hasThing(player))
            g_map.removeThing(player);
        g_dispatcher.poll();
        g_map.setCentralPosition(home);
        player->setPosition(home);
        g_map.addThing(player, home);
        g_dispatcher.poll();
        takeEvents();
    }
}

TEST_F(Recentre, ThePredictedPositionIsTheOneCompared)
{
    // Walking ahead onto a square the server has not confirmed, with the
    // centre moved there: the player is where the map is.
    player->preWalk(Plx::East);
    const Position ahead = home.translated(1, 0);
    ASSERT_EQ(player->getPosition(), ahead);
    g_map.removeThing(player);
    g_dispatcher.poll();
    takeEvents();
    g_map.setCentralPosition(ahead);
    g_dispatcher.poll();
    EXPECT_EQ(takeEvents(), "");
    EXPECT_EQ(player->getServerPosition(), home);
}
