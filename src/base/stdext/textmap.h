#pragma once
// Maps keyed by text that are searched with a view, so a lookup builds no
// string.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace stdext {

struct TextHash
{
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

template<typename Value>
using text_map = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

} // namespace stdext
