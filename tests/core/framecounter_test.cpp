/*
 * Paces frames against a manual clock, so sleep and rate are checked to the microsecond without
 * real waiting. A test sets the limits, moves the clock by the length of a pass, calls update()
 * and compares how far the clock's total of slept time has grown. Other tests cover the stored
 * rate, which limit wins, and how a processing counter takes its limit from a graphics counter.
 */
#include <gtest/gtest.h>

#include "base/core/framecounter.h"
#include "clock_fixture.h"

using FrameCounterTest = ManualClockTest;

TEST_F(FrameCounterTest, Pacing)
{
    // The slot is 1000000 / fps in whole microseconds, and 1000 of it is held back. At 60 fps a
    // 5000 pass leaves 16666 - 5000 - 1000 = 10666; after 15700 only 966 remains, less than the
    // 1000, so nothing is slept.
    const struct Case {
        const char* name;
        uint16_t maxFps, targetFps;
        int64_t passMicros;
        int64_t expectedSleep;
    } cases[] = {
        {"no limit never sleeps", 0, 0, 100, 0},
        {"60 fps after a 5 ms pass", 0, 60, 5000, 16666 - 5000 - 1000},
        {"target replaces max", 30, 60, 5000, 16666 - 5000 - 1000},
        {"max alone", 30, 0, 5000, 33333 - 5000 - 1000},
        {"pass longer than the slot", 0, 60, 20000, 0},
        {"within the last millisecond", 0, 60, 15700, 0},
        {"1 fps sleeps at most a second", 1, 0, 0, 999000},
    };
    for (const Case& c : cases) {
        FrameCounter counter;
        counter.setMaxFps(c.maxFps);
        // A new counter already targets 60, so those cases run on the default.
        if (c.targetFps != 60)
            counter.setTargetFps(c.targetFps);
        counter.resetFrameTime();
        clock.advanceMicros(c.passMicros);
        const int64_t slept = clock.sleptMicros();
        counter.update();
        EXPECT_EQ(clock.sleptMicros() - slept, c.expectedSleep) << c.name;
    }
}

TEST_F(FrameCounterTest, SleepIsCappedAtOneSecond)
{
    FrameCounter counter;
    counter.setTargetFps(1);
    counter.resetFrameTime();
    // The elapsed time becomes -5000000, so without the cap the sleep would be 1000000 + 5000000 -
    // 1000 = 5999000.
    clock.setMicros(clock.nanos() / 1000 - 5'000'000); // the last frame lies in the future
    const int64_t slept = clock.sleptMicros();
    counter.update();
    EXPECT_EQ(clock.sleptMicros() - slept, 1'000'000);
}

TEST_F(FrameCounterTest, WrapOfTheLow32BitsOfTheClock)
{
    clock.setMicros((int64_t(1) << 32) - 3000);
    FrameCounter counter; // 60 fps, last frame 3 ms before the wrap
    // The low 32 bits go from 4294964296 to 2000 here, yet the pass must still count as 5000.
    clock.advanceMicros(5000);
    const int64_t slept = clock.sleptMicros();
    counter.update();
    EXPECT_EQ(clock.sleptMicros() - slept, 16666 - 5000 - 1000);
}

TEST_F(FrameCounterTest, RateIsStoredAfterMoreThanOneSecond)
{
    FrameCounter counter;
    counter.resetTargetFps();
    int reports = 0;
    for (int i = 0; i < 100; ++i) {
        clock.advanceMicros(10000);
        reports += counter.update();
    }
    EXPECT_EQ(reports, 0) << "exactly 1000 ms is not more than 1000";
    EXPECT_EQ(counter.getFps(), 0);
    // The 101st update comes at 1010 ms and stores the plain count of frames, 101, not a rate
    // scaled to 1000 ms.
    clock.advanceMicros(10000);
    EXPECT_TRUE(counter.update());
    EXPECT_EQ(counter.getFps(), 101);
    clock.advanceMicros(10000);
    EXPECT_FALSE(counter.update());
    EXPECT_EQ(counter.getFps(), 101);
}

TEST_F(FrameCounterTest, Limits)
{
    FrameCounter counter;
    EXPECT_EQ(counter.getMaxFps(), 0);
    EXPECT_EQ(counter.getTargetFps(), 60);
    counter.setMaxFps(300);
    EXPECT_EQ(counter.getMaxFps(), 300);
    EXPECT_EQ(counter.limit(), 60);
    counter.resetTargetFps();
    EXPECT_EQ(counter.limit(), 300);
    counter.setTargetFps(30);
    EXPECT_EQ(counter.limit(), 30);
}

TEST_F(FrameCounterTest, ProcessingLimitFollowsTheGraphicsCounter)
{
    const struct { bool vsync; uint16_t maxFps, targetFps; uint16_t expected; } cases[] = {
        {false, 0, 0, 0}, {true, 0, 0, 500}, {false, 144, 0, 500}, {false, 0, 60, 500}, {true, 30, 60, 500},
    };
    for (const auto& c : cases) {
        FrameCounter processing, graphics;
        graphics.setMaxFps(c.maxFps);
        graphics.setTargetFps(c.targetFps);
        // The processing counter starts at 60, so a result of 0 or 500 is a change and gives true.
        EXPECT_EQ(adjustProcessingLimit(processing, graphics, c.vsync), c.expected != 60);
        EXPECT_EQ(processing.getTargetFps(), c.expected);
        EXPECT_FALSE(adjustProcessingLimit(processing, graphics, c.vsync)) << "written only on a change";
    }
}
