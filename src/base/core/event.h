#pragma once
// Work handed to a dispatcher: a callback run at most once (Event), or at a due
// time, possibly repeatedly (ScheduledEvent). Script-visible objects. An
// event made while a log limiter's scope is open runs under that limiter.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/core/eventcallback.h"
#include "base/core/luaobject.h"
#include "base/log/loglimiter.h"

class Event : public LuaObject
{
public:
    using Callback = EventCallback;

    Event(std::string_view name, Callback callback);
    ~Event() override;

    virtual void execute();
    void cancel();

    bool isCanceled() const { return m_canceled; }
    bool isExecuted() const { return m_executed; }
    const std::string& getName() const { return m_name; }
    bool hasCallback() const { return static_cast<bool>(m_callback); }
    // Null once the event can no longer run.
    std::shared_ptr<LogLimiter> logLimiter() const { return m_logLimiter; }

protected:
    friend class EventDispatcher;
    // Runs the callback with the thread's current-event name set.
    void run();
    // Makes a finished event that nothing else holds new again, keeping its
    // memory and shared-pointer control block (see EventDispatcher).
    [[gnu::always_inline]] void reuse(std::string_view name, Callback&& callback)
    {
        if (std::string_view(m_name) != name) // mostly the same default name again
            m_name.assign(name);
        // A finished event has released its callback.
        m_callback.fillEmpty(std::move(callback));
        if (LogLimiter::current() || m_logLimiter) [[unlikely]]
            m_logLimiter = LogLimiter::carried();
        m_canceled = false;
        m_executed = false;
        m_running = false;
    }

    std::string m_name;
    Callback m_callback;
    // The limiter of the scope the event was made in, null outside any;
    // released with the callback, so that the limiter's total comes once
    // nothing it carries is left to run.
    std::shared_ptr<LogLimiter> m_logLimiter;
    bool m_canceled = false;
    bool m_executed = false;
    bool m_running = false;
};

class ScheduledEvent : public Event
{
public:
    // Due at g_clock.millis() + delay; maxCycles 0 repeats for ever.
    ScheduledEvent(std::string_view name, Callback callback, int32_t delay, int32_t maxCycles);

    void execute() override;
    // Moves the due time one delay on and returns true when another cycle may
    // run; otherwise releases the callback and returns false.
    bool nextCycle();

    // The due time's low 32 bits, and what is left of it, as the scripts see
    // them. Ordering uses the full 64-bit due time.
    int32_t ticks() const { return static_cast<int32_t>(static_cast<uint32_t>(m_ticks)); }
    int32_t remainingTicks() const;
    int64_t dueTime() const { return m_ticks; }
    int64_t remainingMillis() const;
    int32_t delay() const { return m_delay; }
    int32_t cyclesExecuted() const { return m_cyclesExecuted; }
    int32_t maxCycles() const { return m_maxCycles; }

private:
    friend class EventDispatcher;
    void reuse(std::string_view name, Callback callback, int32_t delay, int32_t maxCycles);

    int64_t m_ticks;
    int32_t m_delay;
    int32_t m_maxCycles;
    int32_t m_cyclesExecuted = 0;
};

// The dispatcher reuses an event that has run once nobody holds it by a
// shared pointer; a weak pointer does not keep an event its own.
using EventPtr = std::shared_ptr<Event>;
using ScheduledEventPtr = std::shared_ptr<ScheduledEvent>;

// Events with their control block in one pooled block (see eventpool.h).
EventPtr makeEvent(std::string_view name, Event::Callback callback);
ScheduledEventPtr makeScheduledEvent(std::string_view name, Event::Callback callback, int32_t delay,
                                     int32_t maxCycles);

// The name of the event whose callback runs on this thread now; empty between
// events.
const std::string& currentEventName();

namespace eventdetail {
// Points at the running event's name: no copy per event.
extern constinit thread_local const std::string* t_currentEventName;
}

// Makes name the current event name for the scope's life; name must outlive it.
class EventNameScope
{
public:
    explicit EventNameScope(const std::string& name) : m_previous(eventdetail::t_currentEventName)
    {
        eventdetail::t_currentEventName = &name;
    }
    ~EventNameScope() { eventdetail::t_currentEventName = m_previous; }
    EventNameScope(const EventNameScope&) = delete;
    EventNameScope& operator=(const EventNameScope&) = delete;

private:
    const std::string* m_previous;
};

// Inline: the dispatcher runs its plain events through them without a call.
inline void Event::run()
{
    // Restores the name and the running flag even when the callback throws.
    struct Running
    {
        Event& event;
        ~Running() { event.m_running = false; }
    } running{*this};
    const EventNameScope name(m_name);
    const LogLimiter::Scope limited(m_logLimiter.get());
    m_running = true;
    m_callback();
    m_executed = true;
}

inline void Event::execute()
{
    struct Release
    {
        Event& event;
        ~Release()
        {
            event.m_callback = nullptr;
            event.m_logLimiter.reset();
        }
    } release{*this};
    if (!m_canceled && !m_executed && m_callback)
        run();
}
