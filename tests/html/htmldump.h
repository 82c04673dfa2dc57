#pragma once
// Text forms of a parsed tree for the tests: a readable one for the tables
// and the normalised one that the html5lib oracle writes too.
#include <string>
#include <utility>
#include <vector>

#include "html/htmlnode.h"

// Element: tag (or '?' when empty), [k=v,...] in source order, :'own text',
// (children). Text "t", expression {{t}}, comment <!--t-->, declaration <!t>.
std::string dumpTree(const HtmlNode& node);
std::string dumpChildren(const HtmlNode& node);
// Declarations left out, own text as a first text child, adjacent text
// merged, whitespace-only text dropped, attributes sorted.
std::string normalisedChildren(const HtmlNode& node);

// (input, expected) records from tests/html/html5lib_oracle.py (mode "tree" or "refs").
std::vector<std::pair<std::string, std::string>> generateRecords(const char* mode, int seed, int count);
