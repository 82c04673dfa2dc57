#pragma once
// The program clock g_clock and the millisecond Stopwatch over it. All values
// count from g_programStart. Tests install a ClockSource to drive time.
#include <atomic>
#include <cstdint>

// Where the clock reads time, and how the code that paces itself sleeps.
class ClockSource
{
public:
    virtual ~ClockSource() = default;
    // Nanoseconds since program start.
    virtual int64_t nanos() = 0;
    virtual void sleepMicros(int64_t us) = 0;
};

// A clock that moves only when told; sleeping advances it. For tests.
class ManualClock : public ClockSource
{
public:
    explicit ManualClock(int64_t startNanos = 0) : m_nanos(startNanos) {}
    int64_t nanos() override { return m_nanos.load(std::memory_order_relaxed); }
    void sleepMicros(int64_t us) override;
    void setMicros(int64_t us) { m_nanos.store(us * 1000, std::memory_order_relaxed); }
    void setMillis(int64_t ms) { setMicros(ms * 1000); }
    void advanceMicros(int64_t us) { m_nanos.fetch_add(us * 1000, std::memory_order_relaxed); }
    void advanceMillis(int64_t ms) { advanceMicros(ms * 1000); }
    // Total time asked for through sleepMicros, and the number of calls.
    int64_t sleptMicros() const { return m_slept.load(std::memory_order_relaxed); }
    int sleepCalls() const { return m_sleepCalls.load(std::memory_order_relaxed); }

private:
    std::atomic<int64_t> m_nanos;
    std::atomic<int64_t> m_slept{0};
    std::atomic<int> m_sleepCalls{0};
};

class Clock
{
public:
    // Re-reads the source and stores the cached values; called by the loops.
    void update();

    int64_t micros() const { return m_micros.load(std::memory_order_relaxed); }
    int64_t millis() const { return m_millis.load(std::memory_order_relaxed); }
    float seconds() const { return m_seconds.load(std::memory_order_relaxed); }

    // Read the source now, bypassing the cached values.
    int64_t realMicros() const;
    int64_t realMillis() const;

    void sleepMicros(int64_t us) const;

    // The start of a short interval, for the statistics scopes. Read from the
    // processor's time-stamp counter where it runs at a constant rate, since
    // the system clock can cost several times as much under a hypervisor;
    // from the clock while a source is installed, so that tests drive it.
    struct IntervalStart
    {
        int64_t value;
        bool counter;
    };
    IntervalStart startInterval() const;
    // Whole microseconds since start; never negative.
    int64_t elapsedMicros(IntervalStart start) const;

    // nullptr restores the steady clock. The source must outlive its use;
    // update() is called so the cached values follow the new source at once.
    void setSource(ClockSource* source);
    ClockSource* source() const { return m_source.load(std::memory_order_acquire); }

private:
    int64_t nanos() const;

    std::atomic<int64_t> m_micros{0};
    std::atomic<int64_t> m_millis{0};
    std::atomic<float> m_seconds{0.0f};
    std::atomic<ClockSource*> m_source{nullptr};
};

extern Clock g_clock;

// Millisecond stopwatch over g_clock's cached milliseconds.
class Stopwatch
{
public:
    Stopwatch() { restart(); }

    void restart(int64_t shift = 0) { m_start = g_clock.millis() - shift; m_stopped = false; }
    void stop() { m_stopped = true; }
    int64_t elapsed() const { return g_clock.millis() - m_start; }
    bool isStopped() const { return m_stopped; }
    bool isRunning() const { return !m_stopped; }
    // False while less than ms have passed; otherwise restarts and returns true.
    bool restartIfElapsed(int64_t ms)
    {
        if (elapsed() < ms)
            return false;
        restart();
        return true;
    }
    int64_t startTicks() const { return m_start; }

private:
    int64_t m_start = 0;
    bool m_stopped = false;
};
