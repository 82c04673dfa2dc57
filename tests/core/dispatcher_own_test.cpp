// The thread that polls first queues its own events without the slot lock.
// Its events must still take the place the slot would have given them:
// among the other posters of its slot in posting order, across slots by the
// exchange rule of the gather, past a full queue, and when another thread
// takes over the polling.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/core/dispatcher.h"

namespace {

// Runs f on a new thread whose slot in d is slot, and waits for it.
void onSlot(EventDispatcher& d, std::size_t slot, const std::function<void()>& f)
{
    for (bool done = false; !done;)
        std::thread([&] {
            if (d.slotIndexOf(currentThreadIndex()) != slot)
                return;
            f();
            done = true;
        }).join();
}

// The gather's order: slot by slot, a list longer than what is gathered so
// far goes in front of it, else after it.
std::vector<std::string> gathered(const std::vector<std::vector<std::string>>& slots)
{
    std::vector<std::string> all;
    for (const auto& list : slots) {
        if (all.size() < list.size())
            all.insert(all.begin(), list.begin(), list.end());
        else
            all.insert(all.end(), list.begin(), list.end());
    }
    return all;
}

} // namespace

// The own thread and other threads of its slot take turns, one post after
// the other: the pass runs them in exactly that order, also when the own
// thread posts more at once than its queue holds.
TEST(DispatcherOwnThread, PostsKeepTheirPlaceAmongTheSlotsOtherPosters)
{
    struct Case
    {
        const char* name;
        int rounds, ownPerRound, otherPerRound;
    };
    const Case cases[] = {
        {"alternating", 40, 1, 1},
        {"runs of each", 6, 7, 3},
        {"own queue overflows", 3, 3000, 2},
        {"others only between polls", 1, 0, 5},
    };
    for (const Case& c : cases) {
        EventDispatcher d(2, false);
        d.init(1); // every thread shares slot 0
        d.poll();  // this thread becomes the own thread
        std::vector<std::string> ran, expected;
        auto post = [&](const std::string& tag) { d.addEvent([&ran, tag] { ran.push_back(tag); }); };
        for (int r = 0; r < c.rounds; ++r) {
            for (int i = 0; i < c.ownPerRound; ++i) {
                expected.push_back("own" + std::to_string(r) + ":" + std::to_string(i));
                post(expected.back());
            }
            std::vector<std::string> others;
            for (int i = 0; i < c.otherPerRound; ++i)
                others.push_back("other" + std::to_string(r) + ":" + std::to_string(i));
            std::thread([&] {
                for (const auto& tag : others)
                    post(tag);
            }).join();
            expected.insert(expected.end(), others.begin(), others.end());
        }
        d.poll();
        EXPECT_EQ(ran, expected) << c.name;
        ran.clear();
        d.poll();
        EXPECT_TRUE(ran.empty()) << c.name;
    }
}

// The own thread's share of a pass stands where its slot's list would stand.
TEST(DispatcherOwnThread, SharesAcrossSlotsFollowTheExchangeRule)
{
    struct Case
    {
        int own, ownSlotOther, otherSlot;
    };
    const Case cases[] = {{2, 0, 5}, {5, 0, 2}, {3, 0, 3}, {0, 0, 4}, {4, 0, 0}, {2, 2, 3}, {1, 3, 6}, {6, 1, 2}};
    for (const Case& c : cases)
        for (std::size_t ownSlot : {0u, 1u}) {
            const std::string name = std::to_string(c.own) + "+" + std::to_string(c.ownSlotOther) + " vs " +
                                     std::to_string(c.otherSlot) + ", own slot " + std::to_string(ownSlot);
            EventDispatcher d(2, false);
            d.init(2);
            std::vector<std::string> ran;
            std::vector<std::vector<std::string>> slots(2);
            auto post = [&](std::size_t slot, const std::string& tag) {
                d.addEvent([&ran, tag] { ran.push_back(tag); });
                slots[slot].push_back(tag);
            };
            // The own thread: the first to poll, on the slot wanted.
            onSlot(d, ownSlot, [&] {
                d.poll();
                for (int i = 0; i < c.own; ++i)
                    post(ownSlot, "own" + std::to_string(i));
                onSlot(d, ownSlot, [&] {
                    for (int i = 0; i < c.ownSlotOther; ++i)
                        post(ownSlot, "same" + std::to_string(i));
                });
                onSlot(d, 1 - ownSlot, [&] {
                    for (int i = 0; i < c.otherSlot; ++i)
                        post(1 - ownSlot, "other" + std::to_string(i));
                });
                d.poll();
            });
            EXPECT_EQ(ran, gathered(slots)) << name;
        }
}

// Batches smaller and larger than the own queue, one per pass, some posted
// from inside the pass before: each pass runs exactly what came before it.
TEST(DispatcherOwnThread, BatchesOfAnySizeAcrossPasses)
{
    EventDispatcher d(2, false);
    d.init(2);
    d.poll();
    std::vector<int> ran;
    int next = 0;
    for (const int batch : {1000, 2049, 1000, 3000, 5, 2100, 4000, 1, 2048, 2047, 3}) {
        std::vector<int> expected;
        for (int i = 0; i < batch; ++i) {
            expected.push_back(next);
            d.addEvent([&ran, me = next++] { ran.push_back(me); });
        }
        d.poll();
        ASSERT_EQ(ran, expected) << "batch " << batch;
        ran.clear();
    }
}

// Events the own thread posts during a pass run in the next one, in order,
// ahead of what it posts after the pass, while the events just run are taken
// back for reuse.
TEST(DispatcherOwnThread, PostsDuringAPassRunInTheNextInOrder)
{
    struct Case
    {
        int batch, fanout;
    };
    for (const Case c : {Case{3, 1}, Case{2, 3}, Case{5, 2}, Case{1, 7}}) {
        EventDispatcher d(2, false);
        d.init(2);
        d.poll();
        std::vector<int> ran, children;
        int next = 0;
        for (int pass = 0; pass < 5; ++pass) {
            std::vector<int> expected = children, batch;
            children.clear();
            for (int i = 0; i < c.batch; ++i) {
                const int me = next++;
                batch.push_back(me);
                for (int k = 0; k < c.fanout; ++k)
                    children.push_back(1000 * (k + 1) + me);
                d.addEvent([&d, &ran, me, fanout = c.fanout] {
                    ran.push_back(me);
                    for (int k = 0; k < fanout; ++k)
                        d.addEvent([&ran, child = 1000 * (k + 1) + me] { ran.push_back(child); });
                });
            }
            expected.insert(expected.end(), batch.begin(), batch.end());
            d.poll();
            EXPECT_EQ(ran, expected) << c.batch << "x" << c.fanout << " pass " << pass;
            ran.clear();
        }
    }
}

// Another thread polls from now on while the own thread and a thread of
// its slot keep posting: each event runs once, in its thread's posting
// order, with the own queue filling up, overflowing and wrapping.
TEST(DispatcherOwnThread, AnotherPollerTakesTheOwnThreadsEventsWhileItPosts)
{
    EventDispatcher d(2, false);
    d.init(1); // the other poster shares the own thread's slot
    d.poll();  // this thread is the own thread
    constexpr int total = 30000;
    struct Poster
    {
        int next = 0, misordered = 0;
        std::atomic<int> ran{0};
        void post(EventDispatcher& d, int i, std::vector<EventPtr>& kept)
        {
            EventPtr e = d.addEvent([this, i] {
                misordered += i != next;
                next = i + 1;
                ran++;
            });
            if (i % 97 == 0)
                kept.push_back(std::move(e)); // held events leave their cells
        }
    } own, other;
    std::atomic<bool> stop{false};
    std::thread poller([&] {
        while (!stop.load())
            d.poll();
        d.poll();
    });
    std::vector<EventPtr> keptOwn, keptOther;
    std::thread otherPoster([&] {
        for (int i = 0; i < total; ++i)
            other.post(d, i, keptOther);
    });
    for (int i = 0; i < total; ++i)
        own.post(d, i, keptOwn);
    otherPoster.join();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((own.ran.load() < total || other.ran.load() < total) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    stop = true;
    poller.join();
    for (const Poster* p : {&own, &other}) {
        EXPECT_EQ(p->ran.load(), total);
        EXPECT_EQ(p->misordered, 0);
    }
    for (const auto* kept : {&keptOwn, &keptOther})
        for (const auto& e : *kept)
            EXPECT_TRUE(e->isExecuted());
    // Back on this thread, the queue is in use again.
    bool again = false;
    d.addEvent([&] { again = true; });
    d.poll();
    EXPECT_TRUE(again);
}
