/*
 * Builds events and carries the timing and release rules of scheduled ones. A scheduled event's
 * execute runs one cycle and keeps the callback; nextCycle, called after it, either moves the due
 * time on or releases the callback. Cancelling sets a flag that both check.
 */
#include "base/core/event.h"

#include <utility>

#include "base/core/clock.h"
#include "base/core/eventpool.h"

constinit thread_local const std::string* eventdetail::t_currentEventName = nullptr;

namespace {
const std::string s_noName;
}

const std::string& currentEventName()
{
    const std::string* name = eventdetail::t_currentEventName;
    return name ? *name : s_noName;
}

Event::Event(std::string_view name, Callback callback)
    : m_name(name), m_callback(std::move(callback)), m_logLimiter(LogLimiter::carried())
{
}

Event::~Event() = default;

void Event::cancel()
{
    m_canceled = true;
    // A callback that cancels its own event must not destroy itself while it
    // runs; it is released when the run returns.
    if (!m_running) {
        m_callback = nullptr;
        m_logLimiter.reset();
    }
}

ScheduledEvent::ScheduledEvent(std::string_view name, Callback callback, int32_t delay, int32_t maxCycles)
    : Event(name, std::move(callback)), m_ticks(g_clock.millis() + delay), m_delay(delay), m_maxCycles(maxCycles)
{
}

void ScheduledEvent::reuse(std::string_view name, Callback callback, int32_t delay, int32_t maxCycles)
{
    Event::reuse(name, std::move(callback));
    m_ticks = g_clock.millis() + delay;
    m_delay = delay;
    m_maxCycles = maxCycles;
    // A leftover count of 1 would keep a reused event with maxCycles 1 from running.
    m_cyclesExecuted = 0;
}

void ScheduledEvent::execute()
{
    // Counts in a destructor, so a cycle whose callback throws still uses up one of maxCycles.
    struct Count
    {
        int32_t& cycles;
        ~Count() { ++cycles; }
    } count{m_cyclesExecuted};
    if (!m_canceled && m_callback && (m_maxCycles == 0 || m_cyclesExecuted < m_maxCycles)) {
        run();
    } else {
        m_callback = nullptr;
        m_logLimiter.reset();
    }
}

bool ScheduledEvent::nextCycle()
{
    if (m_callback && !m_canceled && (m_maxCycles == 0 || m_cyclesExecuted < m_maxCycles)) {
        // Steps from the previous due time, not from now, so lateness does not add up: due at 1000
        // with delay 100, run at 1030, next due at 1100.
        m_ticks += m_delay;
        return true;
    }
    m_callback = nullptr;
    m_logLimiter.reset();
    return false;
}

int32_t ScheduledEvent::remainingTicks() const
{
    const uint32_t now = static_cast<uint32_t>(g_clock.millis());
    // Unsigned subtraction stays right across the 32-bit wrap: due 5 and now 0xFFFFFFFB give 10;
    // an overdue event gives a negative result.
    return static_cast<int32_t>(static_cast<uint32_t>(m_ticks) - now);
}

int64_t ScheduledEvent::remainingMillis() const { return m_ticks - g_clock.millis(); }

EventPtr makeEvent(std::string_view name, Event::Callback callback)
{
    return std::allocate_shared<Event>(EventAllocator<Event>(), name, std::move(callback));
}

ScheduledEventPtr makeScheduledEvent(std::string_view name, Event::Callback callback, int32_t delay, int32_t maxCycles)
{
    return std::allocate_shared<ScheduledEvent>(EventAllocator<ScheduledEvent>(), name, std::move(callback), delay,
                                                maxCycles);
}
