#include "base/core/clock.h"

#include <chrono>
#include <thread>

#include "base/stdext/time.h"

Clock g_clock;

void ManualClock::sleepMicros(int64_t us)
{
    if (us <= 0)
        return;
    m_slept.fetch_add(us, std::memory_order_relaxed);
    m_sleepCalls.fetch_add(1, std::memory_order_relaxed);
    advanceMicros(us);
}

int64_t Clock::nanos() const
{
    if (ClockSource* s = m_source.load(std::memory_order_acquire))
        return s->nanos();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - g_programStart)
        .count();
}

void Clock::update()
{
    const int64_t us = nanos() / 1000;
    m_micros.store(us, std::memory_order_relaxed);
    m_millis.store(us / 1000, std::memory_order_relaxed);
    m_seconds.store(static_cast<float>(us) / 1000000.0f, std::memory_order_relaxed);
}

int64_t Clock::realMicros() const { return nanos() / 1000; }
int64_t Clock::realMillis() const { return nanos() / 1000000; }

void Clock::sleepMicros(int64_t us) const
{
    if (ClockSource* s = m_source.load(std::memory_order_acquire))
        s->sleepMicros(us);
    else if (us > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(us));
}

void Clock::setSource(ClockSource* source)
{
    m_source.store(source, std::memory_order_release);
    update();
}
