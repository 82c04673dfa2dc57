/*
 * Polls a condition on the calling thread, sleeping between checks, with a deadline on the steady
 * clock.
 */
#include "support/wait.h"

#include <thread>

namespace dvtest {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
               std::chrono::milliseconds step)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(step);
    }
    // With a zero time-out the loop is skipped and this is the only check.
    return condition();
}

} // namespace dvtest
