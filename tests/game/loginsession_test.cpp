// A whole login against our game peer's loopback server over the real
// connection: the challenge, the login answer, pending and enter game, the
// player's state and inventory, a ping and the death, in the order the
// events arrive, with and without the challenge and the pending step.
#include <algorithm>
#include <set>

#include "gamefixture.h"

#include "base/core/clock.h"
#include "game/game.h"
#include "game/events/tap.h"
#include "messagecases.h"
#include "base/stdext/time.h"
#include "support/command.h"
#include "support/files.h"
#include "world/creatures/localplayer.h"
#include "world/map/map.h"
#include "support/paths.h"

using namespace gametest;
using nlohmann::json;

namespace {

// The longest wait for one line from the peer, LOGIN or CLOSED. A peer that stays silent then
// fails an assertion instead of hanging the run.
constexpr auto LoginPeerWait = std::chrono::seconds(15);

// Puts the global clock under the test's control: g_clock reads m_clock, which the test moves by
// hand. The peer runs its side over a real loopback socket, so waiting is done by pumping the
// client until something is seen.
class LoginSessionTest : public GameTest
{
protected:
    void SetUp() override { g_clock.setSource(&m_clock); }
    void TearDown() override
    {
        // The base class tears down while the manual clock is still the source. The source is
        // cleared afterwards, because g_clock holds a bare pointer to m_clock, which dies with the
        // fixture.
        GameTest::TearDown();
        g_clock.setSource(nullptr);
    }
    ManualClock m_clock{1'000'000'000};
};

// The events this run's messages raise; others (the map's) may come between.
std::vector<std::string> ofInterest(const std::vector<GameEventTap::Event>& events)
{
    static const std::set<std::string> names = {"onStoreInit",  "onLogin",   "onPendingGame",        "onEnterGame",
                                                "onGameStart",  "onPing",    "updateInventoryItems", "onDeath",
                                                "onLoginError", "onGameEnd"};
    std::vector<std::string> out;
    // The name is the text up to the first blank: "onDeath 0 100" gives onDeath. Without a blank
    // find returns npos and substr takes the whole text. The arguments stay in the result.
    for (const std::string& text : messagecases::eventTexts(events))
        if (names.count(text.substr(0, text.find(' '))))
            out.push_back(text);
    return out;
}

bool seen(const GameEventTap& tap, const std::string& name)
{
    return !tap.named(name).empty();
}

TEST_F(LoginSessionTest, FromTheChallengeToTheDeath)
{
    const json sessions = json::parse(dvtest::readFile(dvtest::sourceDir() + "/tools/gamepeer/sessions/login-full.json"));
    dvtest::GamePeer peer(sessions, authText());
    ASSERT_NE(peer.port(), 0) << peer.output();
    // Indexed by session, like sent below, so the session file may not hold more sessions than
    // these lists have entries. The second session has no store, challenge or pending step, and so
    // no sendEnterGame from us.
    const std::vector<std::vector<std::string>> wanted = {
        {"onStoreInit http://store.test 25", "onLogin", "onPendingGame", "onEnterGame", "onGameStart",
         "updateInventoryItems", "onPing", "onDeath 0 100"},
        {"onLogin", "onEnterGame", "onGameStart", "updateInventoryItems", "onPing", "onDeath 0 100"},
    };
    const std::vector<std::string> sent[] = {{"sendEnterGame", "sendChangeFightModes", "sendPingBack"},
                                             {"sendChangeFightModes", "sendPingBack"}};
    for (size_t i = 0; i < sessions.size(); ++i) {
        const json& session = sessions[i];
        SCOPED_TRACE(session.at("features").dump());
        setGame(session.at("client").get<uint16_t>(), session.at("features").get<std::vector<int>>());
        // Made before the login and anew for each session, so it catches the first events and none
        // of the session before.
        GameEventTap tap;
        g_game.loginWorld("acc", "pw", "Testworld", "127.0.0.1", peer.port(), "Knight", "", "");
        // pumpOnce keeps our client running during the wait; without it the login could not go out
        // in this same thread.
        const json login = peer.waitJson("LOGIN", int(i), LoginPeerWait, pumpOnce);
        ASSERT_FALSE(login.is_null()) << peer.output();
        if (i == 0) {
            // The login message went out on the challenge, with its values.
            EXPECT_EQ(login.value("challengeTimestamp", 0u), 1234567890u);
            EXPECT_EQ(login.value("challengeRandom", 0), 77);
            EXPECT_FALSE(login.contains("challenge")) << login.dump();
            EXPECT_NEAR(double(g_game.getServerTimeOffset()), double(1234567890 - stdext::time_seconds()), 2.0);
        }
        // The inventory comes after the login and the game start, so the player's values are
        // checked once it has arrived.
        ASSERT_TRUE(pumpUntil([&] { return seen(tap, "updateInventoryItems"); })) << peer.output();
        const LocalPlayerPtr player = g_game.getLocalPlayer();
        ASSERT_TRUE(player);
        EXPECT_EQ(player->getId(), 268435557u);
        EXPECT_EQ(g_game.getServerBeat(), 60);
        EXPECT_TRUE(player->isPremium());
        EXPECT_EQ(player->getSpells(), (std::vector<uint16_t>{1, 2, 3}));
        EXPECT_EQ(player->getHealth(), 150u);
        EXPECT_EQ(player->getFreeCapacity(), 400u);
        EXPECT_EQ(player->getLevel(), 8);
        EXPECT_EQ(player->getMana(), 35u);
        EXPECT_EQ(player->getMagicLevel(), 3);
        EXPECT_EQ(player->getSkillLevel(6), 15);
        EXPECT_EQ(player->getSkillLevelPercent(6), 40);
        EXPECT_EQ(player->getInventoryCount(100, 0), 42u);

        // A step under way when the death comes.
        player->setSpeed(220);
        // The test does not move m_clock between this step and the death, so the walk is not ended
        // by time running out.
        player->walk(Position(100, 100, 7), Position(101, 100, 7));
        EXPECT_TRUE(player->isWalking());
        ASSERT_TRUE(pumpUntil([] { return g_game.isDead(); })) << peer.output();
        EXPECT_FALSE(player->isWalking()) << "death stops the walk";
        EXPECT_EQ(ofInterest(tap.events()), wanted[i]);
        EXPECT_EQ(tap.named("onGameStart").size(), 1u);
        // The map description centres the world and says so.
        const auto teleports = tap.named("onTeleport");
        ASSERT_EQ(teleports.size(), 1u);
        EXPECT_EQ(std::any_cast<Position>(teleports[0].args[1]), Position(100, 100, 7));
        EXPECT_EQ(g_map.getCentralPosition(), Position(100, 100, 7));

        g_game.forceLogout();
        // The clock stands still unless moved, so work that the logout timed by g_clock could not
        // come due without this push.
        m_clock.advanceMillis(2000);
        pumpOnce();
        // Wait for the connection to be closed before reading the peer's output, so that the RECV
        // lines of this session are complete.
        ASSERT_FALSE(peer.waitLine("CLOSED " + std::to_string(i), 0, LoginPeerWait, pumpOnce).empty()) << peer.output();
        std::vector<std::string> names;
        // The comma ends the number: without it connection 1 would also match 10.
        const std::string tag = "\"connection\": " + std::to_string(i) + ",";
        // A line reads "RECV sendPingBack ...". The name starts at 5 and the next blank is at 17,
        // so 12 characters are taken.
        for (const std::string& line : dvtest::lines(peer.output()))
            if (line.rfind("RECV ", 0) == 0 && line.find(tag) != std::string::npos)
                names.push_back(line.substr(5, line.find(' ', 5) - 5));
        EXPECT_EQ(names, sent[i]) << peer.output();
    }
    EXPECT_EQ(peer.output().find("ERROR"), std::string::npos) << peer.output();
}

} // namespace
