// Events that have run and that nobody holds are made new again for later
// posts: whatever the old event went through, the new one must look new, and
// an event somebody still holds must never be taken.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/core/dispatcher.h"
#include "base/core/stats.h"
#include "clock_fixture.h"

namespace {

class RecycleTest : public ManualClockTest
{
public:
    void SetUp() override
    {
        ManualClockTest::SetUp();
        dispatcher.init(2);
    }
    EventDispatcher dispatcher{2, false};
    std::vector<std::string> log;
};

// How a plain event ended before nobody held it any more; post gives the
// addresses of the events it posted, and holds none of them.
struct EndCase
{
    const char* name;
    std::size_t runsOverTwoPasses;
    std::function<std::vector<const Event*>(EventDispatcher&, std::vector<std::string>&)> post;
};

} // namespace

TEST_F(RecycleTest, AReusedEventStartsNewWhateverTheOldOneWentThrough)
{
    using Posted = std::vector<const Event*>;
    const std::vector<EndCase> cases = {
        {"ran", 2,
         [](EventDispatcher& d, auto& log) {
             return Posted{d.addEventEx("old", [&log] { log.push_back("old"); }).get()};
         }},
        {"cancelled before its pass", 0,
         [](EventDispatcher& d, auto& log) {
             EventPtr e = d.addEventEx("old", [&log] { log.push_back("old"); });
             e->cancel();
             return Posted{e.get()};
         }},
        {"cancelled itself while running", 2,
         [](EventDispatcher& d, auto& log) {
             // The callback holds its own event until it lets go of it.
             auto self = std::make_shared<EventPtr>();
             *self = d.addEventEx("old", [self, &log] {
                 log.push_back("old");
                 (*self)->cancel();
                 self->reset();
             });
             return Posted{self->get()};
         }},
        {"threw", 0,
         [](EventDispatcher& d, auto&) {
             return Posted{d.addEventEx("old", [] { throw std::runtime_error("x"); }).get()};
         }},
        {"had no callback", 0, [](EventDispatcher& d, auto&) { return Posted{d.addEventEx("old", nullptr).get()}; }},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        EventDispatcher d(2, false);
        d.init(1);
        log.clear();
        std::set<const Event*> old;
        // Two passes: the old events' blocks reach the slot's spares.
        for (int pass = 0; pass < 2; ++pass) {
            for (const Event* e : c.post(d, log))
                old.insert(e);
            testing::internal::CaptureStderr();
            testing::internal::CaptureStdout();
            d.poll();
            testing::internal::GetCapturedStderr();
            testing::internal::GetCapturedStdout();
        }
        EXPECT_EQ(log.size(), c.runsOverTwoPasses);
        log.clear();
        std::vector<EventPtr> fresh;
        for (int i = 0; i < 4; ++i) {
            fresh.push_back(d.addEventEx("new" + std::to_string(i), [&log = log, i] {
                log.push_back("new" + std::to_string(i));
                EXPECT_EQ(currentEventName(), "new" + std::to_string(i));
            }));
        }
        fresh[2]->cancel();
        int reused = 0;
        for (int i = 0; i < 4; ++i) {
            reused += old.contains(fresh[i].get());
            const EventPtr& e = fresh[i];
            EXPECT_EQ(e->getName(), "new" + std::to_string(i));
            EXPECT_EQ(e->isCanceled(), i == 2);
            EXPECT_FALSE(e->isExecuted());
            EXPECT_EQ(e->hasCallback(), i != 2);
            EXPECT_FALSE(e->hasFieldsTable());
        }
        EXPECT_GE(reused, 1) << "an old event was taken back";
        d.poll();
        ASSERT_EQ(log, (std::vector<std::string>{"new0", "new1", "new3"}));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(fresh[i]->isExecuted(), i != 2);
        EXPECT_EQ(currentEventName(), "");
    }
}

TEST_F(RecycleTest, SteadyPostingReusesTheEventsOfEarlierPasses)
{
    std::set<const Event*> blocks;
    int reused = 0, runs = 0;
    for (int pass = 0; pass < 6; ++pass) {
        for (int i = 0; i < 8; ++i) {
            EventPtr e = dispatcher.addEvent([&runs] { ++runs; });
            reused += !blocks.insert(e.get()).second;
        }
        dispatcher.poll();
    }
    EXPECT_EQ(runs, 48);
    // Two passes' worth of blocks at most: the rest came back.
    EXPECT_LE(blocks.size(), 16u);
    EXPECT_GE(reused, 32);
}

TEST_F(RecycleTest, AHeldEventIsNeverTaken)
{
    // Held by the caller, by a copy in another event's callback, and
    // scheduled events held by the caller.
    EventPtr held = dispatcher.addEventEx("held", [this] { log.push_back("held"); });
    EventPtr inCallback = dispatcher.addEventEx("inCallback", [this] { log.push_back("inCallback"); });
    ScheduledEventPtr heldScheduled = dispatcher.scheduleEventEx("heldScheduled", [this] { log.push_back("s"); }, 0);
    ScheduledEventPtr heldCycle = dispatcher.cycleEventEx("heldCycle", [this] { log.push_back("c"); }, 10);
    heldCycle->cancel();
    const Event* inCallbackBlock = inCallback.get();
    // Holds inCallback for ever: its callback never runs.
    dispatcher.scheduleEvent([keep = std::move(inCallback)] {}, 1'000'000);
    dispatcher.poll();
    EXPECT_EQ(log, (std::vector<std::string>{"held", "inCallback", "s"}));
    advance(10);
    dispatcher.poll();
    log.clear();

    const std::set<const Event*> taken = {held.get(), inCallbackBlock, heldScheduled.get(), heldCycle.get()};
    for (int pass = 0; pass < 4; ++pass) {
        for (int i = 0; i < 6; ++i) {
            EXPECT_FALSE(taken.contains(dispatcher.addEvent(nullptr).get()));
            EXPECT_FALSE(taken.contains(dispatcher.scheduleEvent(nullptr, 0).get()));
        }
        dispatcher.poll();
    }
    EXPECT_EQ(held->getName(), "held");
    EXPECT_TRUE(held->isExecuted());
    EXPECT_EQ(heldScheduled->getName(), "heldScheduled");
    EXPECT_EQ(heldScheduled->cyclesExecuted(), 1);
    EXPECT_TRUE(heldCycle->isCanceled());
    EXPECT_EQ(heldCycle->cyclesExecuted(), 1);
}

TEST_F(RecycleTest, AReusedScheduledEventIsNewAndKeepsTheOrderRules)
{
    // One-shot events end after their run; a cycle cancelled or out of
    // cycles ends in nextCycle. All of them are taken back.
    std::set<const Event*> old;
    for (int pass = 0; pass < 2; ++pass) {
        old.insert(dispatcher.scheduleEventEx("once", [] {}, 0).get());
        auto cycle = dispatcher.cycleEventEx("cycle", [] {}, 0);
        old.insert(cycle.get());
        old.insert(dispatcher.addEventEx("plain", nullptr).get());
        dispatcher.poll();
        cycle->cancel();
        cycle.reset();
        dispatcher.poll();
    }
    advance(5);
    std::vector<ScheduledEventPtr> fresh;
    // Due times 30, 10, 20, 10: runs by due time, equal ones in posting order.
    for (auto [tag, delay] : std::vector<std::pair<std::string, int>>{{"a", 30}, {"b", 10}, {"c", 20}, {"d", 10}})
        fresh.push_back(dispatcher.scheduleEventEx(tag, [this, tag] { log.push_back(tag); }, delay));
    auto three = dispatcher.cycleEventEx("three", [this] { log.push_back("3"); }, 15);
    int reused = 0;
    for (const auto& e : fresh) {
        reused += old.contains(e.get());
        EXPECT_EQ(e->cyclesExecuted(), 0);
        EXPECT_EQ(e->maxCycles(), 1);
        EXPECT_FALSE(e->isCanceled());
        EXPECT_FALSE(e->isExecuted());
        EXPECT_TRUE(e->hasCallback());
        EXPECT_EQ(e->remainingTicks(), e->delay());
    }
    EXPECT_GE(reused, 1) << "an ended scheduled event was taken back";
    EXPECT_EQ(three->maxCycles(), 0);
    EXPECT_EQ(three->remainingTicks(), 15);
    fresh[2]->cancel();
    for (int t = 0; t < 5; ++t) {
        advance(10);
        dispatcher.poll();
    }
    // After posting: b, d at 10 ms; three at 15; c cancelled; a, then three
    // (it entered the set later), at 30; three at 45.
    EXPECT_EQ(log, (std::vector<std::string>{"b", "d", "3", "a", "3", "3"}));
    EXPECT_EQ(three->cyclesExecuted(), 3);
}

TEST_F(RecycleTest, StatisticsStillNameEveryRunOfAReusedEvent)
{
    const bool paused = g_stats.isPaused();
    g_stats.resume();
    g_stats.setEventTiming(true);
    g_stats.clearAll();
    for (int pass = 0; pass < 4; ++pass) {
        dispatcher.addEventEx("pass" + std::to_string(pass), [] {});
        dispatcher.poll();
    }
    for (int pass = 0; pass < 4; ++pass)
        EXPECT_EQ(g_stats.totals(3, "pass" + std::to_string(pass)).calls, 1u) << pass;
    g_stats.clearAll();
    if (paused)
        g_stats.pause();
}

// Posting threads take reused events through their slots while the owner
// polls: each event runs once with its own name and in its thread's order,
// and the events the posters keep are never handed to anybody else.
TEST(RecycleThreads, ReuseAcrossPostingThreadsKeepsEachEventItsOwn)
{
    EventDispatcher d(2, false);
    d.init(3);
    constexpr int threads = 4, perThread = 4000, keepEvery = 7;
    std::vector<int> last(threads, -1);
    std::atomic<int> ordered{0}, ran{0}, misnamed{0}, finished{0};
    std::vector<std::vector<std::pair<int, EventPtr>>> kept(threads);
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                const std::string name = std::to_string(t) + ":" + std::to_string(i);
                EventPtr e = d.addEventEx(name, [&, t, i, name] {
                    if (currentEventName() != name)
                        misnamed++;
                    if (i == last[t] + 1)
                        ordered++;
                    last[t] = i;
                    ran++;
                });
                if (i % keepEvery == 0)
                    kept[t].emplace_back(i, std::move(e));
            }
            finished++;
        });
    while (finished.load() < threads)
        d.poll();
    for (auto& p : posters)
        p.join();
    d.poll();
    EXPECT_EQ(ran.load(), threads * perThread);
    EXPECT_EQ(ordered.load(), threads * perThread);
    EXPECT_EQ(misnamed.load(), 0);
    for (int t = 0; t < threads; ++t)
        for (const auto& [i, e] : kept[t]) {
            ASSERT_EQ(e->getName(), std::to_string(t) + ":" + std::to_string(i));
            ASSERT_TRUE(e->isExecuted());
            ASSERT_FALSE(e->hasCallback());
        }
}
