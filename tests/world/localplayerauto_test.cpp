// Auto-walks over the real asynchronous path finder: a walled map crossed
// with the test answering each step like the server, a long corridor whose
// path goes out in parts, and the answers that end an auto-walk.
#include <gtest/gtest.h>

#include "localplayerkit.h"
#include "world/minimap/minimap.h"

namespace {

class LocalPlayerAuto : public localplayerkit::PlayerWorld
{
protected:
    void SetUp() override
    {
        g_minimap.init();
        localplayerkit::PlayerWorld::SetUp();
    }
    void TearDown() override
    {
        localplayerkit::PlayerWorld::TearDown();
        g_minimap.clean();
    }
    static void wall(const Position& pos)
    {
        auto item = std::make_shared<Item>();
        item->setId(Wall);
        g_map.addThing(item, pos);
    }
    // Waits for the next path the player hands to the game.
    bool nextPath(size_t& seen)
    {
        const bool sent = pollUntil([&] { return host().autoWalks.size() > seen; });
        seen = host().autoWalks.size();
        return sent;
    }
    // The server takes each step of the path: every one must be a
    // neighbour's walkable square.
    void follow(const std::vector<Plx::Direction>& path)
    {
        for (const Plx::Direction direction : path) {
            const Position to = player->getServerPosition().translatedToDirection(direction);
            const TilePtr& tile = g_map.getTile(to);
            ASSERT_TRUE(tile && tile->isWalkable(true)) << "a step onto " << to.x << "," << to.y;
            serverMove(to);
            run(160);
        }
    }
};

} // namespace

TEST_F(LocalPlayerAuto, ArrivesAcrossAWalledMap)
{
    // A ring of wall round the floor, and three walls across it, each open
    // at the other end.
    for (int d = -10; d <= 10; ++d)
        for (const Position& p : {home.translated(d, -10), home.translated(d, 10), home.translated(-10, d),
                                  home.translated(10, d)})
            wall(p);
    for (int i = 0; i < 3; ++i) {
        const int x = home.x + 2 + 2 * i;
        for (int y = home.y - 9; y <= home.y + 9; ++y)
            if (i % 2 == 0 ? y != home.y + 9 : y != home.y - 9)
                wall(Position(x, y, home.z));
    }
    const Position goal = home.translated(8, 0);
    listen(*player, {"onAutoWalkFail"});
    EXPECT_TRUE(player->autoWalk(goal));
    EXPECT_TRUE(player->isAutoWalking());
    size_t seen = 0;
    ASSERT_TRUE(nextPath(seen));
    const auto& [path, start] = host().autoWalks[0];
    EXPECT_EQ(start, home);
    // Around the walls: far more than the 8 squares straight east.
    EXPECT_GT(path.size(), 30u);
    follow(path);
    EXPECT_EQ(player->getPosition(), goal);
    EXPECT_FALSE(player->isAutoWalking());
    EXPECT_EQ(takeEvents(), "");
    EXPECT_EQ(host().autoWalks.size(), 1u);
}

TEST_F(LocalPlayerAuto, ALongPathGoesOutInPartsOf127Steps)
{
    // A corridor 200 squares east of the player.
    floor(home.translated(11, 0), 190, 1);
    const Position goal = home.translated(200, 0);
    player->autoWalk(goal);
    size_t seen = 0;
    ASSERT_TRUE(nextPath(seen));
    const std::vector<Plx::Direction> first = host().autoWalks[0].first;
    ASSERT_EQ(first.size(), 127u);
    EXPECT_EQ(first, std::vector<Plx::Direction>(127, Plx::East));
    EXPECT_EQ(host().autoWalks[0].second, home);
    EXPECT_EQ(player->getLastAutoWalkPosition(), home.translated(127, 0));

    // At the end of the first part the rest is asked for from there.
    follow(std::vector<Plx::Direction>(first.begin(), first.end() - 1));
    EXPECT_EQ(host().autoWalks.size(), 1u);
    follow({first.back()});
    ASSERT_TRUE(nextPath(seen));
    EXPECT_EQ(host().autoWalks[1].second, home.translated(127, 0));
    EXPECT_EQ(host().autoWalks[1].first, std::vector<Plx::Direction>(73, Plx::East));
    follow(host().autoWalks[1].first);
    EXPECT_EQ(player->getPosition(), goal);
    EXPECT_FALSE(player->isAutoWalking());
}

TEST_F(LocalPlayerAuto, AnswersThatEndOrIgnoreAnAutoWalk)
{
    listen(*player, {"onAutoWalkFail"});
    // Boxed in by walls: no way there.
    const Position boxed = home.translated(5, 5);
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (dx || dy)
                wall(boxed.translated(dx, dy));
    // The finder's own answer for the same search.
    Plx::PathFindResult status = Plx::PathFindFound;
    g_map.findPathAsync(home, boxed, [&](PathFindResultPtr result) { status = result->status; });
    g_threadPool.wait();
    g_dispatcher.poll();
    ASSERT_NE(status, Plx::PathFindFound);

    player->autoWalk(boxed);
    EXPECT_TRUE(player->isAutoWalking());
    g_threadPool.wait();
    g_dispatcher.poll();
    EXPECT_EQ(takeEvents(), "onAutoWalkFail " + std::to_string(int(status)));
    EXPECT_FALSE(player->isAutoWalking());
    EXPECT_TRUE(host().autoWalks.empty());

    // A destination replaced before the answer came: only the new one's path.
    player->autoWalk(boxed);
    player->autoWalk(home.translated(3, 0));
    g_threadPool.wait();
    g_dispatcher.poll();
    EXPECT_EQ(takeEvents(), "");
    ASSERT_EQ(host().autoWalks.size(), 1u);
    EXPECT_EQ(host().autoWalks[0].first, std::vector<Plx::Direction>(3, Plx::East));

    // Stopped before the answer: nothing is sent.
    player->autoWalk(home.translated(4, 0));
    player->stopAutoWalk();
    g_threadPool.wait();
    g_dispatcher.poll();
    EXPECT_EQ(host().autoWalks.size(), 1u);
    EXPECT_EQ(takeEvents(), "");
}

TEST_F(LocalPlayerAuto, AFailedSearchAfterARefusalIsRetried)
{
    listen(*player, {"onAutoWalkFail", "onCancelWalk"});
    const Position goal = home.translated(6, 0);
    player->autoWalk(goal);
    size_t seen = 0;
    ASSERT_TRUE(nextPath(seen));
    // The server refuses; meanwhile the way closes.
    player->cancelWalk(Plx::East);
    EXPECT_EQ(player->getAutoWalkRetries(), 1);
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (dx || dy)
                wall(goal.translated(dx, dy));
    // The retry at 200 ms finds no way; with a retry made it searches again
    // 300 ms later instead of failing.
    run(200);
    g_threadPool.wait();
    g_dispatcher.poll();
    EXPECT_EQ(takeEvents(), "");
    EXPECT_TRUE(player->isAutoWalking());
    // The way opens again before the second retry.
    g_map.cleanTile(goal.translated(-1, 0));
    floor(goal.translated(-1, 0), 1, 1);
    run(299);
    g_threadPool.wait();
    g_dispatcher.poll();
    EXPECT_EQ(host().autoWalks.size(), seen);
    run(1);
    ASSERT_TRUE(nextPath(seen));
    EXPECT_EQ(takeEvents(), "");
    EXPECT_EQ(host().autoWalks.back().first.back(), Plx::East);
}
