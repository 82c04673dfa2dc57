#pragma once
// A forgiving one-pass HTML subset parser. It never fails: every input gives
// a tree under an element tagged "root".
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "html/htmlnode.h"

// At most this many elements are open at once (the root included); a deeper
// start tag is appended without being opened.
inline constexpr size_t kMaxOpenHtmlElements = 256;

HtmlNodePtr parseHtml(std::string_view text);
// Reads a start tag's attributes into node; position ends on the byte that ended them.
void readHtmlAttributes(HtmlNode& node, std::string_view text, size_t& position);
// Closes the open elements that a start tag named tag ends implicitly; stack[0] is the root.
void closeImpliedElements(std::string_view tag, std::vector<HtmlNode*>& stack);
std::string decodeHtmlEntities(std::string_view text);
