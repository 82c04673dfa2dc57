// The sample's minimap as a player sees it: the real client on sample/
// against the demo world, the minimap's pixels read from the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <thread>
#include <fmt/format.h>

#include "sampleclient.h"
#include "sampleenv.h"
#include "windowpictures.h"
#include "support/gamepeer.h"
#include "support/support.h"

using namespace dvtest;
using namespace std::chrono_literals;

namespace {

// An index of the 216-colour cube, as 0xRRGGBB.
uint32_t cubeColour(int index)
{
    return uint32_t(index / 36 * 51) << 16 | uint32_t(index / 6 % 6 * 51) << 8 | uint32_t(index % 6 * 51);
}

TEST(Minimap, TheGroundAroundThePlayerFillsIt)
{
    if (!haveDisplay())
        DV_SESSION_MISSING("needs DISPLAY");
    TempDir home("minimap_home");
    const auto peer = GamePeer::demo();
    ASSERT_NE(peer->loginPort(), 0) << peer->output();
    SampleClient client(home, {fmt::format("--sample-login={}", peer->loginPort())});
    ASSERT_TRUE(client.waitLog("login window shown")) << client.out();
    ASSERT_FALSE(client.window().empty()) << client.out();
    ASSERT_EQ(client.enterAsFirstCharacter("minimap at "), "") << client.out() << peer->output();
    const std::string out = client.out();
    Box minimap;
    ASSERT_EQ(std::sscanf(out.c_str() + out.find("[sample] minimap at "), "[sample] minimap at %d %d %d %d", &minimap.x,
                          &minimap.y, &minimap.w, &minimap.h),
              4)
        << out;
    ASSERT_FALSE(minimap.empty());
    client.raise();
    std::this_thread::sleep_for(1s);
    const Picture window = WindowPictures(client.window()).grab();
    ASSERT_FALSE(window.empty());

    // The minimap colours of grass, road and water (tools/make-sample-game-assets.py).
    const uint32_t terrain[] = {cubeColour(24), cubeColour(86), cubeColour(40)};
    int shown = 0, all = 0;
    for (int y = minimap.y; y < minimap.y + minimap.h; ++y)
        for (int x = minimap.x; x < minimap.x + minimap.w; ++x) {
            ++all;
            shown += std::any_of(std::begin(terrain), std::end(terrain),
                                 [&](uint32_t c) { return channelDistance(window.at(x, y), c) <= 8; });
        }
    std::printf("minimap: %d of its %d pixels show the ground's colours\n", shown, all);
    EXPECT_GE(shown * 10, all * 9);
    // The player's square, where the two roads cross, in the middle.
    EXPECT_LE(channelDistance(window.at(minimap.x + minimap.w / 2, minimap.y + minimap.h / 2), terrain[1]), 8);
}

} // namespace
