#pragma once
// Parsed CSS selectors for queries on HTML trees: a piece is a list of
// compounds, rightmost first.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct AttributeSelector
{
    enum Operator : int32_t { Presence = 0, Equals, Word, Prefix, Suffix, Contains, DashPrefix };
    std::string name;
    std::string value;
    int32_t op = Presence;
};

struct CompoundSelector
{
    enum Combinator : int32_t { Descendant = 0, Child, NextSibling, FollowingSibling };
    std::string tag;
    std::string id;
    std::vector<std::string> classes;
    std::vector<AttributeSelector> attributes;
    std::vector<std::string> pseudoClasses;
    int32_t combinator = Descendant; // relation to the compound written to the left
};

class HtmlNode;

using ParsedSelector = std::vector<CompoundSelector>;
using ParsedSelectorPtr = std::shared_ptr<const ParsedSelector>;

// The pieces between top-level commas; empty pieces dropped, none trimmed.
std::vector<std::string> splitSelectorList(std::string_view list);
// Through the process-wide cache of piece texts.
ParsedSelectorPtr parseSelector(std::string_view piece);
// How many pieces were parsed rather than found in the cache.
uint64_t selectorParseCount();
bool matchesAttributeValue(std::string_view value, int32_t op, std::string_view expected);
bool matchesNth(int64_t index, std::string_view expression);
// The matches of scope's querySelectorAll that lie inside subtree (a node of
// scope's tree), each once, found by a walk of subtree; it costs the size of
// subtree only. The order is the walk's, selector by selector, which can
// differ from the whole query's: that one reads indexes, where a node that
// joined later comes last.
std::vector<std::shared_ptr<HtmlNode>> querySelectorAllWithin(HtmlNode& scope, std::string_view selectorList,
                                                              const std::shared_ptr<HtmlNode>& subtree);
