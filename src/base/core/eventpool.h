#pragma once
// Fixed-size blocks for events and their shared-pointer control blocks, kept
// on free lists instead of being handed back to the heap: posting an event in
// the steady state allocates nothing. Each thread keeps a small cache; blocks
// freed on the polling thread travel back to posting threads in batches.
#include <cstddef>
#include <new>

namespace eventpool {
// Blocks up to MaxBlock bytes come from the pool; larger ones from the heap.
inline constexpr std::size_t MaxBlock = 512;
void* allocate(std::size_t size);
void release(void* block, std::size_t size) noexcept;
}

template<typename T>
struct EventAllocator
{
    using value_type = T;
    EventAllocator() noexcept = default;
    template<typename U>
    EventAllocator(const EventAllocator<U>&) noexcept {}

    T* allocate(std::size_t n)
    {
        if (n == 1)
            return static_cast<T*>(eventpool::allocate(sizeof(T)));
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        if (n == 1)
            eventpool::release(p, sizeof(T));
        else
            ::operator delete(p);
    }
    template<typename U>
    bool operator==(const EventAllocator<U>&) const noexcept { return true; }
};
