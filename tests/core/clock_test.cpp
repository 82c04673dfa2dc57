/*
 * Checks g_clock's cached and live readings, the stopwatch built on it, its sleeping and its
 * interval timing. Tests on the fixture run on a manual clock that starts at 1,000,000
 * microseconds and moves only when told to, so they expect exact numbers. The two plain tests run
 * on the real steady clock and can only check bounds.
 */
#include <gtest/gtest.h>

#include <thread>

#include "base/stdext/time.h"
#include "clock_fixture.h"

using ClockTest = ManualClockTest;

TEST_F(ClockTest, UpdateCachesTruncatedValues)
{
    clock.setMicros(2'345'678);
    // Still the fixture's starting second: setMicros moved the source, but nothing has refreshed
    // the cache since.
    EXPECT_EQ(g_clock.millis(), 1000) << "cached values change only on update";
    g_clock.update();
    EXPECT_EQ(g_clock.micros(), 2'345'678);
    EXPECT_EQ(g_clock.millis(), 2345);
    EXPECT_FLOAT_EQ(g_clock.seconds(), 2.345678f);
    clock.advanceMicros(999);
    EXPECT_EQ(g_clock.realMicros(), 2'346'677);
    // 2,346,677 microseconds are cut to 2346 ms, not rounded to 2347.
    EXPECT_EQ(g_clock.realMillis(), 2346);
    EXPECT_EQ(g_clock.micros(), 2'345'678);
}

TEST(Clock, SteadyClockCountsFromProgramStart)
{
    const int64_t before = stdext::elapsed_micros();
    g_clock.update();
    const int64_t cached = g_clock.micros();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const int64_t after = g_clock.realMicros();
    EXPECT_LE(before, cached);
    EXPECT_GE(after - cached, 2000);
    EXPECT_LE(g_clock.realMillis() * 1000, stdext::elapsed_micros());
}

TEST_F(ClockTest, Stopwatch)
{
    Stopwatch watch; // starts at 1000 ms
    advance(250);
    EXPECT_EQ(watch.elapsed(), 250);
    watch.stop();
    advance(50);
    EXPECT_TRUE(watch.isStopped());
    EXPECT_EQ(watch.elapsed(), 300) << "a stopped watch still reports the time since its start";
    // The argument is time already on the watch, so it reads 40 before the clock moves.
    watch.restart(40);
    EXPECT_TRUE(watch.isRunning());
    EXPECT_EQ(watch.elapsed(), 40);

    struct Case { int64_t step; int64_t threshold; bool restarted; int64_t elapsedAfter; };
    // The rows run on one watch, so each starts from the time the row before left: 40 + 0, then 40
    // + 59 = 99, then 99 + 1 = 100.
    const Case cases[] = {
        {0, 100, false, 40},
        {59, 100, false, 99},
        {1, 100, true, 0},    // exactly the threshold restarts
        {150, 100, true, 0},
        {0, 0, true, 0},
    };
    for (const Case& c : cases) {
        advance(c.step);
        EXPECT_EQ(watch.restartIfElapsed(c.threshold), c.restarted) << c.step << " " << c.threshold;
        EXPECT_EQ(watch.elapsed(), c.elapsedAfter);
    }
}

TEST_F(ClockTest, ManualSleepAdvancesTime)
{
    g_clock.sleepMicros(1500);
    // Zero and negative sleeps never reach the source: its call count stays at 1.
    g_clock.sleepMicros(0);
    g_clock.sleepMicros(-5);
    EXPECT_EQ(clock.sleepCalls(), 1);
    EXPECT_EQ(clock.sleptMicros(), 1500);
    EXPECT_EQ(g_clock.realMicros(), 1'001'500);
}

TEST(Clock, IntervalsAgreeWithTheSteadyClock)
{
    // The last sleep crosses the window in which the counter's rate is learnt.
    for (int millis : {0, 1, 4, 20, 300}) {
        // Taken before the interval starts and read after it ends, so the outer time encloses the
        // measured one.
        const auto outerStart = std::chrono::steady_clock::now();
        const Clock::IntervalStart start = g_clock.startInterval();
        std::this_thread::sleep_for(std::chrono::milliseconds(millis));
        const int64_t measured = g_clock.elapsedMicros(start);
        const auto outer = std::chrono::duration_cast<std::chrono::microseconds>(
                               std::chrono::steady_clock::now() - outerStart)
                               .count();
        SCOPED_TRACE(testing::Message() << millis << " ms, counter " << start.counter);
        // Allows 2% and 20 microseconds either way: for 20 ms at least 19,580. The upper bound
        // uses the outer time because a sleep may overrun.
        EXPECT_GE(measured, millis * 1000 * 98 / 100 - 20);
        EXPECT_LE(measured, outer * 102 / 100 + 20);
    }
}

TEST_F(ClockTest, IntervalsFollowAnInstalledSource)
{
    const Clock::IntervalStart start = g_clock.startInterval();
    EXPECT_FALSE(start.counter);
    clock.advanceMicros(1234);
    EXPECT_EQ(g_clock.elapsedMicros(start), 1234);
    clock.setMicros(0);
    EXPECT_EQ(g_clock.elapsedMicros(start), 0) << "a clock set back gives no time, not a wrapped one";
}
