// A flood of effects and missiles as a hostile server sends them, frame by
// frame of game time: the work of one frame (the logic thread's own
// processor time) stays short however many are in flight, the missiles of
// a floor keep the order they came in, and all of them leave the map when
// their time is over.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include "thingkit.h"
#include "world/map/map.h"
#include "world/things/effect.h"
#include "world/things/missile.h"
#include "world/tiles/tile.h"

namespace {

using namespace std::chrono_literals;

constexpr uint16_t EffectId = 1, MissileId = 1;

// The thread's own processor time: what a frame costs, however busy the
// machine is with other work.
std::chrono::nanoseconds threadTime()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}
constexpr int FrameMillis = 16;

class EffectFlood : public thingkit::World
{
protected:
    void SetUp() override
    {
        World::SetUp();
        g_lua.registerClass<Effect, Thing>("Effect");
        g_lua.registerClass<Missile, Thing>("Missile");
        g_map.setCentralPosition(Position(100, 100, 7));
    }
    void TearDown() override
    {
        g_map.clean();
        World::TearDown();
    }
    // One message of the flood: 20 effects and 21 missiles around the centre.
    void message(int n)
    {
        for (int i = 0; i < 20; ++i) {
            auto effect = std::make_shared<Effect>();
            effect->setId(EffectId);
            g_map.addThing(effect, Position(93 + (n + i) % 15, 95 + (n * 7 + i) % 11, 7));
        }
        for (int i = 0; i < 21; ++i) {
            auto missile = std::make_shared<Missile>();
            missile->setId(MissileId);
            const Position from(93 + (n + i) % 15, 95 + i % 11, 7);
            const Position to(from.x + 1 + (n + i) % 7, from.y - 1 - i % 5, 7);
            missile->setPath(from, to);
            g_map.addThing(missile, from);
        }
    }
    static size_t effectsOnMap()
    {
        size_t n = 0;
        for (const TilePtr& tile : g_map.getTiles(7))
            n += tile->getEffects().size();
        return n;
    }
};

} // namespace

TEST_F(EffectFlood, EveryFrameStaysShortAndEverythingLeavesInTime)
{
    // 30 messages a frame: some 13,000 missiles in flight from the 20th frame on.
    constexpr int Frames = 500, MessagesPerFrame = 30;
    std::chrono::nanoseconds longest{};
    size_t most = 0;
    int n = 0;
    for (int frame = 1; frame <= Frames; ++frame) {
        at(int64_t(frame) * FrameMillis);
        const auto start = threadTime();
        for (int i = 0; i < MessagesPerFrame; ++i)
            message(n++);
        g_dispatcher.poll();
        longest = std::max(longest, threadTime() - start);
        most = std::max(most, g_map.getFloorMissiles(7).size());
    }
    const auto longestMicros = std::chrono::duration_cast<std::chrono::microseconds>(longest).count();
    RecordProperty("longestFrameMicros", std::to_string(longestMicros));
    EXPECT_LT(longest, 50ms) << "the longest frame of the flood took " << longestMicros << " us";
    // The longest flight is under 430 ms: 27 frames of missiles at most.
    EXPECT_GT(most, size_t(10 * 21 * MessagesPerFrame));
    EXPECT_LE(most, size_t(28 * 21 * MessagesPerFrame));
    at(int64_t(Frames) * FrameMillis + 10000);
    g_dispatcher.poll();
    EXPECT_TRUE(g_map.getFloorMissiles(7).empty());
    EXPECT_EQ(effectsOnMap(), 0u);
}

// Missiles leave in the middle, at the ends and all at once; the rest keep
// the order they came in, which is the order they are drawn in.
TEST_F(EffectFlood, TheMissilesOfAFloorKeepTheirOrderAsOthersLeave)
{
    std::vector<MissilePtr> all;
    for (int i = 0; i < 1000; ++i) {
        auto missile = std::make_shared<Missile>();
        missile->setId(MissileId);
        all.push_back(missile);
        g_map.addThing(missile, Position(100, 100, 7));
    }
    std::vector<MissilePtr> kept;
    for (size_t i = 0; i < all.size(); ++i) {
        // Every third, the first and the last ten, and a run in the middle.
        if (i % 3 == 0 || i == 0 || i >= all.size() - 10 || (i >= 400 && i < 700))
            EXPECT_TRUE(g_map.removeThing(all[i])) << i;
        else
            kept.push_back(all[i]);
    }
    EXPECT_FALSE(g_map.removeThing(all[0])) << "no longer listed";
    EXPECT_EQ(g_map.getFloorMissiles(7).toVector(), kept);
    EXPECT_EQ(g_map.getFloorMissiles(7).size(), kept.size());
    // Added again, a missile goes to the end, listed once.
    g_map.addThing(kept.front(), Position(100, 100, 7));
    std::vector<MissilePtr> moved(kept.begin() + 1, kept.end());
    moved.push_back(kept.front());
    EXPECT_EQ(g_map.getFloorMissiles(7).toVector(), moved);
    for (const MissilePtr& missile : moved)
        EXPECT_TRUE(g_map.removeThing(missile));
    EXPECT_TRUE(g_map.getFloorMissiles(7).empty());
    EXPECT_EQ(g_map.getFloorMissiles(7).begin(), g_map.getFloorMissiles(7).end());
}
