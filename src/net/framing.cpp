/*
 * Wraps outgoing game messages in their header layers and takes those layers off received ones.
 * Sealing works from the inside out: padding count or inner length, XTEA, sequence number or
 * checksum, and the outer size last. Opening goes the other way, cuts the message size down to the
 * body, and inflates it if the frame was marked compressed. Sealing needs no object, but opening
 * depends on the zlib stream and mode kept between frames, so received frames must be opened in
 * order.
 */
#include "net/framing.h"

#include <array>
#include <cstring>

#include <fmt/format.h>
#include <zlib.h>

#include "base/stdext/exception.h"
#include "net/inputmessage.h"
#include "net/outputmessage.h"

namespace {

constexpr uint8_t SYNC_TAIL[4] = {0x00, 0x00, 0xFF, 0xFF};

// Inflated bodies land here first; one area for every protocol (logic thread only).
uint8_t* inflateArea()
{
    static std::array<uint8_t, InputMessage::BUFFER_MAXSIZE> area;
    return area.data();
}

std::string headerHex(const InputMessage& message)
{
    std::string text;
    for (uint32_t at = message.getHeaderPos(); at < message.getMaxHeaderSize(); ++at)
        text += fmt::format("{:02X} ", message.buffer()[at]);
    return text;
}

Framing::Refusal refusal(std::string reason)
{
    return {std::move(reason), false};
}

void xteaEncrypt(OutputMessage& message, const FrameOptions& options)
{
    if (!options.block)
        message.writeMessageSize(); // the inner length
    // XTEA works on 8-byte blocks: a size of 13 leaves a rest of 5 and gets 3 padding bytes,
    // making 16, while a size of 16 gets none.
    if (const uint32_t rest = message.getMessageSize() % 8)
        message.addPaddingBytes(8 - rest);
    // Scripts may have set the size by hand: never encrypt past the buffer.
    if (uint64_t(message.getHeaderPos()) + message.getMessageSize() > OutputMessage::BUFFER_MAXSIZE)
        throw stdext::exception("OutputMessage max buffer size reached");
    ::xteaEncrypt(message.buffer() + message.getHeaderPos(), message.getMessageSize(), options.key);
}

} // namespace

Framing::Framing() : m_inflateStream(std::make_unique<z_stream>())
{
    std::memset(m_inflateStream.get(), 0, sizeof(z_stream));
    // Negative window bits mean raw deflate without a zlib header or trailer, here with a 32 KB
    // window.
    if (inflateInit2(m_inflateStream.get(), -15) != Z_OK)
        throw stdext::exception("zlib inflate initialisation failed");
}

Framing::~Framing()
{
    inflateEnd(m_inflateStream.get());
}

// The 32-bit field counts whenever it is on the wire, sequence number or
// checksum, so that the body lands at the body offset.
uint32_t Framing::receiveHeaderSize(const FrameOptions& options)
{
    // Plain framing with checksum and XTEA gives 2 + 4 + 2 = 8: size, check field, inner length.
    // Block framing gives 3 + 4 = 7, the 3 being the block count and the one-byte padding count.
    const uint32_t check = (options.checksum || options.sequenced) ? CHECK_FIELD : 0;
    if (options.block)
        return 3 + check;
    return 2 + check + (options.xtea ? 2 : 0);
}

uint32_t Framing::frameRest(const FrameOptions& options, uint16_t field)
{
    // A block count leaves out the check field: a field of 3 means 3 * 8 + 4 = 28 more bytes.
    return options.block ? uint32_t(field) * 8 + CHECK_FIELD : field;
}

void Framing::seal(OutputMessage& message, const FrameOptions& options, uint32_t& packetNumber)
{
    // The padding count lies inside the encrypted part, so it has to be written before XTEA runs.
    if (options.block)
        message.writePaddingAmount();
    if (options.xtea)
        xteaEncrypt(message, options);
    // The check field stays outside the encryption, and a sequence number takes precedence over a
    // checksum, as in open().
    if (options.sequenced)
        message.writeSequence(packetNumber++);
    else if (options.checksum)
        message.writeChecksum();
    if (options.block)
        message.writeBlockCount();
    else
        message.writeMessageSize();
}

std::optional<Framing::Refusal> Framing::open(InputMessage& message, const FrameOptions& options)
{
    if ((options.sequenced || options.checksum) && message.getUnreadSize() < CHECK_FIELD)
        return refusal(fmt::format("network message shorter than its check field, size: {}", message.getMessageSize()));
    bool compressed = false;
    if (options.sequenced) {
        // The top bit marks a compressed body: 0x80000005 is compressed, 0x00000005 is not.
        // Without a sequence number nothing is inflated.
        compressed = (message.getU32() & 0x80000000u) != 0;
    } else if (options.checksum && !message.readChecksum()) {
        return refusal(fmt::format("got a network message with invalid checksum, header: {}, size: {}",
                                   headerHex(message), message.getMessageSize()));
    }
    if (options.xtea) {
        if (auto failed = xteaDecrypt(message, options)) {
            failed->decryption = true;
            return failed;
        }
    } else if (options.block) {
        // The padding count and padding are on the wire encrypted or not.
        if (auto failed = stripBlockPadding(message, message.getUnreadSize()))
            return failed;
    }
    if (compressed)
        return inflateBody(message);
    return std::nullopt;
}

std::optional<Framing::Refusal> Framing::stripBlockPadding(InputMessage& message, uint32_t length)
{
    if (length == 0)
        return refusal("invalid decrypted network message");
    const uint8_t padding = message.getU8();
    message.setPaddingAmount(padding);
    // The count byte and the padding must both fit in `length`, and padding never fills a whole
    // block. With length 16 and padding 5, 16 - 5 - 1 = 10 body bytes remain.
    if (padding > 7 || uint32_t(padding) + 1 > length)
        return refusal("invalid decrypted network message");
    const uint32_t header = message.getMaxHeaderSize() - message.getHeaderPos();
    message.setMessageSize(header + length - padding - 1);
    return std::nullopt;
}

std::optional<Framing::Refusal> Framing::xteaDecrypt(InputMessage& message, const FrameOptions& options)
{
    const uint32_t length = message.getUnreadSize();
    if (length == 0 || length % 8 != 0)
        return refusal("invalid encrypted network message");
    ::xteaDecrypt(message.buffer() + message.getReadPos(), length, options.key);
    if (options.block)
        return stripBlockPadding(message, length);
    const uint32_t inner = message.getU16();
    // `length` was taken before the inner length was read, so it includes those 2 bytes. With
    // length 16 and inner 9, 11 bytes count and the 5 behind them are cut off.
    if (inner + 2 > length)
        return refusal("invalid decrypted network message");
    message.setMessageSize(message.getMessageSize() - (length - (inner + 2)));
    return std::nullopt;
}

// One inflate call over the unread body into the shared area, with exactly
// the room the input message has left.
Framing::Inflated Framing::inflateInto(InputMessage& message, int flush, uint32_t& produced, bool& ended)
{
    z_stream& stream = *m_inflateStream;
    const uint32_t room = InputMessage::BUFFER_MAXSIZE - message.getReadPos();
    stream.next_in = message.buffer() + message.getReadPos();
    stream.avail_in = message.getUnreadSize();
    stream.next_out = inflateArea();
    stream.avail_out = room;
    int result = inflate(&stream, flush);
    produced = room - stream.avail_out;
    ended = result == Z_STREAM_END;
    if (!ended && stream.avail_out == 0) {
        // Full: one more byte would mean the body does not fit.
        uint8_t probe;
        stream.next_out = &probe;
        stream.avail_out = 1;
        result = inflate(&stream, flush);
        if (stream.avail_out == 0)
            return Inflated::TooBig;
        ended = result == Z_STREAM_END;
    }
    // Z_BUF_ERROR means that no further progress was possible, for example because the input is
    // used up. That is no failure here; inflateBody judges by `produced` and `ended`.
    if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
        return Inflated::Failed;
    return Inflated::Ok;
}

std::string Framing::inflateError() const
{
    return fmt::format("failed to decompress message - {}", m_inflateStream->msg ? m_inflateStream->msg : "incomplete stream");
}

// The first compressed body decides how the later ones are read. Mode 0 is undecided, mode 1 takes
// each body as a complete deflate stream, and mode 2 takes all bodies as one continuing stream, in
// which later bodies may refer back to earlier ones.
std::optional<Framing::Refusal> Framing::inflateBody(InputMessage& message)
{
    z_stream& stream = *m_inflateStream;
    uint32_t produced = 0;
    bool ended = false;
    if (m_compressionMode <= 1) {
        const Inflated result = inflateInto(message, Z_FINISH, produced, ended);
        if (result == Inflated::TooBig)
            return refusal("failed to decompress message - inflated message too big");
        if (result == Inflated::Ok && ended && produced > 0) {
            m_compressionMode = 1;
            inflateReset(&stream);
        } else if (m_compressionMode == 1) {
            // The text has to be built before the reset, which clears zlib's msg.
            Refusal failed = refusal(inflateError());
            inflateReset(&stream);
            return failed;
        } else {
            // A failed try in mode 0 is not an error yet. The output went to the shared area, so
            // the body is untouched and can be read again below as the start of a continuing
            // stream.
            inflateReset(&stream);
            m_compressionMode = 2;
        }
    }
    if (m_compressionMode == 2) {
        const uint32_t end = message.getHeaderPos() + message.getMessageSize();
        const bool hasTail = end >= message.getReadPos() + 4 && std::memcmp(message.buffer() + end - 4, SYNC_TAIL, 4) == 0;
        if (!hasTail) {
            if (end + 4 > InputMessage::BUFFER_MAXSIZE)
                return refusal("failed to decompress message - no room for the stream tail");
            std::memcpy(message.buffer() + end, SYNC_TAIL, 4);
            message.setMessageSize(message.getMessageSize() + 4);
        }
        const Inflated result = inflateInto(message, Z_SYNC_FLUSH, produced, ended);
        if (result == Inflated::TooBig)
            return refusal("failed to decompress message - inflated message too big");
        if (result == Inflated::Failed)
            return refusal(inflateError());
    }
    if (produced == 0)
        return refusal(fmt::format("decompressed message has an invalid size: {}", produced));
    const uint32_t readPos = message.getReadPos();
    // This overwrites the compressed bytes; inflateInto has limited `produced` to the room behind
    // the read position.
    std::memcpy(message.buffer() + readPos, inflateArea(), produced);
    message.setMessageSize(readPos - message.getHeaderPos() + produced);
    return std::nullopt;
}
