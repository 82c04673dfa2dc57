/*
 * Runs tasks from one mutex-guarded queue on a fixed set of threads. A task is counted in
 * m_running from leaving the queue until it has finished, so an empty queue with nothing running
 * means that all work is done. Workers sleep on m_cv, while those waiting for results sleep on
 * m_doneCv, and a worker among the latter runs queued tasks meanwhile. Shutdown drains the queue
 * before it sets m_stop.
 */
#include "base/core/threadpool.h"

#include <algorithm>
#include <exception>

#include "base/core/signalstack.h"
#include "base/log/logger.h"
#include "base/stdext/heap.h"

namespace {
thread_local const ThreadPool* t_pool = nullptr;
}

uint8_t threadPoolSize(unsigned hardwareThreads)
{
    // Subtracted as a signed number, since 0 - 1 in unsigned would wrap to a huge value. So 0
    // gives 2, 8 gives 7 and 32 gives 12.
    const long v = static_cast<long>(hardwareThreads) - 1;
    return static_cast<uint8_t>(std::clamp<long>(v, 2, 12));
}

uint8_t threadPoolSize() { return threadPoolSize(std::thread::hardware_concurrency()); }

ThreadPool::ThreadPool(unsigned workers)
{
    workers = std::max(workers, 1u);
    m_size = workers;
    m_threads.reserve(workers);
    for (unsigned i = 0; i < workers; ++i)
        m_threads.emplace_back([this] { workerLoop(); });
}

ThreadPool::~ThreadPool() { shutdown(); }

bool ThreadPool::isWorkerThread() const { return t_pool == this; }

void ThreadPool::push(std::function<void()> run)
{
    Task task{std::move(run), LogLimiter::carried()};
    {
        std::unique_lock lock(m_mutex);
        if (!m_stop) {
            m_queue.push_back(std::move(task));
            lock.unlock();
            m_cv.notify_one();
            // Workers waiting on futures may take it too.
            m_doneCv.notify_all();
            return;
        }
    }
    // After shutdown nothing is lost: the task runs here.
    runTask(task);
}

void ThreadPool::runTask(Task& task)
{
    const LogLimiter::Scope limited(task.limiter.get());
    try {
        task.run();
    } catch (const std::exception& e) {
        g_logger.error("thread pool task failed: {}", e.what());
    } catch (...) {
        g_logger.error("thread pool task failed with an unknown exception");
    }
    // Destroys the callable and what it captured while the limiter still applies and before
    // m_running drops, so a wait() that sees the pool idle finds them gone.
    task.run = nullptr;
}

// Takes the front task and runs it without the lock; the caller holds it.
void ThreadPool::runFront(std::unique_lock<std::mutex>& lock)
{
    auto task = std::move(m_queue.front());
    m_queue.pop_front();
    ++m_running;
    lock.unlock();
    runTask(task);
    lock.lock();
    --m_running;
    // Sent after the lock was retaken: a helper tests its future under that lock, so it either
    // sees the result or is already asleep and gets this wake-up.
    m_doneCv.notify_all();
}

void ThreadPool::workerLoop()
{
    const ThreadSignalStack signalStack;
    t_pool = this;
    std::unique_lock lock(m_mutex);
    uint64_t releases = m_heapReleases;
    for (;;) {
        m_cv.wait(lock, [&] { return m_stop || !m_queue.empty() || releases != m_heapReleases; });
        if (!m_queue.empty()) {
            runFront(lock);
            // What a game's end or a login's parse freed leaves this worker's
            // arena too (rarely asked, and then a few microseconds).
            stdext::follow_heap_release();
            continue;
        }
        // With the queue empty and no new release request, only m_stop can have ended the wait.
        if (releases == m_heapReleases)
            return; // stopped
        releases = m_heapReleases;
        lock.unlock();
        stdext::follow_heap_release();
        lock.lock();
    }
}

void ThreadPool::releaseFreedHeap()
{
    stdext::release_freed_heap();
    {
        std::lock_guard lock(m_mutex);
        // Raised under the lock so that a worker about to sleep can't miss it. Each worker
        // compares it with its own copy, and several requests may be met by one pass.
        ++m_heapReleases;
    }
    m_cv.notify_all();
}

void ThreadPool::helpUntil(const std::function<bool()>& done)
{
    // done() is called with m_mutex held, so it must not lock it. Tasks run here nest on the stack
    // of the one that waits.
    std::unique_lock lock(m_mutex);
    while (!done()) {
        if (m_queue.empty()) {
            m_doneCv.wait(lock);
            continue;
        }
        runFront(lock);
    }
}

void ThreadPool::wait()
{
    if (isWorkerThread()) {
        // The tasks that are themselves waiting here count as finished, so
        // two tasks waiting for all do not wait for each other.
        {
            std::lock_guard lock(m_mutex);
            ++m_inWait;
        }
        m_doneCv.notify_all();
        // With two tasks both waiting here, m_running and m_inWait are both 2, and both can go on.
        helpUntil([this] { return m_queue.empty() && m_running == m_inWait; });
        std::lock_guard lock(m_mutex);
        --m_inWait;
        return;
    }
    std::unique_lock lock(m_mutex);
    m_doneCv.wait(lock, [this] { return m_queue.empty() && m_running == 0; });
}

void ThreadPool::shutdown()
{
    // A worker can't join itself, and its own task would keep m_running above 0 forever.
    if (isWorkerThread()) {
        g_logger.error("thread pool shutdown called from its own worker; ignored");
        return;
    }
    std::vector<std::thread> threads;
    {
        std::unique_lock lock(m_mutex);
        if (m_stop)
            return;
        m_doneCv.wait(lock, [this] { return m_queue.empty() && m_running == 0; });
        // Set in the same locked stretch that saw the pool idle, so no task can slip in between.
        // The threads are swapped out to be joined without the lock, which they need in order to
        // leave.
        m_stop = true;
        threads.swap(m_threads);
    }
    m_cv.notify_all();
    for (auto& t : threads)
        t.join();
}
