/*
 * Four threads run the same 500 rounds of calls and compare each result with a value known
 * beforehand. Mismatches are added to one shared atomic counter, which the main thread reads only
 * after it has joined all four.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/stdext/cast.h"
#include "base/stdext/color.h"
#include "base/stdext/demangle.h"
#include "base/stdext/random.h"
#include "base/stdext/string.h"

namespace {

struct Widget {};

// The conversions, the colour reader, the demangler and the random functions
// keep no shared state: threads use them at once (run under ThreadSanitizer too).
TEST(StdextConcurrency, ThreadsShareNothing)
{
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The index t is copied because the loop changes it while threads run. The counter is
        // captured by reference and outlives them thanks to the joins below.
        threads.emplace_back([&failures, t] {
            for (int i = 0; i < 500; ++i) {
                const int v = stdext::random_range(0, 1000);
                if (stdext::unsafe_cast<int>(stdext::unsafe_cast<std::string>(v)) != v)
                    ++failures;
                if (Color("rgb(" + std::to_string(t) + ", 2, 3)") != Color(t, 2, 3))
                    ++failures;
                if (stdext::demangle_class<Widget>() != "(anonymous namespace)::Widget")
                    ++failures;
                // The float range excludes its upper bound, so 2.0 itself counts as a failure.
                if (stdext::normal_random_range(1, 3) < 1 || stdext::random_range(1.0f, 2.0f) >= 2.0f)
                    ++failures;
                if (stdext::utf8_to_latin1("caf\xc3\xa9") != "caf\xe9")
                    ++failures;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
