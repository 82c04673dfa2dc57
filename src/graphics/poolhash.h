#pragma once
// The draw pools' hash steps: values folded into a 64-bit seed, FNV-1a of a
// value's bytes, and the point hash of a corner. Wrapping arithmetic only.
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

} // namespace poolhash
