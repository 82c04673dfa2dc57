#pragma once
// Base64 with the standard alphabet and "=" padding (RFC 4648 section 4).
#include <optional>
#include <string>
#include <string_view>

namespace stdext {

std::string base64_encode(std::string_view bytes);
// Strict decoding: padded to a multiple of 4, alphabet characters only, no
// white space, the bits in front of the padding zero (so only the canonical
// text of some bytes decodes). std::nullopt when the text is not base64.
std::optional<std::string> base64_decode(std::string_view text);

} // namespace stdext
