#include "base/core/dispatcher.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <type_traits>
#include <utility>

#include "base/core/clock.h"
#include "base/core/stats.h"
#include "base/core/threadpool.h"
#include "base/log/logger.h"

namespace {
constexpr std::size_t ReservedEvents = 2000;
// Spare events kept by the poller and by each slot, at most.
constexpr std::size_t MaxSpares = ReservedEvents;
// Rounds of queued work that a shutdown runs at most.
constexpr int MaxShutdownRounds = 1000;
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
    if (spares.size() >= MaxSpares || event.use_count() != 1 || event->hasFieldsTable() || event->hasEventNames())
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

// Queues an event on the slot: a spare of the slot made new by renew under
// the lock, else the one make() gives, made outside it. Null once disabled.
template<typename Ptr, typename Renew, typename Make>
Ptr EventDispatcher::enqueue(EventSlot& slot, std::vector<Ptr> EventSlot::*queue, std::vector<Ptr> EventSlot::*spares,
                             Renew&& renew, Make&& make)
{
    // Numbers the slot's events for the own thread's unlocked posts; only
    // lock holders write the count.
    auto push = [&slot, queue](const Ptr& event) {
        (slot.*queue).push_back(event);
        if constexpr (std::is_same_v<Ptr, EventPtr>)
            slot.posts.store(slot.posts.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        slot.hasQueued.store(true, std::memory_order_release);
    };
    {
        std::lock_guard lock(slot.lock);
        if (isDisabled())
            return nullptr;
        std::vector<Ptr>& spare = slot.*spares;
        if (!spare.empty()) {
            Ptr event = std::move(spare.back());
            spare.pop_back();
            renew(*event);
            push(event);
            return event;
        }
    }
    Ptr event = make();
    std::lock_guard lock(slot.lock);
    if (isDisabled())
        return nullptr;
    push(event);
    return event;
}

EventSlot& EventDispatcher::currentThreadSlot()
{
    ensureInit();
    return *m_slots[slotIndexOf(currentThreadIndex())];
}

// Posting, inlined into addEvent and addEventEx: with the default name known
// here, renewing a reused event's name is a compare of constants.
[[gnu::always_inline]] inline EventPtr EventDispatcher::post(std::string_view name, Event::Callback& callback)
{
    if (isDisabled()) [[unlikely]]
        return makeEvent("Event", nullptr);
    const ThreadIndex self = currentThreadIndex();
    if (m_runInlineOnMainThread && self == g_mainThreadIndex)
        return runInline(name, callback);
    // Only the own thread's own store makes this true for it.
    if (self == m_ownThread.load(std::memory_order_relaxed)) {
        OwnQueue& own = *m_own;
        const uint32_t tail = own.tail.load(std::memory_order_relaxed);
        if (tail - own.knownHead == OwnCapacity) [[unlikely]]
            own.knownHead = own.head.load(std::memory_order_acquire);
        if (tail - own.knownHead != OwnCapacity) [[likely]] {
            OwnEntry& cell = own.cells[tail & (OwnCapacity - 1)];
            if (!cell.event) [[unlikely]]
                cell.event = makeEvent(name, nullptr);
            // Copied before the cell is published, as the poller may take it at
            // once; and first, so that the atomic step waits on fewer stores.
            EventPtr event = cell.event;
            event->reuse(name, std::move(callback));
            cell.mark = own.slot->posts.load(std::memory_order_relaxed);
            own.tail.store(tail + 1, std::memory_order_release);
            return event;
        }
        // A full ring: the slot, where the count keeps the order.
    }
    return postToSlot(self, name, callback);
}

EventPtr EventDispatcher::addEvent(Event::Callback callback) { return post("Event", callback); }

EventPtr EventDispatcher::addEventEx(std::string_view name, Event::Callback callback) { return post(name, callback); }

EventPtr EventDispatcher::runInline(std::string_view name, Event::Callback& callback)
{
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

EventPtr EventDispatcher::postToSlot(ThreadIndex self, std::string_view name, Event::Callback& callback)
{
    ensureInit();
    EventPtr event = enqueue(
        *m_slots[slotIndexOf(self)], &EventSlot::events, &EventSlot::spareEvents,
        [&](Event& e) { e.reuse(name, std::move(callback)); }, [&] { return makeEvent(name, std::move(callback)); });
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
    // An entry carries no log limiter: under a limiter's scope it is an event.
    if (LogLimiter::current()) [[unlikely]] {
        deferEventEx(s_deferName, [target = std::move(target), call] { call(*target); });
        return;
    }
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
        currentThreadSlot(), &EventSlot::scheduledEvents, &EventSlot::spareScheduled,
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

// Runs f; a throw is logged, under the log limiter the event carried (held
// here: a finished event releases it), and the pass goes on.
template<typename F>
[[gnu::always_inline]] inline void runCaught(const std::string& name, F& f, const std::shared_ptr<LogLimiter>& limiter)
{
    try {
        f();
    } catch (const std::exception& e) {
        const LogLimiter::Scope limited(limiter.get());
        logFailure(name, e.what());
    } catch (...) {
        const LogLimiter::Scope limited(limiter.get());
        logFailure(name, "unknown exception");
    }
}

// Runs f caught, timed under name while event timing is collected.
template<typename F>
[[gnu::always_inline]] inline void runGuarded(const std::string& name, F&& f,
                                              const std::shared_ptr<LogLimiter>& limiter)
{
    if (!g_stats.isTimingEvents()) [[likely]] {
        runCaught(name, f, limiter);
        return;
    }
    // The name outlives the scope: the event holding it is held by the pass.
    ScopedStat stat(Stats::EventType, StatName{name, {}});
    runCaught(name, f, limiter);
}

} // namespace

void EventDispatcher::runOne(Event& event)
{
    runGuarded(event.getName(), [&event] { event.execute(); }, event.logLimiter());
}

// A queued or deferred event is a plain Event: no virtual call.
void EventDispatcher::runPlain(Event& event)
{
    runGuarded(event.getName(), [&event] { event.Event::execute(); }, event.logLimiter());
}

void EventDispatcher::runOne(const DeferredEntry& entry)
{
    if (!entry.call) {
        runPlain(static_cast<Event&>(*entry.target));
        return;
    }
    const EventNameScope name(s_deferName);
    runGuarded(s_deferName, [&entry] { entry.call(*entry.target); }, nullptr);
}

void EventDispatcher::claimOwnThread()
{
    m_ownClaimed = true;
    const ThreadIndex self = currentThreadIndex();
    // That thread's events run as it posts them: no queue to keep for it.
    if (m_runInlineOnMainThread && self == g_mainThreadIndex)
        return;
    m_own = std::make_unique<OwnQueue>();
    m_ownSlotIndex = slotIndexOf(self);
    m_own->slot = m_slots[m_ownSlotIndex].get();
    m_taken.reserve(ReservedEvents);
    m_merged.reserve(ReservedEvents);
    m_ownThread.store(self, std::memory_order_release);
}

bool EventDispatcher::pollerIsOwnThread() const
{
    return currentThreadIndex() == m_ownThread.load(std::memory_order_relaxed);
}

namespace {
// True when nothing but the ring holds the event and it has nothing of its
// own that a new event lacks: it may stay in its cell for reuse.
bool reusable(const EventPtr& event)
{
    return event.use_count() == 1 && !event->hasFieldsTable() && !event->hasEventNames();
}
}

// Moves the own thread's events up to tail, in posting order among taken
// (the slot's events, numbered from base), into the pass's list as that
// slot's share. The emptied cells get spares for the own thread to renew.
void EventDispatcher::takeOwn(uint32_t tail, std::vector<EventPtr>& taken, uint32_t base)
{
    OwnQueue& own = *m_own;
    const uint32_t first = own.head.load(std::memory_order_relaxed);
    // Room first: nothing below may fail halfway.
    m_merged.reserve(m_merged.size() + (tail - first) + taken.size());
    std::size_t next = 0;
    for (uint32_t head = first; head != tail; ++head) {
        OwnEntry& cell = own.cells[head & (OwnCapacity - 1)];
        // The slot's events numbered below the mark were posted before it.
        const auto before = static_cast<int32_t>(cell.mark - base);
        while (next < taken.size() && static_cast<int32_t>(next) < before)
            m_merged.push_back(std::move(taken[next++]));
        m_merged.push_back(std::move(cell.event));
        if (!m_spareEvents.empty()) {
            cell.event = std::move(m_spareEvents.back());
            m_spareEvents.pop_back();
        }
    }
    own.head.store(tail, std::memory_order_release);
    for (; next < taken.size(); ++next)
        m_merged.push_back(std::move(taken[next]));
    taken.clear();
    moveInto(m_events, m_merged);
    rewindOwn();
}

// The own slot's share when it is the ring's alone and goes first: its
// entries run from their cells, which stay the poller's until the run.
void EventDispatcher::takeOwnInPlace(uint32_t tail)
{
    const uint32_t head = m_own->head.load(std::memory_order_relaxed);
    if (head == tail)
        return;
    if (m_events.size() >= tail - head) {
        takeOwn(tail, m_taken, 0);
        return;
    }
    m_ownBegin = head;
    m_ownEnd = tail;
}

// Turns the entries to be run in place into the head of m_events.
void EventDispatcher::materializeOwn()
{
    OwnQueue& own = *m_own;
    m_merged.reserve(m_merged.size() + (m_ownEnd - m_ownBegin) + m_events.size());
    for (uint32_t i = m_ownBegin; i != m_ownEnd; ++i)
        m_merged.push_back(std::move(own.cells[i & (OwnCapacity - 1)].event));
    m_merged.insert(m_merged.end(), std::make_move_iterator(m_events.begin()), std::make_move_iterator(m_events.end()));
    m_events.clear();
    m_events.swap(m_merged);
    own.head.store(m_ownEnd, std::memory_order_release);
    m_ownBegin = m_ownEnd;
}

void EventDispatcher::runOwn()
{
    OwnQueue& own = *m_own;
    const uint32_t begin = m_ownBegin, end = m_ownEnd;
    m_ownBegin = m_ownEnd;
    // Posts from the callbacks go after end: tail may not pass begin's lap.
    bool held = false;
    for (uint32_t i = begin; i != end; ++i) {
        const EventPtr& cell = own.cells[i & (OwnCapacity - 1)].event;
        Event& event = *cell;
        if (!g_stats.isTimingEvents()) [[likely]] {
            auto execute = [&event] { event.Event::execute(); };
            runCaught(event.getName(), execute, event.logLimiter());
        } else {
            runPlain(event);
        }
        held |= !reusable(cell);
    }
    // The count is read relaxed: order the reuse after the last other holder's release.
    std::atomic_thread_fence(std::memory_order_acquire);
    // The events somebody still holds leave their cells together, at the end.
    if (held) {
        for (uint32_t i = begin; i != end; ++i) {
            EventPtr& event = own.cells[i & (OwnCapacity - 1)].event;
            if (!reusable(event))
                event.reset();
        }
        std::atomic_thread_fence(std::memory_order_acquire); // as above, for the counts read here
    }
    own.head.store(end, std::memory_order_release);
    rewindOwn();
}

// On the own thread nobody posts to the ring meanwhile: what the pass posted
// moves to the front, so the next posts find the events just run.
void EventDispatcher::rewindOwn()
{
    if (!pollerIsOwnThread())
        return;
    OwnQueue& own = *m_own;
    const uint32_t head = own.head.load(std::memory_order_relaxed);
    const uint32_t tail = own.tail.load(std::memory_order_relaxed);
    const uint32_t first = head & (OwnCapacity - 1), count = tail - head;
    if (first == 0 || first + count > OwnCapacity) // at the front already, or wrapping
        return;
    // Left by first cells, in order: a cell is read before anything lands on it.
    for (uint32_t k = 0; k < count; ++k)
        std::swap(own.cells[k], own.cells[first + k]);
    own.head.store(0, std::memory_order_relaxed);
    own.tail.store(count, std::memory_order_relaxed);
    own.knownHead = 0;
}

void EventDispatcher::gather(bool scheduled)
{
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        EventSlot& slot = *m_slots[i];
        const bool own = m_own && i == m_ownSlotIndex;
        // The ring is read before the flag: a slot post that came before an
        // entry seen here is then seen too.
        uint32_t ownTail = own ? m_own->tail.load(std::memory_order_acquire) : 0;
        // A post that happened before this poll has set the flag; one racing
        // with it is taken by the next gather, as if it had come just after.
        if (!slot.hasQueued.load(std::memory_order_acquire)) {
            if (own)
                takeOwnInPlace(ownTail);
            continue;
        }
        std::unique_lock lock(slot.lock);
        if (scheduled) // else the scheduled events keep the flag set
            slot.hasQueued.store(false, std::memory_order_relaxed);
        handOut(slot.spareEvents, m_spareEvents, slot.events.size());
        uint32_t base = 0;
        if (own) {
            // Read again under the lock: an entry posted before a slot event
            // taken here is taken with it.
            ownTail = m_own->tail.load(std::memory_order_acquire);
            base = slot.posts.load(std::memory_order_relaxed) - static_cast<uint32_t>(slot.events.size());
            m_taken.swap(slot.events);
        } else if (m_ownBegin != m_ownEnd && !slot.events.empty()) {
            // The entries run in place count as the head of the list.
            if (m_ownEnd - m_ownBegin + m_events.size() < slot.events.size()) {
                materializeOwn();
                moveInto(m_events, slot.events);
            } else if (m_events.empty()) {
                m_events.swap(slot.events);
            } else {
                m_events.insert(m_events.end(), std::make_move_iterator(slot.events.begin()),
                                std::make_move_iterator(slot.events.end()));
                slot.events.clear();
            }
        } else {
            moveInto(m_events, slot.events);
        }
        if (scheduled) {
            handOut(slot.spareScheduled, m_spareScheduled, slot.scheduledEvents.size());
            m_incoming.swap(slot.scheduledEvents);
        }
        lock.unlock();
        if (own) {
            if (m_taken.empty())
                takeOwnInPlace(ownTail);
            else
                takeOwn(ownTail, m_taken, base);
        }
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
    if (m_ownBegin != m_ownEnd)
        runOwn();
    if (m_events.empty())
        return;
    // Callbacks post to the slots, never to this list, so indexes stay valid.
    // An event taken for reuse right after its run can't be reached by the
    // callbacks after it; the others are released together at the end.
    for (std::size_t i = 0; i < m_events.size(); ++i) {
        runPlain(*m_events[i]);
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
    if (!m_ownClaimed)
        claimOwnThread();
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
    // An event that posts itself again on every run (a glide under a clock
    // that no longer moves) would hold the end open: the rounds are bounded,
    // far past any chain of work that ends by itself.
    int rounds = 0;
    do {
        runQueued();
        gather(true);
    } while ((!m_events.empty() || m_ownBegin != m_ownEnd) && ++rounds < MaxShutdownRounds);

    m_disabled.store(true, std::memory_order_release);
    // What was posted before the refusal is dropped with its callback now,
    // not at exit when what it holds may be gone.
    gather(true);
    if (m_ownBegin != m_ownEnd)
        materializeOwn();
    if (rounds == MaxShutdownRounds)
        g_logger.warning("events still posting themselves after {} rounds of shutdown are dropped", rounds);
    m_events.clear();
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
