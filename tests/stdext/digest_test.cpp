// CRC-32 against Python's zlib.crc32 and the check value of "123456789";
// SHA-256 against the FIPS 180-2 examples and Python's hashlib.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/stdext/digest.h"
#include "support/support.h"

using namespace dvtest;

namespace {

// Texts that cross zlib's and SHA-256's block sizes, with every byte value.
std::vector<std::string> samples()
{
    std::string allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes += static_cast<char>(i);
    std::string spread(300001, '\0');
    // The multiplication and shift give a varied pattern that is the same in every run, so a
    // mismatch can be repeated. The length 300001 is odd and leaves a partial last block.
    for (size_t i = 0; i < spread.size(); ++i)
        spread[i] = static_cast<char>((i * 2654435761u) >> 11);
    // SHA-256 padding needs one marker byte and eight length bytes: 55 + 1 + 8 = 64 just fits one
    // block, 56 spills into a second, and 64 leaves the padding a block of its own.
    return {"", "a", std::string(55, 'x'), std::string(56, 'x'), std::string(64, 'x'), allBytes, spread};
}

// Evaluates a Python expression once per text, with d bound to the bytes, in a single interpreter
// run. Line i of the result belongs to texts[i]. The expression sits inside a single-quoted shell
// argument, so it must not contain a single quote.
std::vector<std::string> pythonDigests(const char* expression, const std::vector<std::string>& texts)
{
    TempDir dir("digest");
    std::vector<std::string> files;
    for (size_t i = 0; i < texts.size(); ++i) {
        // The texts travel as files because a command-line argument cannot hold NUL bytes.
        files.push_back((dir / std::to_string(i)).string());
        writeFile(files.back(), texts[i]);
    }
    std::string command = std::string("/usr/bin/python3 -c 'import sys, zlib, hashlib\nfor f in sys.argv[1:]:\n"
                                      " d = open(f, \"rb\").read()\n print(") +
                          expression + ")'";
    for (const auto& file : files)
        command += " " + quote(file);
    return lines(sh(command));
}

} // namespace

TEST(Digest, Crc32CheckValueAndHexForms)
{
    EXPECT_EQ(stdext::crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(stdext::crc32(""), 0u);
    // No leading zeros, either case.
    EXPECT_EQ(stdext::crc32_hex("c"), "6b9df6f");
    EXPECT_EQ(stdext::crc32_hex("c", true), "6B9DF6F");
}

TEST(Digest, Crc32MatchesZlib)
{
    const auto texts = samples();
    const auto expected = pythonDigests("\"%x\" % zlib.crc32(d)", texts);
    // A failed Python run yields too few lines, so the count is asserted before expected is
    // indexed.
    ASSERT_EQ(expected.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(stdext::crc32_hex(texts[i]), expected[i]) << texts[i].size();
}

TEST(Digest, Sha256FipsExamples)
{
    EXPECT_EQ(stdext::sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(stdext::sha256_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(stdext::sha256_hex(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    const auto digest = stdext::sha256("abc");
    ASSERT_TRUE(digest);
    // These are the first and last hex pairs of the "abc" digest above: bytes are stored in text
    // order.
    EXPECT_EQ((*digest)[0], 0xBA);
    EXPECT_EQ((*digest)[31], 0xAD);
}

TEST(Digest, Sha256MatchesHashlib)
{
    const auto texts = samples();
    const auto expected = pythonDigests("hashlib.sha256(d).hexdigest()", texts);
    ASSERT_EQ(expected.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(stdext::sha256_hex(texts[i]), expected[i]) << texts[i].size();
}
