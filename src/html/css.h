#pragma once
// Style sheet text to rules. Each selector is split into a state-free base
// selector, matched once while a document is built, and the widget states it
// names, which become state groups of the widget's style. Never throws:
// malformed text gives fewer rules or shorter values.
#include <string>
#include <string_view>
#include <vector>

namespace css {

struct StateCondition
{
    std::string name; // lower case, one of the widget-state names
    bool negated = false; // stood inside a "not", at any depth
};

struct Declaration
{
    std::string property; // lower case, one leading "--" removed
    std::string value; // trimmed, without the "!important" suffix
    bool important = false;
};

struct Rule
{
    std::vector<std::string> selectors; // base selectors, never empty
    std::vector<std::vector<StateCondition>> stateConditions; // one list per selector
    std::vector<Declaration> declarations; // source order, duplicates kept
};

struct StyleSheet
{
    std::vector<Rule> rules; // rules inside block at-rules stand where the at-rule stands
};

// Block at-rules nested deeper than this are dropped with their rules, and
// functional pseudo-classes nested deeper are not looked into: the
// flattening and the selector passes recurse.
inline constexpr int kMaxCssNesting = 32;

StyleSheet parse(std::string_view text);

} // namespace css
