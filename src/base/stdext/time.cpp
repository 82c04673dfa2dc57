#include "base/stdext/time.h"

#include <thread>

const std::chrono::steady_clock::time_point g_programStart = std::chrono::steady_clock::now();

namespace stdext {

namespace {

template<typename Duration>
void sleepFor(Duration d)
{
    if (d.count() <= 0)
        return;
    using clock = std::chrono::steady_clock;
    const auto now = clock::now();
    const auto room = clock::time_point::max() - now;
    // Saturate the wake-up time instead of overflowing it.
    if (d >= std::chrono::duration_cast<Duration>(room))
        std::this_thread::sleep_until(clock::time_point::max());
    else
        std::this_thread::sleep_until(now + d);
}

} // namespace

int64_t time_seconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int64_t elapsed_millis()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - g_programStart)
               .count() / 1000000;
}

int64_t elapsed_micros()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - g_programStart)
               .count() / 1000;
}

void millisleep(int64_t ms) { sleepFor(std::chrono::milliseconds(ms)); }
void microsleep(int64_t us) { sleepFor(std::chrono::microseconds(us)); }

} // namespace stdext
