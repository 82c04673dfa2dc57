#pragma once
// JSON from a server: a document nested deeper than MaxJsonDepth (the
// top-level array or object is depth 1) is refused before any tree is built,
// so nothing later (a walk, a dump, the tree's destruction) recurses deeply.
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

inline constexpr int MaxJsonDepth = 64;

// Throws (a std::exception) when the text is not JSON or too deep.
nlohmann::json parseBoundedJson(std::string_view text);
// The same, none when the text is not JSON or too deep.
std::optional<nlohmann::json> tryParseBoundedJson(std::string_view text);

// An outside answer parsed once, whose memory goes back to the system with
// it: the tree's many small blocks lie in the arena of the thread that built
// it (a pool worker's), which would keep them for later loads.
class ParsedJson
{
public:
    ParsedJson() = default;
    ~ParsedJson() { release(); }
    ParsedJson(const ParsedJson&) = delete;
    ParsedJson& operator=(const ParsedJson&) = delete;

    // The document of `text`; none when it is not JSON or too deep.
    void parse(std::string_view text);
    // Frees the document and hands what that freed back; also done at the end.
    void release();

    std::optional<nlohmann::json> document;

private:
    bool m_parsed = false;
};
