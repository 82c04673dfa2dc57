#include "base/stdext/heap.h"

#include <malloc.h>

namespace stdext {

bool retain_freed_heap()
{
    constexpr int TrimThreshold = 64 << 20;
    // Each setting also turns off glibc's own moving of both thresholds.
    const bool trim = mallopt(M_TRIM_THRESHOLD, TrimThreshold) == 1;
    const bool mmap = mallopt(M_MMAP_THRESHOLD, MappedBlockBytes) == 1;
    return trim && mmap;
}

void release_freed_heap()
{
    malloc_trim(0);
}

} // namespace stdext
