#include "base/stdext/heap.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace stdext {

namespace {

// glibc's own until retain_freed_heap sets ours.
std::atomic<int> s_trimThreshold{128 << 10};
// A free from this size up looks at its arena's top (glibc's consolidation
// threshold is 64 KiB); under MappedBlockBytes, so it comes from the arena.
constexpr size_t TopLookBytes = 128 << 10;

std::atomic<uint64_t> s_releases{0};
thread_local uint64_t t_followed = 0;
// One lowering of the threshold at a time: a second thread's raise would
// end the first's before its free.
std::mutex s_trimMutex;

// malloc_trim shrinks the main heap's top, but the top of a thread's arena
// shrinks only on a free there that leaves the top past the trim threshold,
// and an arena's heap never reaches 64 MiB. So the threshold is lowered for
// one free in this thread's arena, which hands its top back.
void trimOwnArena()
{
    const std::lock_guard lock(s_trimMutex);
    mallopt(M_TRIM_THRESHOLD, 0);
    // volatile: a compiler may drop a block that is freed unused.
    void* volatile block = std::malloc(TopLookBytes);
    std::free(block);
    mallopt(M_TRIM_THRESHOLD, s_trimThreshold.load(std::memory_order_relaxed));
}

} // namespace

bool retain_freed_heap()
{
    // Each setting also turns off glibc's own moving of both thresholds.
    const bool trim = mallopt(M_TRIM_THRESHOLD, KeptFreeBytes) == 1;
    s_trimThreshold = KeptFreeBytes;
    const bool mmap = mallopt(M_MMAP_THRESHOLD, MappedBlockBytes) == 1;
    return trim && mmap;
}

void release_freed_heap()
{
    t_followed = s_releases.fetch_add(1, std::memory_order_relaxed) + 1;
    malloc_trim(0);
    trimOwnArena();
}

std::size_t freed_heap_bytes() { return mallinfo2().fordblks; }

void follow_heap_release()
{
    const uint64_t releases = s_releases.load(std::memory_order_relaxed);
    if (releases == t_followed)
        return;
    t_followed = releases;
    // This thread's frees since the release lie inside its arena too.
    malloc_trim(0);
    trimOwnArena();
}

} // namespace stdext
