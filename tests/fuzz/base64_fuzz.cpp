// libFuzzer target: base64 decoding agrees with a reference decoder written
// here bit by bit from RFC 4648 (strict: padded, alphabet only, pad bits
// zero), what decodes encodes back to the same text, and any bytes encode to
// a text that decodes back to them.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "base/stdext/base64.h"

namespace {

int valueOf(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

std::optional<std::string> reference(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    size_t pads = 0;
    while (pads < text.size() && pads < 2 && text[text.size() - 1 - pads] == '=')
        ++pads;
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (size_t i = 0; i < text.size() - pads; ++i) {
        const int v = valueOf(text[i]);
        if (v < 0)
            return std::nullopt;
        bits = bits << 6 | uint32_t(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += char(bits >> count & 0xFF);
            bits &= (1u << count) - 1;
        }
    }
    // A group of two or three characters leaves 4 or 2 bits: they must be 0.
    if (pads > 0 && (text.size() - pads) % 4 < 2)
        return std::nullopt;
    if (bits != 0)
        return std::nullopt;
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> decoded = stdext::base64_decode(text);
    if (decoded != reference(text))
        std::abort();
    if (decoded && stdext::base64_encode(*decoded) != text)
        std::abort(); // only the canonical text of some bytes decodes
    const std::string encoded = stdext::base64_encode(text);
    if (stdext::base64_decode(encoded) != std::optional<std::string>(text))
        std::abort();
    return 0;
}
