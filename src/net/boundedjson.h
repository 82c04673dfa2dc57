#pragma once
// JSON from a server: a document nested deeper than MaxJsonDepth (the
// top-level array or object is depth 1) is refused as soon as the parse
// reaches that depth, so no tree built from it (nor one left half built)
// is deeper, and nothing later (a walk, a dump, the tree's destruction)
// recurses deeply. The text is read once.
#include <string_view>

#include <nlohmann/json.hpp>

inline constexpr int MaxJsonDepth = 64;

// Throws (a std::exception) when the text is not JSON or too deep.
nlohmann::json parseBoundedJson(std::string_view text);
