// libFuzzer target: the game connection's framing against a reference decoder
// written here from the wire layout (size field or block count, Adler-32 or
// sequence number with its compression bit, XTEA, inner length or padding
// count, raw deflate per message or as one continued stream). Input: an
// options byte, the XTEA key, then records of [kind][length u16][bytes]: an
// even kind is a received frame as it comes off the wire, an odd kind a body
// that our sender seals and both sides then read. Every frame must be refused
// by both or give both the same body; the first refusal ends the connection,
// as it does in the client.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include <zlib.h>

#include "base/core/gameinfo.h"
#include "base/stdext/exception.h"
#include "net/framing.h"
#include "net/inputmessage.h"
#include "net/outputmessage.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t BUFFER = 65536;

// Aborts with the line of the broken property.
#define check(ok) ((ok) ? void() : (std::fprintf(stderr, "property broken at line %d\n", __LINE__), std::abort()))

uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// The standard cipher, block by block: two little-endian words per block.
void referenceDecrypt(Bytes& data, const XteaKey& key)
{
    constexpr uint32_t delta = 0x9E3779B9;
    for (size_t at = 0; at + 8 <= data.size(); at += 8) {
        uint32_t v0 = le32(&data[at]), v1 = le32(&data[at + 4]);
        uint32_t sum = delta * 32;
        for (int i = 0; i < 32; ++i) {
            v1 -= (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
            sum -= delta;
            v0 -= (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
        }
        put32(&data[at], v0);
        put32(&data[at + 4], v1);
    }
}

class Reference
{
public:
    explicit Reference(const FrameOptions& options) : m_options(options)
    {
        std::memset(&m_stream, 0, sizeof m_stream);
        check(inflateInit2(&m_stream, -15) == Z_OK);
    }
    ~Reference() { inflateEnd(&m_stream); }

    // The bytes that follow the size field, or nullopt when it is refused.
    std::optional<uint32_t> rest(uint16_t field) const
    {
        const uint32_t rest = m_options.block ? field * 8u + 4 : field;
        const uint32_t maxHeader = m_options.block ? 7 : 8;
        const uint32_t room = BUFFER - (maxHeader - headerSize()) - 2;
        if (rest == 0 || rest > 65535 || rest > room)
            return std::nullopt;
        return rest;
    }

    // The body of the frame behind the size field, or nullopt when refused.
    // `sequence` receives the check field when sequence numbers are on.
    std::optional<Bytes> open(Bytes frame, uint32_t* sequence = nullptr)
    {
        bool compressed = false;
        if (m_options.sequenced || m_options.checksum) {
            if (frame.size() < 4)
                return std::nullopt;
            const uint32_t field = le32(frame.data());
            frame.erase(frame.begin(), frame.begin() + 4);
            if (m_options.sequenced) {
                compressed = (field & 0x80000000u) != 0;
                if (sequence)
                    *sequence = field;
            } else if (field != adler32(adler32(0, nullptr, 0), frame.data(), uInt(frame.size()))) {
                return std::nullopt;
            }
        }
        Bytes body;
        if (m_options.xtea && (frame.empty() || frame.size() % 8 != 0))
            return std::nullopt;
        if (m_options.xtea)
            referenceDecrypt(frame, m_options.key);
        if (m_options.block) {
            if (frame.empty() || frame[0] > 7 || frame[0] + 1u > frame.size())
                return std::nullopt;
            body.assign(frame.begin() + 1, frame.end() - frame[0]);
        } else if (m_options.xtea) {
            const uint32_t inner = frame[0] | frame[1] << 8;
            if (inner + 2 > frame.size())
                return std::nullopt;
            body.assign(frame.begin() + 2, frame.begin() + 2 + inner);
        } else {
            body = std::move(frame);
        }
        if (!compressed)
            return body;
        return inflateBody(std::move(body));
    }

private:
    uint32_t headerSize() const
    {
        const uint32_t check = m_options.checksum || m_options.sequenced ? 4 : 0;
        return m_options.block ? 3 + check : 2 + check + (m_options.xtea ? 2 : 0);
    }

    // One call with one byte more room than the message has: using it means
    // too big.
    int inflateOnce(Bytes& in, Bytes& out, int flush)
    {
        const uint32_t room = BUFFER - (m_options.block ? 7 : 8);
        out.assign(room + 1, 0);
        m_stream.next_in = in.data();
        m_stream.avail_in = uInt(in.size());
        m_stream.next_out = out.data();
        m_stream.avail_out = uInt(out.size());
        const int result = inflate(&m_stream, flush);
        out.resize(out.size() - m_stream.avail_out);
        return out.size() > room ? Z_MEM_ERROR : result;
    }

    std::optional<Bytes> inflateBody(Bytes body)
    {
        Bytes out;
        if (m_mode <= 1) {
            const int result = inflateOnce(body, out, Z_FINISH);
            if (out.size() == BUFFER - (m_options.block ? 7u : 8u) + 1)
                return std::nullopt;
            if (result == Z_STREAM_END && !out.empty()) {
                m_mode = 1;
                inflateReset(&m_stream);
                return out;
            }
            if (m_mode == 1)
                return std::nullopt;
            inflateReset(&m_stream);
            m_mode = 2;
        }
        static constexpr uint8_t tail[4] = {0, 0, 0xFF, 0xFF};
        if (body.size() < 4 || std::memcmp(body.data() + body.size() - 4, tail, 4) != 0) {
            if ((m_options.block ? 7u : 8u) + body.size() + 4 > BUFFER)
                return std::nullopt;
            body.insert(body.end(), tail, tail + 4);
        }
        const int result = inflateOnce(body, out, Z_SYNC_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
            return std::nullopt;
        if (out.empty())
            return std::nullopt;
        return out;
    }

    FrameOptions m_options;
    z_stream m_stream;
    int m_mode = 0;
};

// What Protocol does with a frame: the size field, its check, the rest
// appended behind it, then Framing::open. nullopt when refused.
std::optional<Bytes> ours(Framing& framing, InputMessage& message, const FrameOptions& options, const Bytes& wire,
                          bool& incomplete)
{
    message.reset();
    message.setHeaderSize(Framing::receiveHeaderSize(options));
    message.fillBuffer(wire.data(), 2);
    const uint32_t rest = Framing::frameRest(options, message.getU16());
    if (!Framing::restFits(rest, BUFFER - message.getReadPos()))
        return std::nullopt;
    if (wire.size() - 2 < rest) {
        incomplete = true;
        return std::nullopt;
    }
    message.fillBuffer(wire.data() + 2, rest);
    if (framing.open(message, options))
        return std::nullopt;
    const uint8_t* body = message.buffer() + message.getReadPos();
    return Bytes(body, body + message.getUnreadSize());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 17)
        return 0;
    FrameOptions options;
    options.block = data[0] & 1;
    options.checksum = data[0] & 2;
    options.sequenced = data[0] & 4;
    options.xtea = data[0] & 8;
    for (int i = 0; i < 4; ++i)
        options.key[i] = le32(data + 1 + 4 * i);
    standInGameInfo().setClientVersion(options.block ? 1405 : 1100);

    static InputMessage message;
    static OutputMessage out;
    Framing framing;
    Reference reference(options);
    uint32_t packetNumber = 0, sent = 0;
    size_t at = 17;
    while (at + 3 <= size) {
        const uint8_t kind = data[at];
        const size_t length = std::min<size_t>(data[at + 1] | data[at + 2] << 8, size - at - 3);
        Bytes piece(data + at + 3, data + at + 3 + length);
        at += 3 + length;
        bool sealed = kind & 1;
        if (sealed) {
            out.reset();
            out.addBytes(std::string_view(reinterpret_cast<const char*>(piece.data()), piece.size()));
            try {
                Framing::seal(out, options, packetNumber);
            } catch (const stdext::exception&) {
                return 0; // too big for the buffer
            }
            piece.assign(out.data(), out.data() + out.size());
        }
        if (piece.size() < 2)
            return 0;
        bool incomplete = false;
        const std::optional<Bytes> mine = ours(framing, message, options, piece, incomplete);
        const std::optional<uint32_t> rest = reference.rest(uint16_t(piece[0] | piece[1] << 8));
        if (!rest) {
            check(!mine && !incomplete);
            return 0;
        }
        if (piece.size() - 2 < *rest) {
            check(incomplete);
            return 0; // the connection waits for the rest
        }
        uint32_t sequence = 0;
        const std::optional<Bytes> theirs = reference.open(Bytes(piece.begin() + 2, piece.begin() + 2 + *rest), &sequence);
        check(mine.has_value() == theirs.has_value());
        if (!mine)
            return 0;
        check(*mine == *theirs);
        if (sealed && (!options.block || options.checksum || options.sequenced)) {
            // What we seal reads back as the body, numbered in order (the
            // block count leaves out the check field's 4 bytes, so the block
            // framing reads back whole only with that field on the wire).
            check(*mine == Bytes(data + at - length, data + at));
            check(!options.sequenced || sequence == sent);
            ++sent;
        }
    }
    return 0;
}
