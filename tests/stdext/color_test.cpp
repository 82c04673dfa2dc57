#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "base/stdext/cast.h"
#include "base/stdext/color.h"
#include "support/paths.h"

namespace {

std::string channels(const Color& c)
{
    return std::to_string(c.r()) + " " + std::to_string(c.g()) + " " + std::to_string(c.b()) + " " +
           std::to_string(c.a());
}

// What the engine makes of a whole colour text: "r g b a", "invalid" when the
// conversion fails, "throws" when the reader raises.
std::string engineResult(const std::string& text)
{
    try {
        Color c;
        if (!stdext::cast(text, c))
            return "invalid";
        return channels(c);
    } catch (const stdext::string_error&) {
        return "throws";
    }
}

// Where the engine deliberately reads a text otherwise than a browser: its own
// colour names, integer alpha on the 0..255 scale, strict function names and
// argument counts, bare numbers as hsl() percentages, an unreadable "#" pair
// raising, and channels beyond the 32-bit range failing the read.
const std::map<std::string, std::string> kEngineDiffers = {
    {"alpha", "0 0 0 0"},           {"green", "0 255 0 255"},       {"darkRed", "128 0 0 255"},
    {"darkGreen", "0 128 0 255"},   {"darkBlue", "0 0 128 255"},    {"pink", "255 0 255 255"},
    {"darkPink", "128 0 128 255"},  {"darkYellow", "128 128 0 255"}, {"teal", "0 255 255 255"},
    {"darkTeal", "0 128 128 255"},  {"gray", "160 160 160 255"},    {"darkGray", "128 128 128 255"},
    {"lightGray", "192 192 192 255"}, {"orange", "255 140 0 255"},
    {"#zz0000", "throws"},          {"#0g0", "throws"},
    {"rgb(1,2,3,4)", "invalid"},    {"RGB(1,2,3)", "invalid"},      {"rgba(255,0,0)", "invalid"},
    {"rgba(1,2,3,1)", "1 2 3 1"},   {"rgba(1,2,3,128)", "1 2 3 128"},
    {"hsla(120,100%,50%,128)", "0 255 0 128"}, {"hsl(120,50,50)", "255 255 255 255"},
    {"rgb(99999999999,0,0)", "invalid"},
};

// The golden table holds the colour headless Chromium computed for each text
// (tools/colour-golden.py).
TEST(StdextColour, MatchesBrowserGolden)
{
    std::ifstream file(dvtest::sourceDir() + "/tests/fixtures/stdext/colour-golden.tsv");
    ASSERT_TRUE(file) << "missing golden table";
    std::string line;
    std::set<std::string> seen;
    size_t cssNames = 0;
    while (std::getline(file, line)) {
        if (line.rfind("# ", 0) == 0) // the header
            continue;
        const size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        const std::string text = line.substr(0, tab), browser = line.substr(tab + 1);
        seen.insert(text);
        if (std::all_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; }) &&
            browser != "invalid")
            ++cssNames;
        const auto differs = kEngineDiffers.find(text);
        if (differs != kEngineDiffers.end()) {
            EXPECT_EQ(engineResult(text), differs->second) << "'" << text << "'";
            EXPECT_NE(browser, differs->second) << "'" << text << "' no longer differs from the browser";
        } else {
            EXPECT_EQ(engineResult(text), browser) << "'" << text << "'";
        }
    }
    for (const auto& [text, value] : kEngineDiffers)
        EXPECT_TRUE(seen.count(text)) << "'" << text << "' is not in the golden table";
    // The 148 CSS names and "transparent" (the engine's own names that are
    // also all lower case add a few).
    EXPECT_GE(cssNames, 149u);
}

TEST(StdextColour, PartEdgeCases)
{
    const struct { const char* text; std::string expected; } cases[] = {
        {"#f00", "255 0 0 255"}, {"#f00c", "255 0 0 204"}, {"#ff000080", "255 0 0 128"},
        {"#ff00", "255 255 0 0"}, {"#FFA500", "255 165 0 255"}, {"#1z0000", "1 0 0 255"},
        {"green", "0 255 0 255"}, {"Green", "0 128 0 255"}, {"GREEN", "0 128 0 255"},
        {"gray", "160 160 160 255"}, {"grey", "128 128 128 255"}, {"darkred", "139 0 0 255"},
        {"darkRed", "128 0 0 255"}, {"transparent", "0 0 0 0"}, {"TRANSPARENT", "0 0 0 0"},
        {"alpha", "0 0 0 0"}, {"rgb(255, 0, 0)", "255 0 0 255"}, {"rgb(100%,0%,0%)", "255 0 0 255"},
        {"rgba(255,0,0,0.5)", "255 0 0 128"}, {"rgba(255,0,0,128)", "255 0 0 128"},
        {"rgba(255,0,0,50%)", "255 0 0 128"}, {"rgba(255,0,0,1)", "255 0 0 1"},
        {"rgba(255,0,0,1.0)", "255 0 0 255"}, {"rgb(300,-5,0)", "255 0 0 255"},
        {"rgb(10px,20,30)", "10 20 30 255"}, {"hsl(120, 100%, 50%)", "0 255 0 255"},
        {"hsl(0,0%,50%)", "128 128 128 255"}, {"hsl(-120,100%,50%)", "0 0 255 255"},
        {"hsl(480,100%,50%)", "0 255 0 255"}, {"hsl(x,100%,50%)", "255 0 0 255"},
        {"hsl(0,0.5,0.5)", "191 64 64 255"}, {"rgb(1,2,3) ", "1 2 3 255"},
        {"#fffff", "invalid"}, {"#", "invalid"}, {" #f00", "invalid"}, {"red ", "invalid"},
        {"rgb(1,2)", "invalid"}, {"rgb(1,2,3,4)", "invalid"}, {"RGB(1,2,3)", "invalid"},
        {"rgb(1,2,3", "invalid"}, {"", "invalid"}, {"   ", "invalid"},
        // Unreadable numbers are failed reads (no std::invalid_argument or
        // std::out_of_range reaches the caller).
        {"rgb(a,1,2)", "invalid"}, {"rgba(1,2,3,x)", "invalid"}, {"rgb(x%,1,2)", "invalid"},
        {"rgb(1,2,3000000000)", "invalid"}, {"hsl(inf,100%,50%)", "invalid"},
        {"hsl(0,nan%,50%)", "invalid"}, {"rgba(1,2,3,nan)", "invalid"},
        {"#zz0000", "throws"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engineResult(c.text), c.expected) << "'" << c.text << "'";
}

TEST(StdextColour, StreamPositionAndState)
{
    // A text of no form rewinds to where it began and sets no failure.
    for (const char* text : {"#fffff", "nonsense", "RGB(1,2,3)", " #f00"}) {
        std::istringstream in(text);
        Color c = Color::red;
        in >> c;
        EXPECT_FALSE(in.fail()) << text;
        EXPECT_FALSE(in.eof()) << text;
        EXPECT_EQ(c, Color::red) << text;
        const std::string t(text);
        EXPECT_EQ(static_cast<size_t>(in.tellg()), t.find_first_not_of(' ')) << text;
    }
    {
        std::istringstream in("#");
        Color c = Color::red;
        in >> c;
        EXPECT_TRUE(in.fail());
        EXPECT_EQ(c, Color::red);
    }
    {
        // An unreadable number rewinds and fails the stream; the colour stays.
        std::istringstream in("rgb(a, 1, 2) tail");
        Color c = Color::red;
        EXPECT_NO_THROW(in >> c);
        EXPECT_TRUE(in.fail());
        EXPECT_EQ(c, Color::red);
        in.clear();
        EXPECT_EQ(in.tellg(), 0);
    }
    {
        // Several colours in one stream; function forms eat the blanks after them.
        std::istringstream in("red rgb(1, 2, 3)  hsla(0, 100%, 50%, 0.5) #0000ff");
        Color a, b, c, d;
        in >> a >> b >> c >> d;
        EXPECT_FALSE(in.fail());
        EXPECT_EQ(a, Color::red);
        EXPECT_EQ(b, Color(1, 2, 3));
        EXPECT_EQ(c, Color(255, 0, 0, 128));
        EXPECT_EQ(d, Color::blue);
        EXPECT_TRUE(in.eof());
    }
    {
        // A "#" form must start right at the stream's position: after a word
        // the blank in front of it makes it an unknown word, and it rewinds.
        std::istringstream in("red #00ff00");
        Color a, b = Color::teal;
        in >> a >> b;
        EXPECT_EQ(a, Color::red);
        EXPECT_EQ(b, Color::teal);
        EXPECT_EQ(in.tellg(), 4);
    }
}

TEST(StdextColour, TextConstructorAndWriter)
{
    EXPECT_EQ(Color("nonsense"), Color::white);
    EXPECT_EQ(Color("red and more"), Color::red);
    EXPECT_EQ(Color("rgb(1,2,3"), Color(1, 2, 3)); // accepted here, refused by cast
    EXPECT_EQ(Color("rgb(a,2,3)"), Color::white);
    EXPECT_THROW(Color("#zz0000"), stdext::string_error);

    std::ostringstream out;
    out << Color(0.5f, 0.25f, 1.0f, 1.0f);
    EXPECT_EQ(out.str(), "#7f3fffff");
    out.str("");
    out << std::hex << Color::white << ' ' << 255;
    EXPECT_EQ(out.str(), "#ffffffff ff");
    EXPECT_EQ(stdext::unsafe_cast<std::string>(Color(0x12, 0xab, 0x00, 0x7f)), "#12ab007f");
    // The written form reads back to the same colour.
    for (uint32_t v : {0u, 0xffffffffu, 0x80402010u, 0x01fe7f80u}) {
        const Color c(v);
        EXPECT_EQ(stdext::unsafe_cast<Color>(stdext::unsafe_cast<std::string>(c)), c);
    }
}

TEST(StdextColour, PackedValueAndChannels)
{
    const Color c(0x11223344u);
    EXPECT_EQ(c.r(), 0x44);
    EXPECT_EQ(c.g(), 0x33);
    EXPECT_EQ(c.b(), 0x22);
    EXPECT_EQ(c.a(), 0x11);
    // Every byte value survives the float round trip (truncation, no rounding).
    for (int v = 0; v < 256; ++v) {
        const Color k(v, v, v, v);
        EXPECT_EQ(k.r(), v);
        EXPECT_EQ(k.a(), v);
    }
    Color d = Color::white;
    d.setAlpha(0.5f);
    EXPECT_EQ(d.rgba(), 0x7fffffffu);
    EXPECT_EQ(Color::orange.rgba(), 0xff008cffu);
    EXPECT_EQ(Color().rgba(), 0xffffffffu);
}

TEST(StdextColour, EightBitCube)
{
    EXPECT_EQ(Color::from8bit(0), Color::alpha);
    EXPECT_EQ(Color::from8bit(216), Color::alpha);
    EXPECT_EQ(Color::from8bit(215), Color(255, 255, 255));
    EXPECT_EQ(Color::from8bit(1), Color(0, 0, 51));
    EXPECT_EQ(channels(Color::from8bit(36, 0.5f)), "25 0 0 255");
}

} // namespace
