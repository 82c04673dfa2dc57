/*
 * Exercises ThreadPool through submit, whose futures carry a result or exception, and detach,
 * which only wait or the pool's end can follow. Later tests block inside workers on two-thread
 * pools, where progress depends on a waiting worker running queued tasks itself.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

#include "base/core/threadpool.h"

TEST(ThreadPoolSize, ClampsHardwareThreadsMinusOne)
{
    // One less than the hardware threads, kept within 2 to 12: 8 gives 7, 16 gives 15 and so 12.
    // For 0, an unsigned 0 - 1 would wrap and end at 12 instead of 2.
    const struct { unsigned hardware; unsigned workers; } cases[] = {
        {0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 3}, {8, 7}, {13, 12}, {16, 12}, {200, 12},
    };
    for (const auto& c : cases)
        EXPECT_EQ(threadPoolSize(c.hardware), c.workers) << c.hardware;
    EXPECT_EQ(g_threadPool.size(), threadPoolSize());
}

TEST(ThreadPool, FuturesCarryResultsAndExceptions)
{
    ThreadPool pool(2);
    auto value = pool.submit([] { return 6 * 7; });
    auto fails = pool.submit([]() -> int { throw std::runtime_error("boom"); });
    auto nothing = pool.submit([] {});
    EXPECT_EQ(value.get(), 42);
    EXPECT_THROW(fails.get(), std::runtime_error);
    nothing.get();
    // get() uses up the future, even one without a value.
    EXPECT_FALSE(nothing.valid());
}

TEST(ThreadPool, WaitCoversDetachedTasksAndSurvivesTheirExceptions)
{
    ThreadPool pool(3);
    std::atomic<int> done{0};
    for (int i = 0; i < 200; ++i)
        pool.detach([&done, i] {
            if (i % 50 == 0)
                throw std::runtime_error("detached failure");
            done.fetch_add(1);
        });
    pool.wait();
    // Tasks 0, 50, 100 and 150 throw before counting, so 200 - 4 = 196. wait() must count a
    // throwing task as finished, or it would never return.
    EXPECT_EQ(done.load(), 196);
    // The workers are still alive after the failures.
    EXPECT_EQ(pool.submit([] { return 1; }).get(), 1);
}

TEST(ThreadPool, MoveOnlyTasks)
{
    ThreadPool pool(2);
    auto value = std::make_unique<int>(5);
    std::atomic<int> seen{0};
    // The lambda owns a unique_ptr and cannot be copied, so the pool's task type must accept
    // move-only callables.
    pool.detach([v = std::move(value), &seen] { seen = *v; });
    auto result = pool.submit([v = std::make_unique<int>(7)] { return *v; });
    EXPECT_EQ(result.get(), 7);
    pool.wait();
    EXPECT_EQ(seen.load(), 5);
}

TEST(ThreadPool, DestructionFinishesQueuedTasks)
{
    std::atomic<int> done{0};
    {
        // The inner scope destroys the pool while tasks are likely still queued: 50 sleeps of 200
        // microseconds on two workers take at least 5 ms. The counter is declared outside because
        // the tasks use it until the destructor returns.
        ThreadPool pool(2);
        for (int i = 0; i < 50; ++i)
            pool.detach([&done] {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                done.fetch_add(1);
            });
    }
    EXPECT_EQ(done.load(), 50);
}

TEST(ThreadPool, TaskAfterShutdownRunsOnTheCaller)
{
    ThreadPool pool(2);
    pool.shutdown();
    // Needs no atomic: after shutdown, detach runs the task before it returns.
    std::thread::id ranOn;
    pool.detach([&ranOn] { ranOn = std::this_thread::get_id(); });
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(pool.submit([] { return 5; }).get(), 5);
}

// Two workers: one held by a long task, the other waits on futures of tasks
// that are only queued. The waiting worker runs them itself.
TEST(ThreadPool, WaitingWorkerRunsQueuedTasksInsteadOfDeadlocking)
{
    ThreadPool pool(2);
    std::atomic<bool> release{false};
    auto blocker = pool.submit([&release] {
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    auto outer = pool.submit([&pool] {
        std::vector<ThreadPool::Future<int>> inner;
        for (int i = 0; i < 8; ++i)
            inner.push_back(pool.submit([i] { return i; }));
        int sum = 0;
        for (auto& f : inner)
            sum += f.get();
        return sum;
    });
    // 0 + 1 + ... + 7 = 28. This must come back before release is set, so the blocked worker
    // cannot help.
    EXPECT_EQ(outer.get(), 28);
    release = true;
    // Waits for the task to stop reading release, which is destroyed before the pool.
    blocker.get();
}

// Recursive fan-out where every task waits on its children, on the smallest pool.
TEST(ThreadPool, NestedWaitsOnTwoWorkersComplete)
{
    ThreadPool pool(2);
    // Captured by reference so that the lambda can call itself; the last get() keeps it alive
    // until the whole tree of tasks is done.
    std::function<long(int)> fib = [&](int n) -> long {
        if (n < 2)
            return n;
        auto a = pool.submit([&, n] { return fib(n - 1); });
        auto b = pool.submit([&, n] { return fib(n - 2); });
        return a.get() + b.get();
    };
    EXPECT_EQ(pool.submit([&] { return fib(14); }).get(), 377);
}

TEST(ThreadPool, WaitFromWorkersDoesNotWaitForEachOther)
{
    ThreadPool pool(2);
    std::atomic<int> done{0};
    // Each task calls wait() while it is itself unfinished, so counting tasks that are themselves
    // waiting would block both forever. The detached task must still be covered, giving three
    // increments.
    auto a = pool.submit([&] { pool.detach([&] { done++; }); pool.wait(); done++; });
    auto b = pool.submit([&] { pool.wait(); done++; });
    a.get();
    b.get();
    EXPECT_EQ(done.load(), 3);
}
