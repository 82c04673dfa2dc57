// XTEA against the published vector and Botan's implementation.
#include <gtest/gtest.h>

#include <random>

#include <botan/block_cipher.h>

#include "net/xtea.h"

namespace {

// Takes the most significant byte first, so bytes 0, 1, 2, 3 give 0x00010203. The cast on the
// first byte makes its shift by 24 unsigned; as int, a byte of 0x80 or more would not fit.
uint32_t bigEndian(const uint8_t* bytes) { return uint32_t(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3]; }

// Reverses each whole four-byte word in place: 41 42 43 44 becomes 44 43 42 41. A second call
// restores the data, and up to three trailing bytes stay untouched.
void swapWords(uint8_t* data, size_t size)
{
    for (size_t at = 0; at + 4 <= size; at += 4) {
        std::swap(data[at], data[at + 3]);
        std::swap(data[at + 1], data[at + 2]);
    }
}

} // namespace

TEST(Xtea, PublishedVector)
{
    const uint8_t keyBytes[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const XteaKey key = {bigEndian(keyBytes), bigEndian(keyBytes + 4), bigEndian(keyBytes + 8), bigEndian(keyBytes + 12)};
    // The vector's words are big-endian; ours are read little-endian.
    uint8_t block[8] = {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48};
    swapWords(block, 8);
    xteaEncrypt(block, 8, key);
    swapWords(block, 8);
    const uint8_t expected[8] = {0x49, 0x7D, 0xF3, 0xD0, 0x72, 0x61, 0x2C, 0xB5};
    EXPECT_EQ(0, std::memcmp(block, expected, 8));
    // The comparison needed the published byte order, so the block is swapped again before it can
    // be decrypted.
    swapWords(block, 8);
    xteaDecrypt(block, 8, key);
    swapWords(block, 8);
    EXPECT_EQ(0, std::memcmp(block, "ABCDEFGH", 8));
}

TEST(Xtea, MatchesBotanOnRandomBlocks)
{
    // The fixed seed gives the same keys and data on each run, so a mismatch can be repeated.
    std::mt19937 random(7);
    auto botan = Botan::BlockCipher::create_or_throw("XTEA");
    // Every size is a multiple of the 8-byte block; 248, 256 and 264 are 31, 32 and 33 blocks.
    for (const size_t size : {8u, 64u, 248u, 256u, 264u, 4096u, 16384u}) {
        uint8_t keyBytes[16];
        for (uint8_t& b : keyBytes)
            b = static_cast<uint8_t>(random());
        const XteaKey key = {bigEndian(keyBytes), bigEndian(keyBytes + 4), bigEndian(keyBytes + 8), bigEndian(keyBytes + 12)};
        botan->set_key(keyBytes, 16);
        std::vector<uint8_t> plain(size);
        for (uint8_t& b : plain)
            b = static_cast<uint8_t>(random());

        std::vector<uint8_t> ours = plain;
        xteaEncrypt(ours.data(), ours.size(), key);
        std::vector<uint8_t> theirs = plain;
        swapWords(theirs.data(), theirs.size());
        // Botan counts blocks, not bytes, and works in place here.
        botan->encrypt_n(theirs.data(), theirs.data(), size / 8);
        swapWords(theirs.data(), theirs.size());
        EXPECT_EQ(ours, theirs) << size;

        xteaDecrypt(ours.data(), ours.size(), key);
        EXPECT_EQ(ours, plain) << size;
    }
    // Bytes behind the last whole block stay as they are.
    uint8_t odd[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    xteaEncrypt(odd, sizeof(odd), {1, 2, 3, 4});
    EXPECT_EQ(odd[8], 9);
    EXPECT_EQ(odd[10], 11);
}
