#pragma once
// A reader-writer lock for data read from many threads and rarely changed:
// each thread reads under its own stripe, so readers on different cores never
// write a shared cache line; a writer takes every stripe. Works with
// std::shared_lock and std::unique_lock.
#include <array>
#include <atomic>
#include <shared_mutex>

class ReadMostlyMutex
{
public:
    void lock()
    {
        for (Stripe& stripe : m_stripes)
            stripe.mutex.lock();
    }
    void unlock()
    {
        for (auto it = m_stripes.rbegin(); it != m_stripes.rend(); ++it)
            it->mutex.unlock();
    }
    void lock_shared() { m_stripes[threadStripe()].mutex.lock_shared(); }
    void unlock_shared() { m_stripes[threadStripe()].mutex.unlock_shared(); }

private:
    static constexpr unsigned STRIPES = 8;
    struct alignas(64) Stripe
    {
        std::shared_mutex mutex;
    };

    // Threads take the stripes in turn, in the order they first read.
    static unsigned threadStripe()
    {
        static std::atomic<unsigned> next{0};
        thread_local const unsigned stripe = next.fetch_add(1, std::memory_order_relaxed) % STRIPES;
        return stripe;
    }

    std::array<Stripe, STRIPES> m_stripes;
};
