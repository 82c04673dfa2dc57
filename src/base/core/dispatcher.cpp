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
// Spare events kept by the poller and by each slot, at most.
constexpr std::size_t MaxSpares = ReservedEvents;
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

// Gives a slot spares up to the number it just posted, so steady posting
// reuses the events of the pass before.
template<typename Ptr>
void handOut(std::vector<Ptr>& to, std::vector<Ptr>& from, std::size_t posted)
{
    const std::size_t wanted = std::min(posted, MaxSpares);
    if (to.size() >= wanted || from.empty())
        return;
    const std::size_t n = std::min(wanted - to.size(), from.size());
    const auto first = from.end() - static_cast<std::ptrdiff_t>(n);
    to.insert(to.end(), std::make_move_iterator(first), std::make_move_iterator(from.end()));
    from.erase(first, from.end());
}

// An event that has run and that nothing else holds (no caller, no Lua value,
// no Lua fields or names of its own) can no longer be told apart from a new
// one: it is kept for reuse, with its block and control block, instead of
// being freed. Anything else is left to be released as usual.
template<typename Ptr>
void recycle(Ptr& event, std::vector<Ptr>& spares)
{
    if (spares.size() >= MaxSpares || event.use_count() != 1 || event->hasFieldsTable() ||
        !event->getEventNames().empty())
        return;
    // The count is read relaxed: order this after the last other holder's release.
    std::atomic_thread_fence(std::memory_order_acquire);
    spares.push_back(std::move(event));
}
}

EventSlot::EventSlot()
{
    events.reserve(ReservedEvents);
    deferredEvents.reserve(ReservedEvents);
    scheduledEvents.reserve(ReservedEvents);
}

namespace {
constexpr std::size_t HeapArity = 4;
}

void EventDispatcher::pushDue(ScheduledEventPtr event)
{
    Due entry{event->dueTime(), m_scheduledOrder++, std::move(event)};
    std::size_t i = m_scheduledEvents.size();
    m_scheduledEvents.emplace_back();
    while (i > 0) {
        const std::size_t parent = (i - 1) / HeapArity;
        if (!entry.before(m_scheduledEvents[parent]))
            break;
        m_scheduledEvents[i] = std::move(m_scheduledEvents[parent]);
        i = parent;
    }
    m_scheduledEvents[i] = std::move(entry);
}

ScheduledEventPtr EventDispatcher::popDue()
{
    ScheduledEventPtr top = std::move(m_scheduledEvents.front().event);
    Due last = std::move(m_scheduledEvents.back());
    m_scheduledEvents.pop_back();
    const std::size_t n = m_scheduledEvents.size();
    if (n == 0)
        return top;
    // The hole left at the top sinks to where the last entry fits.
    std::size_t i = 0;
    for (;;) {
        const std::size_t first = i * HeapArity + 1;
        if (first >= n)
            break;
        const std::size_t end = std::min(first + HeapArity, n);
        std::size_t best = first;
        for (std::size_t c = first + 1; c < end; ++c)
            best = m_scheduledEvents[c].before(m_scheduledEvents[best]) ? c : best;
        if (!m_scheduledEvents[best].before(last))
            break;
        m_scheduledEvents[i] = std::move(m_scheduledEvents[best]);
        i = best;
    }
    m_scheduledEvents[i] = std::move(last);
    return top;
}

EventDispatcher::EventDispatcher(int pollStatType, bool runInlineOnMainThread)
    : m_pollStatType(pollStatType), m_runInlineOnMainThread(runInlineOnMainThread)
{
    m_events.reserve(ReservedEvents);
    m_deferredEvents.reserve(ReservedEvents);
    m_scheduledEvents.reserve(ReservedEvents);
    m_incoming.reserve(ReservedEvents);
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
    // Most threads' indexes are below the slot count: no division for them.
    const auto i = static_cast<std::size_t>(index);
    return i < m_slots.size() ? i : i % m_slots.size();
}

// Queues an event on the caller's slot: a spare of the slot made new by renew
// under the lock, else the one make() gives, made outside it. Null once
// disabled.
template<typename Ptr, typename Renew, typename Make>
Ptr EventDispatcher::enqueue(std::vector<Ptr> EventSlot::*queue, std::vector<Ptr> EventSlot::*spares, Renew&& renew,
                             Make&& make)
{
    EventSlot& slot = currentThreadSlot();
    {
        std::lock_guard lock(slot.lock);
        if (isDisabled())
            return nullptr;
        std::vector<Ptr>& spare = slot.*spares;
        if (!spare.empty()) {
            Ptr event = std::move(spare.back());
            spare.pop_back();
            renew(*event);
            (slot.*queue).push_back(event);
            slot.hasQueued.store(true, std::memory_order_release);
            return event;
        }
    }
    Ptr event = make();
    std::lock_guard lock(slot.lock);
    if (isDisabled())
        return nullptr;
    (slot.*queue).push_back(event);
    slot.hasQueued.store(true, std::memory_order_release);
    return event;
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

    EventPtr event = enqueue(
        &EventSlot::events, &EventSlot::spareEvents, [&](Event& e) { e.reuse(name, std::move(callback)); },
        [&] { return makeEvent(name, std::move(callback)); });
    if (!event) // the copy a conditional expression would make costs two atomic operations
        return makeEvent("Event", nullptr);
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
    ScheduledEventPtr event = enqueue(
        &EventSlot::scheduledEvents, &EventSlot::spareScheduled,
        [&](ScheduledEvent& e) { e.reuse(name, std::move(callback), delay, maxCycles); },
        [&] { return makeScheduledEvent(name, std::move(callback), delay, maxCycles); });
    if (!event)
        return makeScheduledEvent(name, nullptr, delay, maxCycles);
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

// Runs f; a throw is logged and the pass goes on.
template<typename F>
void runCaught(const std::string& name, F& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        logFailure(name, e.what());
    } catch (...) {
        logFailure(name, "unknown exception");
    }
}

// Runs f caught, timed under name while statistics are collected.
template<typename F>
void runGuarded(const std::string& name, F&& f)
{
    // A paused scope records nothing: no need to make one per event.
    if (g_stats.isPaused()) {
        runCaught(name, f);
        return;
    }
    // The name outlives the scope: the event holding it is held by the pass.
    ScopedStat stat(3, StatName{name, {}});
    runCaught(name, f);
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
        std::unique_lock lock(slot->lock);
        if (scheduled) // else the scheduled events keep the flag set
            slot->hasQueued.store(false, std::memory_order_relaxed);
        handOut(slot->spareEvents, m_spareEvents, slot->events.size());
        moveInto(m_events, slot->events);
        if (scheduled) {
            handOut(slot->spareScheduled, m_spareScheduled, slot->scheduledEvents.size());
            m_incoming.swap(slot->scheduledEvents);
        }
        lock.unlock();
        for (auto& event : m_incoming)
            pushDue(std::move(event));
        m_incoming.clear();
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
    // An event taken for reuse right after its run can't be reached by the
    // callbacks after it; the others are released together at the end.
    for (std::size_t i = 0; i < m_events.size(); ++i) {
        runOne(*m_events[i]);
        recycle(m_events[i], m_spareEvents);
    }
    m_events.clear();
}

void EventDispatcher::runScheduled()
{
    if (m_scheduledEvents.empty())
        return;
    EventSlot& slot = currentThreadSlot();
    // An entry's due time is its event's until the event runs (see nextCycle).
    while (!m_scheduledEvents.empty() && m_scheduledEvents.front().due <= g_clock.millis()) {
        ScheduledEventPtr event = popDue();
        runOne(*event);
        // A cycle comes back through the slot, so it runs again on the next pass at the earliest.
        if (event->nextCycle()) {
            std::lock_guard lock(slot.lock);
            slot.scheduledEvents.push_back(std::move(event));
            slot.hasQueued.store(true, std::memory_order_release);
        } else {
            recycle(event, m_spareScheduled);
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
    m_spareEvents.clear();
    m_spareScheduled.clear();
    // The slot objects stay: a poster that read the flag before it was set
    // still finds its slot, and sees the flag under the lock.
    for (auto& slot : m_slots) {
        std::vector<EventPtr> events;
        std::vector<DeferredEntry> deferred;
        std::vector<ScheduledEventPtr> scheduled;
        std::vector<EventPtr> spareEvents;
        std::vector<ScheduledEventPtr> spareScheduled;
        {
            std::lock_guard lock(slot->lock);
            events.swap(slot->events);
            deferred.swap(slot->deferredEvents);
            scheduled.swap(slot->scheduledEvents);
            spareEvents.swap(slot->spareEvents);
            spareScheduled.swap(slot->spareScheduled);
            slot->hasQueued.store(false, std::memory_order_relaxed);
            slot->hasDeferred.store(false, std::memory_order_relaxed);
        }
    }
}
