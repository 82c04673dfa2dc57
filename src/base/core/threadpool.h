#pragma once
// The shared pool of worker threads. A future's wait on a worker of the same
// pool runs queued tasks meanwhile, so tasks may wait on tasks without a
// deadlock however few workers there are. A task handed over under a log
// limiter's scope runs under that limiter.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "base/log/loglimiter.h"

// clamp(hardware threads - 1, 2, 12); a report of 0 gives 2.
uint8_t threadPoolSize(unsigned hardwareThreads);
uint8_t threadPoolSize();

class ThreadPool
{
public:
    template<typename T> class Future;

    explicit ThreadPool(unsigned workers);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    std::size_t size() const { return m_size; }

    // Runs f on a worker; the future carries its result or its exception.
    template<typename F, typename R = std::invoke_result_t<std::decay_t<F>>>
    Future<R> submit(F&& f)
    {
        auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(f));
        Future<R> future(this, task->get_future());
        push([task] { (*task)(); });
        return future;
    }

    // Runs f on a worker; an exception it throws is logged. f may be move-only.
    template<typename F>
    void detach(F&& f)
    {
        using Fn = std::decay_t<F>;
        if constexpr (std::is_copy_constructible_v<Fn>)
            push(std::function<void()>(std::forward<F>(f)));
        else
            push([held = std::make_shared<Fn>(std::forward<F>(f))] { (*held)(); });
    }

    // Waits until nothing is queued or running. On a worker it runs queued
    // tasks itself and does not wait for tasks blocked in the same wait.
    void wait();

    // Waits for all tasks and joins the workers; later tasks run on the
    // calling thread. Also done by the destructor.
    void shutdown();

    // True on a worker of this pool.
    bool isWorkerThread() const;

    // Hands back what every arena holds free (stdext::release_freed_heap),
    // each worker's top too: an idle worker's at once, a busy one's after
    // its task. A worker that gets no task (the login window's frames use
    // none) would keep what it recorded in a game.
    void releaseFreedHeap();

    template<typename T>
    class Future
    {
    public:
        Future() = default;
        bool valid() const { return m_future.valid(); }
        bool ready() const { return m_future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
        void wait() const
        {
            if (m_pool && m_pool->isWorkerThread())
                m_pool->helpUntil([this] { return ready(); });
            else
                m_future.wait();
        }
        T get()
        {
            wait();
            return m_future.get();
        }

    private:
        friend class ThreadPool;
        Future(ThreadPool* pool, std::future<T>&& future) : m_pool(pool), m_future(std::move(future)) {}
        ThreadPool* m_pool = nullptr;
        std::future<T> m_future;
    };

private:
    struct Task
    {
        std::function<void()> run;
        std::shared_ptr<LogLimiter> limiter;
    };
    void push(std::function<void()> task);
    void workerLoop();
    void runFront(std::unique_lock<std::mutex>& lock);
    void runTask(Task& task);
    // Runs queued tasks on the calling worker until done() holds.
    void helpUntil(const std::function<bool()>& done);

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;     // a task was queued, or stop
    std::condition_variable m_doneCv; // a task finished
    std::deque<Task> m_queue;
    std::vector<std::thread> m_threads;
    std::size_t m_size = 0;
    std::size_t m_running = 0;   // tasks taken and not yet finished
    std::size_t m_inWait = 0;    // workers inside wait()
    uint64_t m_heapReleases = 0; // releaseFreedHeap calls, for idle workers
    bool m_stop = false;
};

extern ThreadPool g_threadPool;
