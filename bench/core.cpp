// Events posted and polled per second, from 1 and 4 posting threads, against
// a plain mutex-guarded queue of callbacks as the baseline, and on one thread
// against a bare std::deque of std::function. Every thread posts a batch per
// iteration; thread 0 also polls once per iteration and drains what is left at
// the end. Scheduled events are compared with a std::multimap of functions.
// The dispatcher runs with statistics paused (argument 0), running with
// events untimed (1, the default) and with events timed (2).
// A queue of shared objects shows the floor that events being shared,
// script-visible objects sets on one thread, one that reuses them the floor
// that a lock per post and a shared event handed back set, and one without
// the lock what a queue that only its own thread fills pays at least.
#include <benchmark/benchmark.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/core/clock.h"
#include "base/core/dispatcher.h"
#include "base/core/stats.h"
#include "base/core/thread.h"

namespace {
constexpr int Batch = 1000;

std::unique_ptr<EventDispatcher> s_dispatcher;
long s_ran = 0; // touched only by the polling thread

// 0: statistics paused; 1: running, events untimed until the view asks for
// them (the default); 2: events timed as well.
void setStats(const benchmark::State& state)
{
    if (state.range(0))
        g_stats.resume();
    else
        g_stats.pause();
    g_stats.setEventTiming(state.range(0) == 2);
}

void BM_DispatcherPostPoll(benchmark::State& state)
{
    if (state.thread_index() == 0) {
        setStats(state);
        s_dispatcher = std::make_unique<EventDispatcher>(2, false);
        s_dispatcher->init();
        s_ran = 0;
    }
    for (auto _ : state) {
        for (int i = 0; i < Batch; ++i)
            s_dispatcher->addEvent([] { ++s_ran; });
        if (state.thread_index() == 0)
            s_dispatcher->poll();
    }
    if (state.thread_index() == 0) {
        const long total = static_cast<long>(state.iterations()) * Batch * state.threads();
        while (s_ran < total)
            s_dispatcher->poll();
        s_dispatcher.reset();
    }
    state.SetItemsProcessed(state.iterations() * Batch);
}

struct MutexQueue
{
    std::mutex mutex;
    std::vector<std::function<void()>> queue;
    void post(std::function<void()> f)
    {
        std::lock_guard lock(mutex);
        queue.push_back(std::move(f));
    }
    void poll()
    {
        std::vector<std::function<void()>> run;
        {
            std::lock_guard lock(mutex);
            run.swap(queue);
        }
        for (auto& f : run)
            f();
    }
};
std::unique_ptr<MutexQueue> s_queue;

void BM_BaselineMutexQueue(benchmark::State& state)
{
    if (state.thread_index() == 0) {
        s_queue = std::make_unique<MutexQueue>();
        s_ran = 0;
    }
    for (auto _ : state) {
        for (int i = 0; i < Batch; ++i)
            s_queue->post([] { ++s_ran; });
        if (state.thread_index() == 0)
            s_queue->poll();
    }
    if (state.thread_index() == 0) {
        const long total = static_cast<long>(state.iterations()) * Batch * state.threads();
        while (s_ran < total)
            s_queue->poll();
        s_queue.reset();
    }
    state.SetItemsProcessed(state.iterations() * Batch);
}

// Scheduled events: posting, ordering by due time and running them.
void BM_DispatcherScheduledPoll(benchmark::State& state)
{
    setStats(state);
    EventDispatcher d(2, false);
    d.init();
    long ran = 0;
    for (auto _ : state) {
        for (int i = 0; i < Batch; ++i)
            d.scheduleEvent([&ran] { ++ran; }, -(i % 7));
        d.poll();
    }
    benchmark::DoNotOptimize(ran);
    state.SetItemsProcessed(state.iterations() * Batch);
}

void BM_BaselineDeque(benchmark::State& state)
{
    std::deque<std::function<void()>> queue;
    long ran = 0;
    for (auto _ : state) {
        for (int i = 0; i < Batch; ++i)
            queue.emplace_back([&ran] { ++ran; });
        while (!queue.empty()) {
            queue.front()();
            queue.pop_front();
        }
    }
    benchmark::DoNotOptimize(ran);
    state.SetItemsProcessed(state.iterations() * Batch);
}

// The least any queue of shared, script-visible events pays on one thread:
// each entry a shared object with a weak self-reference (as every scripted
// object has), queued by one reference and handed back to the caller by
// another, which the caller drops; then run and released. No names, no
// statistics, no pool: only the six reference-count operations and the heap.
struct SharedEvent : std::enable_shared_from_this<SharedEvent>
{
    explicit SharedEvent(std::function<void()> f) : callback(std::move(f)) {}
    std::function<void()> callback;
};

void BM_BaselineSharedEvents(benchmark::State& state)
{
    // The client always runs several threads, so reference counts are atomic
    // as they are there (the C++ library counts without atomics until a
    // second thread has started).
    std::thread([] {}).join();
    std::vector<std::shared_ptr<SharedEvent>> queue;
    queue.reserve(Batch);
    long ran = 0;
    for (auto _ : state) {
        for (int i = 0; i < Batch; ++i) {
            auto event = std::make_shared<SharedEvent>([&ran] { ++ran; });
            queue.push_back(event);
            benchmark::DoNotOptimize(event);
        }
        for (auto& event : queue)
            event->callback();
        queue.clear();
    }
    benchmark::DoNotOptimize(ran);
    state.SetItemsProcessed(state.iterations() * Batch);
}

// What any queue of shared events pays at least on one thread, even when it
// reuses its events: the reference the queue keeps and the one handed back to
// the caller, which the caller drops, and with a Lock per post, the lock.
// Three atomic read-modify-write operations an event with the lock, two
// without, and nothing else.
struct NoLock
{
    void lock() {}
    void unlock() {}
};

template<typename Lock>
void sharedReuseFloor(benchmark::State& state)
{
    std::thread([] {}).join();
    std::vector<std::shared_ptr<SharedEvent>> spare, queue;
    long ran = 0;
    for (int i = 0; i < Batch; ++i)
        spare.push_back(std::make_shared<SharedEvent>([&ran] { ++ran; }));
    queue.reserve(Batch);
    Lock lock;
    for (auto _ : state) {
        for (int i = 0; i < Batch; ++i) {
            std::shared_ptr<SharedEvent> event = std::move(spare.back());
            spare.pop_back();
            lock.lock();
            queue.push_back(event);
            lock.unlock();
            benchmark::DoNotOptimize(event);
        }
        for (auto& event : queue)
            event->callback();
        for (auto& event : queue)
            spare.push_back(std::move(event));
        queue.clear();
    }
    benchmark::DoNotOptimize(ran);
    state.SetItemsProcessed(state.iterations() * Batch);
}

void BM_BaselineLockedSharedReuse(benchmark::State& state) { sharedReuseFloor<SpinLock>(state); }
// A queue that only the posting thread fills.
void BM_BaselineOwnThreadSharedReuse(benchmark::State& state) { sharedReuseFloor<NoLock>(state); }

// The same due times as BM_DispatcherScheduledPoll, run in order and erased.
void BM_BaselineMultimap(benchmark::State& state)
{
    std::multimap<int64_t, std::function<void()>> scheduled;
    long ran = 0;
    for (auto _ : state) {
        const int64_t now = g_clock.millis();
        for (int i = 0; i < Batch; ++i)
            scheduled.emplace(now - (i % 7), [&ran] { ++ran; });
        auto it = scheduled.begin();
        for (; it != scheduled.end() && it->first <= now; ++it)
            it->second();
        scheduled.erase(scheduled.begin(), it);
    }
    benchmark::DoNotOptimize(ran);
    state.SetItemsProcessed(state.iterations() * Batch);
}
}

BENCHMARK(BM_BaselineDeque);
BENCHMARK(BM_BaselineSharedEvents);
BENCHMARK(BM_BaselineLockedSharedReuse);
BENCHMARK(BM_BaselineOwnThreadSharedReuse);
BENCHMARK(BM_BaselineMutexQueue)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_DispatcherPostPoll)->Arg(0)->Arg(1)->Arg(2)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_BaselineMultimap);
BENCHMARK(BM_DispatcherScheduledPoll)->Arg(0)->Arg(1)->Arg(2);
