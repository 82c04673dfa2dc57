/*
 * Checks base64_encode() and base64_decode() against published vectors, round trips, malformed
 * texts and an independent decoder. Decoding yields an optional string, so a refused text is told
 * apart from one that decodes to nothing. The pad bit test runs a generated Python script and
 * compares its output with the same report built here, so it needs python3 on the machine.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/stdext/base64.h"
#include "support/command.h"

namespace {

// RFC 4648 section 10.
TEST(StdextBase64, Rfc4648Vectors)
{
    // The lengths cover each remainder modulo 3, and so two, one and no pad characters.
    const struct { const char* plain; const char* encoded; } vectors[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& v : vectors) {
        EXPECT_EQ(stdext::base64_encode(v.plain), v.encoded);
        EXPECT_EQ(stdext::base64_decode(v.encoded), std::optional<std::string>(v.plain));
    }
}

TEST(StdextBase64, AllBytesRoundTrip)
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<char>(i));
    // Lengths run 0, 37, 74 up to 222. As 37 leaves 1 when divided by 3, they pass through every
    // padding case.
    for (size_t len = 0; len <= bytes.size(); len += 37) {
        const std::string piece = bytes.substr(0, len);
        EXPECT_EQ(stdext::base64_decode(stdext::base64_encode(piece)), piece) << len;
    }
    // Both letters at the top of the alphabet appear.
    EXPECT_EQ(stdext::base64_encode("\xfb\xff"), "+/8=");
    // The 16 bits split into 62, 63 and, filled up with two zero bits, 60: '+', '/' and '8'.
    EXPECT_EQ(stdext::base64_decode("+/8="), std::optional<std::string>("\xfb\xff"));
}

TEST(StdextBase64, RejectsMalformedText)
{
    // Covers missing, surplus and misplaced padding, blanks and line ends, the URL alphabet and a
    // byte outside ASCII.
    for (const char* bad : {"Zg", "Zg=", "Z===", "Zm9v\n", " Zm9v", "Zm9v====", "Zg==Zg==", "Zm-v", "Zm_v",
                            "=Zm9", "Zm=v", "Zm9\xff"}) {
        EXPECT_EQ(stdext::base64_decode(bad), std::nullopt) << bad;
    }
}

// A decoder may refuse pad bits that are not zero (RFC 4648 section 3.5): only
// the one canonical text of each byte string decodes. The oracle: Python's
// strict decoding, kept only where Python's encoder gives the text back.
TEST(StdextBase64, RefusesNonZeroPadBits)
{
    // Neighbours differ only in unused bits: 'g' is 100000 and leaves four zero bits before "==",
    // while 'h' is 100001 and must be refused.
    const char* const texts[] = {"aGVsbG8=", "aGVsbG7=", "aGVsbG9=", "Zg==", "Zh==", "Zv==", "Zm8=", "Zm9=", "Zm+=",
                                 "AA==", "AB==", "AP==", "AAA=", "AAB=", "AAD=", "////", "//8=", "//9=", "/w==",
                                 "/x==", "Zm9vYmFy", "Zm9vYmF="};
    std::string script = "import binascii\nfor t in [";
    for (const char* t : texts)
        script += std::string("'") + t + "',";
    script += "]:\n    try:\n        b = binascii.a2b_base64(t, strict_mode=True)\n"
              "        print(b.hex() if binascii.b2a_base64(b, newline=False).decode() == t else '-')\n"
              "    except binascii.Error:\n        print('-')\n";
    const dvtest::CommandResult python = dvtest::runProgram({"python3", "-c", script});
    // An interpreter without strict_mode fails here instead of giving a wrong oracle.
    ASSERT_TRUE(python.ok()) << python.err;
    const std::string& expected = python.out;
    std::string got;
    for (const char* t : texts) {
        const std::optional<std::string> bytes = stdext::base64_decode(t);
        if (!bytes) {
            got += "-\n";
            continue;
        }
        static const char digits[] = "0123456789abcdef";
        // The unsigned type keeps c >> 4 within 0 to 15; a negative char would index before the
        // digits.
        for (unsigned char c : *bytes)
            got += {digits[c >> 4], digits[c & 15]};
        got += '\n';
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(stdext::base64_decode("aGVsbG7="), std::nullopt); // not "helln"
    // Every decoded text encodes back to itself.
    for (const char* t : texts)
        if (const auto bytes = stdext::base64_decode(t))
            EXPECT_EQ(stdext::base64_encode(*bytes), t);
}

} // namespace
