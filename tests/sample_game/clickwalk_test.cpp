// A click-walk as a player sees it: the real client on sample/ against the
// demo world, its window read every 40 ms while it walks to a clicked square
// over the road and over the grass. The ground glides as under a key walk,
// and the steps come no faster than the client draws them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <thread>
#include <fmt/format.h>

#include "helddemo.h"
#include "mapplace.h"
#include "sampleclient.h"
#include "sampleenv.h"
#include "windowpictures.h"
#include "support/gamepeer.h"
#include "support/support.h"

using namespace dvtest;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

// The step duration the client draws for the player (speed 220, a server
// beat of 50 ms) onto road (ground speed 100) and grass (150), from the
// step-duration formula: ground speed * 1000 / speed, rounded up to the beat.
int stepMillis(int groundSpeed)
{
    const int duration = groundSpeed * 1000 / 220;
    return (duration + 49) / 50 * 50;
}

struct Shot
{
    Clock::time_point at;  // the middle of the read
    double readMillis = 0; // how long the read took
    Picture panel;
};

// How far the ground moved from `a` to `b` along the walk's axis: the shift
// in -40..40 px that matches them best, the squares round the player (its
// name and bars too) left out.
int groundShift(const Picture& a, const Picture& b, int ax, int ay, int square)
{
    const double cx = a.width / 2.0, cy = a.height / 2.0;
    int best = 0;
    double bestError = 1e300;
    for (int s = -40; s <= 40; ++s) {
        double error = 0;
        long n = 0;
        for (int y = 2; y < a.height; y += 5)
            for (int x = 2; x < a.width; x += 3) {
                if (std::abs(x - cx) < 1.5 * square && y > cy - 2.5 * square && y < cy + square)
                    continue;
                const int px = x + s * ax, py = y + s * ay;
                if (px < 0 || py < 0 || px >= b.width || py >= b.height)
                    continue;
                error += channelDistance(a.at(x, y), b.at(px, py));
                ++n;
            }
        if (n > 0 && error / double(n) < bestError) {
            bestError = error / double(n);
            best = s;
        }
    }
    return best;
}

class ClickWalk : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!haveDisplay())
            DV_SESSION_MISSING("needs DISPLAY");
        // The creatures stay at home: the ground and what stands on it move together.
        peer = heldDemo(home);
        ASSERT_NE(peer->loginPort(), 0) << peer->output();
        client = std::make_unique<SampleClient>(home, std::vector<std::string>{
                                                          fmt::format("--sample-login={}", peer->loginPort())});
        ASSERT_TRUE(client->waitLog("login window shown")) << client->out();
        ASSERT_FALSE(client->window().empty()) << client->out();
        pictures = std::make_unique<WindowPictures>(client->window());
        ASSERT_EQ(client->enterAsFirstCharacter("position 1000 1000 7\n"), "") << client->out() << peer->output();
        // The map's rectangle, read whole from now on.
        waitUntil([&] { return !(box = mapBox(pictures->grab())).empty(); }, 15s);
        ASSERT_FALSE(box.empty());
    }
    Picture panel() { return pictures->grab(box); }
    // The panel and when it was read, which takes a while on a busy machine.
    Shot shot()
    {
        const Clock::time_point start = Clock::now();
        Picture p = panel();
        const Clock::duration took = Clock::now() - start;
        return {start + took / 2, std::chrono::duration<double, std::milli>(took).count(), std::move(p)};
    }
    int positions() const
    {
        const std::string out = client->out();
        int n = 0;
        for (size_t at = out.find("[sample] position "); at != std::string::npos;
             at = out.find("[sample] position ", at + 1))
            ++n;
        return n;
    }

    TempDir home{"clickwalk_home"};
    std::unique_ptr<GamePeer> peer;
    std::unique_ptr<SampleClient> client;
    std::unique_ptr<WindowPictures> pictures;
    Box box;
};

TEST_F(ClickWalk, TheGroundGlidesAndTheStepsTakeTheirTime)
{
    std::this_thread::sleep_for(1s);
    const MapPlace map = mapPlace(*client);
    ASSERT_GT(map.columns, 0) << client->out();
    const int square = map.tile();

    struct Walk
    {
        const char* ground;
        int dx, dy; // the clicked square from the player's
        int x, y;   // where that is
        int groundSpeed;
        bool timed; // enough steps to time
    };
    // East on the road, two squares south onto the grass, west over it.
    const Walk walks[] = {{"road", 6, 0, 1006, 1000, 100, true},
                          {"grass", 0, 2, 1006, 1002, 150, false},
                          {"grass", -5, 0, 1001, 1002, 150, true}};
    for (const Walk& walk : walks) {
        SCOPED_TRACE(fmt::format("{} to {} {}", walk.ground, walk.x, walk.y));
        const int before = positions();
        const std::string target = fmt::format("[sample] position {} {} 7\n", walk.x, walk.y);
        std::vector<Shot> shots{shot()};
        std::vector<Clock::time_point> steps;
        client->raise();
        client->xdotool(fmt::format("mousemove --window {} {} {} click 1", client->window(), map.px(walk.dx),
                                    map.py(walk.dy)));
        ASSERT_TRUE(client->waitLog(fmt::format("walk to {} {} 7\n", walk.x, walk.y))) << client->out();
        // Read until the walk has ended and the last step has glided home.
        auto next = Clock::now();
        const auto giveUp = next + 30s;
        std::optional<Clock::time_point> arrived;
        while (Clock::now() < giveUp && (!arrived || Clock::now() < *arrived + 1500ms)) {
            next += 40ms;
            std::this_thread::sleep_until(next);
            shots.push_back(shot());
            for (int n = positions(); int(steps.size()) < n - before;)
                steps.push_back(shots.back().at);
            if (!arrived && client->out().find(target) != std::string::npos)
                arrived = Clock::now();
        }
        ASSERT_TRUE(arrived) << client->out() << peer->output();
        const int count = std::abs(walk.dx) + std::abs(walk.dy);
        ASSERT_EQ(int(steps.size()), count) << client->out();

        // Frame by frame the ground moves by what the time since the last
        // picture gives at the step's pace, and a few pixels more at most.
        // The time is known to within half of each read and a frame of the
        // window's 60 a second.
        const int ax = walk.dx != 0, ay = walk.dy != 0;
        const double perMilli = double(square) / stepMillis(walk.groundSpeed);
        double worst = 0, worstBeyond = 0;
        int moved = 0;
        for (size_t i = 1; i < shots.size(); ++i) {
            ASSERT_FALSE(shots[i].panel.empty()) << "picture " << i;
            ASSERT_EQ(shots[i].panel.width, shots[0].panel.width);
            ASSERT_EQ(shots[i].panel.height, shots[0].panel.height);
            const int shift = std::abs(groundShift(shots[i - 1].panel, shots[i].panel, ax, ay, square));
            const double millis = std::chrono::duration<double, std::milli>(shots[i].at - shots[i - 1].at).count();
            worst = std::max(worst, double(shift));
            const double unsure = (shots[i].readMillis + shots[i - 1].readMillis) / 2 + 17;
            if (shift - perMilli * (millis + unsure) > worstBeyond)
                std::printf("picture %zu: %d px in %.0f ms, read in %.0f ms\n", i, shift, millis, shots[i].readMillis);
            worstBeyond = std::max(worstBeyond, shift - perMilli * (millis + unsure));
            moved += shift;
        }
        std::printf("click-walk %s, %d steps: the ground moved %d px in all, at most %.0f px from one picture to the "
                    "next (%.1f px beyond the step's pace)\n",
                    walk.ground, count, moved, worst, worstBeyond);
        EXPECT_LE(worstBeyond, 3.0) << "the ground jumped";
        // Every step glided: the pictures add up to the squares walked.
        EXPECT_NEAR(moved, count * square, square / 2);

        if (walk.timed) {
            // The position is read every 100 ms and the log every 40 ms: a
            // quarter of a second is the most that can take off.
            const double spread = std::chrono::duration<double, std::milli>(steps.back() - steps.front()).count();
            std::printf("click-walk %s: %d steps in %.0f ms, %.0f ms a step (the client's step: %d ms)\n",
                        walk.ground, count, spread, spread / (count - 1), stepMillis(walk.groundSpeed));
            EXPECT_GE(spread, (count - 1) * stepMillis(walk.groundSpeed) - 250.0) << "steps faster than drawn";
        }
    }
    const std::string out = client->out();
    EXPECT_EQ(out.find("error"), std::string::npos) << out;
    EXPECT_EQ(out.find("Lua warning"), std::string::npos) << out;
    EXPECT_EQ(peer->output().find("ERROR"), std::string::npos) << peer->output();
}

} // namespace
