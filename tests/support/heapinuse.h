#pragma once
// The bytes the process's heap holds for live blocks: the sanitizer's own
// count in its builds, whose allocator malloc's statistics do not see (freed
// blocks in its quarantine are not live).
#include <malloc.h>

#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define DV_SANITIZER_ALLOCATOR 1
// The sanitizers' allocator count (its header is not installed with g++).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace dvtest {

inline int64_t heapInUse()
{
#if defined(DV_SANITIZER_ALLOCATOR)
    return int64_t(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return int64_t(info.uordblks + info.hblkhd);
#endif
}

} // namespace dvtest
