// Runs of typed writes and reads that reach the end of the buffer part-way.
// Built with full optimisation (see CMakeLists.txt): the compiler then inlines
// the calls of a run and keeps the position in a register between them, and
// the state a throw leaves must still be the one from before the failing call.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/stdext/exception.h"
#include "net/inputmessage.h"
#include "net/outputmessage.h"

namespace {

constexpr uint32_t End = 65536;
constexpr uint32_t Widths[] = {1, 2, 4, 8};

// Field k of a run carries the value k * 0x0101010101010101 + 0x8070605040302010,
// cut to its width.
uint64_t fieldValue(uint64_t k) { return k * 0x0101010101010101ull + 0x8070605040302010ull; }

// Appends the little-endian bytes of a field, written out by shifts.
void appendLittleEndian(std::string& out, uint64_t value, uint32_t width)
{
    for (uint32_t i = 0; i < width; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint64_t cut(uint64_t value, uint32_t width) { return width == 8 ? value : value & ((1ull << (8 * width)) - 1); }

} // namespace

// Starting at each of the last 40 positions, u8/u16/u32/u64 fields are written
// until one does not fit: every field before it is in the buffer, and the
// position, the size and the bytes are those after the last field that fit.
TEST(OutputMessageRun, ThrowLeavesTheStateAfterTheLastFieldThatFit)
{
    auto message = std::make_unique<OutputMessage>();
    for (uint32_t start = End - 40; start < End; ++start) {
        message->reset();
        message->setWritePos(start);
        uint64_t k = 0;
        std::string what;
        try {
            for (;; k += 4) {
                message->addU8(uint8_t(fieldValue(k)));
                message->addU16(uint16_t(fieldValue(k + 1)));
                message->addU32(uint32_t(fieldValue(k + 2)));
                message->addU64(fieldValue(k + 3));
            }
        } catch (const stdext::exception& e) {
            what = e.what();
        }
        EXPECT_EQ(what, "OutputMessage max buffer size reached") << start;

        std::string expected;
        uint32_t pos = start;
        for (uint64_t f = 0;; ++f) {
            const uint32_t width = Widths[f % 4];
            if (pos + width > End)
                break;
            appendLittleEndian(expected, fieldValue(f), width);
            pos += width;
        }
        EXPECT_EQ(message->getWritePos(), pos) << start;
        EXPECT_EQ(message->getMessageSize(), pos - start) << start;
        const std::string written(reinterpret_cast<const char*>(message->buffer()) + start, pos - start);
        EXPECT_EQ(written, expected) << start;
    }
}

// A message of n bytes read as u8/u16/u32/u64 fields until one passes the
// end: the values match the bytes, and the read position is where the first
// field that did not fit begins.
TEST(InputMessageRun, ThrowLeavesThePositionAfterTheLastFieldRead)
{
    std::vector<uint8_t> bytes(200);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    auto message = std::make_unique<InputMessage>();
    for (uint32_t size = 0; size <= 64; ++size) {
        message->reset();
        message->fillBuffer(bytes.data(), size);
        std::vector<uint64_t> got;
        std::string what;
        try {
            for (;;) {
                got.push_back(message->getU8());
                got.push_back(message->getU16());
                got.push_back(message->getU32());
                got.push_back(message->getU64());
            }
        } catch (const stdext::exception& e) {
            what = e.what();
        }
        EXPECT_EQ(what, "InputMessage eof reached") << size;

        std::vector<uint64_t> expected;
        uint32_t at = 0;
        for (size_t f = 0;; ++f) {
            const uint32_t width = Widths[f % 4];
            if (at + width > size)
                break;
            uint64_t value = 0;
            for (uint32_t i = 0; i < width; ++i)
                value |= uint64_t(bytes[at + i]) << (8 * i);
            expected.push_back(cut(value, width));
            at += width;
        }
        EXPECT_EQ(got, expected) << size;
        EXPECT_EQ(message->getReadPos(), message->getHeaderPos() + at) << size;
        EXPECT_EQ(message->getUnreadSize(), size - at) << size;
    }
}
