/*
 * Checks the JSON reader from the outside: parseJson accepts or refuses whole documents, and the
 * jsonFind functions then look up single keys in the parsed value. Most tests are tables of cases,
 * with the input text printed on a mismatch. Outputs are often filled beforehand, so that a failed
 * lookup can be seen to leave them alone. The last test sends jsonEscape's output back through the
 * parser.
 */
#include "launcher/json.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// For texts that must parse. A refusal marks the test failed but does not stop it, and the caller
// still gets a value to look into.
JsonValue parsed(std::string_view text)
{
    JsonValue v;
    std::string error;
    EXPECT_TRUE(parseJson(text, v, &error)) << text << ": " << error;
    return v;
}

} // namespace

TEST(JsonReader, AcceptsAndRefusesDocuments)
{
    struct Case { std::string text; bool ok; };
    // The last two rows fix the nesting limit: 64 open arrays are accepted, 65 refused. Among the
    // strings, a raw tab, malformed UTF-8 and unpaired or reversed surrogate escapes are refused,
    // and so is a repeated key.
    const Case cases[] = {
        {"{}", true},
        {" \t\r\n{ \"a\" :\t1 }\n", true},
        {"[1, -0, 2.5e-3, true, false, null, \"x\"]", true},
        {"", false},
        {"{", false},
        {"{\"a\":1,}", false},
        {"[1,]", false},
        {"{\"a\":1} x", false},
        {"{\"a\" 1}", false},
        {"{'a':1}", false},
        {"{\"a\":01}", false},
        {"{\"a\":-}", false},
        {"{\"a\":+1}", false},
        {"{\"a\":1.}", false},
        {"{\"a\":.5}", false},
        {"{\"a\":tru}", false},
        {"{\"a\":\"x}", false},
        {"{\"a\":\"\\x\"}", false},
        {"{\"a\":\"tab\there\"}", false},
        {"{\"a\":\"\xff\"}", false},
        {"{\"a\":\"\xc0\xaf\"}", false},
        {"{\"a\":\"\xed\xa0\x80\"}", false},
        {"{\"a\":\"\\ud800\"}", false},
        {"{\"a\":\"\\udc00\\ud800\"}", false},
        {"{\"a\":1,\"a\":2}", false},
        {std::string(64, '[') + std::string(64, ']'), true},
        {std::string(65, '[') + std::string(65, ']'), false},
    };
    for (const Case& c : cases) {
        // A fresh value for each row, so nothing from an earlier document carries over.
        JsonValue v;
        EXPECT_EQ(parseJson(c.text, v), c.ok) << c.text;
    }
}

TEST(JsonReader, DecodesEscapes)
{
    struct Case { std::string raw; std::string decoded; };
    // Raw text on the left as it stands between the quotes, UTF-8 on the right. The surrogate pair
    // d83d de00 combines to 0x10000 + (0x3d << 10) + 0x200 = 0x1f600, four bytes in UTF-8. The row
    // with a NUL gives its length, since the constructor would otherwise stop at that character.
    const Case cases[] = {
        {"a\\\"b", "a\"b"},
        {"a\\\\b", "a\\b"},
        {"a\\/b", "a/b"},
        {"\\n\\t\\r\\b\\f", "\n\t\r\b\f"},
        {"\\u00e7", "\xc3\xa7"},
        {"\\u20AC", "\xe2\x82\xac"},
        {"\\ud83d\\ude00", "\xf0\x9f\x98\x80"},
        {"\\u0041\\u0000z", std::string("A\0z", 3)},
        {"\xc3\xa7", "\xc3\xa7"},
    };
    for (const Case& c : cases) {
        const JsonValue v = parsed("{\"k\":\"" + c.raw + "\"}");
        std::string out;
        ASSERT_TRUE(jsonFindString(v, "k", out)) << c.raw;
        EXPECT_EQ(out, c.decoded) << c.raw;
    }
}

TEST(JsonReader, IntegerLookups)
{
    struct Case { const char* text; bool found; int64_t value; };
    // Both ends of the int64_t range are found. Only numbers written as plain integers count: 1e5
    // is refused although its value is whole, and a number inside a nested object is not seen.
    const Case cases[] = {
        {"{\"n\":   -42}", true, -42},
        {"{\"n\":\t7}", true, 7},
        {"{\"n\":9223372036854775807}", true, INT64_MAX},
        {"{\"n\":-9223372036854775808}", true, INT64_MIN},
        {"{\"n\":\"5\"}", false, 0},
        {"{\"n\":12.9}", false, 0},
        {"{\"n\":1e5}", false, 0},
        {"{\"n\":true}", false, 0},
        {"{\"n\":null}", false, 0},
        {"{\"m\":1}", false, 0},
        {"{\"x\":{\"n\":5}}", false, 0},
    };
    for (const Case& c : cases) {
        const JsonValue v = parsed(c.text);
        // A value no row expects, so a write on failure would show.
        int64_t out = 123;
        EXPECT_EQ(jsonFindInteger(v, "n", out), c.found) << c.text;
        EXPECT_EQ(out, c.found ? c.value : 123) << c.text; // untouched on failure
    }
    // Out of range is an exception and not a plain false: the first text is INT64_MAX plus one,
    // the second INT64_MIN minus one.
    for (const char* text : {"{\"n\":9223372036854775808}", "{\"n\":-9223372036854775809}", "{\"n\":123456789012345678901}"}) {
        int64_t out = 0;
        EXPECT_THROW(jsonFindInteger(parsed(text), "n", out), std::out_of_range) << text;
    }
}

TEST(JsonReader, LookupsSeeOnlyTheObjectsOwnMembers)
{
    // A nested key and a string value that equals a key name change nothing.
    const JsonValue v = parsed(
        "{\"files\":[{\"path\":\"version\",\"generation\":5},{\"path\":\"generation\"}],"
        "\"nested\":{\"generation\":6},\"generation\":7,\"version\":\"1.0\"}");
    int64_t generation = 0;
    // The nested 5 and 6 come earlier in the text, so a search by text order would return one of
    // them instead of 7.
    ASSERT_TRUE(jsonFindInteger(v, "generation", generation));
    EXPECT_EQ(generation, 7);
    std::string version;
    ASSERT_TRUE(jsonFindString(v, "version", version));
    EXPECT_EQ(version, "1.0");

    // A non-string value is not replaced by the next string of the text.
    const JsonValue w = parsed("{\"version\":5,\"channel\":\"release\"}");
    std::string out = "kept";
    EXPECT_FALSE(jsonFindString(w, "version", out));
    EXPECT_EQ(out, "kept");
}

TEST(JsonReader, StringArrays)
{
    struct Case { const char* text; std::vector<std::string> expected; };
    // Elements that are not strings, empty strings and the contents of nested arrays or objects
    // are skipped. A bracket or an escaped quote inside a string does not end the list.
    const Case cases[] = {
        {"{\"a\":[1,\"\",\"x\"]}", {"x"}},
        {"{\"a\":[\"p]q\",\"r\"]}", {"p]q", "r"}},
        {"{\"a\":[\"a\\\\\\\"b\",\"l\\nf\"]}", {"a\\\"b", "l\nf"}},
        {"{\"a\":[{\"b\":\"no\"},[\"no\"],\"yes\"]}", {"yes"}},
        {"{\"a\":\"not an array\"}", {}},
        {"{\"b\":[\"x\"]}", {}},
    };
    for (const Case& c : cases) {
        // The entry already there must survive, because results are appended; with a missing key
        // or a value that is no array the list stays as it was.
        std::vector<std::string> list = {"before"};
        jsonFindStringArray(parsed(c.text), "a", list);
        std::vector<std::string> expected = {"before"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(list, expected) << c.text;
    }
}

TEST(JsonReader, EscapeRoundTrips)
{
    // Holds each ASCII character from 1 to 127. The parser refuses a raw tab inside a string, so
    // the round trip works only if jsonEscape escapes it. NUL has its own text below, built with
    // an explicit length of 6.
    std::string every;
    for (int c = 1; c < 0x80; ++c)
        every += static_cast<char>(c);
    const std::string texts[] = {"", "plain", "q\"b\\s/", every, "\xc3\xa7\xe2\x82\xac", std::string("nul\0in", 6)};
    for (const std::string& text : texts) {
        const std::string doc = "{\"k\":\"" + jsonEscape(text) + "\"}";
        std::string out;
        ASSERT_TRUE(jsonFindString(parsed(doc), "k", out)) << doc;
        EXPECT_EQ(out, text);
    }
}
