/*
 * Checks that every thread gets an index of its own that stays the same between calls, that the
 * main thread's matches g_mainThreadIndex, and that SpinLock works under std::lock_guard and keeps
 * a plain counter exact.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "base/core/thread.h"

TEST(ThreadIndex, MainThreadKeepsTheIndexTakenAtStart)
{
    EXPECT_EQ(currentThreadIndex(), g_mainThreadIndex);
    EXPECT_TRUE(isMainThread());
    EXPECT_GE(g_mainThreadIndex, 0);
}

TEST(ThreadIndex, EachThreadGetsItsOwnStableIndex)
{
    constexpr int threads = 16;
    std::mutex mutex;
    // Starts with the caller's own index, so 16 workers must bring the set to 17. Threads may end
    // before later ones start, so an index handed out again would also fail.
    std::set<ThreadIndex> seen{currentThreadIndex()};
    std::vector<std::thread> pool;
    bool stable = true;
    for (int i = 0; i < threads; ++i)
        pool.emplace_back([&] {
            const ThreadIndex first = currentThreadIndex();
            const ThreadIndex again = currentThreadIndex();
            std::lock_guard lock(mutex);
            stable = stable && first == again;
            seen.insert(first);
        });
    for (auto& t : pool)
        t.join();
    EXPECT_TRUE(stable);
    EXPECT_EQ(seen.size(), threads + 1u);
    EXPECT_FALSE(seen.contains(-1));
}

TEST(ThreadIndex, LuaAndDispatcherIndexesStartUnset)
{
    EXPECT_EQ(g_luaThreadIndex.load(), -1);
    EXPECT_EQ(g_dispatcherThreadIndex.load(), -1);
}

TEST(SpinLock, ExcludesOtherThreads)
{
    SpinLock lock;
    long counter = 0; // plain: only the lock protects it
    constexpr int threads = 4, rounds = 20000;
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i)
        pool.emplace_back([&] {
            for (int r = 0; r < rounds; ++r) {
                std::lock_guard guard(lock);
                ++counter;
            }
        });
    for (auto& t : pool)
        t.join();
    EXPECT_EQ(counter, long(threads) * rounds);
    // Succeeds only if every guard released the lock; the second try, from the thread that now
    // holds it, must be refused.
    EXPECT_TRUE(lock.try_lock());
    EXPECT_FALSE(lock.try_lock());
    lock.unlock();
}
