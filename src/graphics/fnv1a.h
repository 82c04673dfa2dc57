#pragma once
// 64-bit FNV-1a: the hash of every value whose hash the engine fixes (matrix
// keys, draw state), stable across runs and builds unlike std::hash.
#include <cstddef>
#include <cstdint>

namespace stdext {

constexpr uint64_t FNV1A_OFFSET = 0xcbf29ce484222325ull;
constexpr uint64_t FNV1A_PRIME = 0x100000001b3ull;

inline uint64_t fnv1a(const void* data, std::size_t size, uint64_t seed = FNV1A_OFFSET)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    uint64_t hash = seed;
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= FNV1A_PRIME;
    }
    return hash;
}

} // namespace stdext
