#pragma once
// The frame of a game message without its transport: seal() puts the header
// fields (size or block count, checksum or sequence number, padding, XTEA)
// around an OutputMessage's body; open() checks, decrypts and inflates a
// received frame held in an InputMessage. Protocol runs both; the inflate
// stream and its mode carry from one received frame to the next.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "net/xtea.h"

class InputMessage;
class OutputMessage;
struct z_stream_s;

struct FrameOptions
{
    bool block = false; // block framing (client version 1405 on)
    bool checksum = false;
    bool sequenced = false;
    bool xtea = false;
    XteaKey key{};
};

class Framing
{
public:
    static constexpr uint32_t CHECK_FIELD = 4;
    static constexpr uint32_t MAX_FRAME = 65535;

    struct Refusal
    {
        std::string reason;
        bool decryption = false; // the XTEA part failed
    };

    Framing();
    ~Framing();

    // The header bytes in front of the body of a received frame.
    static uint32_t receiveHeaderSize(const FrameOptions& options);
    // The bytes that follow a received size field; they must fit `room`,
    // what the message has left behind the field.
    static uint32_t frameRest(const FrameOptions& options, uint16_t field);
    static bool restFits(uint32_t rest, uint32_t room) { return rest != 0 && rest <= MAX_FRAME && rest <= room; }
    // Throws when the frame does not fit the buffer.
    static void seal(OutputMessage& message, const FrameOptions& options, uint32_t& packetNumber);
    // The message holds the size field (read) and the rest of the frame. On
    // success its read position is at the first body byte.
    std::optional<Refusal> open(InputMessage& message, const FrameOptions& options);

private:
    std::optional<Refusal> xteaDecrypt(InputMessage& message, const FrameOptions& options);
    static std::optional<Refusal> stripBlockPadding(InputMessage& message, uint32_t length);
    std::optional<Refusal> inflateBody(InputMessage& message);
    enum class Inflated { Ok, TooBig, Failed };
    Inflated inflateInto(InputMessage& message, int flush, uint32_t& produced, bool& ended);
    std::string inflateError() const;

    uint8_t m_compressionMode = 0;
    std::unique_ptr<z_stream_s> m_inflateStream;
};
