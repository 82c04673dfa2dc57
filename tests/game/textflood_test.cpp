// A server that floods animated texts, in two games in a row against our
// game peer: when the first game ends nothing its texts held is alive, even
// though the client, offline, no longer draws the map (so the text
// dispatcher is not polled), and the second game's flood peaks where the
// first one did.
#include "gamefixture.h"

#include "base/core/dispatcher.h"
#include "game/game.h"
#include "world/map/map.h"
#include "world/things/animatedtext.h"
#include "support/heapinuse.h"

using namespace gametest;
using dvtest::heapInUse;
using nlohmann::json;

namespace {

constexpr uint16_t Version = 1300; // 0x84 is the animated text before 1320
constexpr int Frames = 200, TextsPerFrame = 50;

// One game: the login, the flood of texts that never merge (words, in ten
// colours over a hundred squares), then the server ends the connection.
json floodSession(int frames = Frames)
{
    json texts = json::array();
    for (int i = 0; i < TextsPerFrame; ++i)
        texts.push_back({{"message", "animated_text"},
                         {"position", {95 + i % 10, 95 + (i / 10) % 10, 7}},
                         {"colour", 10 + i % 10},
                         {"text", "miss " + std::to_string(i)}});
    return {{"client", Version},
            {"features", {2}},
            {"steps", {{{"login", json::object()}}, {{"flood", {{"send", texts}, {"frames", frames}}}}, {{"close", json::object()}}}}};
}

class TextFlood : public GameTest
{
protected:
    void TearDown() override
    {
        GameTest::TearDown();
        g_mapTextDispatcher.poll();
        g_map.cleanTexts();
    }

    // One pass of the client: the network and the logic thread's events, and
    // the foreground-map pass, which it draws only while online.
    void pass()
    {
        pumpOnce();
        if (g_game.isOnline()) {
            g_mapTextDispatcher.poll();
            // A few of them: a weak pointer keeps the block of its text.
            const auto& listed = g_map.getAnimatedTexts();
            for (size_t i = 0; i < listed.size(); i += 97)
                seen.push_back(listed[i]);
        }
        peak = std::max(peak, heapInUse());
    }

    // Plays the peer's connection `index` to its end; the peak of the heap
    // while it ran.
    int64_t play(dvtest::GamePeer& peer, int index, int frames = Frames)
    {
        setGame(Version, {2});
        peak = heapInUse();
        g_game.loginWorld("acc", "pw", "Testworld", "127.0.0.1", peer.port(), "Knight", "", "");
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (g_game.getProtocolGame() && std::chrono::steady_clock::now() < end)
            pass();
        EXPECT_FALSE(g_game.getProtocolGame()) << "the game did not end: " << peer.output();
        EXPECT_EQ(peer.waitLine("FLOODED ", index, std::chrono::seconds(5)), "FLOODED " + std::to_string(frames))
            << peer.output();
        for (int i = 0; i < 3; ++i)
            pass();
        return peak;
    }

    int64_t peak = 0;
    std::vector<std::weak_ptr<AnimatedText>> seen;
};

} // namespace

TEST_F(TextFlood, TheGamesEndFreesWhatItsTextsHeldForTheNext)
{
    dvtest::GamePeer peer(json::array({floodSession(1), floodSession(), floodSession()}), authText());
    ASSERT_NE(peer.port(), 0) << peer.output();
    // A short game first makes what the client makes once (its first
    // connection, the parsers' tables).
    play(peer, 0, 1);
    seen.clear();
    const int64_t base = heapInUse();

    const int64_t first = play(peer, 1) - base;
    ASSERT_FALSE(seen.empty()) << "no text was shown: " << peer.output();
    size_t alive = 0;
    for (const auto& text : seen)
        alive += text.expired() ? 0 : 1;
    EXPECT_EQ(alive, 0u) << "of the " << seen.size() << " texts seen during the first game";
    EXPECT_TRUE(g_map.getAnimatedTexts().empty());
    const int64_t after = heapInUse() - base;
    // The texts were far more than the margin.
    EXPECT_GT(first, int64_t(2) << 20) << "a flood that holds little shows nothing";
    EXPECT_LT(after, first / 8) << "held after the first game: " << after << " of a peak of " << first;

    seen.clear();
    const int64_t second = play(peer, 2) - base;
    ASSERT_FALSE(seen.empty());
    // How many texts are in flight at once follows the machine's load, so the
    // margin is wide; a second game on top of the first's texts is twice as high.
    EXPECT_LT(second, first + first / 2) << "the first game peaked " << first << " bytes over the start, the second "
                                         << second;
}
