// A server that floods effects and missiles as fast as the client reads,
// against our game peer: each frame one message with 20 effects and 21
// missiles. Every pass of the logic thread stays short while they pile up,
// and the player's says are echoed back in the meantime.
#include <cstdio>
#include <ctime>

#include "gamefixture.h"

#include "assets/thingtypemanager.h"
#include "base/core/dispatcher.h"
#include "base/resources/resourcemanager.h"
#include "game/game.h"
#include "support/makeassets.h"
#include "support/tempdir.h"
#include "world/map/map.h"
#include "world/tiles/tile.h"

using namespace gametest;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

constexpr uint16_t Version = 1300; // the typed list of 0x83
// Long enough for the missiles in flight to reach their steady count many
// times over; short for CI.
constexpr int FloodSeconds = 3;
constexpr int SaysDuringTheFlood = (FloodSeconds - 1) * 4;

// The thread's own processor time: what a pass costs, however busy the
// machine is with other work (the peer among it).
std::chrono::nanoseconds threadTime()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

json floodSession()
{
    // Entries of the typed list: type 3 an effect, type 4 a missile out to (dx, dy).
    json entries = json::array();
    for (int i = 0; i < 20; ++i)
        entries.push_back({3, 1});
    for (int i = 0; i < 21; ++i)
        entries.push_back({4, 1, 1 + i % 7, -1 - i % 5});
    const json message = {{"message", "magic_effect"}, {"position", {100, 100, 7}}, {"entries", entries}};
    return {{"client", Version},
            {"features", {2}},
            {"steps",
             {{{"login", json::object()}},
              {{"flood", {{"send", message}, {"seconds", FloodSeconds}, {"echo", {{"name", "Echo"}}}}}},
              {{"close", json::object()}}}}};
}

class EffectFloodSession : public GameTest
{
protected:
    void SetUp() override
    {
        // One effect type and one missile type, loaded as version 1098 reads them.
        setGame(1098, {});
        dvtest::makeAssets({"things", m_things.dir() + "things.dat", "-"},
                           R"({"version": 1098, "features": [], "header": [4660, 100, 1, 1, 1], )"
                           R"("records": [{}, {"category": 1}, {"category": 2}, {"category": 3}]})");
        ASSERT_TRUE(g_resources.addSearchPath(m_things.string(), true));
        ASSERT_TRUE(g_things.loadDat("/things"));
        catchGameEvents();
    }
    void TearDown() override
    {
        GameTest::TearDown();
        g_map.clean();
        g_map.setCentralPosition(Position());
        g_things.terminate();
        g_resources.removeSearchPath(m_things.string());
    }

    static size_t missilesInFlight() { return g_map.getFloorMissiles(7).size(); }

    dvtest::TempDir m_things{"effectflood"};
};

} // namespace

TEST_F(EffectFloodSession, EveryPassStaysShortAndSaysAreEchoedDuringTheFlood)
{
    dvtest::GamePeer peer(json::array({floodSession()}), authText());
    ASSERT_NE(peer.port(), 0) << peer.output();
    setGame(Version, {2});
    g_map.setCentralPosition(Position(100, 100, 7));
    g_game.loginWorld("acc", "pw", "Testworld", "127.0.0.1", peer.port(), "Knight", "", "");

    std::chrono::nanoseconds longest{}, ending{};
    size_t most = 0;
    int said = 0, passes = 0;
    auto nextSay = std::chrono::steady_clock::now();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(FloodSeconds + 30);
    while (g_game.getProtocolGame() && std::chrono::steady_clock::now() < end) {
        const auto start = threadTime();
        pumpOnce();
        g_mapTextDispatcher.poll();
        // The pass that ends the game frees all that is in flight at once.
        std::chrono::nanoseconds& slot = g_game.isOnline() ? longest : ending;
        slot = std::max(slot, threadTime() - start);
        ++passes;
        most = std::max(most, missilesInFlight());
        // A say every 250 ms while the flood runs, the last a second before
        // its end, so that the peer has read them all when it closes.
        if (g_game.isOnline() && said < SaysDuringTheFlood && std::chrono::steady_clock::now() >= nextSay) {
            g_game.talk("probe " + std::to_string(said++));
            nextSay += 250ms;
        }
    }
    const auto longestMicros = std::chrono::duration_cast<std::chrono::microseconds>(longest).count();
    std::printf("effect flood: the longest of %d passes took %lld us, the game's end %lld us; %zu missiles at most\n",
                passes, static_cast<long long>(longestMicros),
                static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(ending).count()), most);
    RecordProperty("longestPassMicros", std::to_string(longestMicros));
    // A pass costs a few milliseconds, up to 60 under the sanitizers on a
    // loaded machine; a removal that searches the thousands in flight makes
    // one take a second or more.
    EXPECT_LT(longest, 250ms) << "the longest of " << passes << " passes took " << longestMicros << " us";
    ASSERT_FALSE(g_game.getProtocolGame()) << "the flood did not end: " << peer.output();
    const std::string flooded = peer.waitLine("FLOODED ", 0, 5s);
    ASSERT_FALSE(flooded.empty()) << peer.output();
    const int frames = std::stoi(flooded.substr(8));
    RecordProperty("frames", std::to_string(frames));
    EXPECT_LT(ending, 250ms) << "the game's end";
    // The flood was one: thousands of missiles were in flight at once.
    EXPECT_GT(most, size_t(2000)) << frames << " frames";

    // Each say reached the peer, and its echo the player, while the flood ran.
    std::vector<std::string> read, echoed;
    for (const std::string& line : dvtest::lines(peer.output()))
        if (line.rfind("RECV sendTalk ", 0) == 0)
            read.push_back(json::parse(line.substr(14)).value("message", ""));
    for (const std::string& event : gameEvents())
        if (const size_t at = event.find(" probe "); event.rfind("onTalk Echo ", 0) == 0 && at != std::string::npos)
            echoed.push_back(event.substr(at + 1, event.find(' ', at + 7) - at - 1));
    std::vector<std::string> expected;
    for (int i = 0; i < SaysDuringTheFlood; ++i)
        expected.push_back("probe " + std::to_string(i));
    EXPECT_EQ(read, expected);
    EXPECT_EQ(echoed, expected);
}
