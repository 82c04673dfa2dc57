#include "base/core/eventpool.h"

#include <mutex>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define DV_EVENTPOOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DV_EVENTPOOL_OFF 1
#endif
#endif

namespace eventpool {
#ifdef DV_EVENTPOOL_OFF
// Under AddressSanitizer every block is a heap block of its own, so a use
// after release is still caught.
void* allocate(std::size_t size) { return ::operator new(size); }
void release(void* block, std::size_t) noexcept { ::operator delete(block); }
#else
namespace {
constexpr std::size_t Granule = 64;
constexpr std::size_t Classes = MaxBlock / Granule;
// A thread caches up to LocalMax blocks of a size; beyond that, Batch of them
// go to the shared lists, and an empty cache takes Batch back from there.
constexpr std::size_t LocalMax = 256;
constexpr std::size_t Batch = 128;

std::size_t classOf(std::size_t size) { return (size + Granule - 1) / Granule - 1; }
std::size_t blockSize(std::size_t cls) { return (cls + 1) * Granule; }

struct Shared
{
    std::mutex mutex;
    std::vector<void*> free[Classes];
};
// Never destroyed: threads still release blocks while statics go away.
Shared& shared()
{
    static Shared* s = new Shared;
    return *s;
}

thread_local bool t_gone = false;

struct Local
{
    std::vector<void*> free[Classes];
    ~Local()
    {
        t_gone = true;
        Shared& s = shared();
        std::lock_guard lock(s.mutex);
        for (std::size_t c = 0; c < Classes; ++c)
            s.free[c].insert(s.free[c].end(), free[c].begin(), free[c].end());
    }
};
thread_local Local t_local;

void* refill(std::vector<void*>& cache, std::size_t cls)
{
    {
        Shared& s = shared();
        std::lock_guard lock(s.mutex);
        std::vector<void*>& from = s.free[cls];
        const std::size_t n = from.size() < Batch ? from.size() : Batch;
        cache.insert(cache.end(), from.end() - static_cast<std::ptrdiff_t>(n), from.end());
        from.resize(from.size() - n);
    }
    if (cache.empty())
        return ::operator new(blockSize(cls), std::align_val_t{Granule});
    void* block = cache.back();
    cache.pop_back();
    return block;
}
} // namespace

void* allocate(std::size_t size)
{
    if (size > MaxBlock || t_gone)
        return ::operator new(size, std::align_val_t{Granule});
    const std::size_t cls = classOf(size);
    std::vector<void*>& cache = t_local.free[cls];
    if (cache.empty())
        return refill(cache, cls);
    void* block = cache.back();
    cache.pop_back();
    return block;
}

void release(void* block, std::size_t size) noexcept
{
    if (size > MaxBlock || t_gone) {
        ::operator delete(block, std::align_val_t{Granule});
        return;
    }
    const std::size_t cls = classOf(size);
    std::vector<void*>& cache = t_local.free[cls];
    if (cache.size() >= LocalMax) {
        Shared& s = shared();
        std::lock_guard lock(s.mutex);
        s.free[cls].insert(s.free[cls].end(), cache.end() - Batch, cache.end());
        cache.resize(cache.size() - Batch);
    }
    if (cache.capacity() == 0)
        cache.reserve(LocalMax); // once per thread and size; a later push cannot throw
    cache.push_back(block);
}
#endif
} // namespace eventpool
