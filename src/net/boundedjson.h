#pragma once
// JSON from a server: a document nested deeper than MaxJsonDepth (the
// top-level array or object is depth 1) is refused before any tree is built,
// so nothing later (a walk, a dump, the tree's destruction) recurses deeply.
#include <string_view>

#include <nlohmann/json.hpp>

inline constexpr int MaxJsonDepth = 64;

// Throws (a std::exception) when the text is not JSON or too deep.
nlohmann::json parseBoundedJson(std::string_view text);
