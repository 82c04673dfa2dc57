/*
 * Maps words to numeric codes through small constant tables, one per function. Each function
 * normalises its own copy of the word, then hands it to a shared linear search with its fallback.
 * They differ in how much whitespace they forgive: alignments and anchor edges drop all of it,
 * states and focus policies only trim the ends, and placements keep it.
 */
#include "ui/uitranslator.h"

#include <string_view>
#include <utility>

#include "base/stdext/string.h"
#include "ui/uiconst.h"

namespace Fw {
namespace {

// Names are compared exactly and the first match wins, so table entries must be in lower case and
// without the whitespace their caller removes. T is deduced from the table and the fallback alike,
// which is why callers cast the fallback to the table's value type.
template<typename T, size_t N>
T lookup(const std::pair<std::string_view, T> (&table)[N], std::string_view word, T fallback)
{
    for (const auto& [name, value] : table)
        if (name == word)
            return value;
    return fallback;
}

} // namespace

uint32_t translateAlignment(std::string word)
{
    static constexpr std::pair<std::string_view, uint32_t> table[] = {
        {"topleft", AlignTopLeft},       {"topright", AlignTopRight}, {"bottomleft", AlignBottomLeft},
        {"bottomright", AlignBottomRight}, {"left", AlignLeftCenter}, {"right", AlignRightCenter},
        {"top", AlignTopCenter},         {"bottom", AlignBottomCenter}, {"center", AlignCenter},
    };
    stdext::tolower(word);
    // Makes "Top Left" match "topleft"; a hyphen stays, so "top-left" is unknown here.
    stdext::erase_whitespace(word);
    return lookup(table, word, uint32_t(AlignNone));
}

uint32_t translatePlacement(std::string word)
{
    // An empty word and "auto" give AlignNone, unlike an unknown word. Both orders of a side and
    // "center" are accepted.
    static constexpr std::pair<std::string_view, uint32_t> table[] = {
        {"auto", AlignNone},
        {"", AlignNone},
        {"top-left", AlignTopLeft},
        {"top-right", AlignTopRight},
        {"bottom-left", AlignBottomLeft},
        {"bottom-right", AlignBottomRight},
        {"left-center", AlignLeftCenter},
        {"center-left", AlignLeftCenter},
        {"right-center", AlignRightCenter},
        {"center-right", AlignRightCenter},
        {"top-center", AlignTopCenter},
        {"center-top", AlignTopCenter},
        {"bottom-center", AlignBottomCenter},
        {"center-bottom", AlignBottomCenter},
        {"center", AlignCenter},
        {"middle", AlignCenter},
    };
    stdext::tolower(word);
    return lookup(table, word, uint32_t(AlignTopLeft));
}

uint8_t translateAnchorEdge(std::string word)
{
    static constexpr std::pair<std::string_view, uint8_t> table[] = {
        {"top", AnchorTop},   {"bottom", AnchorBottom}, {"left", AnchorLeft}, {"right", AnchorRight},
        {"verticalcenter", AnchorVerticalCenter}, {"horizontalcenter", AnchorHorizontalCenter},
    };
    stdext::tolower(word);
    stdext::erase_whitespace(word);
    return lookup(table, word, uint8_t(AnchorNone));
}

int32_t translateState(std::string word)
{
    static constexpr std::pair<std::string_view, int32_t> table[] = {
        {"active", ActiveState},       {"focus", FocusState},     {"hover", HoverState},
        {"pressed", PressedState},     {"disabled", DisabledState}, {"checked", CheckedState},
        {"on", OnState},               {"first", FirstState},     {"middle", MiddleState},
        {"last", LastState},           {"alternate", AlternateState}, {"dragging", DraggingState},
        {"hidden", HiddenState},       {"mobile", MobileState},
    };
    stdext::tolower(word);
    // Inner spaces remain, so " on " matches but "o n" doesn't.
    stdext::trim(word);
    return lookup(table, word, int32_t(InvalidState));
}

uint8_t translateAutoFocusPolicy(std::string word)
{
    static constexpr std::pair<std::string_view, uint8_t> table[] = {
        {"first", AutoFocusFirst},
        {"last", AutoFocusLast},
    };
    stdext::tolower(word);
    stdext::trim(word);
    return lookup(table, word, uint8_t(AutoFocusNone));
}

} // namespace Fw
