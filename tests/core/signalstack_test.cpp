// Each thread's own signal stack, and the one it had before coming back.
#include <gtest/gtest.h>

#include <signal.h>

#include <thread>
#include <vector>

#include "base/core/signalstack.h"
#include "base/core/threadpool.h"

namespace {

// With a null new stack sigaltstack() only reports the setting of the calling thread, so call this
// on the thread under test.
stack_t currentSignalStack()
{
    stack_t now{};
    sigaltstack(nullptr, &now);
    return now;
}

} // namespace

TEST(ThreadSignalStack, InstalledForItsLifeThenThePreviousOneIsBack)
{
    // What the thread had before: none, or one of its own (a sanitizer's).
    static char earlier[64 * 1024];
    for (const bool hadOne : {false, true}) {
        SCOPED_TRACE(hadOne);
        // The setting belongs to a thread, so each case gets a fresh one; joining at once keeps
        // two threads from sharing the earlier buffer.
        std::thread([hadOne] {
            stack_t previous{};
            // The disabled case is installed too, which removes a stack the thread may have
            // started with.
            previous.ss_flags = SS_DISABLE;
            if (hadOne) {
                previous.ss_sp = earlier;
                previous.ss_size = sizeof(earlier);
                previous.ss_flags = 0;
            }
            ASSERT_EQ(sigaltstack(&previous, nullptr), 0);
            {
                // The inner scope ends this object's life before the setting is read again.
                const ThreadSignalStack stack;
                const stack_t now = currentSignalStack();
                EXPECT_EQ(now.ss_flags & SS_DISABLE, 0);
                EXPECT_EQ(now.ss_size, ThreadSignalStack::SIZE);
                EXPECT_NE(now.ss_sp, static_cast<void*>(earlier));
                // The whole stack is writable.
                static_cast<volatile char*>(now.ss_sp)[0] = 1;
                // Writing the first and last byte shows that the reported size is backed by
                // memory.
                static_cast<volatile char*>(now.ss_sp)[now.ss_size - 1] = 1;
            }
            const stack_t after = currentSignalStack();
            EXPECT_EQ(after.ss_flags & SS_DISABLE, hadOne ? 0 : SS_DISABLE);
            if (hadOne) {
                EXPECT_EQ(after.ss_sp, static_cast<void*>(earlier));
                EXPECT_EQ(after.ss_size, sizeof(earlier));
            }
            // Detaches the earlier buffer before the thread ends.
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            sigaltstack(&off, nullptr);
        }).join();
    }
}

TEST(ThreadSignalStack, EveryPoolWorkerHoldsOne)
{
    ThreadPool pool(3);
    std::vector<ThreadPool::Future<size_t>> sizes;
    for (int i = 0; i < 12; ++i)
        sizes.push_back(pool.submit([] {
            const stack_t now = currentSignalStack();
            // A disabled stack is reported as 0, so a worker without one fails the comparison with
            // SIZE.
            return (now.ss_flags & SS_DISABLE) ? size_t(0) : now.ss_size;
        }));
    for (auto& size : sizes)
        EXPECT_EQ(size.get(), ThreadSignalStack::SIZE);
    // The global pool is held to the same rule as a local one.
    EXPECT_EQ(g_threadPool.submit([] { return currentSignalStack().ss_size; }).get(), ThreadSignalStack::SIZE);
}
