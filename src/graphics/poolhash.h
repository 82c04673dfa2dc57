#pragma once
// The draw pools' hash steps: values folded into a 64-bit seed, FNV-1a of a
// value's bytes, and the point hash of a corner. Wrapping arithmetic only.
#include <cstddef>
#include <cstdint>

#include "base/stdext/geometry.h"
#include "graphics/fnv1a.h"

namespace poolhash {

inline void raw(uint64_t& seed, uint64_t v) { seed ^= v + 0x9e3779b9ull + (seed << 6) + (seed >> 2); }

template<typename T>
inline void combine(uint64_t& seed, const T& value)
{
    raw(seed, stdext::fnv1a(&value, sizeof value));
}

inline uint64_t point(int x, int y)
{
    const auto mul = [](int v) { return int64_t(int32_t(uint32_t(v) * 76963u)); };
    return uint64_t((mul(x) ^ 0x1e8537) * 54059) ^ uint64_t(mul(y));
}
inline uint64_t point(const Point& p) { return point(p.x, p.y); }
// Both corners: a size-only change must change the hash.
inline void rect(uint64_t& seed, const Rect& r)
{
    raw(seed, point(r.left(), r.top()));
    raw(seed, point(r.right(), r.bottom()));
}

// One textured rectangle of a draw call, for the call's running sum: both
// corners of both rectangles (16 bits a coordinate) through a non-linear mix,
// so moves of two rectangles do not cancel out in the sum.
inline uint64_t mix(uint64_t x)
{
    x ^= x >> 31;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 29;
    return x;
}
inline uint64_t corners(const Rect& r)
{
    return uint64_t(uint16_t(r.left())) | uint64_t(uint16_t(r.top())) << 16 | uint64_t(uint16_t(r.right())) << 32 |
           uint64_t(uint16_t(r.bottom())) << 48;
}
inline uint64_t quad(const Rect& dest, const Rect& src)
{
    return mix(corners(dest) ^ (corners(src) * 0x9e3779b97f4a7c15ull));
}
// The values of an array, for draws of a whole coordinates buffer.
inline uint64_t floats(const float* values, std::size_t count)
{
    uint64_t h = count;
    for (std::size_t i = 0; i < count; ++i) {
        uint32_t bits;
        __builtin_memcpy(&bits, &values[i], sizeof bits);
        h = (h ^ bits) * 0x100000001b3ull;
    }
    return h;
}

} // namespace poolhash
