/*
 * Checks how stdext::cast() and its throwing and defaulting forms turn text into values and back,
 * and how type names are demangled. Most reading cases go through tryCast(), which folds the
 * success flag and the value into one optional. The rules differ by type: int saturates, while the
 * other integer types tested fail when out of range. One test switches the locale of the whole
 * process and has to put it back, since later tests in the same process would see it.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <optional>
#include <string>

#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "base/stdext/cast.h"
#include "base/stdext/color.h"
#include "base/stdext/demangle.h"
#include "base/stdext/geometry.h"

namespace {

// Runs cast() on a fresh value and returns it only on success, so whatever a failed cast leaves
// behind never reaches a check.
template<typename T>
std::optional<T> tryCast(const std::string& text)
{
    T value{};
    if (!stdext::cast(text, value))
        return std::nullopt;
    return value;
}

TEST(StdextCast, IntegerTexts)
{
    // A lone minus sign reads as 0, which the optional keeps apart from a refused text. Blanks, a
    // plus sign and a fraction are refused.
    const struct { const char* text; std::optional<int> expected; } cases[] = {
        {"", 0}, {"-", 0}, {"0", 0}, {"-12", -12}, {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        // Beyond 32 bits saturates (also beyond 64 bits) instead of wrapping.
        {"2147483648", INT32_MAX}, {"4294967296", INT32_MAX}, {"99999999999999999999999", INT32_MAX},
        {"-2147483649", INT32_MIN}, {"-4294967297", INT32_MIN}, {"-99999999999999999999999", INT32_MIN},
        {"1-2", std::nullopt}, {"--1", std::nullopt}, {" 1", std::nullopt}, {"1 ", std::nullopt},
        {"+1", std::nullopt}, {"1.0", std::nullopt}, {"0x10", std::nullopt}, {"abc", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tryCast<int>(c.text), c.expected) << "'" << c.text << "'";
}

TEST(StdextCast, DecimalTexts)
{
    // A point needs digits after it, and before it either a digit or a minus sign: "-.5" reads,
    // ".3" and "3." do not. Exponents, "nan" and "inf" are refused.
    const struct { const char* text; std::optional<double> expected; } cases[] = {
        {"3.25", 3.25}, {"-0.5", -0.5}, {"-.5", -0.5}, {"", 0.0}, {"-", 0.0}, {"42", 42.0}, {"0.1", 0.1},
        {"3.", std::nullopt}, {".3", std::nullopt}, {"1.2.3", std::nullopt}, {"1e3", std::nullopt},
        {"+1", std::nullopt}, {" 1", std::nullopt}, {"1,5", std::nullopt}, {"nan", std::nullopt},
        {"inf", std::nullopt}, {"1-", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tryCast<double>(c.text), c.expected) << "'" << c.text << "'";
    EXPECT_EQ(tryCast<float>("0.1"), 0.1f);
    EXPECT_EQ(tryCast<float>("1.2.3"), std::nullopt);
}

TEST(StdextCast, BooleanTexts)
{
    // The comparison looks at the held value. Testing the optional itself would be true for
    // "false" as well.
    EXPECT_EQ(tryCast<bool>("true"), true);
    EXPECT_EQ(tryCast<bool>("false"), false);
    for (const char* bad : {"True", "1", "yes", " true", "true ", "", "FALSE"})
        EXPECT_EQ(tryCast<bool>(bad), std::nullopt) << bad;
}

TEST(StdextCast, StreamIntegers)
{
    // The one-byte types read as numbers: "5" gives 5, not the character code 53.
    EXPECT_EQ(tryCast<uint8_t>("5"), uint8_t(5));
    EXPECT_EQ(tryCast<uint8_t>("255"), uint8_t(255));
    EXPECT_EQ(tryCast<uint8_t>("  7"), uint8_t(7)); // leading blanks are skipped
    EXPECT_EQ(tryCast<uint8_t>("+7"), uint8_t(7));
    // Unlike int, which saturates, 256 is refused here. A blank may lead but not trail.
    for (const char* bad : {"256", "a", "7 ", "", "-1", "1.5", "0x1"})
        EXPECT_EQ(tryCast<uint8_t>(bad), std::nullopt) << bad;
    EXPECT_EQ(tryCast<uint16_t>("65535"), uint16_t(65535));
    EXPECT_EQ(tryCast<uint16_t>("65536"), std::nullopt);
    EXPECT_EQ(tryCast<uint16_t>("-1"), std::nullopt); // no wrap-around to 65535
    EXPECT_EQ(tryCast<uint32_t>("4294967295"), 4294967295u);
    EXPECT_EQ(tryCast<uint32_t>("4294967296"), std::nullopt);
    // The lowest value has no positive counterpart in 64 bits, so a reader that parsed the digits
    // first and negated afterwards would fail here.
    EXPECT_EQ(tryCast<int64_t>("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(tryCast<int64_t>("9223372036854775808"), std::nullopt);
    EXPECT_EQ(tryCast<int8_t>("-128"), int8_t(-128));
    EXPECT_EQ(tryCast<int8_t>("128"), std::nullopt);
    EXPECT_EQ(tryCast<uint64_t>("18446744073709551615"), UINT64_MAX);
}

TEST(StdextCast, GeometryTexts)
{
    auto rect = tryCast<Rect>("10 20 30 40");
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->left(), 10);
    EXPECT_EQ(rect->top(), 20);
    // The text is x, y, width, height and the edges are inclusive: 10 + 30 - 1 = 39, and 20 + 40 -
    // 1 = 59 for the bottom.
    EXPECT_EQ(rect->right(), 39);
    EXPECT_EQ(rect->bottom(), 59);
    EXPECT_EQ(stdext::unsafe_cast<std::string>(*rect), "10 20 30 40");
    EXPECT_EQ(tryCast<Rect>("10 20 30"), std::nullopt);
    EXPECT_EQ(tryCast<Rect>("10 20 30 40 "), std::nullopt);
    EXPECT_EQ(tryCast<Rect>(" 1 2 3 4"), Rect(1, 2, 3, 4));
    // Far edges at the very limits of int read; one step beyond fails instead of overflowing.
    const struct { const char* text; std::optional<Rect> expected; } limits[] = {
        {"1 0 2147483647 1", Rect(Point(1, 0), Point(INT32_MAX, 0))},
        {"0 -2147483648 1 2147483647", Rect(Point(0, INT32_MIN), Point(0, -2))},
        {"-2147483648 0 -2147483647 1", std::nullopt},
        {"2 0 2147483647 1", std::nullopt},
        {"0 2147483647 1 2", std::nullopt},
        {"5 0 -2147483648 1", std::nullopt},
        {"0 0 1 -2147483648", std::nullopt},
    };
    // Example: x 1 with width 2147483647 ends at 1 + 2147483647 - 1, exactly the largest int. With
    // x 2 the edge would be one higher, so the read fails.
    for (const auto& c : limits) {
        EXPECT_EQ(tryCast<Rect>(c.text), c.expected) << c.text;
        // Writing must give back the same width and height even where the edges sit at the limits.
        if (c.expected) {
            EXPECT_EQ(stdext::unsafe_cast<std::string>(*c.expected), c.text);
        }
    }

    EXPECT_EQ(tryCast<Point>("1 2"), Point(1, 2));
    EXPECT_EQ(tryCast<Point>("-1 -2"), Point(-1, -2));
    EXPECT_EQ(tryCast<Point>("1 2 "), std::nullopt);
    EXPECT_EQ(tryCast<Point>("1"), std::nullopt);
    EXPECT_EQ(tryCast<Point>("1 x"), std::nullopt);
    EXPECT_EQ(tryCast<Size>("3 4"), Size(3, 4));
    // A number too large for int fails inside a pair, whereas a plain int would saturate.
    EXPECT_EQ(tryCast<Size>("3 99999999999"), std::nullopt);
    EXPECT_EQ(stdext::unsafe_cast<std::string>(Point(-3, 7)), "-3 7");
    EXPECT_EQ(stdext::unsafe_cast<std::string>(Size(3, 4)), "3 4");
    EXPECT_EQ(tryCast<PointF>("1.5 -2.25"), PointF(1.5f, -2.25f));
}

TEST(StdextCast, ValueToText)
{
    EXPECT_EQ(stdext::unsafe_cast<std::string>(true), "true");
    EXPECT_EQ(stdext::unsafe_cast<std::string>(false), "false");
    EXPECT_EQ(stdext::unsafe_cast<std::string>(-42), "-42");
    EXPECT_EQ(stdext::unsafe_cast<std::string>(uint8_t(65)), "65"); // a number, not 'A'
    EXPECT_EQ(stdext::unsafe_cast<std::string>(int8_t(-5)), "-5");
    // Decimals are written with six significant digits, so 3.14159265 loses its tail.
    EXPECT_EQ(stdext::unsafe_cast<std::string>(3.14159265), "3.14159");
    EXPECT_EQ(stdext::unsafe_cast<std::string>(1e20), "1e+20");
    EXPECT_EQ(stdext::unsafe_cast<std::string>(0.5f), "0.5");
    EXPECT_EQ(stdext::unsafe_cast<std::string>(Color::white), "#ffffffff");
    EXPECT_EQ(stdext::unsafe_cast<std::string>(std::string("text")), "text");
}

TEST(StdextCast, UnsafeAndSafeCast)
{
    EXPECT_EQ(stdext::unsafe_cast<int>(std::string("12")), 12);
    // Caught by hand, not with EXPECT_THROW, because the message is checked too.
    try {
        stdext::unsafe_cast<int>(std::string("x"));
        FAIL() << "no exception";
    } catch (const stdext::cast_exception& e) {
        EXPECT_STREQ(e.what(), "failed to cast value");
    }
    EXPECT_EQ(stdext::safe_cast<int>(std::string("x"), 7), 7);
    // Without a given default, a failed cast yields a default-constructed value.
    EXPECT_EQ(stdext::safe_cast<Rect>(std::string("1 2")), Rect());
    EXPECT_EQ(stdext::safe_cast<Size>(std::string("bad"), Size(-1, -1)), Size(-1, -1));
    EXPECT_EQ(stdext::safe_cast<Color>(std::string("nonsense"), Color::red), Color::red);
    // Errors of the colour reader are no cast failures: they pass through.
    try {
        stdext::safe_cast<Color>(std::string("#zz0000"), Color::red);
        FAIL() << "no exception";
    } catch (const stdext::string_error& e) {
        EXPECT_STREQ(e.what(), "Invalid hexadecimal input");
    }
}

// A process locale with a decimal comma (built with localedef into a temporary
// folder) must not change what the texts mean.
TEST(StdextCast, IndependentOfProcessLocale)
{
    // The process id keeps test programs running at the same time out of each other's folder.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("dv-locale-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string cmd = "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    // Stops before the environment or the locale has been touched.
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "localedef failed (Debian package 'locales')";
    ::setenv("LOCPATH", dir.c_str(), 1);
    // A default-constructed std::locale is a copy of the current global one, kept for the restore
    // at the end.
    const std::locale previous;
    {
#if defined(__SANITIZE_ADDRESS__)
        // The scope ends right after the switch, so leaks from the casts below are still reported.
        __lsan::ScopedDisabler glibcKeepsLocalePath; // glibc never frees its copy of LOCPATH
#endif
        // Setting a named global locale also sets the C locale, so both the C number functions and
        // newly made streams are affected.
        std::locale::global(std::locale("de_DE.UTF-8"));
    }
    // Without this check the test could pass under a locale that still uses a point.
    ASSERT_EQ(std::localeconv()->decimal_point[0], ',');

    // A reader following the locale would stop at the point and see only 3. The checks from here
    // on use EXPECT, so a failed one still reaches the clean-up.
    EXPECT_EQ(tryCast<double>("3.25"), 3.25);
    EXPECT_EQ(tryCast<double>("1,5"), std::nullopt);
    EXPECT_EQ(tryCast<float>("-0.75"), -0.75f);
    EXPECT_EQ(stdext::unsafe_cast<std::string>(2.5), "2.5");
    // A stream following the locale could insert thousands separators here.
    EXPECT_EQ(stdext::unsafe_cast<std::string>(1234567), "1234567");
    EXPECT_EQ(tryCast<PointF>("1.5 2.5"), PointF(1.5f, 2.5f));
    // 12.5% of 255 is 31.875, rounded to 32. Losing the fraction would give 12%, or 31. Likewise
    // 50.5% gives 129 where 50% would give 128.
    EXPECT_EQ(tryCast<Color>("rgb(12.5%,0%,0%)"), Color(32, 0, 0));
    EXPECT_EQ(tryCast<Color>("rgba(0,0,0,0.5)"), Color(0, 0, 0, 128));
    EXPECT_EQ(tryCast<Color>("hsl(0,0%,50.5%)"), Color(129, 129, 129));

    // The previous locale returns before its replacement's folder is deleted.
    std::locale::global(previous);
    ::unsetenv("LOCPATH");
    std::filesystem::remove_all(dir);
}

struct PlainStruct {};
class PlainClass {};
namespace inner { struct Nested {}; }

TEST(StdextDemangle, ClassNames)
{
    EXPECT_EQ(stdext::demangle_type<int>(), "int");
    EXPECT_EQ(stdext::demangle_class<PlainClass>(), "(anonymous namespace)::PlainClass");
    EXPECT_EQ(stdext::demangle_class<inner::Nested>(), "(anonymous namespace)::inner::Nested");
    // This spelling is that of libstdc++; another standard library names the type differently.
    EXPECT_EQ(stdext::demangle_class<std::string>(),
              "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >");
    // Only a leading keyword is dropped, and only where present.
    EXPECT_EQ(stdext::strip_class_keyword("class Foo"), "Foo");
    EXPECT_EQ(stdext::strip_class_keyword("struct Foo"), "Foo");
    EXPECT_EQ(stdext::strip_class_keyword("Foo"), "Foo");
    // Starts with the letters of the keyword, but no blank follows, so nothing is dropped.
    EXPECT_EQ(stdext::strip_class_keyword("classy"), "classy");
    EXPECT_EQ(stdext::strip_class_keyword("Foo<class Bar>"), "Foo<class Bar>");
    const std::string longName(3000, 'x');
    // A text that is no mangled name comes back as text, cut here from 3000 to 1023 characters.
    EXPECT_EQ(std::string(stdext::demangle_name(longName.c_str())).size(), 1023u);
}

} // namespace
