// Typed reads and writes of game messages, their bounds, and the header
// fields the framing writes in front of the body.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/stdext/exception.h"
#include "base/stdext/string.h"
#include "netfixture.h"
#include "net/inputmessage.h"
#include "net/outputmessage.h"

namespace {

// Prints two digits per byte, high half first, so 0xAB becomes "ab" and results can be compared
// with plain text literals.
std::string hex(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    // The unsigned loop variable matters: where char is signed, a byte such as 0xAB would be
    // negative and c >> 4 would index before the table.
    for (const unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Inverse of hex for building input. An odd digit at the end is dropped, so "abc" gives the single
// byte 0xAB, and text that is not hex makes std::stoi throw.
std::string unhex(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out += static_cast<char>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16));
    return out;
}

// Runs the action and returns the text of the exception, or an empty string when it finished, so
// one comparison covers success and failure. Exceptions of other types pass through and fail the
// test.
std::string thrown(const std::function<void()>& action)
{
    try {
        action();
    } catch (const stdext::exception& e) {
        return e.what();
    }
    return {};
}

// These view whole literals, so data() is null-terminated and can be used as a C string in the
// table of InputMessage reads.
constexpr std::string_view EOF_TEXT = "InputMessage eof reached";
constexpr std::string_view OUT_FULL = "OutputMessage max buffer size reached";
constexpr std::string_view IN_FULL = "InputMessage max buffer size reached";

} // namespace

TEST(OutputMessage, HeaderSizeFollowsTheClientVersion)
{
    for (const auto& [version, offset] : {std::pair{1404, 8u}, std::pair{1405, 7u}, std::pair{0, 8u}}) {
        // Declared before the messages so that both are constructed while this client version is
        // in force.
        ClientVersion client(version);
        OutputMessage out;
        InputMessage in;
        EXPECT_EQ(out.getWritePos(), offset) << version;
        EXPECT_EQ(in.getReadPos(), offset) << version;
        EXPECT_EQ(in.getMessageSize(), 0u);
    }
}

TEST(OutputMessage, WritesAreLittleEndianAndStringsCarryTheirLength)
{
    struct Case
    {
        const char* name;
        std::function<void(OutputMessage&)> write;
        // Expected body in hex, two digits per byte, which is why the size check below halves its
        // length.
        const char* bytes;
    };
    const Case cases[] = {
        {"u8", [](OutputMessage& m) { m.addU8(0xAB); }, "ab"},
        {"u16", [](OutputMessage& m) { m.addU16(0x1234); }, "3412"},
        {"u32", [](OutputMessage& m) { m.addU32(0x01020304); }, "04030201"},
        {"u64", [](OutputMessage& m) { m.addU64(0x0102030405060708ull); }, "0807060504030201"},
        {"string", [](OutputMessage& m) { m.addString("abc"); }, "0300616263"},
        {"empty string", [](OutputMessage& m) { m.addString(""); }, "0000"},
        {"bytes", [](OutputMessage& m) { m.addBytes("ab"); }, "6162"},
        {"padding", [](OutputMessage& m) { m.addPaddingBytes(3, 0x7F); }, "7f7f7f"},
        {"no padding", [](OutputMessage& m) { m.addPaddingBytes(-2, 1); }, ""},
    };
    for (const Case& c : cases) {
        OutputMessage message;
        c.write(message);
        EXPECT_EQ(hex(message.getBuffer()), c.bytes) << c.name;
        EXPECT_EQ(message.getMessageSize(), std::string_view(c.bytes).size() / 2) << c.name;
        // Without a ClientVersion in scope the body starts at 8, so the write position is that
        // offset plus the bytes written.
        EXPECT_EQ(message.getWritePos(), 8 + message.getMessageSize()) << c.name;
    }
}

// Each write at the last positions of the buffer: fits exactly, or throws and
// leaves the message unchanged.
TEST(OutputMessage, WritesAtTheEndOfTheBuffer)
{
    struct Case
    {
        const char* name;
        // Bytes the write takes in the buffer. A string includes its two length bytes, so "abc"
        // counts as 5.
        uint32_t width;
        std::function<void(OutputMessage&)> write;
    };
    const Case cases[] = {
        {"u8", 1, [](OutputMessage& m) { m.addU8(1); }},
        {"u16", 2, [](OutputMessage& m) { m.addU16(1); }},
        {"u32", 4, [](OutputMessage& m) { m.addU32(1); }},
        {"u64", 8, [](OutputMessage& m) { m.addU64(1); }},
        {"string", 5, [](OutputMessage& m) { m.addString("abc"); }},
        {"bytes", 3, [](OutputMessage& m) { m.addBytes("abc"); }},
        {"padding", 6, [](OutputMessage& m) { m.addPaddingBytes(6, 0); }},
    };
    for (const Case& c : cases) {
        OutputMessage fits;
        // The write should end exactly at 65536: a u32 starts at 65532 and fills the last four
        // bytes.
        fits.setWritePos(65536 - c.width);
        EXPECT_EQ(thrown([&] { c.write(fits); }), "") << c.name;
        EXPECT_EQ(fits.getWritePos(), 65536u) << c.name;

        OutputMessage full;
        // One position later the last byte no longer fits: a u32 would start at 65533. The string
        // case starts at 65532, where its length bytes alone would fit, so the room for prefix and
        // text has to be checked before either is written.
        full.setWritePos(65536 - c.width + 1);
        EXPECT_EQ(thrown([&] { c.write(full); }), OUT_FULL) << c.name;
        EXPECT_EQ(full.getWritePos(), 65537 - c.width) << c.name;
        // setWritePos does not count as body, so a size of 0 shows that the failed write added
        // nothing.
        EXPECT_EQ(full.getMessageSize(), 0u) << c.name;
    }
    OutputMessage last;
    last.setWritePos(65535);
    last.addU8(1);
    EXPECT_EQ(thrown([&] { last.addU8(1); }), OUT_FULL); // 65,536 is past the end, never wraps to 0
}

TEST(OutputMessage, OversizedStrings)
{
    // One message serves all four attempts, which works only because a refused string leaves the
    // write position at 8. The length limit is tested first: 65537 breaks it, while 65536 passes
    // it and then fails for lack of room. The longest string that fits is 65526, since 8 + 2 +
    // 65526 = 65536.
    OutputMessage message;
    EXPECT_EQ(thrown([&] { message.addString(std::string(65537, 'x')); }), "string length > 65536");
    EXPECT_EQ(thrown([&] { message.addString(std::string(65536, 'x')); }), OUT_FULL);
    EXPECT_EQ(thrown([&] { message.addString(std::string(65527, 'x')); }), OUT_FULL);
    EXPECT_EQ(thrown([&] { message.addString(std::string(65526, 'x')); }), "");
    EXPECT_EQ(message.getWritePos(), 65536u);
}

TEST(OutputMessage, HeaderFields)
{
    OutputMessage padded;
    // The 13 body bytes and the amount byte in front make 14, so two zero bytes are appended to
    // reach 16 and the amount reads 02. The 26 ones expected below are the hex digits of the 13
    // bytes of 0x11.
    padded.addBytes(std::string(13, '\x11'));
    padded.writePaddingAmount();
    EXPECT_EQ(padded.getMessageSize(), 16u);
    EXPECT_EQ(hex(padded.getBuffer()), "02" + std::string(26, '1') + "0000");

    OutputMessage blocks;
    // Twenty body bytes give a count of 2, stored as a little-endian u16 in front of the body,
    // hence the look at the first two bytes only.
    blocks.addBytes(std::string(20, '\0'));
    blocks.writeBlockCount();
    EXPECT_EQ(hex(blocks.getBuffer().substr(0, 2)), "0200");

    OutputMessage sized;
    // Header fields are put in front of what is already there, so the call order sets the layout.
    // The checksum comes first and covers the three body bytes; the size comes last and counts
    // checksum and body, 4 + 3 = 7.
    sized.addBytes("\x01\x02\x03");
    sized.writeChecksum();
    sized.writeMessageSize();
    EXPECT_EQ(hex(sized.getBuffer()), "0700" "07000d00" "010203"); // zlib.adler32(b"\x01\x02\x03") == 0x000d0007

    OutputMessage sequenced;
    sequenced.writeSequence(0x11223344);
    EXPECT_EQ(hex(sequenced.getBuffer()), "44332211");
}

TEST(OutputMessage, HeaderWritesCheckTheRoomInFront)
{
    ClientVersion client(1405); // 7 bytes in front of the body
    OutputMessage message;
    message.addU8(1);
    // Each header field uses up room in front: the sequence takes 4 of the 7 bytes and the size
    // takes 2, leaving the header at position 1. Another two-byte size must then be refused
    // without moving the header.
    message.writeSequence(1);
    message.writeMessageSize();
    EXPECT_EQ(message.getHeaderPos(), 1u);
    EXPECT_EQ(thrown([&] { message.writeMessageSize(); }), "OutputMessage no room for the header");
    message.writePaddingAmount(); // one byte still fits in front
    EXPECT_EQ(message.getHeaderPos(), 0u);
    EXPECT_NE(thrown([&] { message.writePaddingAmount(); }), "");
    EXPECT_NE(thrown([&] { message.writeChecksum(); }), "");
}

TEST(OutputMessage, UncheckedSizesNeverReadPastTheBuffer)
{
    OutputMessage message;
    // The setter accepts a size larger than the buffer, so the users of that size have to limit
    // it. getBuffer cuts the view at the end of the buffer, and writeChecksum throws instead of
    // summing bytes beyond it.
    message.setMessageSize(100000);
    EXPECT_EQ(message.getBuffer().size(), 65536u - 8);
    EXPECT_EQ(thrown([&] { message.writeChecksum(); }), OUT_FULL);
    // A position already past the end must also be refused. Unsigned room computed as 65536 -
    // 70000 would wrap to a huge number and let the write through.
    message.setWritePos(70000);
    EXPECT_EQ(thrown([&] { message.addU8(1); }), OUT_FULL);
}

TEST(OutputMessage, SetBufferReplacesTheBody)
{
    OutputMessage message;
    message.addU32(7);
    // The four bytes already written are discarded, not appended to, so the write position goes
    // back from 12 to 8 + 2 = 10.
    message.setBuffer("xy");
    EXPECT_EQ(message.getBuffer(), "xy");
    EXPECT_EQ(message.getWritePos(), 10u);
}

TEST(InputMessage, Reads)
{
    struct Case
    {
        const char* name;
        const char* bytes;
        std::function<std::string(InputMessage&)> read;
        // Either the value as text or the exception text, since both end up in the same result
        // string.
        std::string expected;
        int readSize; // read position afterwards, from the header
    };
    // A double is a byte of decimal places and a u32 offset by 2147483647: 02 with 0x80000095
    // gives 150 / 100 = 1.5, and 01 with 0x7fffff69 gives -150 / 10 = -15. A string that announces
    // 10 bytes but has 4 fails after its length was consumed, so the position stays at 2. Skipping
    // past the end does not throw by itself; the next read does.
    const Case cases[] = {
        {"u8", "ab", [](InputMessage& m) { return std::to_string(m.getU8()); }, "171", 1},
        {"u16", "3412", [](InputMessage& m) { return std::to_string(m.getU16()); }, "4660", 2},
        {"u32", "04030201", [](InputMessage& m) { return std::to_string(m.getU32()); }, "16909060", 4},
        {"u64", "0807060504030201", [](InputMessage& m) { return std::to_string(m.getU64()); }, "72623859790382856", 8},
        {"i64", "feffffffffffffff", [](InputMessage& m) { return std::to_string(m.getI64()); }, "-2", 8},
        {"string", "0300616263", [](InputMessage& m) { return m.getString(); }, "abc", 5},
        {"double", "0295000080", [](InputMessage& m) { return std::to_string(m.getDouble()); }, "1.500000", 5},
        {"negative double", "0169ffff7f", [](InputMessage& m) { return std::to_string(m.getDouble()); }, "-15.000000", 5},
        {"peek", "ab", [](InputMessage& m) { return std::to_string(m.peekU8()); }, "171", 0},
        {"peek u32", "04030201", [](InputMessage& m) { return std::to_string(m.peekU32()); }, "16909060", 0},
        {"u16 of one byte", "ab", [](InputMessage& m) { return std::to_string(m.getU16()); }, EOF_TEXT.data(), 0},
        {"string too long", "0a0061626364", [](InputMessage& m) { return m.getString(); }, EOF_TEXT.data(), 2},
        {"peek past", "ab", [](InputMessage& m) { return std::to_string(m.peekU64()); }, EOF_TEXT.data(), 0},
        {"skip past", "abcd", [](InputMessage& m) { m.skipBytes(5); return std::to_string(m.getU8()); }, EOF_TEXT.data(), 5},
        {"skip to the end", "abcd", [](InputMessage& m) { m.skipBytes(2); return std::to_string(m.eof()); }, "1", 2},
    };
    for (const Case& c : cases) {
        InputMessage message;
        const std::string bytes = unhex(c.bytes);
        message.fillBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        std::string result;
        // Caught here instead of through thrown() because the returned value is needed too. The
        // position is then checked on both paths.
        try {
            result = c.read(message);
        } catch (const stdext::exception& e) {
            result = e.what();
        }
        EXPECT_EQ(result, c.expected) << c.name;
        EXPECT_EQ(message.getReadSize(), c.readSize) << c.name;
    }
}

TEST(InputMessage, AFailedReadLeavesTheByteForTheNextOne)
{
    InputMessage message;
    const uint8_t byte = 0x5A;
    message.fillBuffer(&byte, 1);
    // The bounds check must come before the position moves, otherwise the single byte would be
    // lost to the getU8 that follows.
    EXPECT_EQ(thrown([&] { message.getU16(); }), EOF_TEXT);
    EXPECT_EQ(message.getU8(), 0x5A);
    EXPECT_TRUE(message.eof());
}

TEST(InputMessage, PeekBytes)
{
    InputMessage message;
    message.setBuffer("");
    const uint8_t bytes[] = {1, 2, 3};
    message.fillBuffer(bytes, 3);
    // Peeking is limited to what is left and does not advance, so the next call starts at 1 again.
    // A negative count gives an empty result instead of turning into a huge unsigned size.
    EXPECT_EQ(message.peekBytes(10), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(message.peekBytes(2), (std::vector<uint8_t>{1, 2}));
    EXPECT_TRUE(message.peekBytes(-1).empty());
    // This moves the read position beyond the three bytes. The unread size must then be 0, not 3 -
    // 10 wrapped around.
    message.skipBytes(10);
    EXPECT_TRUE(message.peekBytes(10).empty());
    EXPECT_EQ(message.getUnreadSize(), 0u);
}

TEST(InputMessage, SetBufferBoundaries)
{
    InputMessage message;
    message.setBuffer("ab");
    EXPECT_EQ(message.getBuffer(), "ab");
    // setBuffer leaves the read position behind the body, so nothing counts as unread although
    // getBuffer returns it.
    EXPECT_TRUE(message.eof());

    // The body starts at 8: 65,528 bytes fit, one more does not and leaves the message as it was.
    const std::string fits(65528, 'f');
    EXPECT_EQ(thrown([&] { message.setBuffer(fits); }), "");
    EXPECT_EQ(message.getMessageSize(), 65528u);
    // Here 8 + 65529 = 65537 is one too many. The size has to be checked before anything is
    // copied, or the earlier body would be damaged.
    EXPECT_EQ(thrown([&] { message.setBuffer(fits + "x"); }), IN_FULL);
    EXPECT_EQ(message.getMessageSize(), 65528u);
    EXPECT_EQ(message.getBuffer(), fits);
    EXPECT_EQ(thrown([&] { message.setBuffer(std::string(65536, 'x')); }), IN_FULL);
    EXPECT_EQ(thrown([&] { message.setBuffer(std::string(65537, 'x')); }), IN_FULL);
}

TEST(InputMessage, FillBufferBoundaries)
{
    InputMessage message;
    // A header of 8 bytes moves the start of the message to the beginning of the buffer, so the
    // full 65536 bytes can be filled. It is also the largest header accepted, as the attempt with
    // 9 at the end shows.
    message.setHeaderSize(8);
    std::string bytes(65536, '\0');
    // The refusal must leave the message empty, because the next call needs the entire buffer.
    EXPECT_EQ(thrown([&] { message.fillBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), 65537); }), IN_FULL);
    EXPECT_EQ(thrown([&] { message.fillBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), 65536); }), "");
    EXPECT_EQ(message.getMessageSize(), 65536u);
    // Leaves one byte, at the last buffer position, so the first read succeeds and the second has
    // to fail.
    message.skipBytes(65535);
    EXPECT_EQ(message.getU8(), 0);
    EXPECT_EQ(thrown([&] { message.getU8(); }), EOF_TEXT);
    EXPECT_THROW(message.setHeaderSize(9), stdext::exception);
}

TEST(InputMessage, ReadChecksum)
{
    InputMessage message;
    message.setHeaderSize(4);
    // The first four bytes are the little-endian Adler-32, 0x000d0007, of the body 01 02 03.
    // Reading it moves past those bytes, so the next read returns the first body byte.
    const std::string frame = unhex("07000d00010203");
    message.fillBuffer(reinterpret_cast<const uint8_t*>(frame.data()), frame.size());
    EXPECT_TRUE(message.readChecksum());
    EXPECT_EQ(message.getU8(), 1);

    InputMessage bad;
    // The stored checksum is one higher than the real one. A mismatch is reported by returning
    // false, not by throwing.
    const std::string wrong = unhex("08000d00010203");
    bad.fillBuffer(reinterpret_cast<const uint8_t*>(wrong.data()), wrong.size());
    EXPECT_FALSE(bad.readChecksum());
}

TEST(InputMessage, DecryptRsaRefusesBadCounts)
{
    InputMessage message;
    message.setBuffer("");
    const uint8_t bytes[4] = {};
    message.fillBuffer(bytes, 4);
    // With 4 unread bytes, -1 and 5 lie just outside the accepted range, and the two extremes
    // would overflow if simply added to a position. Each is refused before any byte is consumed.
    for (const int32_t count : {-1, 5, INT32_MAX, INT32_MIN})
        EXPECT_EQ(thrown([&] { message.decryptRsa(count); }), EOF_TEXT) << count;
    EXPECT_EQ(message.getReadSize(), 0);
}

TEST(InputMessage, RepeatedSkipsNeverWrapBackIntoTheMessage)
{
    InputMessage message;
    const uint8_t byte = 1;
    message.fillBuffer(&byte, 1);
    // The skips add up to 70000 * 65535 = 4,587,450,000, more than 2^32, so a plain 32-bit
    // position would wrap. It has to stay past the end for the read to fail and eof to hold.
    for (int i = 0; i < 70000; ++i)
        message.skipBytes(65535);
    EXPECT_EQ(thrown([&] { message.getU8(); }), EOF_TEXT);
    EXPECT_TRUE(message.eof());
}
