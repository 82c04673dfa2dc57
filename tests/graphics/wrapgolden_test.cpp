// wrapText against the line breaks headless Chromium makes for the same text
// with a font of the same advances (tools/wrap-golden.py writes the golden).
#include <gtest/gtest.h>

#include <sstream>

#include "fontfixture.h"
#include "graphics/textwrapoptions.h"
#include "support/paths.h"

using namespace fonttest;

namespace {

// The CSS values are kept twice: as the golden's own strings, which the table of intended
// differences is matched against and failures print, and translated into options, the form
// wrapText takes.
struct GoldenCase
{
    std::string text, expected, overflowWrap, wordBreak, hyphens;
    int width;
    TextWrapOptions options;
    std::string key() const
    {
        // Dumping the text as JSON quotes it and escapes control characters, so a text with a
        // newline in it still takes one line of the failure message.
        return nlohmann::json(text).dump() + " " + std::to_string(width) + " " + overflowWrap + " " + wordBreak + " " +
            hyphens;
    }
};

// at() throws on an absent key and the conversion throws on a value of the wrong type, so a
// malformed golden fails the test instead of running with defaults.
std::vector<GoldenCase> readGolden()
{
    const auto doc = nlohmann::json::parse(dvtest::readFile(dvtest::sourceDir() + "/tests/fixtures/graphics/wrap-golden.json"));
    std::vector<GoldenCase> cases;
    for (const auto& c : doc.at("cases")) {
        GoldenCase g;
        g.text = c.at("text");
        g.expected = c.at("lines");
        g.width = c.at("width");
        g.overflowWrap = c.at("overflow-wrap"), g.wordBreak = c.at("word-break"), g.hyphens = c.at("hyphens");
        g.options.overflowWrap = TextWrapOptions::translateOverflowWrap(g.overflowWrap);
        g.options.wordBreak = TextWrapOptions::translateWordBreak(g.wordBreak);
        g.options.hyphens = TextWrapOptions::translateHyphens(g.hyphens);
        cases.push_back(std::move(g));
    }
    return cases;
}

// Why the wrapper parts from CSS on purpose.
const char* const SPACE = "an overflowing space begins the next line instead of hanging";
const char* const HYPHEN = "an inserted hyphen may stick out past the maximum";
const char* const NORMAL = "overflow-wrap normal still breaks before the character that overflows";
const char* const AUTO = "hyphens auto puts a hyphen at every break inside a word";
const char* const BREAK_ALL = "break-all breaks at the last opportunity before breaking inside a word";
const char* const SHY_NONE = "with hyphens none a soft hyphen still marks a break";
const char* const CJK = "kana may be broken before on overflow even under keep-all";

// The cases that must differ from the browser: text, width, then the
// overflow-wrap, word-break and hyphens values ("*" any, "a|b" either).
struct ByDesign
{
    std::string text;
    int width;
    // These three are patterns for matches(), while text and width must equal the case's. One row
    // can therefore cover several golden cases, and each of them must then differ from the
    // browser.
    std::string overflowWrap, wordBreak, hyphens;
    const char* why;
};
const ByDesign BY_DESIGN[] = {
    {"aaa bbb", 30, "*", "break-all", "*", BREAK_ALL},
    {"aaa bbb", 36, "*", "break-all", "*", BREAK_ALL},
    {"aaaaaaaaaa", 30, "normal", "keep-all|normal", "manual|none", NORMAL},
    {"aaaaaaaaaa", 30, "*", "*", "auto", AUTO},
    {"aaaaaaaaaa", 36, "normal", "keep-all|normal", "manual|none", NORMAL},
    {"aaaaaaaaaa", 36, "*", "*", "auto", AUTO},
    {"aaa\u00ADbbbb", 30, "*", "keep-all|normal", "none", SHY_NONE},
    {"aaa\u00ADbbbb", 30, "*", "break-all", "*", BREAK_ALL},
    {"aaaa\u00ADbbbb\u00ADcccc", 36, "*", "keep-all|normal", "none", SHY_NONE},
    {"aaaa\u00ADbbbb\u00ADcccc", 36, "*", "break-all", "*", BREAK_ALL},
    {"aaaa\u00ADbbbb\u00ADcccc", 48, "*", "*", "*", HYPHEN},
    {"aaaa\u200Bbbbbbbbbb", 36, "normal", "keep-all|normal", "manual|none", NORMAL},
    {"aaaa\u200Bbbbbbbbbb", 36, "*", "keep-all|normal", "auto", AUTO},
    {"aaaa\u200Bbbbbbbbbb", 36, "*", "break-all", "*", BREAK_ALL},
    {"aaa\u00A0bbb ccc", 30, "normal", "keep-all|normal", "manual|none", NORMAL},
    {"aaa\u00A0bbb ccc", 30, "*", "keep-all|normal", "auto", AUTO},
    {"aaa\u00A0bbb ccc", 30, "*", "break-all", "*", BREAK_ALL},
    {"aaa\u00A0bbb ccc", 48, "*", "*", "*", SPACE},
    {"aa-bbb ccc", 36, "*", "*", "*", SPACE},
    {"well-known words", 42, "*", "break-all", "*", BREAK_ALL},
    {"well-known words", 60, "*", "*", "*", SPACE},
    {"one two three four", 30, "*", "*", "*", SPACE},
    {"one two three four", 54, "*", "break-all", "*", BREAK_ALL},
    {"aa bbbbbbbbbb c", 36, "normal", "keep-all|normal", "manual|none", NORMAL},
    {"aa bbbbbbbbbb c", 36, "*", "keep-all|normal", "auto", AUTO},
    {"aa bbbbbbbbbb c", 36, "*", "break-all", "*", BREAK_ALL},
    {"ab\ncdefgh ijk", 30, "normal", "keep-all|normal", "manual|none", NORMAL},
    {"ab\ncdefgh ijk", 30, "*", "*", "auto", AUTO},
    {"caf\u00E9 cr\u00E8me", 30, "*", "*", "*", SPACE},
    {"\u3042\u3044\u3046\u3048\u304A", 18, "*", "*", "auto", AUTO},
    {"\u3042\u3044\u3046\u3048\u304A", 18, "normal", "keep-all", "manual|none", CJK},
    {"\u3042\u3044\u3046\u3048\u304A", 30, "*", "*", "auto", AUTO},
    {"\u3042\u3044\u3046\u3048\u304A", 30, "normal", "keep-all", "manual|none", CJK},
    {"supercalifragilistic", 48, "normal", "keep-all|normal", "manual|none", NORMAL},
    {"supercalifragilistic", 48, "*", "*", "auto", AUTO},
};

// Compares whole alternatives: "keep-all|normal" accepts "normal" as its second piece and rejects
// "break-all". The star is a wildcard only when it is the entire pattern, and an empty pattern
// accepts nothing.
bool matches(const std::string& pattern, const std::string& value)
{
    if (pattern == "*")
        return true;
    std::istringstream in(pattern);
    for (std::string one; std::getline(in, one, '|');)
        if (one == value)
            return true;
    return false;
}

TEST(WrapGolden, MatchesChromiumExceptWhereItDiffersByDesign)
{
    FontFolder folder;
    // Letters and spaces are made 6 pixels wide, so a maximum reads as a number of characters: 30
    // holds five, 36 six and 48 eight.
    folder.make("synthetic", "six", "--uniform 6 --space-width 6 --glyph-size 8 12 --height 12");
    const BitmapFontPtr font = FontFolder::load("six");
    const auto cases = readGolden();
    // Stops here with one clear message; with an empty golden the loop at the end would report the
    // whole table as unmatched.
    ASSERT_GT(cases.size(), 100u) << "the golden lost its cases";

    std::vector<int> used(std::size(BY_DESIGN));
    for (const auto& c : cases) {
        const std::string got = font->wrapText(c.text, c.width, c.options);
        const ByDesign* design = nullptr;
        for (const auto& d : BY_DESIGN)
            if (d.text == c.text && d.width == c.width && matches(d.overflowWrap, c.overflowWrap) &&
                matches(d.wordBreak, c.wordBreak) && matches(d.hyphens, c.hyphens)) {
                design = &d;
                // The index comes from the row's address, which is why the loop takes d by
                // reference: the address of a copy would have no place in the array.
                ++used[&d - BY_DESIGN];
                break;
            }
        // A listed case has to differ, not merely be allowed to, so a change that brings wrapText
        // into line with the browser fails until its row is removed or narrowed.
        if (!design)
            EXPECT_TRUE(got == c.expected) << c.key() << "\n  wrapText " << nlohmann::json(got).dump()
                                           << "\n  browser  " << nlohmann::json(c.expected).dump();
        else
            EXPECT_NE(got, c.expected) << c.key() << " is listed as differing (" << design->why
                                       << ") but now equals the browser";
    }
    // Catches rows that cover nothing, such as one with a mistyped text or a width the golden no
    // longer has, which the loop above would pass over in silence.
    for (std::size_t i = 0; i < std::size(BY_DESIGN); ++i)
        EXPECT_GT(used[i], 0) << BY_DESIGN[i].text << " at " << BY_DESIGN[i].width << " matches no golden case";
}

} // namespace
