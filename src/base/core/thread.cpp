/*
 * Deals out thread indexes from one shared counter and holds the indexes of the special threads.
 */
#include "base/core/thread.h"

namespace {
std::atomic<ThreadIndex> s_lastThreadIndex{-1};
}

constinit thread_local ThreadIndex threaddetail::t_threadIndex = -1;

ThreadIndex threaddetail::assignThreadIndex()
{
    // fetch_add returns the old value, so the first caller gets -1 + 1 = 0.
    t_threadIndex = s_lastThreadIndex.fetch_add(1, std::memory_order_relaxed) + 1;
    return t_threadIndex;
}

std::atomic<ThreadIndex> g_luaThreadIndex{-1};
std::atomic<ThreadIndex> g_dispatcherThreadIndex{-1};
