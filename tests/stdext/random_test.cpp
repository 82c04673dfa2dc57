/*
 * Random results cannot be compared with fixed values, so these cases check bounds, coverage and
 * rough frequencies. The sample counts are large enough that a correct generator practically never
 * fails. Bounds may be given in either order, and equal bounds return that value.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>
#include <thread>

#include "base/stdext/random.h"

namespace {

TEST(StdextRandom, IntRangeCoversBothEnds)
{
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int v = stdext::random_range(5, 1);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 5);
        seen.insert(v);
    }
    // With 2000 draws the chance that a given value is missing is 0.8 to the power 2000.
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(stdext::random_range(7, 7), 7);
    // The full 32-bit range is allowed.
    bool negative = false, positive = false;
    for (int i = 0; i < 200; ++i) {
        const int v = stdext::random_range(INT_MIN, INT_MAX);
        negative |= v < 0;
        positive |= v > 0;
    }
    EXPECT_TRUE(negative && positive);
}

TEST(StdextRandom, FloatRangeIsHalfOpen)
{
    for (int i = 0; i < 5000; ++i) {
        const float v = stdext::random_range(2.0f, -1.0f);
        ASSERT_GE(v, -1.0f);
        // The larger bound is excluded even though it is passed first.
        ASSERT_LT(v, 2.0f);
    }
    EXPECT_EQ(stdext::random_range(3.5f, 3.5f), 3.5f);
}

TEST(StdextRandom, Bool)
{
    for (int i = 0; i < 500; ++i) {
        ASSERT_FALSE(stdext::random_bool(0));
        ASSERT_TRUE(stdext::random_bool(1));
    }
    int trues = 0;
    // Each true adds 1, so the sum is the number of hits.
    for (int i = 0; i < 10000; ++i)
        trues += stdext::random_bool(0.25);
    EXPECT_NEAR(trues, 2500, 250); // about 6 standard deviations
    // NaN compares false with everything, so a plain test for below 0 or above 1 would let it
    // through.
    for (double bad : {-0.01, 1.01, static_cast<double>(NAN)}) {
        try {
            stdext::random_bool(bad);
            FAIL() << bad;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Probability must be between 0 and 1");
        }
    }
}

TEST(StdextRandom, NormalRangePeaksInTheMiddle)
{
    std::map<int, int> counts;
    for (int i = 0; i < 20000; ++i) {
        const int v = stdext::normal_random_range(0, 10);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 10);
        ++counts[v];
    }
    // The gaps between these frequencies are wide, so the order is stable without a fixed seed.
    EXPECT_GT(counts[5], counts[2]);
    EXPECT_GT(counts[5], counts[8]);
    EXPECT_GT(counts[2], counts[0]);
    EXPECT_EQ(stdext::normal_random_range(4, 4), 4);
    for (int i = 0; i < 200; ++i) {
        // The distance between these bounds does not fit in an int.
        const int v = stdext::normal_random_range(INT_MAX, INT_MIN);
        (void)v; // any int; it must not overflow (the sanitizer watches)
    }
}

TEST(StdextRandom, EnginesArePerThreadAndSeededApart)
{
    const std::mt19937* mainEngine = &stdext::random_engine();
    EXPECT_EQ(mainEngine, &stdext::random_engine());
    const std::mt19937* other = nullptr;
    // The join makes the write to other visible here. The main thread's engine still exists at
    // that time, so the two cannot share an address, and the pointer is only compared, not
    // followed.
    std::thread([&] { other = &stdext::random_engine(); }).join();
    EXPECT_NE(mainEngine, other);
    auto a = stdext::make_random_engine(), b = stdext::make_random_engine();
    std::array<uint32_t, 4> va{}, vb{};
    for (size_t i = 0; i < va.size(); ++i) {
        va[i] = a();
        vb[i] = b();
    }
    // Four equal 32-bit draws from independent seeds would be a chance of 1 in 2 to the power 128.
    EXPECT_NE(va, vb);
}

} // namespace
