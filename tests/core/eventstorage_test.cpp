// The storage behind events: callbacks kept inline or on the heap, and pooled
// event blocks travelling between posting threads and the polling thread.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "base/core/dispatcher.h"
#include "base/core/eventcallback.h"

namespace {

// Counts live copies, so that a leak or a double destruction shows.
struct Tracked
{
    static inline int live = 0;
    std::shared_ptr<int> hits;
    std::array<char, 8> pad{};
    explicit Tracked(std::shared_ptr<int> h) : hits(std::move(h)) { ++live; }
    Tracked(const Tracked& o) : hits(o.hits) { ++live; }
    Tracked(Tracked&& o) noexcept : hits(std::move(o.hits)) { ++live; }
    ~Tracked() { --live; }
    void operator()() const { ++*hits; }
};

// Too big to be kept inline.
struct Big : Tracked
{
    using Tracked::Tracked;
    std::array<char, 200> more{};
};

TEST(EventCallback, HoldsCallsMovesAndReleases)
{
    auto hits = std::make_shared<int>(0);
    {
        EventCallback small(Tracked{hits});
        EventCallback big(Big{hits});
        EXPECT_EQ(Tracked::live, 2);
        EXPECT_TRUE(small);
        small();
        big();
        EventCallback moved(std::move(small));
        EXPECT_FALSE(small); // NOLINT: moved-from state is specified
        moved();
        EXPECT_EQ(*hits, 3);
        big = std::move(moved);
        EXPECT_EQ(Tracked::live, 1);
        big();
        EXPECT_EQ(*hits, 4);
        big = nullptr;
        EXPECT_FALSE(big);
        EXPECT_EQ(Tracked::live, 0);
    }
    EXPECT_EQ(Tracked::live, 0);
    EXPECT_EQ(hits.use_count(), 1);

    // Empty callables stay empty, as they were with std::function.
    EXPECT_FALSE(EventCallback(std::function<void()>()));
    void (*none)() = nullptr;
    EXPECT_FALSE(EventCallback(none));
    EXPECT_TRUE(EventCallback(std::function<void()>([] {})));
}

// A callback that drops the last reference to its own event while running.
TEST(EventCallback, EventReleasedByItsOwnCallback)
{
    auto holder = std::make_shared<EventPtr>();
    bool ran = false;
    *holder = makeEvent("self", [holder, &ran] {
        ran = true;
        holder->reset();
    });
    EventPtr event = *holder;
    event->execute();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(event->hasCallback());
    EXPECT_EQ(holder.use_count(), 1); // the callback's copy went with it
}

// Posting threads and the polling thread hand pooled blocks back and forth:
// every event runs once, in its thread's order, and nothing leaks.
TEST(EventStorage, ManyThreadsPostOnePolls)
{
    EventDispatcher dispatcher(2, false);
    dispatcher.init(3);
    constexpr int Threads = 4, PerThread = 20000;
    std::vector<std::vector<int>> seen(Threads);
    std::atomic<int> done{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < Threads; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < PerThread; ++i) {
                if (i % 3 == 0)
                    dispatcher.addEvent([&seen, t, i] { seen[t].push_back(i); });
                else
                    dispatcher.scheduleEvent([&seen, t, i] { seen[t].push_back(i); }, 0);
            }
            done.fetch_add(1);
        });
    }
    std::size_t total = 0;
    while (done.load() < Threads || total < std::size_t(Threads) * PerThread) {
        dispatcher.poll();
        total = 0;
        for (const auto& s : seen)
            total += s.size();
    }
    for (auto& p : posters)
        p.join();
    for (int t = 0; t < Threads; ++t) {
        ASSERT_EQ(seen[t].size(), std::size_t(PerThread));
        // Queued events keep their order among themselves, and so do scheduled ones.
        int lastQueued = -1, lastScheduled = -1;
        for (int i : seen[t]) {
            int& last = i % 3 == 0 ? lastQueued : lastScheduled;
            ASSERT_GT(i, last) << "thread " << t;
            last = i;
        }
    }
    EXPECT_EQ(dispatcher.scheduledCount(), 0u);
}

} // namespace
