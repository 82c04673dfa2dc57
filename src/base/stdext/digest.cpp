/*
 * Computes CRC-32 through zlib and SHA-256 through OpenSSL's one-shot digest call; the hexadecimal
 * functions only format what the numeric ones return.
 */
#include "base/stdext/digest.h"

#include <algorithm>

#include <fmt/format.h>
#include <openssl/evp.h>
#include <zlib.h>

namespace stdext {

uint32_t crc32(std::string_view bytes)
{
    return crc32(bytes, static_cast<uint32_t>(::crc32(0L, Z_NULL, 0)));
}

// zlib does the inversion before and after each call itself, so `previous` is a finished checksum,
// not a raw register. Empty bytes skip the loop and return it unchanged.
uint32_t crc32(std::string_view bytes, uint32_t previous)
{
    uLong crc = previous;
    const auto* data = reinterpret_cast<const Bytef*>(bytes.data());
    // zlib counts in uInt: feed texts of 4 GiB and more in pieces.
    for (size_t left = bytes.size(); left > 0;) {
        const uInt step = static_cast<uInt>(std::min<size_t>(left, size_t(1) << 30));
        crc = ::crc32(crc, data, step);
        data += step;
        left -= step;
    }
    return static_cast<uint32_t>(crc);
}

std::string crc32_hex(std::string_view bytes, bool upperCase)
{
    return crc32_hex(crc32(bytes), upperCase);
}

std::string crc32_hex(uint32_t crc, bool upperCase)
{
    // Nothing pads the number: 0x0000ABCD gives "abcd" and zero gives "0".
    return upperCase ? fmt::format("{:X}", crc) : fmt::format("{:x}", crc);
}

std::optional<Sha256Digest> sha256(std::string_view bytes)
{
    Sha256Digest digest;
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
        length != digest.size())
        return std::nullopt;
    return digest;
}

std::string sha256_hex(std::string_view bytes)
{
    const auto digest = sha256(bytes);
    if (!digest)
        return {};
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(digest->size() * 2);
    for (const uint8_t byte : *digest) {
        // High half first, so byte 0xA7 becomes "a7".
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0F];
    }
    return hex;
}

} // namespace stdext
