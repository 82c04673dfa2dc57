// A speaker who says the next line as the last one ends: the real client on
// sample/ against the demo world, which says a line at the player's square
// every life of a line. Each say stands over the player in the window's
// pictures for its life, none lost to the speech that ends as it comes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "mapplace.h"
#include "sampleclient.h"
#include "sampleenv.h"
#include "windowpictures.h"
#include "support/gamepeer.h"
#include "support/paths.h"
#include "support/support.h"
#include "support/text.h"

using namespace dvtest;
using namespace std::chrono_literals;
using nlohmann::json;

namespace nextsay {

constexpr int Says = 5;
// 50 characters: the shortest life a line has (3 s); the frame-rate
// economies are off, so it is not halved.
constexpr size_t Length = 50;
constexpr int LifeMillis = 3000;
const std::string Said = "[sample] chat Aria: ";

// The speech's yellow in the part of the window over the player's square.
int yellowOver(const Picture& picture)
{
    int n = 0;
    for (const uint32_t p : picture.pixels)
        n += channelDistance(p, 0xEFEF00) <= 40;
    return n;
}

TEST(NextSay, EachSayAsTheLastOneEndsStandsOverThePlayer)
{
    if (!haveDisplay())
        DV_SESSION_MISSING("needs DISPLAY");
    TempDir home{"nextsay_home"};
    json world = json::parse(readFile(GamePeer::demoWorldFile()));
    world["hold"] = 3600; // nothing walks in front of the speech
    const std::string text = std::string(Length - 4, 's') + " end";
    // The next line a few ms after the last one's life, as a speaker who
    // waits for it to go.
    world["hostile"] = {{"send", {{"message", "talk"}, {"name", "Aria"}, {"level", 8}, {"mode", 1},
                                  {"position", world["start"]}, {"text", text}}},
                        {"after", 2},
                        {"total", Says},
                        {"pause", (LifeMillis + 4) / 1000.0}};
    const fs::path file = home.path() / "demo-says.json";
    writeFile(file, world.dump());
    const auto peer = GamePeer::demo(file.string());
    ASSERT_NE(peer->loginPort(), 0) << peer->output();

    // The sample with the economies off: a line's life is its length's.
    const fs::path work = home.path() / "sample";
    fs::copy(fs::path(dvtest::sourceDir()) / "sample", work, fs::copy_options::recursive);
    writeFile(work / "init.lua", readFile(work / "init.lua") + "\ng_app.optimize(false)\n");
    SampleClient client(home, {fmt::format("--sample-login={}", peer->loginPort())}, SamplePlace{work, {}, {}, {}});
    ASSERT_TRUE(client.waitLog("login window shown")) << client.out();
    ASSERT_FALSE(client.window().empty()) << client.out();
    ASSERT_EQ(client.enterAsFirstCharacter("console at "), "") << client.out() << peer->output();
    const MapPlace map = mapPlace(client);
    ASSERT_GT(map.columns, 0) << client.out();
    client.raise();
    WindowPictures pictures(client.window());
    // Two squares' height over the player's square, a speech's width.
    const int t = map.tile();
    const Box over{map.px(0) - 150, map.py(0) - t / 2 - 2 * t, 300, 2 * t};

    // The window's pictures over each say's life, from its chat line on:
    // the yellow of each picture, by say.
    std::vector<std::vector<int>> seen(Says);
    std::vector<std::chrono::steady_clock::time_point> came;
    const auto deadline = std::chrono::steady_clock::now() + 2min;
    while (std::chrono::steady_clock::now() < deadline) {
        const size_t said = occurrences(client.out(), Said);
        while (came.size() < said && came.size() < size_t(Says))
            came.push_back(std::chrono::steady_clock::now());
        if (came.empty()) {
            std::this_thread::sleep_for(20ms);
            continue;
        }
        const auto age = std::chrono::steady_clock::now() - came.back();
        if (came.size() == size_t(Says) && age > std::chrono::milliseconds(LifeMillis))
            break;
        // The line just said is drawn within half a second; its life ends
        // at 3 s, when the next one comes.
        const Picture picture = pictures.grab(over);
        ASSERT_FALSE(picture.empty());
        if (age > 500ms && age < std::chrono::milliseconds(LifeMillis - 500))
            seen[came.size() - 1].push_back(yellowOver(picture));
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_EQ(came.size(), size_t(Says)) << client.out() << peer->output();
    for (int i = 0; i < Says; ++i) {
        SCOPED_TRACE(fmt::format("say {}", i + 1));
        ASSERT_FALSE(seen[i].empty()) << "no picture in its life";
        int least = seen[i].front();
        for (const int yellow : seen[i])
            least = std::min(least, yellow);
        std::printf("say %d: %zu pictures, the least yellow %d px\n", i + 1, seen[i].size(), least);
        // A line and a header: hundreds of pixels; none when it is lost.
        EXPECT_GT(least, 100) << seen[i].size() << " pictures";
    }
    const std::string out = client.out();
    EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << out;
}

} // namespace nextsay
