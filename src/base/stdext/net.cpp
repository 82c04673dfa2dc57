#include "base/stdext/net.h"

#include <cerrno>
#include <system_error>

#include <arpa/inet.h>

namespace stdext {

std::string ip_to_string(uint32_t address)
{
    in_addr addr{};
    addr.s_addr = address;
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &addr, text, sizeof(text));
    return text;
}

uint32_t string_to_ip(std::string_view text)
{
    const std::string copy(text);
    in_addr addr{};
    if (text.find('\0') != std::string_view::npos || inet_pton(AF_INET, copy.c_str(), &addr) != 1)
        throw std::system_error(EINVAL, std::system_category(), "invalid IPv4 address");
    return addr.s_addr;
}

std::vector<uint32_t> list_subnet_addresses(uint32_t address, uint8_t mask)
{
    if (mask >= 32)
        return {address};
    const uint32_t hostMask = 0xFFFFFFFFu >> mask;
    if (static_cast<uint64_t>(hostMask) + 1 > kMaxSubnetAddresses)
        return {};
    const uint32_t network = ntohl(address) & ~hostMask;
    std::vector<uint32_t> out;
    out.reserve(static_cast<size_t>(hostMask) + 1);
    // 64-bit counter: the last host number must not wrap the loop around.
    for (uint64_t h = 0; h <= hostMask; ++h) {
        const uint32_t candidate = htonl(network | static_cast<uint32_t>(h));
        const uint32_t last = candidate >> 24;
        if (last != 0x00 && last != 0xFF)
            out.push_back(candidate);
    }
    return out;
}

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool isSchemeChar(char c)
{
    c = lower(c);
    return c == 'h' || c == 't' || c == 'p' || c == 's' || c == 'w';
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

// A linear scanner for [scheme "://"] host [":" digits] "/" [rest], where the
// scheme is 2 to 5 of the letters h, t, p, s, w in any case, the host has no
// '/', ' ' or ':', and the rest holds no line break.
URI parse_uri(std::string_view url)
{
    URI uri;
    size_t pos = 0;
    std::string_view scheme;
    {
        size_t n = 0;
        while (n < url.size() && n < 6 && isSchemeChar(url[n]))
            ++n;
        if (n >= 2 && n <= 5 && url.substr(n, 3) == "://") {
            scheme = url.substr(0, n);
            pos = n + 3;
        }
    }
    const size_t hostBegin = pos;
    while (pos < url.size() && url[pos] != '/' && url[pos] != ' ' && url[pos] != ':')
        ++pos;
    if (pos == hostBegin)
        return {};
    const std::string_view host = url.substr(hostBegin, pos - hostBegin);
    std::string_view port;
    if (pos < url.size() && url[pos] == ':') {
        const size_t portBegin = ++pos;
        while (pos < url.size() && isDigit(url[pos]))
            ++pos;
        if (pos == portBegin)
            return {};
        port = url.substr(portBegin, pos - portBegin);
        size_t value = 0;
        for (char c : port) {
            value = value * 10 + static_cast<size_t>(c - '0');
            if (value > 65535)
                return {};
        }
        if (value == 0)
            return {};
    }
    if (pos >= url.size() || url[pos] != '/')
        return {};
    const std::string_view path = url.substr(pos);
    if (path.find_first_of("\r\n") != std::string_view::npos)
        return {};

    uri.protocol = scheme.empty() ? "http" : std::string(scheme);
    uri.domain = host;
    if (!port.empty())
        uri.port = port;
    else
        uri.port = equalsNoCase(uri.protocol, "https") || equalsNoCase(uri.protocol, "wss") ? "443" : "80";
    uri.query = path;
    return uri;
}

} // namespace stdext
