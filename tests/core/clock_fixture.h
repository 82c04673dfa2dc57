#pragma once
// Installs a ManualClock as g_clock's source for the life of a test.
#include <gtest/gtest.h>

#include "base/core/clock.h"

class ManualClockTest : public ::testing::Test
{
protected:
    void SetUp() override { g_clock.setSource(&clock); }
    void TearDown() override { g_clock.setSource(nullptr); }
    // Moves the clock and refreshes g_clock's cached values, as a loop pass would.
    void advance(int64_t ms)
    {
        clock.advanceMillis(ms);
        g_clock.update();
    }
    void setMillis(int64_t ms)
    {
        clock.setMillis(ms);
        g_clock.update();
    }
    ManualClock clock{1'000'000'000}; // 1 s after start
};
