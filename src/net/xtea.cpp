/*
 * Turns a byte run into XTEA ciphertext or back, overwriting it where it lies. Both entry points
 * pick a direction at compile time and share one driver, which cuts the run into groups; the group
 * routine loads the words, runs the 32 cycles and stores them back. No state survives a call.
 */
#include "net/xtea.h"

#include <cstring>

namespace {

constexpr uint32_t DELTA = 0x9E3779B9;
constexpr size_t GROUP = 32; // blocks per group, in two word arrays

template<bool Encrypt>
void runGroup(uint8_t* data, size_t blocks, const XteaKey& key)
{
    uint32_t v0[GROUP];
    uint32_t v1[GROUP];
    // memcpy, because data need not be aligned for uint32_t.
    for (size_t b = 0; b < blocks; ++b) {
        std::memcpy(&v0[b], data + b * 8, 4);
        std::memcpy(&v1[b], data + b * 8 + 4, 4);
    }
    if constexpr (Encrypt) {
        uint32_t sum = 0;
        for (int cycle = 0; cycle < 32; ++cycle) {
            // The round keys depend on sum alone, so one pair serves the whole group.
            const uint32_t k0 = sum + key[sum & 3];
            sum += DELTA;
            const uint32_t k1 = sum + key[(sum >> 11) & 3];
            for (size_t b = 0; b < blocks; ++b) {
                v0[b] += (((v1[b] << 4) ^ (v1[b] >> 5)) + v1[b]) ^ k0;
                v1[b] += (((v0[b] << 4) ^ (v0[b] >> 5)) + v0[b]) ^ k1;
            }
        }
    } else {
        // Wraps to 0xC6EF3720, the sum encryption ends on; the cycles then undo its steps in
        // reverse, v1 before v0.
        uint32_t sum = DELTA * 32;
        for (int cycle = 0; cycle < 32; ++cycle) {
            const uint32_t k1 = sum + key[(sum >> 11) & 3];
            sum -= DELTA;
            const uint32_t k0 = sum + key[sum & 3];
            for (size_t b = 0; b < blocks; ++b) {
                v1[b] -= (((v0[b] << 4) ^ (v0[b] >> 5)) + v0[b]) ^ k1;
                v0[b] -= (((v1[b] << 4) ^ (v1[b] >> 5)) + v1[b]) ^ k0;
            }
        }
    }
    for (size_t b = 0; b < blocks; ++b) {
        std::memcpy(data + b * 8, &v0[b], 4);
        std::memcpy(data + b * 8 + 4, &v1[b], 4);
    }
}

template<bool Encrypt>
void run(uint8_t* data, size_t size, const XteaKey& key)
{
    // Size 804 gives 100 blocks, run as 32, 32, 32 and 4; the last four bytes stay untouched.
    size_t blocks = size / 8;
    while (blocks > 0) {
        const size_t group = blocks < GROUP ? blocks : GROUP;
        runGroup<Encrypt>(data, group, key);
        data += group * 8;
        blocks -= group;
    }
}

} // namespace

void xteaEncrypt(uint8_t* data, size_t size, const XteaKey& key)
{
    run<true>(data, size, key);
}

void xteaDecrypt(uint8_t* data, size_t size, const XteaKey& key)
{
    run<false>(data, size, key);
}
