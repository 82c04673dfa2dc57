#pragma once
// A received game message read field by field. One fixed 64 KiB buffer: the
// body starts at the maximum header size and the framing fields sit in front
// of it, so the wire message is one run of bytes from the header position.
// Every read past the message throws stdext::exception "InputMessage eof
// reached" and leaves the message unchanged.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/luaobject.h"
#include "net/byteorder.h"

class InputMessage : public LuaObject
{
public:
    static constexpr uint32_t BUFFER_MAXSIZE = 65536;

    InputMessage();

    // Empty, with the header size of the current client version.
    void reset();
    // Room in front of the body for a header of `size` bytes about to be read.
    void setHeaderSize(uint32_t size);
    // Appends at the read position; the appended bytes are the next ones read.
    void fillBuffer(const uint8_t* bytes, uint32_t count);
    // Reset, then the text becomes the message; the read position ends behind it.
    void setBuffer(std::string_view text);
    std::string getBuffer() const;
    // No check: a read after passing the end throws. The position stops
    // growing well past the end, so repeated skips never wrap around.
    void skipBytes(uint32_t count) { m_readPos = std::min<int64_t>(m_readPos + count, 2 * BUFFER_MAXSIZE); }

    uint8_t getU8() { return readValue<uint8_t>(); }
    uint16_t getU16() { return readValue<uint16_t>(); }
    uint32_t getU32() { return readValue<uint32_t>(); }
    uint64_t getU64() { return readValue<uint64_t>(); }
    int64_t getI64() { return static_cast<int64_t>(getU64()); }
    std::string getString();
    double getDouble();

    uint8_t peekU8() { return peekValue<uint8_t>(); }
    uint16_t peekU16() { return peekValue<uint16_t>(); }
    uint32_t peekU32() { return peekValue<uint32_t>(); }
    uint64_t peekU64() { return peekValue<uint64_t>(); }
    // Up to `count` unread bytes; never throws.
    std::vector<uint8_t> peekBytes(int64_t count) const;

    uint32_t getReadPos() const { return uint32_t(m_readPos); }
    // Back to a position taken with getReadPos (a read that is undone).
    void setReadPos(uint32_t pos) { m_readPos = pos; }
    uint32_t getHeaderPos() const { return m_headerPos; }
    uint8_t getMaxHeaderSize() const { return m_maxHeaderSize; }
    int64_t getReadSize() const { return int64_t(m_readPos) - m_headerPos; }
    // 0 once a skip has passed the end.
    uint32_t getUnreadSize() const;
    uint32_t getMessageSize() const { return m_messageSize; }
    bool eof() const { return getReadSize() >= int64_t(m_messageSize); }

    // Reads the 32-bit field and compares it with the Adler-32 of the rest.
    bool readChecksum();
    // RSA-decrypts `size` bytes in place; true when the first of them is 0.
    bool decryptRsa(int32_t size);

    // For the framing: in-place access and the size after decryption or inflate.
    uint8_t* buffer() { return m_buffer; }
    const uint8_t* buffer() const { return m_buffer; }
    void setMessageSize(uint32_t size) { m_messageSize = size; }
    uint8_t getPaddingAmount() const { return m_paddingAmount; }
    void setPaddingAmount(uint8_t amount) { m_paddingAmount = amount; }
    bool canRead(int64_t bytes) const
    {
        return bytes >= 0 && getReadSize() + bytes <= int64_t(m_messageSize) && int64_t(m_readPos) + bytes <= BUFFER_MAXSIZE;
    }

private:
    void checkRead(int64_t bytes) const
    {
        if (!canRead(bytes)) [[unlikely]]
            throwEof();
    }
    [[noreturn, gnu::cold]] static void throwEof();
    // See OutputMessage::throwFullAt.
    [[noreturn, gnu::always_inline]] void throwEofAt(int64_t pos)
    {
        m_readPos = pos;
        throwEof();
    }
    // Little-endian, unaligned; the position is stored first as in
    // OutputMessage::writeValue. The bounds of canRead folded into one
    // comparison with the end of the readable bytes. The bytes come out one by
    // one through the array, which the compiler merges into one load and knows
    // cannot touch the position.
    template<typename T>
    T readValue()
    {
        const int64_t pos = m_readPos;
        m_readPos = pos + int64_t(sizeof(T));
        const int64_t end = std::min<int64_t>(int64_t(m_headerPos) + m_messageSize, BUFFER_MAXSIZE);
        if (end - int64_t(sizeof(T)) - pos < 0) [[unlikely]]
            throwEofAt(pos);
        uint8_t bytes[sizeof(T)];
        for (size_t i = 0; i < sizeof(T); ++i)
            bytes[i] = m_buffer[pos + i];
        T value;
        std::memcpy(&value, bytes, sizeof(T));
        return littleEndian(value);
    }
    template<typename T>
    T peekValue()
    {
        const T value = readValue<T>();
        m_readPos -= int64_t(sizeof(T));
        return value;
    }

    uint8_t m_maxHeaderSize;
    // Wider than 16 bits so that a position at the end or a skip never wraps.
    uint32_t m_headerPos;
    // At most twice the buffer size; 64 bits so a run of reads needs no
    // truncation between fields, signed as OutputMessage's write position.
    int64_t m_readPos;
    uint32_t m_messageSize = 0;
    uint8_t m_paddingAmount = 0;
    uint8_t m_buffer[BUFFER_MAXSIZE] = {};
};

// 8, or 7 from client version 1405 on.
uint8_t messageMaxHeaderSize();
