#pragma once
// IPv4 addresses as numbers and URL splitting. An address number holds the
// octets in network order as they lie in memory: "1.2.3.4" is 0x04030201.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace stdext {

std::string ip_to_string(uint32_t address);
// Throws std::system_error (invalid_argument) on text that is no dotted IPv4
// address.
uint32_t string_to_ip(std::string_view text);

// Host addresses of the subnet whose last octet is neither 0 nor 255 (mask 32
// or more: the address alone). Masks that would list more than
// kMaxSubnetAddresses candidates give an empty list.
inline constexpr uint64_t kMaxSubnetAddresses = 65536;
std::vector<uint32_t> list_subnet_addresses(uint32_t address, uint8_t mask);

struct URI
{
    std::string protocol;
    std::string domain;
    std::string port;
    std::string query;
};
// [scheme "://"] host [":" port] "/" [path]; all fields empty when the text
// does not have that form. The default port is 443 for https and wss, 80
// otherwise.
URI parse_uri(std::string_view url);

} // namespace stdext
