// Style words to codes: one table per translator.
#include <gtest/gtest.h>

#include <string>

#include "ui/uitranslator.h"

namespace {

// One template serves every table because the result is cast to long, so functions with different
// return types can share the same row type. EXPECT rather than ASSERT lets the remaining rows run
// after a mismatch, and the message quotes the word so that stray spaces show.
template<typename F>
void check(F translate, std::initializer_list<std::pair<const char*, long>> rows)
{
    for (const auto& [word, value] : rows)
        EXPECT_EQ(long(translate(word)), value) << '"' << word << '"';
}

TEST(Translators, Alignment)
{
    // Case and white space do not matter, even inside the word, but a hyphen does: "top left"
    // gives 5 and "top-left" gives 0, the code for an unknown word.
    check(Fw::translateAlignment, {{"center", 48}, {" center ", 48}, {"CENTER", 48}, {"topLeft", 5},
                                   {"top left", 5}, {"Top\tRight", 6}, {"bottomleft", 9}, {"bottom right", 10},
                                   {"left", 33}, {"right", 34}, {"top", 20}, {"bottom", 24}, {"top-left", 0},
                                   {"middle", 0}, {"", 0}});
}

TEST(Translators, Placement)
{
    // Here the hyphen is part of the word and spaces are not trimmed. An unknown word falls back
    // to 5, the same as "top-left", so " center" gives 5 and not 48; only "auto" and the empty
    // string give 0.
    check(Fw::translatePlacement, {{"top-left", 5}, {"Top-Left", 5}, {"top-right", 6}, {"bottom-left", 9},
                                   {"bottom-right", 10}, {"left-center", 33}, {"center-left", 33},
                                   {"right-center", 34}, {"center-right", 34}, {"top-center", 20},
                                   {"center-top", 20}, {"bottom-center", 24}, {"center-bottom", 24},
                                   {"center", 48}, {"middle", 48}, {"AUTO", 0}, {"", 0}, {" center", 5},
                                   {"somewhere", 5}});
}

TEST(Translators, AnchorEdge)
{
    // Inner spaces are dropped, so "vertical center" equals "verticalCenter".
    check(Fw::translateAnchorEdge, {{"top", 1}, {"bottom", 2}, {"left", 3}, {"Right", 4}, {"verticalCenter", 5},
                                    {"Horizontal Center", 6}, {"vertical center", 5}, {"middle", 0}, {"", 0}});
}

TEST(Translators, State)
{
    // States are single bits, and an unknown word gives -1 instead of 0. Outer spaces are trimmed,
    // inner ones are not: "ho ver" fails.
    check(Fw::translateState, {{"active", 1}, {"focus", 2}, {" hover ", 4}, {"PRESSED", 8}, {"disabled", 16},
                               {"checked", 32}, {"on", 64}, {"first", 128}, {"middle", 256}, {"last", 512},
                               {"alternate", 1024}, {"dragging", 2048}, {"hidden", 4096}, {"mobile", 8192},
                               {"hovered", -1}, {"", -1}, {"ho ver", -1}});
}

TEST(Translators, AutoFocusPolicy)
{
    check(Fw::translateAutoFocusPolicy, {{"first", 1}, {"LAST", 2}, {" last ", 2}, {"none", 0}, {"", 0}});
}

} // namespace
