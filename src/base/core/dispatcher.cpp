#include "base/core/dispatcher.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <utility>

#include "base/core/clock.h"
#include "base/core/stats.h"
#include "base/core/threadpool.h"
#include "base/log/logger.h"

namespace {
constexpr std::size_t ReservedEvents = 2000;
const std::string s_deferName = "DeferEvent";

void logFailure(const std::string& name, const char* what)
{
    g_logger.error("event '{}' failed: {}", name, what);
}

// Moves from's entries to the end of to; when from is the longer list the two
// are exchanged first so the long one is not copied.
template<typename T>
void moveInto(std::vector<T>& to, std::vector<T>& from)
{
    if (from.empty())
        return;
    if (to.size() < from.size())
        to.swap(from);
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
    from.clear();
}
}

EventSlot::EventSlot()
{
    events.reserve(ReservedEvents);
    deferredEvents.reserve(ReservedEvents);
    scheduledEvents.reserve(ReservedEvents);
}

bool EventDispatcher::Due::operator<(const Due& other) const
{
    // std::push_heap keeps the largest on top: the earliest due time, and
    // among equal ones the earliest entry, count as the largest.
    return due != other.due ? due > other.due : order > other.order;
}

EventDispatcher::EventDispatcher(int pollStatType, bool runInlineOnMainThread)
    : m_pollStatType(pollStatType), m_runInlineOnMainThread(runInlineOnMainThread)
{
    m_events.reserve(ReservedEvents);
    m_deferredEvents.reserve(ReservedEvents);
    m_scheduledEvents.reserve(ReservedEvents);
}

EventDispatcher::~EventDispatcher() = default;

void EventDispatcher::init(std::size_t slots)
{
    std::call_once(m_initOnce, [this, slots] {
        createSlots(slots);
        m_ready.store(true, std::memory_order_release);
    });
}

void EventDispatcher::createSlots(std::size_t count)
{
    if (count == 0)
        count = g_threadPool.size();
    if (count == 0)
        count = 1;
    m_slots.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        m_slots.push_back(std::make_unique<EventSlot>());
}

std::size_t EventDispatcher::slotIndexOf(ThreadIndex index) const
{
    return static_cast<std::size_t>(index) % m_slots.size();
}

EventSlot& EventDispatcher::currentThreadSlot()
{
    ensureInit();
    return *m_slots[slotIndexOf(currentThreadIndex())];
}

EventPtr EventDispatcher::addEventEx(std::string_view name, Event::Callback callback)
{
    if (isDisabled())
        return makeEvent("Event", nullptr);

    if (m_runInlineOnMainThread && currentThreadIndex() == g_mainThreadIndex) {
        if (callback) {
            try {
                callback();
            } catch (const std::exception& e) {
                logFailure(std::string(name), e.what());
            } catch (...) {
                logFailure(std::string(name), "unknown exception");
            }
        }
        return makeEvent("Event", nullptr);
    }

    auto event = makeEvent(name, std::move(callback));
    EventSlot& slot = currentThreadSlot();
    std::lock_guard lock(slot.lock);
    if (isDisabled())
        return makeEvent("Event", nullptr);
    slot.events.push_back(event);
    slot.hasQueued.store(true, std::memory_order_release);
    return event;
}

EventPtr EventDispatcher::deferEventEx(std::string_view name, Event::Callback callback)
{
    if (isDisabled())
        return makeEvent("Event", nullptr);
    auto event = makeEvent(name, std::move(callback));
    EventSlot& slot = currentThreadSlot();
    std::lock_guard lock(slot.lock);
    if (isDisabled())
        return makeEvent("Event", nullptr);
    slot.deferredEvents.push_back({event, nullptr});
    slot.hasDeferred.store(true, std::memory_order_release);
    return event;
}

void EventDispatcher::deferCall(std::shared_ptr<LuaObject> target, DeferredEntry::Call call)
{
    if (isDisabled() || !target || !call)
        return;
    EventSlot& slot = currentThreadSlot();
    std::lock_guard lock(slot.lock);
    if (isDisabled())
        return;
    slot.deferredEvents.push_back({std::move(target), call});
    slot.hasDeferred.store(true, std::memory_order_release);
}

// maxCycles 1 is a one-shot scheduled event, 0 a cycle that repeats until cancelled.
// A disabled dispatcher hands back an event that never runs.
ScheduledEventPtr EventDispatcher::addScheduled(std::string_view name, Event::Callback callback, int32_t delay,
                                                int32_t maxCycles)
{
    if (isDisabled())
        return makeScheduledEvent(name, nullptr, delay, maxCycles);
    auto event = makeScheduledEvent(name, std::move(callback), delay, maxCycles);
    EventSlot& slot = currentThreadSlot();
    std::lock_guard lock(slot.lock);
    if (isDisabled())
        return makeScheduledEvent(name, nullptr, delay, maxCycles);
    slot.scheduledEvents.push_back(event);
    slot.hasQueued.store(true, std::memory_order_release);
    return event;
}

ScheduledEventPtr EventDispatcher::scheduleEventEx(std::string_view name, Event::Callback callback, int32_t delay)
{
    return addScheduled(name, std::move(callback), delay, 1);
}

ScheduledEventPtr EventDispatcher::cycleEventEx(std::string_view name, Event::Callback callback, int32_t delay)
{
    return addScheduled(name, std::move(callback), delay, 0);
}

namespace {

// Runs f timed under name; a throw is logged and the pass goes on.
template<typename F>
void runGuarded(const std::string& name, F&& f)
{
    // The name outlives the scope: the event holding it is held by the pass.
    ScopedStat stat(3, StatName{name, {}});
    try {
        f();
    } catch (const std::exception& e) {
        logFailure(name, e.what());
    } catch (...) {
        logFailure(name, "unknown exception");
    }
}

} // namespace

void EventDispatcher::runOne(Event& event)
{
    runGuarded(event.getName(), [&event] { event.execute(); });
}

void EventDispatcher::runOne(const DeferredEntry& entry)
{
    if (!entry.call) {
        runOne(static_cast<Event&>(*entry.target));
        return;
    }
    const EventNameScope name(s_deferName);
    runGuarded(s_deferName, [&entry] { entry.call(*entry.target); });
}

void EventDispatcher::gather(bool scheduled)
{
    for (auto& slot : m_slots) {
        // A post that happened before this poll has set the flag; one racing
        // with it is taken by the next gather, as if it had come just after.
        if (!slot->hasQueued.load(std::memory_order_acquire))
            continue;
        std::lock_guard lock(slot->lock);
        if (scheduled) // else the scheduled events keep the flag set
            slot->hasQueued.store(false, std::memory_order_relaxed);
        moveInto(m_events, slot->events);
        if (scheduled) {
            for (auto& event : slot->scheduledEvents) {
                const int64_t due = event->dueTime();
                m_scheduledEvents.push_back({due, m_scheduledOrder++, std::move(event)});
                std::push_heap(m_scheduledEvents.begin(), m_scheduledEvents.end());
            }
            slot->scheduledEvents.clear();
        }
    }
}

void EventDispatcher::gatherDeferred()
{
    for (auto& slot : m_slots) {
        if (!slot->hasDeferred.load(std::memory_order_acquire))
            continue;
        std::lock_guard lock(slot->lock);
        slot->hasDeferred.store(false, std::memory_order_relaxed);
        moveInto(m_deferredEvents, slot->deferredEvents);
    }
}

void EventDispatcher::runQueued()
{
    if (m_events.empty())
        return;
    // Callbacks post to the slots, never to this list, so indexes stay valid.
    for (std::size_t i = 0; i < m_events.size(); ++i)
        runOne(*m_events[i]);
    m_events.clear();
}

void EventDispatcher::runScheduled()
{
    if (m_scheduledEvents.empty())
        return;
    EventSlot& slot = currentThreadSlot();
    // An entry's due time is its event's until the event runs (see nextCycle).
    while (!m_scheduledEvents.empty() && m_scheduledEvents.front().due <= g_clock.millis()) {
        std::pop_heap(m_scheduledEvents.begin(), m_scheduledEvents.end());
        ScheduledEventPtr event = std::move(m_scheduledEvents.back().event);
        m_scheduledEvents.pop_back();
        runOne(*event);
        // A cycle comes back through the slot, so it runs again on the next pass at the earliest.
        if (event->nextCycle()) {
            std::lock_guard lock(slot.lock);
            slot.scheduledEvents.push_back(std::move(event));
            slot.hasQueued.store(true, std::memory_order_release);
        }
    }
}

void EventDispatcher::runDeferred()
{
    for (;;) {
        for (std::size_t i = 0; i < m_deferredEvents.size(); ++i) {
            runOne(m_deferredEvents[i]);
            // As an event drops its callback: the target goes when its call has run.
            if (m_deferredEvents[i].call)
                m_deferredEvents[i].target.reset();
        }
        m_deferredEvents.clear();
        gatherDeferred();
        if (m_deferredEvents.empty())
            break;
    }
}

void EventDispatcher::poll()
{
    ensureInit();
    ScopedStat stat(m_pollStatType, StatName{"PollDispatcher", {}});
    gather(true);
    runQueued();
    runScheduled();
    runDeferred();
}

void EventDispatcher::shutdown()
{
    ensureInit();
    if (isDisabled())
        return;
    do {
        runQueued();
        gather(true);
    } while (!m_events.empty());

    m_disabled.store(true, std::memory_order_release);
    m_scheduledEvents.clear();
    m_deferredEvents.clear();
    // The slot objects stay: a poster that read the flag before it was set
    // still finds its slot, and sees the flag under the lock.
    for (auto& slot : m_slots) {
        std::vector<EventPtr> events;
        std::vector<DeferredEntry> deferred;
        std::vector<ScheduledEventPtr> scheduled;
        {
            std::lock_guard lock(slot->lock);
            events.swap(slot->events);
            deferred.swap(slot->deferredEvents);
            scheduled.swap(slot->scheduledEvents);
            slot->hasQueued.store(false, std::memory_order_relaxed);
            slot->hasDeferred.store(false, std::memory_order_relaxed);
        }
    }
}
