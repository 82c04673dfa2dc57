/*
 * Text helpers are checked mainly by tables of inputs and expected outputs: paths, dates, numbers,
 * white space, splitting and character sets. Several functions change their string in place, so
 * the loops work on copies. Bad input is handled in different ways: path and hexadecimal errors
 * throw string_error, the decimal readers fall back to 0, and the conversions return an empty
 * string for malformed text. Where a table is not enough, a round trip or a simple reference loop
 * gives the expected result.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "base/stdext/exception.h"
#include "base/stdext/string.h"

namespace {

TEST(StdextPath, ResolveRelativePath)
{
    // Everything after the last slash of the source is replaced, so the ":12" disappears with the
    // file name.
    EXPECT_EQ(stdext::resolve_relative_path("image.png", "/modules/client/style.qvui:12"), "/modules/client/image.png");
    EXPECT_EQ(stdext::resolve_relative_path("/data/x.png", "whatever"), "/data/x.png");
    // An absolute path is returned as it is, and the source is not examined even when empty.
    EXPECT_EQ(stdext::resolve_relative_path("/data/x.png", ""), "/data/x.png");
    EXPECT_EQ(stdext::resolve_relative_path("image.png", "/dir/"), "/dir/image.png");
    EXPECT_EQ(stdext::resolve_relative_path("", "/dir/a.qvui"), "/dir/");
    // The ".." is kept in the result and not resolved.
    EXPECT_EQ(stdext::resolve_relative_path("../up.png", "/a/b/c.qvui"), "/a/b/../up.png");
    // A source without a slash has no directory to offer, which is an error for a relative path.
    for (const char* source : {"style.qvui", ""}) {
        try {
            stdext::resolve_relative_path("image.png", source);
            FAIL() << "no exception for '" << source << "'";
        } catch (const stdext::string_error& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Invalid source path '") + source + "' for file 'image.png'");
        }
    }
}

TEST(StdextDate, DateTimeString)
{
    const std::string text = stdext::date_time_string();
    // "Mmm dd yyyy hh:mm:ss" with an English month name.
    ASSERT_EQ(text.size(), 20u) << text;
    const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    EXPECT_EQ(months.find(text.substr(0, 3)) % 3, 0u) << text;
    // A 0 stands for any digit and every other character for itself. The loop starts at 3 because
    // the letters of the month are looked up separately.
    const std::string shape = "aaa 00 0000 00:00:00";
    for (size_t i = 3; i < shape.size(); ++i) {
        if (shape[i] == '0')
            EXPECT_TRUE(text[i] >= '0' && text[i] <= '9') << text;
        else
            EXPECT_EQ(text[i], shape[i]) << text;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char year[8];
    std::strftime(year, sizeof(year), "%Y", &local);
    EXPECT_NE(text.find(year), std::string::npos);
}

TEST(StdextHex, DecToHex)
{
    EXPECT_EQ(stdext::dec_to_hex(255), "ff");
    EXPECT_EQ(stdext::dec_to_hex(0), "0");
    EXPECT_EQ(stdext::dec_to_hex(0x1234abcdull), "1234abcd");
    EXPECT_EQ(stdext::dec_to_hex(UINT64_MAX), "ffffffffffffffff");
    // The values include a single top bit and numbers on both sides of a digit boundary, such as
    // 16 and 4095.
    for (uint64_t v : {1ull, 16ull, 4095ull, 0x8000000000000000ull, 123456789012345ull})
        EXPECT_EQ(stdext::hex_to_dec(stdext::dec_to_hex(v)), v);
}

TEST(StdextHex, HexToDec)
{
    // Reading stops at the first character that is no hex digit: "1fz" gives 0x1f = 31, and "0x10"
    // gives the 0 before the x. Leading zeros do not count towards the 16 digits that fit in 64
    // bits.
    const struct { const char* text; uint64_t value; } good[] = {
        {"ff", 255}, {"FF", 255}, {"fF", 255}, {"0001", 1}, {"1fz", 31}, {"0x10", 0},
        {"ffffffffffffffff", UINT64_MAX}, {"0000ffffffffffffffff", UINT64_MAX}, {"0", 0},
    };
    for (const auto& c : good)
        EXPECT_EQ(stdext::hex_to_dec(c.text), c.value) << c.text;
    // The first text has 17 significant digits and overflows. The others do not begin with a
    // digit, and neither a sign nor a blank is skipped.
    for (const char* bad : {"1ffffffffffffffff", "", "g1", " 1", "-1", "+1"}) {
        try {
            stdext::hex_to_dec(bad);
            FAIL() << "no exception for '" << bad << "'";
        } catch (const stdext::string_error& e) {
            EXPECT_STREQ(e.what(), "Invalid hexadecimal input");
        }
    }
}

// The reference loop given in RFC 1950 section 9.
uint32_t rfc1950Adler32(const std::string& data)
{
    uint32_t s1 = 1, s2 = 0;
    // The bytes must be read as unsigned, or 0xff would count as -1 instead of 255.
    for (unsigned char c : data) {
        // Reducing after each byte keeps both sums below 65521, so the additions cannot overflow.
        // For "a", s1 = 1 + 97 = 98 and s2 = 98, which gives 0x00620062.
        s1 = (s1 + c) % 65521;
        s2 = (s2 + s1) % 65521;
    }
    return s2 << 16 | s1;
}

// Published values ("Wikipedia" is the classic worked example; the empty
// input gives the initial value 1) and the RFC's reference loop over long
// inputs whose sums wrap the modulus many times.
TEST(StdextAdler32, Vectors)
{
    EXPECT_EQ(stdext::adler32(""), 1u);
    EXPECT_EQ(stdext::adler32("Wikipedia"), 0x11E60398u);
    EXPECT_EQ(stdext::adler32("a"), 0x00620062u);
    EXPECT_EQ(stdext::adler32("abc"), 0x024d0127u);
    EXPECT_EQ(stdext::adler32("message digest"), 0x29750586u);
    EXPECT_EQ(stdext::adler32("abcdefghijklmnopqrstuvwxyz"), 0x90860b20u);
    // Long runs of 0xff make the sums wrap the modulus many times.
    const std::string ff(100000, '\xff');
    EXPECT_EQ(stdext::adler32(ff), 0x149a302cu);
    EXPECT_EQ(stdext::adler32(ff), rfc1950Adler32(ff));
    std::string mixed(70001, '\0');
    for (size_t i = 0; i < mixed.size(); ++i)
        mixed[i] = static_cast<char>(i * 7919u >> 3);
    EXPECT_EQ(stdext::adler32(mixed), rfc1950Adler32(mixed));
    // With length 0 nothing is added, so the result is the initial value 1.
    EXPECT_EQ(stdext::adler32(reinterpret_cast<const uint8_t*>(mixed.data()), 0), 1u);
}

TEST(StdextNumbers, ParseRoundedInt)
{
    // Characters that are neither digits nor the first point are skipped, so "1 2" gives 12, and a
    // minus counts only at the start, so "3-4" gives 34. A fraction of one half or more rounds
    // away from zero: -0.5 becomes -1. The 64-bit limits must come back exactly, which a double
    // with its 53-bit mantissa could not manage.
    const struct { const char* text; int64_t value; } cases[] = {
        {"1.5", 2}, {"1.4", 1}, {"1.06", 1}, {"-2.7", -3}, {"x", 0}, {"12px", 12}, {"1 2", 12},
        {"", 0}, {"-3", -3}, {"0.5", 1}, {"0.49", 0}, {"-0.5", -1}, {"3-4", 34}, {"1.2.9", 1},
        {"9.9", 10}, {"9223372036854775807", INT64_MAX}, {"-9223372036854775807", -INT64_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stdext::parse_rounded_int(c.text), c.value) << c.text;
    // Beyond 64 bits the value is not fixed; it must not trap the sanitizer.
    (void)stdext::parse_rounded_int("99999999999999999999999999999.9");
}

TEST(StdextNumbers, ParseIntegers)
{
    using V = std::vector<int64_t>;
    EXPECT_EQ(stdext::parse_integers("1 2 3"), (V{1, 2, 3}));
    EXPECT_EQ(stdext::parse_integers("-4,5"), (V{-4, 5}));
    EXPECT_EQ(stdext::parse_integers("a-7b"), (V{-7}));
    // A minus directly after a digit separates two numbers. In "1--2" the second minus follows
    // another minus and stands before a digit, so it is a sign.
    EXPECT_EQ(stdext::parse_integers("1-2"), (V{1, 2}));
    EXPECT_EQ(stdext::parse_integers("1--2"), (V{1, -2}));
    // Text without digits gives a single 0 and not an empty list.
    EXPECT_EQ(stdext::parse_integers("x"), (V{0}));
    EXPECT_EQ(stdext::parse_integers(""), (V{0}));
    // The blank cuts the minus off from the digit, so the number is positive.
    EXPECT_EQ(stdext::parse_integers("- 3"), (V{3}));
    EXPECT_EQ(stdext::parse_integers("10px 20px"), (V{10, 20}));
}

TEST(StdextStrings, CaseAndTrim)
{
    // The last two bytes are one UTF-8 character. Only ASCII letters may change, otherwise such a
    // sequence would be damaged.
    std::string s = "Hello, World! \xc3\xa9";
    stdext::tolower(s);
    EXPECT_EQ(s, "hello, world! \xc3\xa9");
    stdext::toupper(s);
    EXPECT_EQ(s, "HELLO, WORLD! \xc3\xa9");

    // The four result columns belong to ltrim, rtrim, trim and erase_whitespace, in that order.
    // Vertical tab, form feed and carriage return count as white space too.
    const struct { const char* in; const char* l; const char* r; const char* both; const char* none; } trims[] = {
        {"  a b \t\n", "a b \t\n", "  a b", "a b", "ab"},
        {"\v\f\rx\r", "x\r", "\v\f\rx", "x", "x"},
        {"   ", "", "", "", ""},
        {"", "", "", "", ""},
        {"x\xa0", "x\xa0", "x\xa0", "x\xa0", "x\xa0"}, // a non-ASCII byte is no white space
    };
    for (const auto& t : trims) {
        std::string a = t.in, b = t.in, c = t.in, d = t.in;
        stdext::ltrim(a);
        stdext::rtrim(b);
        stdext::trim(c);
        stdext::erase_whitespace(d);
        EXPECT_EQ(a, t.l);
        EXPECT_EQ(b, t.r);
        EXPECT_EQ(c, t.both);
        EXPECT_EQ(d, t.none);
    }
}

TEST(StdextStrings, Ucwords)
{
    // Only a letter at the start or after white space is raised. A hyphen starts no word, and the
    // remaining letters keep their case, so "ALREADY" is not lowered.
    const struct { const char* in; const char* out; } cases[] = {
        {"hello  big world", "Hello  Big World"}, {"x-ray tool", "X-ray Tool"}, {"", ""},
        {" lead\ttab\nline", " Lead\tTab\nLine"}, {"ALREADY up", "ALREADY Up"}, {"1st place", "1st Place"},
    };
    for (const auto& c : cases) {
        std::string s = c.in;
        stdext::ucwords(s);
        EXPECT_EQ(s, c.out);
    }
}

TEST(StdextStrings, ReplaceAll)
{
    // The search goes on behind the inserted text, so replacing "a" with "aa" comes to an end. In
    // "xxx" the first two characters match and the third is left over. An empty search text
    // changes nothing.
    const struct { const char* in; const char* search; const char* repl; const char* out; } cases[] = {
        {"aaa", "a", "aa", "aaaaaa"}, {"abcabc", "bc", "", "aa"}, {"abc", "", "x", "abc"},
        {"hello world", "o", "0", "hell0 w0rld"}, {"xxx", "xx", "y", "yx"}, {"", "a", "b", ""},
    };
    for (const auto& c : cases) {
        std::string s = c.in;
        stdext::replace_all(s, c.search, c.repl);
        EXPECT_EQ(s, c.out) << c.in;
    }
}

TEST(StdextStrings, SplitAndJoin)
{
    using V = std::vector<std::string>;
    // Empty pieces are dropped, at the ends as well as in the middle.
    EXPECT_EQ(stdext::split(",a,,b,", ","), (V{"a", "b"}));
    // The second argument is a set of separator characters and not one separator text. An empty
    // set leaves the input in one piece.
    EXPECT_EQ(stdext::split("a b\tc", " \t"), (V{"a", "b", "c"}));
    EXPECT_EQ(stdext::split("", ","), V{});
    EXPECT_EQ(stdext::split(",,,", ","), V{});
    EXPECT_EQ(stdext::split("a,b", ""), (V{"a,b"}));
    EXPECT_EQ(stdext::split("one", ","), (V{"one"}));
    EXPECT_EQ(stdext::join({"a", "b", "c"}, ", "), "a, b, c");
    EXPECT_EQ(stdext::join({}, ","), "");
    EXPECT_EQ(stdext::join({"x"}, ","), "x");
    // Joining restores the text here because it has no empty pieces that split would drop.
    EXPECT_EQ(stdext::join(stdext::split("1;2;3", ";"), ";"), "1;2;3");
}

TEST(StdextCharsets, Latin1AndUtf8)
{
    std::string all;
    for (int i = 1; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    const std::string utf8 = stdext::latin1_to_utf8(all);
    EXPECT_TRUE(stdext::is_valid_utf8(utf8));
    // The bits of 0xe9 are spread over two bytes: the top two go into 0xc3 and the lower six into
    // 0xa9.
    EXPECT_EQ(stdext::latin1_to_utf8("\xe9"), "\xc3\xa9");
    EXPECT_EQ(stdext::latin1_to_utf8("\xff"), "\xc3\xbf");

    // Back to Latin-1: controls other than tab, line feed and carriage
    // return, and the range 128..159, are dropped.
    std::string printable;
    // From 32 upwards everything but 128..159 is kept, which includes 127. Below 32 only 9, 10 and
    // 13 are.
    for (int i = 1; i < 256; ++i)
        if (i >= 32 ? !(i >= 128 && i <= 159) : (i == 9 || i == 10 || i == 13))
            printable.push_back(static_cast<char>(i));
    EXPECT_EQ(stdext::utf8_to_latin1(utf8), printable);

    // A valid character outside Latin-1 is left out by itself, while malformed UTF-8 makes the
    // whole result empty, even if other characters were good.
    EXPECT_EQ(stdext::utf8_to_latin1("\xc3\xa9\xe2\x82\xac"), "\xe9"); // the euro sign is dropped
    EXPECT_EQ(stdext::utf8_to_latin1("a\x80" "b"), "");                 // lone continuation byte
    EXPECT_EQ(stdext::utf8_to_latin1("a\xc3"), "");                     // truncated sequence
    EXPECT_EQ(stdext::utf8_to_latin1("\xed\xa0\x80"), "");              // a surrogate code point
    EXPECT_EQ(stdext::utf8_to_latin1("\xc0\xaf"), "");                  // overlong
    EXPECT_EQ(stdext::utf8_to_latin1(""), "");
}

TEST(StdextCharsets, Utf16)
{
    const std::string text = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"; // a é € 😀
    const std::wstring units = stdext::utf8_to_utf16(text);
    // Each element holds one UTF-16 unit, even where wchar_t is wider. The last character is
    // U+1F600: less 0x10000 that is 0xf600, whose upper ten bits 0x3d give 0xd83d and whose lower
    // ten bits 0x200 give 0xde00.
    EXPECT_EQ(units, (std::wstring{L'a', 0xe9, 0x20ac, 0xd83d, 0xde00}));
    EXPECT_EQ(stdext::utf16_to_utf8(units), text);
    EXPECT_EQ(stdext::utf8_to_utf16("\xff"), L"");
    EXPECT_EQ(stdext::utf16_to_utf8(std::wstring{0xd83d}), "");          // unpaired high surrogate
    EXPECT_EQ(stdext::utf16_to_utf8(std::wstring{0xde00, L'a'}), "");    // lone low surrogate
    EXPECT_EQ(stdext::utf16_to_utf8(std::wstring{static_cast<wchar_t>(0x1F600)}), ""); // not a code unit
    EXPECT_EQ(stdext::latin1_to_utf16("\xe9z"), (std::wstring{0xe9, L'z'}));
    EXPECT_EQ(stdext::utf16_to_latin1(std::wstring{0xe9, 0x20ac, L'z'}), "\xe9z");
}

TEST(StdextCharsets, IsValidUtf8)
{
    // The bytes f4 8f bf bf encode U+10FFFF, the last code point, and f4 90 80 80 would be the one
    // after it. The pair c0 80 is an overlong zero, and ed b0 80 is a surrogate.
    const struct { const char* text; bool valid; } cases[] = {
        {"", true}, {"plain", true}, {"\xc3\xa9", true}, {"\xf4\x8f\xbf\xbf", true},
        {"\xf4\x90\x80\x80", false}, {"\xc3", false}, {"\x80", false}, {"\xc0\x80", false},
        {"\xed\xb0\x80", false}, {"\xfe", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stdext::is_valid_utf8(c.text), c.valid) << c.text;
}

// The kept text never passes the limit, ends between whole characters where
// the text has them, and a run of bytes that start no character is cut as bytes.
TEST(StdextCharsets, CutUtf8)
{
    const std::string euro = "\xe2\x82\xac", smile = "\xf0\x9f\x98\x80";
    const std::string junk(3000, '\xa9');
    // A text over the limit keeps at most limit - 3 bytes and gets three dots; limits below 3 give
    // only that many dots. For "abcd" + euro + "zz" at 8 there is room for 5 bytes, but the fifth
    // lies inside the euro sign, so the cut moves back to 4 and the result has 7 bytes. The junk
    // text has no character start to move back to, so it keeps all 2045 bytes.
    const struct { std::string text; size_t limit; std::string kept; } cases[] = {
        {"abcdef", 0, ""}, {"abcdef", 1, "."}, {"abcdef", 2, ".."}, {"abcdef", 3, "..."}, {"abcdef", 4, "a..."},
        {"", 0, ""}, {"ab", 2, "ab"}, {"abcd", 4, "abcd"}, {euro + smile, 7, euro + smile},
        {euro + "ab", 4, "..."},
        {"abcd" + euro + "zz", 8, "abcd..."}, // the limit in a character
        {"abc" + euro + "zzz", 8, "abc..."},
        {"ab" + smile + "xyz", 8, "ab..."},   // a 4-byte character at the edge
        {"a" + smile + "xyzw", 8, "a" + smile + "..."},
        {"ab" + smile + smile, 9, "ab" + smile + "..."},
        {junk, 2048, junk.substr(0, 2045) + "..."},
        {"ab" + std::string(8, '\x80'), 8, "ab\x80\x80\x80..."},
    };
    for (const auto& c : cases) {
        const std::string kept = stdext::cut_utf8(c.text, c.limit);
        SCOPED_TRACE(std::to_string(c.text.size()) + " bytes cut at " + std::to_string(c.limit));
        EXPECT_EQ(kept.size(), c.kept.size());
        // Comparing inside EXPECT_TRUE keeps a failure from printing thousands of raw bytes; the
        // first 16 are shown instead.
        EXPECT_TRUE(kept == c.kept) << kept.substr(0, 16);
    }
}

} // namespace
