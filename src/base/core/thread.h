#pragma once
// Thread indexes and the one-byte spin lock shared by the dispatchers.
#include <atomic>
#include <cstdint>

// A small number per thread, given on the thread's first call from one
// process-wide counter (the first thread to ask gets 0). The counter is 64-bit
// so that a long session that keeps creating threads never wraps it.
using ThreadIndex = int64_t;

namespace threaddetail {
// constinit: read without a guard on every post and poll.
extern constinit thread_local ThreadIndex t_threadIndex;
ThreadIndex assignThreadIndex();
}

inline ThreadIndex currentThreadIndex()
{
    const ThreadIndex index = threaddetail::t_threadIndex;
    return index >= 0 ? index : threaddetail::assignThreadIndex();
}

// The thread that ran the static initialisers.
extern const ThreadIndex g_mainThreadIndex;
// Set by the logic loop to its own index while it runs; -1 when unset. Other
// threads read them to tell whether they are the Lua thread.
extern std::atomic<ThreadIndex> g_luaThreadIndex;
extern std::atomic<ThreadIndex> g_dispatcherThreadIndex;

inline bool isMainThread() { return currentThreadIndex() == g_mainThreadIndex; }

// One byte: 0 free, 1 held. Waits with the processor's pause instruction;
// meant for locks held only for a few instructions.
class SpinLock
{
public:
    void lock() noexcept
    {
        while (m_flag.exchange(1, std::memory_order_acquire) == 1) {
            while (m_flag.load(std::memory_order_relaxed) == 1)
                pause();
        }
    }
    bool try_lock() noexcept { return m_flag.exchange(1, std::memory_order_acquire) == 0; }
    void unlock() noexcept { m_flag.store(0, std::memory_order_release); }

private:
    static void pause() noexcept
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__)
        asm volatile("yield");
#endif
    }
    std::atomic<uint8_t> m_flag{0};
};
