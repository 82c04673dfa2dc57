/*
 * Drives ResourceCollector with a manual clock and checks when its periodic jobs run and what they
 * release. The timing tests advance to one millisecond before a job is due, poll and expect no
 * effect, then advance the last millisecond and poll again. FakeThings stands in for the thing
 * types and notes the visits, while the texture and Lua tests use the real global managers. The
 * collector's state is global too, so the fixture restarts it before and after a test.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "base/core/clock.h"
#include "base/resources/resourcemanager.h"
#include "graphics/resourcecollector.h"
#include "graphics/texturemanager.h"
#include "lua/luainterface.h"
#include "support/support.h"

using namespace dvtest;

namespace {

// Thing types with the time their first texture was last asked for (none: empty first entry).
class FakeThings : public ThingTextureSource
{
public:
    struct Type
    {
        bool hasFirstTexture = true;
        int64_t lastUse = 0;
        bool released = false;
    };
    std::map<uint8_t, std::vector<Type>> types;
    std::vector<std::pair<uint8_t, std::size_t>> visited;

    // operator[] adds an empty list for a category not set up by the test, so its count is 0.
    std::size_t thingCount(uint8_t category) override { return types[category].size(); }
    void releaseIdleTextures(uint8_t category, std::size_t index, int64_t maxIdleMs) override
    {
        visited.emplace_back(category, index);
        Type& type = types[category][index];
        // The comparison is strict: a type idle for exactly maxIdleMs keeps its textures.
        if (type.hasFirstTexture && g_clock.millis() - type.lastUse > maxIdleMs)
            type.released = true;
    }
};

class Collector : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_clock.setSource(&clock);
        // Restarted after the manual clock is in place, so that the periods count from the fake
        // time and not from a real one.
        ResourceCollector::restart();
        ResourceCollector::setThingSource(&things);
    }
    void TearDown() override
    {
        ResourceCollector::setThingSource(nullptr);
        g_clock.setSource(nullptr);
        ResourceCollector::restart();
    }
    // Both steps are needed: the source moves first, then g_clock takes over the new time that
    // poll goes by.
    void advance(int64_t ms)
    {
        clock.advanceMillis(ms);
        g_clock.update();
    }
    ManualClock clock{10'000'000'000};
    FakeThings things;
};

TEST_F(Collector, WalksOneCategorySliceEveryTwoSeconds)
{
    things.types[0].resize(1200);
    things.types[2].resize(3);
    struct Run
    {
        uint8_t category;
        std::size_t first, count;
    };
    // Category 1 is empty and costs a run of its own.
    for (const Run& run : {Run{0, 0, 500}, Run{0, 500, 500}, Run{0, 1000, 200}, Run{1, 0, 0}, Run{2, 0, 3},
                           Run{3, 0, 0}, Run{0, 0, 500}}) {
        // A run visits at most 500 types of one category. The 1,200 of category 0 therefore take
        // three runs of 500, 500 and 200, and after category 3 the walk starts again at category
        // 0.
        things.visited.clear();
        advance(1999);
        ResourceCollector::poll();
        ASSERT_TRUE(things.visited.empty()) << "not yet due";
        advance(1);
        ResourceCollector::poll();
        ASSERT_EQ(things.visited.size(), run.count);
        for (std::size_t i = 0; i < run.count; ++i)
            ASSERT_EQ(things.visited[i], std::make_pair(run.category, run.first + i));
    }
}

TEST_F(Collector, ReleasesOnlyTypesIdleForMoreThanAMinute)
{
    things.types[0].resize(3);
    advance(100000);
    const int64_t now = g_clock.millis() + 2000; // the run's time
    // At the time of the run this type has been idle for exactly 60,000 ms and stays; the next
    // one, at 60,001 ms, is released.
    things.types[0][0].lastUse = now - 60000;
    things.types[0][1].lastUse = now - 60001;
    // Idle far longer than a minute, but without a first texture there is no last use to judge by.
    things.types[0][2] = {false, 0, false};
    advance(2000);
    ResourceCollector::poll();
    EXPECT_FALSE(things.types[0][0].released);
    EXPECT_TRUE(things.types[0][1].released);
    EXPECT_FALSE(things.types[0][2].released) << "empty first entry";
}

TEST_F(Collector, SweepsTheTextureCacheEveryHalfHour)
{
    const TempDir dir{"collector"};
    ASSERT_TRUE(run("convert -size 2x2 xc:red PNG32:" + quote(dir / "a.png")).ok());
    ASSERT_TRUE(run("convert -size 2x2 xc:blue PNG32:" + quote(dir / "b.png")).ok());
    g_resources.init("test_graphics");
    ASSERT_TRUE(g_resources.addSearchPath(dir.string()));
    // The returned pointer is dropped at once, so the cache alone keeps this texture. The one for
    // "/b" is held by the test and must survive the sweep.
    ASSERT_NE(g_textures.getTexture("/a"), nullptr);
    TexturePtr held = g_textures.getTexture("/b");
    ASSERT_NE(held, nullptr);
    // Half an hour is 1,800,000 ms; one millisecond earlier both textures must still be cached.
    advance(1'800'000 - 1);
    ResourceCollector::poll();
    EXPECT_EQ(g_textures.cacheSize(), 2u);
    advance(1);
    ResourceCollector::poll();
    EXPECT_EQ(g_textures.cacheSize(), 1u) << "the held one survives";
    g_textures.terminate();
    g_resources.terminate();
}

TEST_F(Collector, CollectsLuaGarbageEveryFifteenMinutes)
{
    g_lua.init();
    // newproxy(true) makes a userdata with its own metatable, whose __gc adds one to the counter
    // when the object is collected. refill keeps it in a local variable only, so it is garbage as
    // soon as the function returns.
    g_lua.runBuffer("collected = 0\n"
                    "local function make() local p = newproxy(true); getmetatable(p).__gc = function() collected = collected + 1 end; return p end\n"
                    "function refill() local garbage = make() end\n"
                    "refill()",
                    "collector test");
    // getGlobal pushes the value and popInteger takes it off again, so the Lua stack stays level
    // between calls.
    auto count = [] {
        g_lua.getGlobal("collected");
        return g_lua.popInteger();
    };
    // Stops Lua's automatic collection, which could otherwise run the finalizer before the
    // collector's first turn and spoil the count.
    g_lua.runBuffer("collectgarbage('stop')", "collector test");
    advance(899'999);
    ResourceCollector::poll();
    EXPECT_EQ(count(), 0);
    advance(1);
    ResourceCollector::poll();
    EXPECT_EQ(count(), 1) << "first collection at 15 minutes";
    // New garbage is needed to see a second collection: the first object's finalizer has already
    // run.
    g_lua.runBuffer("refill()", "collector test");
    advance(899'999);
    ResourceCollector::poll();
    EXPECT_EQ(count(), 1);
    advance(1);
    ResourceCollector::poll();
    EXPECT_EQ(count(), 2);
    g_lua.terminate();
}

} // namespace
