#pragma once
// The authentication code shared by the game login packet and the HTTP login:
// HMAC-SHA-256 under a deployment key over a small fixed layout. The key and
// the tag are settings shared with the servers, never constants of the program.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct AuthSettings
{
    std::array<uint8_t, 32> key{};
    std::array<uint8_t, 3> tag{};
};

// The settings in use. On the first call without setAuthSettings they are read
// from section [auth] of "config.ini" (keys "key" and "tag", hexadecimal); a
// missing or malformed value stays all zero with one warning.
const AuthSettings& authSettings();
void setAuthSettings(const AuthSettings& settings);
// Reads "config.ini" again at the next use (after the work directory changed).
void reloadAuthSettings();
// Reads [auth] from the text of an ini file; false when a value was missing or
// malformed (that value stays zero).
bool parseAuthSettings(std::string_view iniText, AuthSettings& out);

// tag, value (4 bytes little-endian), byte, first, 0x00, second.
std::vector<uint8_t> buildAuthInput(uint32_t value, uint8_t byte, std::string_view first, std::string_view second);
std::array<uint8_t, 32> computeAuthTrailer(uint32_t value, uint8_t byte, std::string_view first, std::string_view second);

// Lower-case hexadecimal, high nibble first.
std::string toHex(const uint8_t* data, size_t size);
