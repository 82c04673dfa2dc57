/*
 * Pins down what a dispatcher pass runs and in which order: queued events, then the scheduled ones
 * that are due, then the deferred ones. Tests on the fixture move a clock by hand, so a due time
 * comes only when the test advances it, and their callbacks append to a log that runLog joins and
 * empties for the next check. The threaded tests build their own dispatcher and let real threads
 * post while one thread polls or shuts down. The statistics object is global, so tests reading its
 * totals compare with an earlier count or use event names of their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/core/dispatcher.h"
#include "base/core/stats.h"
#include "base/core/threadpool.h"
#include "clock_fixture.h"

namespace {

// Gives each test a fresh dispatcher with two slots and an empty log. Callbacks made by note
// capture the fixture itself, so they may run only while it is alive.
class DispatcherTest : public ManualClockTest
{
public:
    void SetUp() override
    {
        // GoogleTest calls just this override, so the clock setup of the base has to be called
        // from here.
        ManualClockTest::SetUp();
        dispatcher.init(2);
    }
    // A callback that appends its tag and the clock's milliseconds.
    Event::Callback note(std::string tag)
    {
        // The clock is read when the callback runs, not when it is posted, and counted from the
        // 1000 ms at which the tests start: a run at clock value 1010 is logged as tag@10.
        return [this, tag] { log.push_back(tag + "@" + std::to_string(g_clock.millis() - 1000)); };
    }
    // Joins the entries with single spaces and clears the log, so each call reports only the runs
    // since the one before. If nothing ran, the result is an empty string.
    std::string runLog()
    {
        std::string out;
        for (const auto& s : log)
            out += (out.empty() ? "" : " ") + s;
        log.clear();
        return out;
    }
    // The first argument is the statistics type under which the polls are counted, as
    // TimingScopesUseTheEventNames checks. The second turns on the shortcut that runs an event
    // added by the main thread at once.
    EventDispatcher dispatcher{2, false};
    std::vector<std::string> log;
};

// A schedule: events posted at time 0, then polls at the given times. The log
// holds tag@time of each run.
struct ScheduleCase
{
    const char* name;
    std::function<void(EventDispatcher&, DispatcherTest&)> post;
    // Milliseconds since posting, in rising order, because the loop advances the clock by the
    // difference between neighbours.
    std::vector<int> pollAt;
    const char* expected;
};

} // namespace

TEST_F(DispatcherTest, Schedules)
{
    // Keeps cancelled events alive beyond their dispatcher, so that the loop at the end can still
    // ask whether they ran.
    std::vector<ScheduledEventPtr> keep;
    const ScheduleCase cases[] = {
        {"equal due times keep insertion order",
         [&](EventDispatcher& d, DispatcherTest& t) {
             // With one due time for all four, insertion order alone decides. The poll at 5 must
             // run none of them.
             for (const char* tag : {"a", "b", "c", "d"})
                 d.scheduleEvent(t.note(tag), 10);
         },
         {5, 10}, "a@10 b@10 c@10 d@10"},
        {"due order, not posting order",
         [&](EventDispatcher& d, DispatcherTest& t) {
             // The poll at 15 finds only the event due at 10. The one at 40 finds two overdue
             // events and must run the one due at 20 before the one due at 30.
             d.scheduleEvent(t.note("late"), 30);
             d.scheduleEvent(t.note("early"), 10);
             d.scheduleEvent(t.note("mid"), 20);
         },
         {0, 15, 40}, "early@15 mid@40 late@40"},
        {"queued before scheduled, delay 0 still waits a pass for gathering",
         [&](EventDispatcher& d, DispatcherTest& t) {
             // Posted first, yet it runs second, because the pass takes the queued events before
             // it looks at those that are due.
             d.scheduleEvent(t.note("s"), 0);
             d.addEvent(t.note("q"));
             d.deferEvent(t.note("d"));
         },
         {0}, "q@0 s@0 d@0"},
        {"cancel before due: never runs",
         [&](EventDispatcher& d, DispatcherTest& t) {
             keep.push_back(d.scheduleEvent(t.note("x"), 10));
             keep.back()->cancel();
             d.scheduleEvent(t.note("y"), 10);
         },
         {10, 20}, "y@10"},
        {"cycle every 10 ms keeps its cadence when polled late",
         [&](EventDispatcher& d, DispatcherTest& t) { d.cycleEvent(t.note("c"), 10); },
         {10, 20, 45, 46, 47, 50}, "c@10 c@20 c@45 c@46 c@50"},
        {"one-shot scheduled runs once",
         [&](EventDispatcher& d, DispatcherTest& t) { d.scheduleEvent(t.note("o"), 5); },
         {5, 10, 100}, "o@5"},
    };
    for (const auto& c : cases) {
        EventDispatcher d(2, false);
        d.init(2);
        // Each row starts again at 1000 ms, so the times in its log count from its own posting.
        setMillis(1000);
        c.post(d, *this);
        int64_t now = 0;
        for (int at : c.pollAt) {
            advance(at - now);
            now = at;
            // One poll runs an overdue cycle once and moves its due time on by one delay. In the
            // cadence row the cycle is due at 10, 20, 30, 40 and 50: the poll at 45 makes up for
            // 30, the one at 46 for 40, the one at 47 finds nothing due, and 50 is on time again.
            d.poll();
        }
        EXPECT_EQ(runLog(), c.expected) << c.name;
    }
    for (auto& e : keep)
        EXPECT_FALSE(e->isExecuted());
}

TEST_F(DispatcherTest, CancelAfterDueAndCycleCancellingItself)
{
    auto once = dispatcher.scheduleEvent(note("once"), 10);
    int runs = 0;
    // Declared before it is assigned because the callback captures the variable by reference, to
    // cancel the very event it belongs to.
    ScheduledEventPtr cycle;
    cycle = dispatcher.cycleEvent([&] {
        if (++runs == 2)
            cycle->cancel();
    }, 5);
    // The cycle was due at 5, so this late poll gives it its first run. The next poll, at 15,
    // gives it the second, in which it cancels itself, and the remaining polls must not run it
    // again.
    advance(10);
    dispatcher.poll();
    EXPECT_TRUE(once->isExecuted());
    once->cancel(); // after the run: nothing left to stop
    EXPECT_TRUE(once->isCanceled());
    EXPECT_EQ(runLog(), "once@10");
    for (int i = 0; i < 5; ++i) {
        advance(5);
        dispatcher.poll();
    }
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(cycle->isCanceled());
    EXPECT_FALSE(cycle->hasCallback());
    EXPECT_EQ(dispatcher.scheduledCount(), 0u);
    cycle.reset();
}

TEST_F(DispatcherTest, CancelledScheduledEventWaitsForItsDueTimeThenIsDropped)
{
    auto event = dispatcher.scheduleEvent(note("x"), 50);
    // Gathers the event into the scheduled set, so the cancel below meets an event that is already
    // waiting there.
    dispatcher.poll();
    event->cancel();
    EXPECT_FALSE(event->hasCallback());
    // A cancel drops the callback at once but leaves the event in the set, so it is still counted
    // until its due time has come.
    EXPECT_EQ(dispatcher.scheduledCount(), 1u);
    advance(50);
    dispatcher.poll();
    EXPECT_EQ(dispatcher.scheduledCount(), 0u);
    EXPECT_EQ(runLog(), "");
    // The pass that drops a cancelled event still counts a cycle for it, although the log shows
    // that no callback ran.
    EXPECT_EQ(event->cyclesExecuted(), 1);
}

TEST_F(DispatcherTest, MaxCyclesThreeRunsAtDueDueDelayAndDueTwoDelays)
{
    setMillis(1000);
    // Driven by hand without a dispatcher: the test itself does what a pass does, first execute
    // and then nextCycle.
    ScheduledEvent event("three", note("t"), 10, 3);
    for (int i = 0; i < 3; ++i) {
        advance(event.remainingTicks());
        EXPECT_EQ(event.remainingTicks(), 0);
        event.execute();
        // nextCycle moves the due time on by one delay and tells whether another run is to come.
        // With a limit of three it is true after the first and second run and false after the
        // third, which also releases the callback.
        EXPECT_EQ(event.nextCycle(), i < 2);
    }
    EXPECT_EQ(event.cyclesExecuted(), 3);
    EXPECT_FALSE(event.hasCallback());
    EXPECT_EQ(runLog(), "t@10 t@20 t@30");
}

TEST_F(DispatcherTest, RemainingTicksOfOverdueEventIsNegative)
{
    auto event = dispatcher.scheduleEventEx("late", note("l"), 10);
    EXPECT_EQ(event->remainingTicks(), 10);
    EXPECT_EQ(event->delay(), 10);
    EXPECT_EQ(event->maxCycles(), 1);
    advance(25);
    // Posted at 1000 with a delay of 10, the event is due at 1010. Read at 1025, that leaves 1010
    // - 1025 = -15.
    EXPECT_EQ(event->remainingTicks(), -15);
    EXPECT_EQ(event->ticks(), 1010);
}

// Due times on both sides of 2^31 ms (24.8 days): their low 32 bits compare the
// wrong way round as signed integers, the full values do not.
TEST_F(DispatcherTest, OrdersByFullDueTimeAcrossTheLow32BitWrap)
{
    const int64_t edge = int64_t(1) << 31;
    // The clock stands at 2147483628, so the two events are due at 2147483638 and 2147483658. The
    // low 32 bits of the second, read as signed, are -2147483638, which would sort it in front of
    // the first.
    setMillis(edge - 20);
    auto before = dispatcher.scheduleEventEx("before", [&] { log.push_back("before"); }, 10);
    auto after = dispatcher.scheduleEventEx("after", [&] { log.push_back("after"); }, 30);
    EXPECT_LT(after->ticks(), before->ticks()) << "the script-facing ticks do wrap";
    // Nothing is due yet, but this pass puts both events into the set, where their order is
    // decided.
    dispatcher.poll();
    advance(10);
    dispatcher.poll();
    EXPECT_EQ(runLog(), "before");
    advance(20);
    dispatcher.poll();
    EXPECT_EQ(runLog(), "after");
    EXPECT_EQ(dispatcher.scheduledCount(), 0u);
}

// Waves of every size enter the set between polls; one pass runs them all in
// due order, and in insertion order among equal due times.
TEST_F(DispatcherTest, WavesOfAnySizeRunInDueThenInsertionOrder)
{
    std::vector<std::pair<int, int>> posted; // (delay, sequence)
    std::vector<int> ran;
    uint32_t seed = 12345;
    int sequence = 0;
    for (const int wave : {1, 3, 200, 2, 40, 1, 7, 500, 5}) {
        for (int i = 0; i < wave; ++i) {
            // Unsigned arithmetic wraps by definition and the seed is fixed, so each run of the
            // test draws the same delays.
            seed = seed * 1103515245u + 12345u;
            // Delays lie between 1000 and 1024. The clock stands still while the waves are posted,
            // so no event falls due early, and 759 events over 25 possible delays are bound to
            // share due times.
            const int delay = 1000 + int((seed >> 16) % 25);
            const int id = sequence++;
            posted.emplace_back(delay, id);
            dispatcher.scheduleEvent([&ran, id] { ran.push_back(id); }, delay);
        }
        dispatcher.poll();
    }
    EXPECT_TRUE(ran.empty());
    advance(2000);
    dispatcher.poll();
    // All events were posted at the same clock time, so sorting by delay is sorting by due time.
    // The sort has to be stable, since it compares the delay alone and must leave equal ones in
    // posting order.
    std::stable_sort(posted.begin(), posted.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int> expected;
    for (const auto& p : posted)
        expected.push_back(p.second);
    EXPECT_EQ(ran, expected);
    EXPECT_EQ(dispatcher.scheduledCount(), 0u);
}

TEST_F(DispatcherTest, PostingDuringAPass)
{
    dispatcher.addEvent([&] {
        log.push_back("first");
        // Queued and scheduled events posted during a pass wait for the next one, even with a
        // delay of 0. The deferred list is worked off until it is empty, so an event deferred by a
        // deferred event still runs in this pass.
        dispatcher.addEvent(note("next-pass"));
        dispatcher.scheduleEvent(note("scheduled0"), 0);
        dispatcher.deferEvent([&] {
            log.push_back("deferred");
            dispatcher.deferEvent(note("deferred-again"));
        });
    });
    dispatcher.poll();
    EXPECT_EQ(runLog(), "first deferred deferred-again@0");
    dispatcher.poll();
    EXPECT_EQ(runLog(), "next-pass@0 scheduled0@0");
}

TEST_F(DispatcherTest, ThrowingCallbackIsLoggedAndThePassGoesOn)
{
    // Each kind of event gets one that throws, followed by one that does not, so the log shows
    // whether the pass went on after the failure.
    dispatcher.addEventEx("bad", [] { throw std::runtime_error("broken"); });
    dispatcher.addEvent(note("q"));
    // An int is no std::exception and has no message to print, so the log line must say "unknown
    // exception" instead.
    dispatcher.scheduleEventEx("bad-scheduled", [] { throw 7; }, 0);
    dispatcher.scheduleEvent(note("s"), 0);
    dispatcher.deferEventEx("bad-deferred", [] { throw std::logic_error("deferred"); });
    dispatcher.deferEvent(note("d"));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    dispatcher.poll();
    // Both streams are joined, so the checks hold whichever of them the logger writes to.
    const std::string logged = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("event 'bad' failed: broken"), std::string::npos) << logged;
    EXPECT_NE(logged.find("event 'bad-scheduled' failed: unknown exception"), std::string::npos) << logged;
    EXPECT_NE(logged.find("event 'bad-deferred' failed: deferred"), std::string::npos) << logged;
    EXPECT_EQ(runLog(), "q@0 s@0 d@0");
    // The name must be cleared on the way out of a callback that throws as well as after a normal
    // return.
    EXPECT_EQ(currentEventName(), "");
    EXPECT_EQ(dispatcher.scheduledCount(), 0u);
}

TEST_F(DispatcherTest, CurrentEventNameIsSetOnlyWhileTheCallbackRuns)
{
    std::string seen, seenScheduled;
    auto e = dispatcher.addEventEx("Named", [&] { seen = currentEventName(); });
    dispatcher.scheduleEventEx("Timed", [&] { seenScheduled = currentEventName(); }, 0);
    EXPECT_EQ(e->getName(), "Named");
    dispatcher.poll();
    EXPECT_EQ(seen, "Named");
    EXPECT_EQ(seenScheduled, "Timed");
    EXPECT_EQ(currentEventName(), "");
    EXPECT_TRUE(e->isExecuted());
    EXPECT_FALSE(e->hasCallback()) << "a run releases the callback";
}

TEST_F(DispatcherTest, EventRunsAtMostOnceAndReleasesWhatItHolds)
{
    auto held = std::make_shared<int>(1);
    int runs = 0;
    Event event("e", [held, &runs] { ++runs; });
    // One reference is the local variable, the other is the copy inside the callback. The count
    // falling back to 1 shows that the callback has been destroyed, not merely skipped.
    EXPECT_EQ(held.use_count(), 2);
    event.execute();
    event.execute();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(held.use_count(), 1);

    Event cancelled("c", [held, &runs] { ++runs; });
    cancelled.cancel();
    EXPECT_EQ(held.use_count(), 1) << "cancel releases the callback at once";
    cancelled.execute();
    EXPECT_EQ(runs, 1);
    // Executing a cancelled event does not mark it as executed, so isExecuted tells a real run
    // from a skipped one.
    EXPECT_FALSE(cancelled.isExecuted());
}

TEST_F(DispatcherTest, DefaultNames)
{
    EXPECT_EQ(dispatcher.addEvent(nullptr)->getName(), "Event");
    EXPECT_EQ(dispatcher.deferEvent(nullptr)->getName(), "DeferEvent");
    EXPECT_EQ(dispatcher.scheduleEvent(nullptr, 1)->getName(), "ScheduledEvent");
    auto cycle = dispatcher.cycleEvent(nullptr, 1);
    EXPECT_EQ(cycle->getName(), "CycleEvent");
    // A limit of 0 means that the cycle repeats until it is cancelled, while a one-shot event has
    // a limit of 1.
    EXPECT_EQ(cycle->maxCycles(), 0);
    dispatcher.poll(); // empty callbacks are harmless
}

TEST_F(DispatcherTest, ShutdownRunsQueuedWorkAndRefusesNewEvents)
{
    dispatcher.addEvent([&] {
        log.push_back("queued");
        // An event posted by queued work during the shutdown is still accepted and run, so work
        // that needs one more step can finish.
        dispatcher.addEvent([&] { log.push_back("posted-while-shutting-down"); });
    });
    // Although due at once, this event is dropped, as is the deferred one below: the shutdown
    // works off only the queue.
    dispatcher.scheduleEvent(note("never"), 0);
    dispatcher.deferEvent(note("never-deferred"));
    dispatcher.shutdown();
    EXPECT_EQ(runLog(), "queued posted-while-shutting-down");
    EXPECT_TRUE(dispatcher.isDisabled());

    // A refused post still returns an event, so callers can use the result without a null check.
    // addEventEx and deferEventEx give an empty one under the default name, while the scheduling
    // calls keep the name, delay and cycle limit but not the callback.
    auto plain = dispatcher.addEventEx("ignored", note("late"));
    EXPECT_EQ(plain->getName(), "Event");
    EXPECT_FALSE(plain->hasCallback());
    auto scheduled = dispatcher.scheduleEventEx("timer", note("late"), 100);
    EXPECT_EQ(scheduled->getName(), "timer");
    EXPECT_EQ(scheduled->delay(), 100);
    EXPECT_FALSE(scheduled->hasCallback());
    EXPECT_EQ(dispatcher.cycleEventEx("cycle", note("late"), 5)->maxCycles(), 0);
    EXPECT_EQ(dispatcher.deferEventEx("d", note("late"))->getName(), "Event");
    advance(200);
    // Running a refused event by hand must do nothing, since callers may hold one without knowing
    // that it was refused.
    plain->execute();
    dispatcher.poll();
    EXPECT_EQ(runLog(), "");
}

TEST_F(DispatcherTest, MainThreadShortcutOfTheRenderDispatcher)
{
    EventDispatcher render(2, true);
    render.init(2);
    bool ran = false;
    auto event = render.addEventEx("draw", [&] { ran = true; });
    EXPECT_TRUE(ran) << "runs before addEvent returns";
    // The callback was called directly and not through an event. What comes back is an empty event
    // with the default name, so isExecuted stays false although the work is done.
    EXPECT_FALSE(event->isExecuted());
    EXPECT_FALSE(event->hasCallback());
    EXPECT_EQ(event->getName(), "Event");

    // Only queued events from the main thread take the shortcut.
    auto deferred = render.deferEvent(note("deferred"));
    // The same call from another thread must only queue the event, which then waits for the poll
    // on the main thread.
    std::thread other([&] { render.addEvent(note("from-worker")); });
    other.join();
    EXPECT_EQ(runLog(), "");
    render.poll();
    // The deferred event was posted first but still runs after the queued one, as in a dispatcher
    // without the shortcut.
    EXPECT_EQ(runLog(), "from-worker@0 deferred@0");
}

TEST(DispatcherSlots, CongruentThreadIndexesShareASlot)
{
    EventDispatcher d;
    d.init(2);
    d.init(5); // only the first init counts
    EXPECT_EQ(d.slotCount(), 2u);
    // With two slots, thread indexes that differ by a multiple of two fall on the same slot: 0 and
    // 2 share one, 1 and 3 the other.
    EXPECT_EQ(d.slotIndexOf(0), d.slotIndexOf(2));
    EXPECT_EQ(d.slotIndexOf(1), d.slotIndexOf(3));
    EXPECT_NE(d.slotIndexOf(0), d.slotIndexOf(1));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&d.currentThreadSlot()) % 64, 0u);
}

TEST(DispatcherSlots, DefaultInitHasOneSlotPerPoolWorker)
{
    EventDispatcher d;
    d.addEvent(nullptr); // posting before init creates the slots
    EXPECT_EQ(d.slotCount(), g_threadPool.size());
}

// Events are timed only once something collects their statistics: the view
// reading type 3 turns it on, as does the setting. The per-poll scope is
// always there.
TEST_F(DispatcherTest, EventsAreTimedOnlyWhileTheirStatisticsAreCollected)
{
    EventDispatcher logic(1, false);
    logic.init(2);
    // The setting is global and may have been left on by another test, so it is put into a known
    // state first. The poll count is read beforehand for the same reason.
    g_stats.setEventTiming(false);
    const auto pollsBefore = g_stats.totals(1, "PollDispatcher").calls;
    logic.addEventEx("timing-off", [&] { clock.advanceMicros(1500); });
    logic.poll();
    EXPECT_EQ(g_stats.totals(3, "timing-off").calls, 0u);
    EXPECT_EQ(g_stats.totals(1, "PollDispatcher").calls, pollsBefore + 1);
    // The statistics view asks for the event totals: from then on they count.
    g_stats.get(3, 10, true);
    logic.addEventEx("timing-on", [&] { clock.advanceMicros(1500); });
    logic.poll();
    EXPECT_EQ(g_stats.totals(3, "timing-on").calls, 1u);
    // Paused, nothing is timed even so.
    g_stats.pause();
    logic.addEventEx("timing-on", [] {});
    logic.poll();
    g_stats.resume();
    EXPECT_EQ(g_stats.totals(3, "timing-on").calls, 1u);
    // Turned off again, so that the call to getSlow is the only thing that can have turned it on
    // when it is checked.
    g_stats.setEventTiming(false);
    g_stats.getSlow(3, 10, 0, true);
    EXPECT_TRUE(g_stats.isTimingEvents()) << "the slow list's view turns it on too";
}

TEST_F(DispatcherTest, TimingScopesUseTheEventNames)
{
    EventDispatcher logic(1, false);
    logic.init(2);
    g_stats.setEventTiming(true);
    const auto before = g_stats.totals(3, "stats-probe").calls;
    const auto pollsBefore = g_stats.totals(1, "PollDispatcher").calls;
    const auto otherPolls = g_stats.totals(2, "PollDispatcher").calls;
    logic.addEventEx("stats-probe", [&] { clock.advanceMicros(1500); });
    logic.poll();
    EXPECT_EQ(g_stats.totals(3, "stats-probe").calls, before + 1);
    // The callback itself moves the clock by 1500 microseconds, so the recorded time cannot be
    // less. It may be more if the total already held earlier runs.
    EXPECT_GE(g_stats.totals(3, "stats-probe").time, 1500u);
    EXPECT_EQ(g_stats.totals(1, "PollDispatcher").calls, pollsBefore + 1);
    // The fixture's dispatcher was built with type 2, so its poll must be counted there, apart
    // from the type 1 polls of logic.
    dispatcher.poll();
    EXPECT_EQ(g_stats.totals(2, "PollDispatcher").calls, otherPolls + 1);
}

// Several threads post while the owner polls: nothing is lost, and each
// thread's events run in its posting order.
TEST(DispatcherThreads, ConcurrentPostingLosesNothing)
{
    EventDispatcher d(2, false);
    d.init(3);
    constexpr int threads = 4, perThread = 5000;
    // Written only by the callbacks, which all run on the polling thread, so it needs no lock. It
    // starts at -1 so that event 0 of each thread counts as being in order.
    std::vector<int> last(threads, -1);
    std::atomic<int> ordered{0}, ran{0}, deferred{0}, scheduled{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                d.addEvent([&, t, i] {
                    if (i == last[t] + 1)
                        ordered++;
                    last[t] = i;
                    ran++;
                });
                // Each tenth event brings a deferred and a scheduled one with it, which makes 4 *
                // 5000 / 10 = 2000 of either kind in the end.
                if (i % 10 == 0) {
                    d.deferEvent([&] { deferred++; });
                    d.scheduleEvent([&] { scheduled++; }, 0);
                }
            }
            finished++;
        });
    while (finished.load() < threads)
        d.poll();
    for (auto& p : posters)
        p.join();
    // Posts made after the last gather are still waiting. The clock is brought up to date so that
    // the scheduled ones among them are due in the passes that follow.
    g_clock.update();
    d.poll();
    d.poll();
    EXPECT_EQ(ran.load(), threads * perThread);
    EXPECT_EQ(ordered.load(), threads * perThread);
    EXPECT_EQ(deferred.load(), threads * perThread / 10);
    EXPECT_EQ(scheduled.load(), threads * perThread / 10);
}

// Posting to a dispatcher that is shutting down from another thread: an event
// is either refused (the unnamed, empty event comes back) or accepted, and an
// accepted one runs at most once.
TEST(DispatcherThreads, PostingWhileShuttingDown)
{
    EventDispatcher d(2, false);
    d.init(2);
    std::atomic<bool> go{false};
    std::atomic<int> runs{0};
    std::vector<EventPtr> returned;
    std::thread poster([&] {
        // Spins until the main thread is about to shut down, so that the posts overlap with the
        // shutdown.
        while (!go.load()) {}
        // Until refused; capped so a fast poster cannot keep the shutdown busy.
        for (int i = 0; i < 200000; ++i) {
            returned.push_back(d.addEventEx("p", [&] { runs++; }));
            // An accepted event is called "p", so the default name marks the one that was refused.
            if (returned.back()->getName() == "Event")
                break;
        }
    });
    go = true;
    d.shutdown();
    poster.join();
    EXPECT_TRUE(d.isDisabled());
    d.poll();
    int executed = 0, refused = 0;
    // The list belongs to the posting thread until the join above, and is read only after it.
    for (const auto& e : returned) {
        if (e->getName() == "Event") {
            ++refused;
            EXPECT_FALSE(e->hasCallback());
        }
        executed += e->isExecuted();
    }
    // An accepted event that was dropped counts on neither side. Equal sums therefore mean that
    // each event marked as executed ran once, and that no unmarked one ran.
    EXPECT_EQ(runs.load(), executed);
    // The poster stops at its first refusal, so there is at most one. There is none if it reached
    // its cap before the shutdown closed the queue.
    EXPECT_LE(refused, 1);
    EXPECT_EQ(d.addEventEx("p", [&] { runs++; })->getName(), "Event");
}

namespace {
// A target of deferred calls: each run appends its tag to the shared log.
struct CallTarget : LuaObject
{
    CallTarget(std::vector<std::string>& log, std::string tag) : log(log), tag(std::move(tag)) {}
    // Has the plain function form that deferCall takes along with the target. The cast is
    // unchecked, so it may be queued only with a CallTarget.
    static void run(LuaObject& object)
    {
        auto& self = static_cast<CallTarget&>(object);
        // The tag is logged before the extra step runs, so a call whose step throws still shows up
        // in the log.
        self.log.push_back(self.tag);
        if (self.then)
            self.then();
    }
    std::vector<std::string>& log;
    std::string tag;
    // Optional extra step of a run, such as queuing another call or throwing. Left empty, the run
    // only logs its tag.
    std::function<void()> then;
};
} // namespace

TEST_F(DispatcherTest, DeferredCallsRunInOrderWithDeferredEventsAndHoldTheirTarget)
{
    auto first = std::make_shared<CallTarget>(log, "call1");
    auto late = std::make_shared<CallTarget>(log, "call-late");
    // A call queued from a deferred call runs in the same poll, after the rest.
    first->then = [&] { dispatcher.deferCall(late, &CallTarget::run); };
    dispatcher.deferEvent(note("event1"));
    dispatcher.deferCall(first, &CallTarget::run);
    dispatcher.deferEvent(note("event2"));
    // Watches the target without keeping it alive.
    std::weak_ptr<CallTarget> second;
    {
        auto target = std::make_shared<CallTarget>(log, "call2");
        second = target;
        // The pointer is moved into the queue, so from here on the queued call holds the only
        // reference to the target.
        dispatcher.deferCall(std::move(target), &CallTarget::run);
    }
    dispatcher.addEvent(note("queued"));
    EXPECT_FALSE(second.expired()) << "a queued call keeps its target";
    dispatcher.poll();
    // Deferred events and deferred calls share one order, the one they were posted in. The call
    // queued by call1 goes behind call2, and the event queued last of all runs first because the
    // queue comes before deferred work.
    EXPECT_EQ(runLog(), "queued@0 event1@0 call1 event2@0 call2 call-late");
    EXPECT_TRUE(second.expired()) << "a run call lets its target go";
    dispatcher.poll();
    EXPECT_EQ(runLog(), "") << "a call runs once";
}

TEST_F(DispatcherTest, DeferredCallIsNamedTimedAndAFailureIsLogged)
{
    g_stats.setEventTiming(true);
    const auto before = g_stats.totals(3, "DeferEvent").calls;
    std::string seen;
    auto named = std::make_shared<CallTarget>(log, "named");
    named->then = [&] { seen = currentEventName(); };
    auto bad = std::make_shared<CallTarget>(log, "bad");
    bad->then = [] { throw std::runtime_error("call broke"); };
    auto after = std::make_shared<CallTarget>(log, "after");
    dispatcher.deferCall(named, &CallTarget::run);
    dispatcher.deferCall(bad, &CallTarget::run);
    dispatcher.deferCall(after, &CallTarget::run);
    dispatcher.deferCall(nullptr, &CallTarget::run); // refused, not run
    dispatcher.deferCall(after, nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    dispatcher.poll();
    const std::string logged = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("event 'DeferEvent' failed: call broke"), std::string::npos) << logged;
    EXPECT_EQ(runLog(), "named bad after");
    EXPECT_EQ(seen, "DeferEvent");
    EXPECT_EQ(currentEventName(), "");
    // The call that throws is counted like the other two, while the refused ones, without a target
    // or a function, leave no trace.
    EXPECT_EQ(g_stats.totals(3, "DeferEvent").calls, before + 3);
}

TEST_F(DispatcherTest, ShutdownDropsDeferredCallsAndRefusesNewOnes)
{
    auto queued = std::make_shared<CallTarget>(log, "queued-before");
    auto late = std::make_shared<CallTarget>(log, "late");
    dispatcher.deferCall(queued, &CallTarget::run);
    dispatcher.shutdown();
    EXPECT_EQ(queued.use_count(), 1) << "the dropped call let its target go";
    dispatcher.deferCall(late, &CallTarget::run);
    // A refused call must not hold on to its target, so the local pointer is still the only owner.
    EXPECT_EQ(late.use_count(), 1);
    dispatcher.poll();
    EXPECT_EQ(runLog(), "");
}

// Calls deferred from several threads while the owner polls: each runs once.
TEST(DispatcherThreads, ConcurrentDeferredCallsRunOnce)
{
    struct Counted : LuaObject
    {
        std::atomic<int> runs{0};
        static void run(LuaObject& o) { static_cast<Counted&>(o).runs++; }
    };
    EventDispatcher d(2, false);
    d.init(3);
    constexpr int threads = 4, perThread = 2000;
    // One target per thread, shared by all calls that thread queues. Each waiting call holds a
    // reference of its own.
    std::vector<std::shared_ptr<Counted>> targets;
    for (int t = 0; t < threads; ++t)
        targets.push_back(std::make_shared<Counted>());
    std::atomic<int> finished{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i)
                d.deferCall(targets[t], &Counted::run);
            finished++;
        });
    while (finished.load() < threads)
        d.poll();
    for (auto& p : posters)
        p.join();
    // Picks up the calls that were queued after the last pass of the loop had already gathered.
    d.poll();
    for (const auto& target : targets) {
        EXPECT_EQ(target->runs.load(), perThread);
        // Only the vector still owns the target, so each of the 2000 calls has released its
        // reference after running.
        EXPECT_EQ(target.use_count(), 1);
    }
}

// Work posted from threads of every slot, before a poll and from inside its
// deferred pass, runs in that poll; a slot emptied by one poll takes posts
// again for the next.
TEST_F(DispatcherTest, PostsFromEverySlotRunInTheNextPoll)
{
    std::set<const EventSlot*> slots;
    std::mutex mutex;
    // Runs f on a new thread and waits for it; the thread's slot is noted.
    auto onThread = [&](const std::function<void()>& f) {
        std::thread([&] {
            {
                std::lock_guard lock(mutex);
                slots.insert(&dispatcher.currentThreadSlot());
            }
            f();
        }).join();
    };
    for (int round = 0; round < 2; ++round) {
        for (int t = 0; t < 4; ++t) {
            const std::string tag = std::to_string(round) + std::to_string(t);
            onThread([&, tag] {
                dispatcher.addEvent([this, tag] { log.push_back("e" + tag); });
                // The thread started inside is joined before this event returns, so its post is
                // already in a slot while the deferred pass is still going on. Only thread 0 of
                // each round does this, which gives one "late" entry per round.
                dispatcher.deferEvent([this, tag] {
                    log.push_back("d" + tag);
                    // Another thread defers from inside the pass: still this poll.
                    if (tag.back() == '0')
                        std::thread([this, tag] { dispatcher.deferEvent([this, tag] { log.push_back("late" + tag); }); })
                            .join();
                });
                dispatcher.scheduleEvent([this, tag] { log.push_back("s" + tag); }, 0);
            });
        }
        dispatcher.poll();
        // Each slot keeps its own order; across slots only the set counts.
        std::vector<std::string> ran = log, expected;
        log.clear();
        for (const char* kind : {"e", "s", "d"})
            for (int t = 0; t < 4; ++t)
                expected.push_back(kind + std::to_string(round) + std::to_string(t));
        expected.push_back("late" + std::to_string(round) + "0");
        // The order across slots is left open here, so both lists are sorted and only their
        // content is compared.
        std::sort(ran.begin(), ran.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ran, expected) << "round " << round;
        // A second poll must find nothing, which shows that the first one emptied the slots and
        // ran nothing twice.
        dispatcher.poll();
        EXPECT_EQ(runLog(), "");
    }
    EXPECT_EQ(slots.size(), dispatcher.slotCount()) << "the threads covered every slot";
}

// An event that posts itself again on every run, under a clock that never
// moves (as a glide does while the followed creature steps), cannot hold the
// shutdown open, whether the poster is the dispatcher's own thread or not;
// a chain of work that ends by itself still runs to its end, and what the
// dropped event held is let go at once.
TEST_F(DispatcherTest, ShutdownEndsUnderAnEventThatPostsItselfAgain)
{
    struct Row
    {
        const char* name;
        bool polledFirst; // the shutting-down thread is the dispatcher's own
    };
    for (const Row& row : {Row{"own thread", true}, Row{"fresh", false}}) {
        SCOPED_TRACE(row.name);
        EventDispatcher d(2, false);
        d.init(2);
        if (row.polledFirst)
            d.poll();
        std::atomic<bool> stop{false};
        auto held = std::make_shared<int>(0);
        // The counter is captured by copy and everything else by reference, so each copy of this
        // function that sits in an event holds its own reference to the counter.
        std::function<void()> again = [&, held] {
            ++*held;
            if (!stop.load())
                d.addEvent(again);
        };
        d.addEvent(again);
        int chain = 0;
        // The first run is posted below and each of the runs 1 to 199 posts the next, so the chain
        // ends by itself after 200.
        std::function<void()> next = [&] {
            if (++chain < 200)
                d.addEvent(next);
        };
        d.addEvent(next);
        const std::weak_ptr<int> watched = held;
        // From here on the counter is owned only by the function and its copies in events, so the
        // weak pointer expires once all of those are gone.
        held.reset();

        // On today's code the shutdown never returns: the watchdog stops the
        // poster so that the test fails instead of hanging.
        std::atomic<bool> done{false};
        std::thread watchdog([&] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!done.load() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            stop = true;
        });
        d.shutdown();
        // Read before done is set, because the watchdog also sets stop when it ends normally. In
        // the other order a timely shutdown could look like one that had to be rescued.
        const bool stopped = stop.load();
        done = true;
        watchdog.join();
        EXPECT_FALSE(stopped) << "the shutdown returned only once the event stopped posting itself";
        EXPECT_EQ(chain, 200);
        EXPECT_TRUE(d.isDisabled());
        again = nullptr; // the copies in the events are all that is left
        EXPECT_TRUE(watched.expired()) << "a dropped event still holds its callback";
    }
}
