#pragma once
// The steps of css::parse, exposed for their tests and the fuzzer.
#include <string>
#include <string_view>
#include <vector>

#include "html/css.h"

namespace css::detail {

struct RawBlock
{
    std::string selectorText; // untrimmed text before the opening brace; empty for an at-rule
    std::string body; // between the braces
    bool atRule = false;
    std::string prelude; // trimmed, from the at sign to the brace; not evaluated
};

// Drops every "/*...*/", also inside quotes; an unclosed comment drops the rest.
std::string stripComments(std::string_view text);
// Top-level blocks; at-rule statements (ending in ';') are dropped.
std::vector<RawBlock> splitBlocks(std::string_view text);
// Appends the rules of blocks to sheet, flattening block at-rules; depth is
// the number of at-rules around blocks.
void processBlocks(const std::vector<RawBlock>& blocks, StyleSheet& sheet, int depth = 0);
// Pieces between top-level commas, trimmed, empty ones dropped.
std::vector<std::string> splitSelectorList(std::string_view text);
// Appends the widget-state pseudo-classes of selector to list.
void collectStateConditions(std::string_view selector, std::vector<StateCondition>& list, bool negated, int depth = 0);
// The selector without widget states, pseudo-elements and unknown pseudo-classes; "*" when nothing is left.
std::string baseSelector(std::string_view selector, int depth = 0);
std::vector<Declaration> parseDeclarations(std::string_view body);

} // namespace css::detail
