#include "base/core/clock.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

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

namespace {

int64_t steadyNanos()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - g_programStart)
        .count();
}

// The time-stamp counter, usable when the processor reports it invariant
// (constant rate, running in every sleep state). Its rate is learnt against
// the steady clock from the first reading on, and kept once the window is
// long enough to make the error negligible.
class IntervalCounter
{
public:
    static IntervalCounter& get()
    {
        static IntervalCounter counter;
        return counter;
    }

    bool usable() const { return m_usable; }

    static uint64_t read()
    {
#if defined(__x86_64__) || defined(__i386__)
        return __rdtsc();
#else
        return 0;
#endif
    }

    double microsPerTick(uint64_t now)
    {
        if (m_settled.load(std::memory_order_acquire))
            return m_microsPerTick.load(std::memory_order_relaxed);
        const int64_t nanos = epochNanos() - m_startNanos;
        const int64_t ticks = static_cast<int64_t>(now - m_startTicks);
        if (nanos <= 0 || ticks <= 0)
            return m_microsPerTick.load(std::memory_order_relaxed);
        const double rate = static_cast<double>(nanos) / 1000.0 / static_cast<double>(ticks);
        m_microsPerTick.store(rate, std::memory_order_relaxed);
        if (nanos >= SettleNanos)
            m_settled.store(true, std::memory_order_release);
        return rate;
    }

private:
    static constexpr int64_t SettleNanos = 250'000'000;

    // Its own epoch: the counter starts during static initialisation, when
    // the program's start time may not be set yet.
    static int64_t epochNanos()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    IntervalCounter()
    {
#if defined(__x86_64__) || defined(__i386__)
        unsigned a = 0, b = 0, c = 0, d = 0;
        m_usable = __get_cpuid(0x80000007, &a, &b, &c, &d) && (d & (1u << 8)) != 0;
#endif
        m_startTicks = read();
        m_startNanos = epochNanos();
    }

    bool m_usable = false;
    uint64_t m_startTicks = 0;
    int64_t m_startNanos = 0;
    std::atomic<double> m_microsPerTick{0.0};
    std::atomic<bool> m_settled{false};
};

// Start learning the rate at start-up, so the first intervals are measured
// against a long window.
[[maybe_unused]] const bool s_counterStarted = (IntervalCounter::get(), true);

} // namespace

int64_t Clock::nanos() const
{
    if (ClockSource* s = m_source.load(std::memory_order_acquire))
        return s->nanos();
    return steadyNanos();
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

Clock::IntervalStart Clock::startInterval() const
{
    IntervalCounter& counter = IntervalCounter::get();
    if (counter.usable() && !m_source.load(std::memory_order_acquire))
        return {static_cast<int64_t>(IntervalCounter::read()), true};
    return {realMicros(), false};
}

int64_t Clock::elapsedMicros(IntervalStart start) const
{
    if (!start.counter)
        return std::max<int64_t>(0, realMicros() - start.value);
    IntervalCounter& counter = IntervalCounter::get();
    const uint64_t now = IntervalCounter::read();
    const int64_t ticks = static_cast<int64_t>(now - static_cast<uint64_t>(start.value));
    if (ticks <= 0)
        return 0; // read on another core a little behind
    const double micros = static_cast<double>(ticks) * counter.microsPerTick(now);
    return micros < 9.0e18 ? static_cast<int64_t>(micros) : INT64_MAX;
}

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
