#pragma once
// Wire values are little-endian: the identity on this machine, a byte swap
// on a big-endian one.
#include <bit>
#include <cstddef>

template<typename T>
constexpr T littleEndian(T value)
{
    if constexpr (std::endian::native == std::endian::little) {
        return value;
    } else {
        T out = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            out = T(out << 8) | T((value >> (8 * i)) & 0xFF);
        return out;
    }
}
