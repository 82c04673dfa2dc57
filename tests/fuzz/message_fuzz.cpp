// libFuzzer target: InputMessage and OutputMessage operations against a model
// of the message's bytes. Each read returns the bytes the model holds at its
// position or fails exactly where the model runs out, with "InputMessage eof
// reached" and the position where the model says (a failed string read has
// passed its length field); reads never change the message. Each write adds
// the model's bytes or fails at the end of the buffer and changes nothing.
// The written message then reads back field by field.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/stdext/exception.h"
#include "net/inputmessage.h"
#include "net/outputmessage.h"

namespace {

// Cuts the input in two: a message of up to 1023 bytes, then a stream of operation codes with
// their operands. readOps runs that stream against an InputMessage holding the message, and
// writeOps runs the same stream, from a copy starting at the same byte, against an empty
// OutputMessage. Both perform an operation on the real object, work out the outcome separately on
// a plain string with a position, and compare the two after every step. writeOps also records the
// fields that went in, which readBack then takes out of the finished buffer in the same order. A
// mismatch ends in abort.
constexpr int64_t BUFFER = InputMessage::BUFFER_MAXSIZE;

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// Cursor over the fuzz input that never fails: past the end it yields zeros or a shorter piece, so
// an operation whose operands are cut off still runs. Copying it copies the position, and the
// copies then advance separately.
class Bytes
{
public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool empty() const { return m_pos >= m_size; }
    uint8_t u8() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    uint16_t u16() { return uint16_t(u8() | u8() << 8); }
    // The first byte is the lowest: 34 12 with width 2 gives 0x1234.
    uint64_t uN(int width)
    {
        uint64_t v = 0;
        for (int i = 0; i < width; ++i)
            v |= uint64_t(u8()) << (8 * i);
        return v;
    }
    // The view points into the input itself, so it is good only as long as that data. Asking for
    // more than is left returns the rest, possibly nothing.
    std::string_view take(size_t n)
    {
        n = std::min(n, m_size - std::min(m_pos, m_size));
        const std::string_view piece(reinterpret_cast<const char*>(m_data + m_pos), n);
        m_pos += n;
        return piece;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Runs f; true when it threw stdext::exception with exactly this text.
template<typename F>
bool throws(F&& f, std::string_view text)
{
    try {
        f();
    } catch (const stdext::exception& e) {
        check(e.what() == text);
        return true;
    }
    return false;
}

constexpr std::string_view kEof = "InputMessage eof reached";
constexpr std::string_view kFull = "OutputMessage max buffer size reached";

struct InputModel
{
    std::string bytes;
    int64_t base = 0; // the header position: read positions are relative to it
    int64_t rel = 0;

    // Both ends count: the message's own and the buffer's. With 10 bytes and rel 8, two bytes fit
    // and four do not. A skip can leave rel past the end, and then even a length of 0 is refused.
    bool canRead(int64_t n) const { return n >= 0 && rel + n <= int64_t(bytes.size()) && base + rel + n <= BUFFER; }
    // Indexes without a range check, so canRead must have accepted the same width first.
    uint64_t at(int64_t pos, int width) const
    {
        uint64_t v = 0;
        for (int i = 0; i < width; ++i)
            v |= uint64_t(uint8_t(bytes[size_t(pos + i)])) << (8 * i);
        return v;
    }
};

uint64_t readWidth(InputMessage& in, int width, bool peek)
{
    switch (width) {
    case 1: return peek ? in.peekU8() : in.getU8();
    case 2: return peek ? in.peekU16() : in.getU16();
    case 4: return peek ? in.peekU32() : in.getU32();
    default: return peek ? in.peekU64() : in.getU64();
    }
}

// Codes 0 to 3 get and 4 to 7 peek an integer: code 6 is a peek of widths[2], 4 bytes. Code 8
// reads a string, 9 a double, 10 skips and 11 peeks raw bytes. The step limit bounds the time a
// long input can take.
void readOps(InputMessage& in, InputModel& m, Bytes& ops)
{
    static constexpr int widths[] = {1, 2, 4, 8};
    for (int step = 0; step < 512 && !ops.empty(); ++step) {
        const uint8_t op = ops.u8() % 12;
        if (op < 8) {
            const int width = widths[op % 4];
            const bool peek = op >= 4;
            uint64_t value = 0;
            const bool failed = throws([&] { value = readWidth(in, width, peek); }, kEof);
            check(failed == !m.canRead(width));
            if (!failed) {
                check(value == m.at(m.rel, width));
                // A peek, like a failed read, must leave the position where it was; the check
                // after the step would catch a move.
                if (!peek)
                    m.rel += width;
            }
        } else if (op == 8) {
            std::string text;
            const bool failed = throws([&] { text = in.getString(); }, kEof);
            bool expectFail = !m.canRead(2);
            if (!expectFail) {
                const int64_t length = int64_t(m.at(m.rel, 2));
                // The model moves past the length before testing the body, because a string whose
                // body is missing still leaves the reader behind its two length bytes.
                m.rel += 2;
                expectFail = !m.canRead(length);
                if (!expectFail) {
                    check(text == m.bytes.substr(size_t(m.rel), size_t(length)));
                    m.rel += length;
                }
            }
            check(failed == expectFail);
        } else if (op == 9) {
            double value = 0;
            const bool failed = throws([&] { value = in.getDouble(); }, kEof);
            bool expectFail = !m.canRead(1);
            if (!expectFail) {
                // A double is a precision byte and a 4-byte number offset by 0x7FFFFFFF. Precision
                // 2 with 0x80000095 gives mantissa 150, hence 1.5. If only the precision byte is
                // there, the position stays after it.
                const int precision = int(m.at(m.rel, 1));
                m.rel += 1;
                expectFail = !m.canRead(4);
                if (!expectFail) {
                    const int32_t mantissa = int32_t(uint32_t(m.at(m.rel, 4) - 0x7FFFFFFFu)); // taken as signed
                    m.rel += 4;
                    const double expected = double(mantissa) * std::pow(10.0, -precision);
                    // The tolerance is relative, since the reader may scale the mantissa by
                    // another route and round differently in the last digits.
                    check(std::fabs(value - expected) <= 1e-9 * std::fabs(expected) || value == expected);
                }
            }
            check(failed == expectFail);
        } else if (op == 10) {
            const uint16_t count = ops.u16();
            in.skipBytes(count);
            // A skip is expected not to throw even when it passes the end; the absolute position
            // just stops at twice the buffer size. Later reads then have to fail.
            m.rel = std::min<int64_t>(m.base + m.rel + count, 2 * BUFFER) - m.base;
        } else {
            const int64_t count = int16_t(ops.u16());
            const std::vector<uint8_t> got = in.peekBytes(count);
            const int64_t unread = std::max<int64_t>(0, int64_t(m.bytes.size()) - m.rel);
            // A peek of raw bytes shortens instead of failing: a count of -3 gives nothing, and
            // 100 with 7 unread gives 7.
            const int64_t n = std::max<int64_t>(0, std::min({count, unread, BUFFER - (m.base + m.rel)}));
            check(got.size() == size_t(n));
            check(n == 0 || std::memcmp(got.data(), m.bytes.data() + m.rel, size_t(n)) == 0);
        }
        check(int64_t(in.getReadPos()) == m.base + m.rel);
        check(in.getBuffer() == m.bytes);
        check(in.eof() == (m.rel >= int64_t(m.bytes.size())));
        check(int64_t(in.getUnreadSize()) == std::max<int64_t>(0, int64_t(m.bytes.size()) - m.rel));
    }
}

struct Field
{
    int kind; // 1, 2, 4, 8: an integer; 0: a string; -1: raw bytes
    uint64_t value;
    std::string text; // the bytes it adds
};

// The outcome is predicted from need, the bytes the operation would add, and field.text must end
// up as exactly those bytes.
void writeOps(OutputMessage& out, std::vector<Field>& fields, Bytes& ops)
{
    std::string model;
    const int64_t start = out.getWritePos();
    for (int step = 0; step < 256 && !ops.empty(); ++step) {
        const uint8_t op = ops.u8() % 7;
        int64_t need = 0;
        Field field{};
        bool failed = false;
        if (op < 4) {
            const int width = 1 << op;
            field = {width, ops.uN(width), {}};
            need = width;
            failed = throws([&] {
                switch (width) {
                case 1: out.addU8(uint8_t(field.value)); break;
                case 2: out.addU16(uint16_t(field.value)); break;
                case 4: out.addU32(uint32_t(field.value)); break;
                default: out.addU64(field.value); break;
                }
            }, kFull);
            for (int i = 0; i < width; ++i)
                field.text += char(field.value >> (8 * i));
        } else if (op == 4 || op == 5) {
            field.kind = op == 4 ? 0 : -1;
            field.text = std::string(ops.take(ops.u8()));
            if (op == 4) {
                need = int64_t(field.text.size()) + 2;
                failed = throws([&] { out.addString(field.text); }, kFull);
                // The length goes in front only after addString has had the bare text; the model
                // needs it because the message stores it.
                field.text = std::string{char(field.text.size()), char(field.text.size() >> 8)} + field.text;
            } else {
                need = int64_t(field.text.size());
                failed = throws([&] { out.addBytes(field.text); }, kFull);
            }
        } else {
            const uint16_t count = ops.u16();
            const uint8_t byte = ops.u8();
            field = {-1, 0, std::string(count, char(byte))};
            need = count;
            failed = throws([&] { out.addPaddingBytes(count, byte); }, kFull);
        }
        // Filling the buffer to its last byte is still a success; one byte more must throw. A
        // refused field is not recorded, so readBack does not look for it.
        check(failed == (start + int64_t(model.size()) + need > BUFFER));
        if (!failed) {
            model += field.text;
            fields.push_back(std::move(field));
        }
        check(out.getBuffer() == model);
        check(int64_t(out.getWritePos()) == start + int64_t(model.size()));
        check(out.getMessageSize() == model.size());
    }
}

void readBack(const std::string& bytes, const std::vector<Field>& fields)
{
    InputMessage in;
    in.fillBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()));
    for (const Field& f : fields) {
        if (f.kind > 0) {
            // Width 8 has its own case because shifting a 64-bit value by 64 is undefined.
            const uint64_t mask = f.kind == 8 ? ~0ull : (1ull << (8 * f.kind)) - 1;
            check(readWidth(in, f.kind, false) == (f.value & mask));
        } else if (f.kind == 0) {
            check(in.getString() == f.text.substr(2));
        } else {
            const std::vector<uint8_t> got = in.peekBytes(int64_t(f.text.size()));
            check(std::string(got.begin(), got.end()) == f.text);
            // peekBytes does not advance, so the field is skipped before the next one is read.
            in.skipBytes(uint32_t(f.text.size()));
        }
    }
    check(in.eof());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bytes input(data, size);
    const std::string_view message = input.take(input.u16() % 1024);

    InputMessage in;
    in.fillBuffer(reinterpret_cast<const uint8_t*>(message.data()), uint32_t(message.size()));
    // The header position is taken after fillBuffer, and the model's rel of 0 stands for it.
    InputModel model{std::string(message), in.getHeaderPos(), 0};
    check(in.getReadPos() == in.getHeaderPos());
    Bytes readStream = input;
    readOps(in, model, readStream);

    OutputMessage out;
    std::vector<Field> fields;
    Bytes writeStream = input;
    writeOps(out, fields, writeStream);
    readBack(out.getBuffer(), fields);
    return 0;
}
