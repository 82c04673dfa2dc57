/*
 * Checks the stdext clocks, sleeps and timer against the standard library's clocks. Lower bounds
 * are strict, while upper bounds leave slack, so the order in which two clocks are read decides
 * which way a comparison may err.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <ctime>

#include "base/stdext/time.h"

namespace {

TEST(StdextTime, Clocks)
{
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    EXPECT_LE(std::abs(stdext::time_seconds() - now), 1);
    const int64_t ms = stdext::elapsed_millis(), us = stdext::elapsed_micros();
    EXPECT_GE(ms, 0);
    // The milliseconds were read first, so the later microseconds, cut to whole milliseconds,
    // cannot be smaller: 41 and then 41990 compare as 41 and 41.
    EXPECT_GE(us / 1000, ms);
    const auto expected = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::steady_clock::now() - g_programStart).count();
    EXPECT_LE(std::abs(stdext::elapsed_micros() - expected), 100000);
}

TEST(StdextTime, SleepsAtLeastTheDuration)
{
    auto start = std::chrono::steady_clock::now();
    stdext::millisleep(20);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    start = std::chrono::steady_clock::now();
    stdext::microsleep(3000);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::microseconds(3000));
    // Zero and negative durations return at once.
    start = std::chrono::steady_clock::now();
    stdext::millisleep(0);
    stdext::millisleep(-5);
    stdext::microsleep(INT64_MIN);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
}

TEST(StdextTime, TimerCountsWholeMillisecondsOfTheSteadyClock)
{
    stdext::timer timer;
    // The timer starts just before this reading. It can show 100 when 99.96 ms measured here
    // truncates to 99, hence the 1 ms allowance below.
    const auto start = std::chrono::steady_clock::now();
    stdext::millisleep(100);
    const int64_t elapsed = timer.elapsed_millis();
    const auto measured = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_GE(elapsed, 100);
    EXPECT_LE(elapsed, measured.count() + 1);
    timer.restart();
    EXPECT_LT(timer.elapsed_millis(), elapsed) << "a restart counts from now";
    EXPECT_GE(timer.elapsed_millis(), 0);
}

} // namespace
