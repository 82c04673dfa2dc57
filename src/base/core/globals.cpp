// Global objects whose construction order matters, in that order: the pool,
// then the main thread's index (the pool's workers take theirs later), then the
// dispatchers.
#include "base/core/dispatcher.h"
#include "base/core/thread.h"
#include "base/core/threadpool.h"

ThreadPool g_threadPool(threadPoolSize());
const ThreadIndex g_mainThreadIndex = currentThreadIndex();

EventDispatcher g_dispatcher(1, false);
EventDispatcher g_renderDispatcher(2, true);
EventDispatcher g_mapTextDispatcher(2, false);
