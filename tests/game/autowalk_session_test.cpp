// The local player's auto-walks on a logged-in connection, with the real
// asynchronous path finder over a small map and the clock under the test:
// every message the walk sends decoded by our game peer from the message
// tables. A check that nothing was sent sends a marker of its own: the next
// message the peer reads must be that one.
#include "gamefixture.h"

#include "assets/thingtypemanager.h"
#include "base/core/clock.h"
#include "base/core/outfit.h"
#include "base/core/dispatcher.h"
#include "base/core/threadpool.h"
#include "base/resources/resourcemanager.h"
#include "game/game.h"
#include "game/protocol/messagemodes.h"
#include "lua/luainterface.h"
#include "support/makeassets.h"
#include "support/tempdir.h"
#include "world/things/item.h"
#include "world/creatures/localplayer.h"
#include "world/map/map.h"
#include "world/minimap/minimap.h"
#include "world/standinworldhost.h"
#include "world/tiles/tile.h"

using namespace gametest;
using nlohmann::json;

namespace {

// The world's questions about the game answered by g_game, as the client's
// own host does; the rest (the ping among them) by the stand-in.
class GameHost : public StandInWorldHost
{
public:
    LocalPlayerPtr getLocalPlayer() const override { return g_game.getLocalPlayer(); }
    uint8_t getWalkMaxSteps() const override { return g_game.getWalkMaxSteps(); }
    bool walk(Plx::Direction direction) override { return g_game.walk(direction); }
    void autoWalk(const std::vector<Plx::Direction>& directions, const Position& start) override
    {
        g_game.autoWalk(directions, start);
    }
    void stop() override { g_game.stop(); }
    bool takeKeyboardWalkStop() override { return g_game.takeKeyboardWalkStop(); }
};

class AutoWalkSession : public GameTest
{
protected:
    static constexpr uint16_t Ground = 103, Wall = 105;

    void SetUp() override
    {
        g_clock.setSource(&m_clock);
        m_clock.setMillis(50000);
        g_clock.update();
        setWorldHost(&m_host);
        // Item types 100 to 105: 103 a ground of speed 100, 105 one never walked on.
        dvtest::makeAssets({"things", m_things.dir() + "things.dat", "-"},
                           R"({"version": 1098, "features": [], "header": [4660, 105, 1, 1, 1], "records": [{}, {}, {}, )"
                           R"({"attrs": [["ground", 100]]}, {"attrs": [["ground", 100], ["floorChange"]]}, )"
                           R"({"attrs": [["ground", 100], ["notWalkable"]]}, {"category": 1}, {"category": 2}, {"category": 3}]})");
        setGame(1098, {63});
        buildMessageModes(1098);
        ASSERT_TRUE(g_resources.addSearchPath(m_things.string(), true));
        ASSERT_TRUE(g_things.loadDat("/things"));
        g_minimap.init();
        g_lua.runBuffer("notes = {} function note(...) local t = {} for i = 1, select('#', ...) do "
                        "t[#t + 1] = tostring((select(i, ...))) end notes[#notes + 1] = table.concat(t, ' ') end",
                        "=autowalk");

        json session = {{"client", 1098}, {"features", {63}}, {"steps", {{{"login", json::object()}}, {{"expect", 1 << 20}}}}};
        m_peer = std::make_unique<dvtest::GamePeer>(json::array({session}), authText());
        ASSERT_NE(m_peer->port(), 0) << m_peer->output();
        g_game.loginWorld("4711", "pw", "Testworld", "127.0.0.1", m_peer->port(), "Knight Rho", "", "");
        ASSERT_FALSE(m_peer->waitLine("LOGIN ", 0, std::chrono::seconds(15), pumpOnce).empty()) << m_peer->output();
        ASSERT_TRUE(pumpUntil([] { return g_game.getProtocolGame() && g_game.getProtocolGame()->isConnected(); }));
        g_game.processGameStart();
        ASSERT_EQ(next().rfind("RECV sendChangeFightModes {", 0), 0u);

        player = g_game.getLocalPlayer();
        ASSERT_TRUE(player);
        player->setId(268435557);
        Outfit look;
        look.setCategory(ThingCategoryCreature);
        look.setId(1);
        player->setOutfit(look, false);
        g_map.setCentralPosition(home);
        floor(home.translated(-8, -6), 18, 14);
        g_map.addThing(player, home);
        // Ground speed 100 at speed 1000: steps of 100 ms.
        player->setSpeed(1000);
        for (const char* field : {"onAutoWalkFail", "onCancelWalk"}) {
            g_lua.loadFunction(std::string("function(self, ...) note('") + field + "', ...) end");
            player->luaSetField(field);
        }
    }
    void TearDown() override
    {
        if (player) {
            player->stopAutoWalk();
            player->resetPreWalk();
        }
        g_threadPool.wait();
        pumpOnce();
        GameTest::TearDown();
        for (const TilePtr& tile : g_map.getTiles(-1)) {
            tile->clean();
            g_map.cleanTile(tile->getPosition());
        }
        g_map.setCentralPosition(Position());
        g_minimap.clean();
        g_things.terminate();
        g_resources.removeSearchPath(m_things.string());
        setWorldHost(nullptr);
        g_clock.setSource(nullptr);
    }

    static void floor(const Position& corner, int w, int h)
    {
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y)
                g_map.addThing(Item::create(Ground), corner.translated(x, y));
    }
    static void wall(const Position& at) { g_map.addThing(Item::create(Wall), at); }
    static void boxIn(const Position& at)
    {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (dx || dy)
                    wall(at.translated(dx, dy));
    }
    static void unbox(const Position& at)
    {
        g_map.cleanTile(at);
        g_map.addThing(Item::create(Ground), at);
    }

    // The next message the peer read, as its RECV line.
    std::string next()
    {
        const std::string line = m_peer->waitLine("RECV ", m_received, std::chrono::seconds(15), pumpOnce);
        ++m_received;
        return line;
    }
    // The next message's fields; fails unless it is `name`.
    json expectNext(const std::string& name)
    {
        const std::string line = next();
        EXPECT_EQ(line.rfind("RECV " + name + " {", 0), 0u) << line << "\n" << m_peer->output();
        return line.find('{') == std::string::npos ? json() : json::parse(line.substr(line.find('{')));
    }
    // Nothing went out since the last message read: the marker comes next.
    void expectNothingSent()
    {
        g_game.getProtocolGame()->sendPingBack();
        expectNext("sendPingBack");
    }
    // The path searches started so far have answered on the logic thread.
    static void settle()
    {
        g_threadPool.wait();
        pumpOnce();
    }
    // The clock on by ms, a pass each millisecond; searches answered at once.
    void run(int64_t ms)
    {
        for (int64_t i = 0; i < ms; ++i) {
            m_clock.advanceMillis(1);
            pumpOnce();
            settle();
        }
    }
    static std::string takeNotes()
    {
        g_lua.evaluateExpression("table.concat(notes, '; ')");
        std::string out = g_lua.popString();
        g_lua.runBuffer("notes = {}", "=autowalk");
        return out;
    }
    static std::vector<std::string> steps(size_t n, const std::string& direction)
    {
        return std::vector<std::string>(n, direction);
    }

    const Position home{100, 100, 7};
    LocalPlayerPtr player;
    ManualClock m_clock;
    GameHost m_host;
    dvtest::TempDir m_things{"autowalk"};
    std::unique_ptr<dvtest::GamePeer> m_peer;
    int m_received = 0;
};

} // namespace

TEST_F(AutoWalkSession, APathGoesOutAndAReplacedOneDoesNot)
{
    player->autoWalk(home.translated(4, 2));
    // Replaced before the first search answered: only the second path leaves.
    player->autoWalk(home.translated(-3, 0));
    settle();
    EXPECT_EQ(expectNext("sendAutoWalk").value("steps", json()), json(steps(3, "W")));
    expectNothingSent();
    // Stopped before its answer: nothing leaves.
    player->autoWalk(home.translated(0, 4));
    player->stopAutoWalk();
    settle();
    expectNothingSent();
    EXPECT_EQ(takeNotes(), "");
}

TEST_F(AutoWalkSession, ALongPathLeavesAs127Steps)
{
    // A corridor 200 squares east, beyond the area the map keeps in view.
    floor(home.translated(10, 0), 191, 1);
    player->autoWalk(home.translated(200, 0));
    settle();
    EXPECT_EQ(expectNext("sendAutoWalk").value("steps", json()), json(steps(127, "E")));
    EXPECT_EQ(player->getLastAutoWalkPosition(), home.translated(127, 0));
    expectNothingSent();
}

TEST_F(AutoWalkSession, SearchesThatGiveUp)
{
    // Found through squares never seen, from the first step on (a single
    // square of floor 6 to stand on): a success without a step to send.
    const Position island(100, 100, 6);
    floor(island, 1, 1);
    g_map.removeThing(player);
    g_map.addThing(player, island);
    ASSERT_EQ(player->getPosition(), island);
    player->autoWalk(island.translated(15, 0));
    settle();
    EXPECT_EQ(takeNotes(), "onAutoWalkFail 0");
    EXPECT_FALSE(player->isAutoWalking());
    expectNothingSent();
    g_map.removeThing(player);
    g_map.addThing(player, home);

    // No way there, for a walk the player started: given up at once.
    const Position boxed = home.translated(4, 3);
    boxIn(boxed);
    player->autoWalk(boxed);
    settle();
    const std::string failed = takeNotes();
    EXPECT_EQ(failed.rfind("onAutoWalkFail ", 0), 0u) << failed;
    EXPECT_NE(failed, "onAutoWalkFail 0");
    EXPECT_FALSE(player->isAutoWalking());
    expectNothingSent();
}

TEST_F(AutoWalkSession, AfterARefusalAFailedSearchIsRetriedEvery300Ms)
{
    const Position goal = home.translated(5, 0);
    player->autoWalk(goal);
    settle();
    ASSERT_EQ(expectNext("sendAutoWalk").value("steps", json()), json(steps(5, "E")));
    // The server refuses the walk; meanwhile the way closes.
    boxIn(goal);
    player->cancelWalk(Plx::East);
    expectNext("sendStop");
    EXPECT_EQ(player->getAutoWalkRetries(), 1);
    // The retry 200 ms on fails, and so does each one 300 ms after it.
    run(200 + 3 * 300);
    EXPECT_EQ(takeNotes(), "");
    EXPECT_TRUE(player->isAutoWalking());
    expectNothingSent();
    // Opened between two tries: the path leaves on the next one, not before.
    unbox(goal.translated(-1, 0));
    run(299);
    expectNothingSent();
    run(1);
    EXPECT_EQ(expectNext("sendAutoWalk").value("steps", json()), json(steps(5, "E")));
    EXPECT_EQ(player->getAutoWalkRetries(), 1) << "a failed search does not count";
    expectNothingSent();
}

TEST_F(AutoWalkSession, RefusedWalksAreRetriedFourTimesInARow)
{
    // Without a destination nothing is retried and nothing sent.
    EXPECT_FALSE(player->retryAutoWalk());
    expectNothingSent();

    const Position goal = home.translated(0, 5);
    player->autoWalk(goal);
    settle();
    ASSERT_EQ(expectNext("sendAutoWalk").value("steps", json()), json(steps(5, "S")));
    for (int refusal = 1; refusal <= 5; ++refusal) {
        SCOPED_TRACE(refusal);
        player->cancelWalk(Plx::South);
        expectNext("sendStop");
        if (refusal == 5) {
            EXPECT_EQ(takeNotes(), "onCancelWalk 2");
            EXPECT_FALSE(player->isAutoWalking());
            break;
        }
        EXPECT_EQ(takeNotes(), "");
        run(199);
        expectNothingSent();
        run(1);
        EXPECT_EQ(expectNext("sendAutoWalk").value("steps", json()), json(steps(5, "S")));
    }
    run(1000);
    expectNothingSent();
    // With a destination but the retries used up: the stop still goes.
    player->autoWalk(goal, true);
    settle();
    expectNext("sendAutoWalk");
    EXPECT_FALSE(player->retryAutoWalk());
    expectNext("sendStop");
    EXPECT_FALSE(player->isAutoWalking());
    expectNothingSent();
}

// A refusal while a retried search is under way, then the search fails: the
// retry it schedules replaces the pending one. Kept queued, the older one
// would restart the walk after the player stopped it.
TEST_F(AutoWalkSession, AStoppedWalkStaysStopped)
{
    const Position goal = home.translated(6, 0);
    player->autoWalk(goal);
    settle();
    expectNext("sendAutoWalk");
    boxIn(goal);
    player->cancelWalk(Plx::East);
    expectNext("sendStop");
    // The retry fires and searches; before it answers the server refuses again.
    for (int i = 0; i < 200; ++i) {
        m_clock.advanceMillis(1);
        pumpOnce();
    }
    unbox(goal.translated(-1, 0));
    player->cancelWalk(Plx::East);
    expectNext("sendStop");
    settle(); // that search fails: boxed when it started
    player->stopAutoWalk();
    unbox(goal.translated(-1, 1));
    run(1500);
    expectNothingSent();
    EXPECT_FALSE(player->isAutoWalking());
    EXPECT_EQ(takeNotes(), "");
}

TEST_F(AutoWalkSession, UnconfirmedStepsAreGivenUpAfterTheStepOrThePing)
{
    struct Row
    {
        uint16_t speed; // over ground speed 100
        int ping;
        int delay;
    };
    // Steps of 150 ms and 1200 ms.
    const Row rows[] = {{667, -1, 300}, {667, 400, 500}, {84, -1, 1000}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.delay);
        player->setSpeed(row.speed);
        ASSERT_EQ(player->getStepDuration(true), row.delay == 1000 ? 1200 : 150);
        m_host.ping = row.ping;
        player->preWalk(Plx::North);
        run(row.delay - 1);
        EXPECT_TRUE(player->isPreWalking());
        run(1);
        EXPECT_FALSE(player->isPreWalking());
        EXPECT_EQ(player->getPosition(), home);
        run(1500);
    }
    // Confirmed in time: the give-up is cancelled.
    m_host.ping = -1;
    player->setSpeed(667);
    player->preWalk(Plx::North);
    run(100);
    g_map.removeThing(player);
    player->setWalkOnNextAppear(true);
    g_map.addThing(player, home.translated(0, -1));
    run(1000);
    EXPECT_EQ(player->getPosition(), home.translated(0, -1));
    EXPECT_FALSE(player->isPreWalking());
    expectNothingSent();
}
