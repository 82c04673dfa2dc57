#pragma once
// XTEA (64-bit blocks, 128-bit key, 32 cycles, no chaining) in place over a
// run of 8-byte blocks, each two little-endian 32-bit words. The cycles run
// across a group of blocks at a time, which gives the same bytes as block
// after block and lets the compiler work on several blocks at once.
#include <array>
#include <cstddef>
#include <cstdint>

using XteaKey = std::array<uint32_t, 4>;

// size must be a multiple of 8; the bytes behind the last whole block stay.
void xteaEncrypt(uint8_t* data, size_t size, const XteaKey& key);
void xteaDecrypt(uint8_t* data, size_t size, const XteaKey& key);
