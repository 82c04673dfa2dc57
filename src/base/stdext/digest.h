#pragma once
// CRC-32 (zlib's) and SHA-256 (OpenSSL's) of whole byte strings, as numbers
// or as lower- or upper-case hexadecimal text: the one implementation behind
// the scripts' digests and the resource manager's file checksums.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace stdext {

uint32_t crc32(std::string_view bytes);
// Goes on from the CRC-32 of the bytes before these.
uint32_t crc32(std::string_view bytes, uint32_t previous);
// Without leading zeros, as the checksum lists have always written it.
std::string crc32_hex(std::string_view bytes, bool upperCase = false);
std::string crc32_hex(uint32_t crc, bool upperCase = false);

using Sha256Digest = std::array<uint8_t, 32>;
// Empty when the library cannot hash.
std::optional<Sha256Digest> sha256(std::string_view bytes);
// 64 lower-case digits, or empty when the library cannot hash.
std::string sha256_hex(std::string_view bytes);

} // namespace stdext
