#pragma once
// The hash of a map position, (x * 8192 + y) * 16 + z in wrapping 32-bit
// arithmetic, sign-extended to 64 bits. Open-addressing tables use the mixed
// form: they pick groups and control bytes from the low and high bits, which
// the plain value leaves nearly constant along a row.
#include <cstddef>
#include <cstdint>

#include "base/core/position.h"

struct PositionHasher
{
    std::size_t operator()(const Position& p) const
    {
        const uint32_t h = (((uint32_t(p.x) << 13) + uint32_t(p.y)) << 4) + p.z;
        return std::size_t(int64_t(int32_t(h)));
    }
};

// abseil's tables use a custom hasher's value as it is; one 64x64 multiply
// folded back spreads every input bit over the whole word.
struct MixedPositionHasher
{
    std::size_t operator()(const Position& p) const
    {
        const unsigned __int128 m = (unsigned __int128)(uint64_t)PositionHasher()(p) * 0x9E3779B97F4A7C15ull;
        return std::size_t(uint64_t(m) ^ uint64_t(m >> 64));
    }
};
