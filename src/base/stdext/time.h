#pragma once
// Program clock: elapsed time counts from g_programStart, the steady-clock
// instant taken during static initialisation.
#include <chrono>
#include <cstdint>

extern const std::chrono::steady_clock::time_point g_programStart;

namespace stdext {

int64_t time_seconds();   // seconds since 1970-01-01 UTC
int64_t elapsed_millis(); // since g_programStart
int64_t elapsed_micros();
// Sleep at least that long; 0 or less returns at once.
void millisleep(int64_t ms);
void microsleep(int64_t us);

// A millisecond timer kept in microseconds of the steady clock, for the
// intervals that must not follow the frame clock's cached value.
class timer
{
public:
    timer() { restart(); }
    int64_t elapsed_millis() const { return (elapsed_micros() - m_start) / 1000; }
    void restart() { m_start = elapsed_micros(); }

private:
    int64_t m_start = 0;
};

} // namespace stdext
