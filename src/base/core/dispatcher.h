#pragma once
// The hand-over queues between threads. Any thread posts; one thread at a time
// polls. Posting locks only the poster's slot (one slot per pool worker,
// picked by thread index); the thread that polled first, usually the one that
// polls, queues its events without a lock.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "base/core/event.h"
#include "base/core/thread.h"

// A deferred entry: an event (call empty), or call(*target) run in the same
// order, for work queued many times per pass that needs no event of its own.
struct DeferredEntry
{
    using Call = void (*)(LuaObject&);
    std::shared_ptr<LuaObject> target;
    Call call = nullptr;
};

struct alignas(64) EventSlot
{
    EventSlot();
    std::vector<EventPtr> events;
    std::vector<DeferredEntry> deferredEvents;
    std::vector<ScheduledEventPtr> scheduledEvents;
    // Events that have run and that nobody holds, handed back by the poller
    // for this slot's posters to make new again.
    std::vector<EventPtr> spareEvents;
    std::vector<ScheduledEventPtr> spareScheduled;
    SpinLock lock;
    // Set under the lock with each post, cleared by the poller as it takes
    // the lists: a poll passes slots nobody posted to without locking them.
    std::atomic<bool> hasQueued{false};   // events or scheduled events
    std::atomic<bool> hasDeferred{false};
    // Events posted to this slot so far, counted under the lock; the own
    // thread's unlocked posts note it to find their place among them.
    std::atomic<uint32_t> posts{0};
};

class EventDispatcher
{
public:
    // pollStatType: the statistic type of the "PollDispatcher" scope.
    // runInlineOnMainThread: addEvent from the main thread runs at once.
    explicit EventDispatcher(int pollStatType = 2, bool runInlineOnMainThread = false);
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    EventPtr addEvent(Event::Callback callback);
    EventPtr addEventEx(std::string_view name, Event::Callback callback);
    EventPtr deferEvent(Event::Callback callback) { return deferEventEx("DeferEvent", std::move(callback)); }
    EventPtr deferEventEx(std::string_view name, Event::Callback callback);
    // Defers call(*target) like an event named "DeferEvent", without making
    // one: target stays alive until the call has run. Dropped once disabled.
    void deferCall(std::shared_ptr<LuaObject> target, DeferredEntry::Call call);
    ScheduledEventPtr scheduleEvent(Event::Callback callback, int32_t delay)
    {
        return scheduleEventEx("ScheduledEvent", std::move(callback), delay);
    }
    ScheduledEventPtr scheduleEventEx(std::string_view name, Event::Callback callback, int32_t delay);
    ScheduledEventPtr cycleEvent(Event::Callback callback, int32_t delay)
    {
        return cycleEventEx("CycleEvent", std::move(callback), delay);
    }
    ScheduledEventPtr cycleEventEx(std::string_view name, Event::Callback callback, int32_t delay);

    // Creates the slots: one per worker of g_threadPool when slots is 0. Only
    // the first call counts; posting or polling before it calls init().
    void init(std::size_t slots = 0);
    // One pass: queued events, due scheduled events, then deferred events
    // until none is left. A throwing callback is logged and the pass goes on.
    void poll();
    // Runs what is queued (and what that queues) until nothing is, for a
    // bounded number of rounds, drops what is left with the scheduled and
    // deferred events, and refuses all later posting.
    void shutdown();

    bool isDisabled() const { return m_disabled.load(std::memory_order_acquire); }
    std::size_t slotCount() const { return m_slots.size(); }
    EventSlot& currentThreadSlot();
    std::size_t slotIndexOf(ThreadIndex index) const;
    // Scheduled events waiting in the ordered set (for diagnostics and tests).
    std::size_t scheduledCount() const { return m_scheduledEvents.size(); }

private:
    ScheduledEventPtr addScheduled(std::string_view name, Event::Callback callback, int32_t delay, int32_t maxCycles);
    void ensureInit()
    {
        if (!m_ready.load(std::memory_order_acquire))
            init(0);
    }
    void createSlots(std::size_t count);
    void gather(bool scheduled);
    void gatherDeferred();
    void runQueued();
    void runScheduled();
    void runDeferred();
    static void runOne(Event& event);
    static void runPlain(Event& event);
    static void runOne(const DeferredEntry& entry);
    template<typename Ptr, typename Renew, typename Make>
    Ptr enqueue(EventSlot& slot, std::vector<Ptr> EventSlot::*queue, std::vector<Ptr> EventSlot::*spares,
                Renew&& renew, Make&& make);
    EventPtr post(std::string_view name, Event::Callback& callback);
    [[gnu::noinline]] EventPtr runInline(std::string_view name, Event::Callback& callback);
    [[gnu::noinline]] EventPtr postToSlot(ThreadIndex self, std::string_view name, Event::Callback& callback);
    void claimOwnThread();
    bool pollerIsOwnThread() const;
    void takeOwn(uint32_t tail, std::vector<EventPtr>& taken, uint32_t base);
    void takeOwnInPlace(uint32_t tail);
    void materializeOwn();
    void runOwn();
    void rewindOwn();

    const int m_pollStatType;
    const bool m_runInlineOnMainThread;
    std::atomic<bool> m_disabled{false};
    std::once_flag m_initOnce;
    std::atomic<bool> m_ready{false};
    std::vector<std::unique_ptr<EventSlot>> m_slots;
    std::vector<EventPtr> m_events;
    std::vector<DeferredEntry> m_deferredEvents;
    // A 4-ary heap on the full due time, the earliest first; equal due times
    // keep insertion order. Half the levels of a binary heap: popping the
    // earliest of many moves fewer entries.
    struct Due
    {
        int64_t due;
        uint64_t order;
        ScheduledEventPtr event;
        // One 128-bit comparison, without a branch on equal due times.
        unsigned __int128 key() const
        {
            return static_cast<unsigned __int128>(static_cast<uint64_t>(due) ^ (uint64_t{1} << 63)) << 64 | order;
        }
        bool before(const Due& other) const { return key() < other.key(); }
    };
    void pushDue(ScheduledEventPtr event);
    ScheduledEventPtr popDue();
    std::vector<Due> m_scheduledEvents;
    uint64_t m_scheduledOrder = 0;
    // A slot's scheduled events, taken under its lock and put in the heap after.
    std::vector<ScheduledEventPtr> m_incoming;
    // Events recycled in this pass, handed to the posting slots at the next
    // gather.
    std::vector<EventPtr> m_spareEvents;
    std::vector<ScheduledEventPtr> m_spareScheduled;

    // The own thread (the first to poll; -1 until then) queues its events
    // without a lock in a ring that it alone fills and the poller alone
    // empties. Each entry notes how many events its slot had been given, so
    // a gather puts it back among them in posting order. An event that has
    // run and that nobody holds stays in its cell, and the own thread makes
    // it new again in place.
    struct OwnEntry
    {
        EventPtr event;
        uint32_t mark = 0;
    };
    static constexpr uint32_t OwnCapacity = 2048;
    struct OwnQueue
    {
        alignas(64) std::atomic<uint32_t> tail{0}; // written by the own thread
        uint32_t knownHead = 0;                    // the own thread's last look at head
        EventSlot* slot = nullptr;                 // the own thread's slot
        alignas(64) std::atomic<uint32_t> head{0}; // written by the poller
        std::unique_ptr<OwnEntry[]> cells{new OwnEntry[OwnCapacity]};
    };
    bool m_ownClaimed = false; // by the first poll
    std::atomic<ThreadIndex> m_ownThread{-1};
    std::unique_ptr<OwnQueue> m_own;
    std::size_t m_ownSlotIndex = 0;
    // The ring's entries that this pass runs where they are, ahead of m_events.
    uint32_t m_ownBegin = 0;
    uint32_t m_ownEnd = 0;
    // The slot's entries taken for merging with the ring, and the merge.
    std::vector<EventPtr> m_taken;
    std::vector<EventPtr> m_merged;
};

extern EventDispatcher g_dispatcher;
extern EventDispatcher g_renderDispatcher;
extern EventDispatcher g_mapTextDispatcher;
