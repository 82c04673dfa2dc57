#pragma once
// A game message built field by field. The body is written from the maximum
// header size on; the framing then writes its header fields backwards in
// front of it. Every write that does not fit throws stdext::exception
// "OutputMessage max buffer size reached" and writes nothing.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/core/luaobject.h"
#include "net/byteorder.h"

class OutputMessage : public LuaObject
{
public:
    static constexpr uint32_t BUFFER_MAXSIZE = 65536;

    OutputMessage();

    void reset();
    // Reset, then the bytes of the text as the body.
    void setBuffer(std::string_view text);
    std::string getBuffer() const;

    void addU8(uint8_t value) { writeValue(value); }
    void addU16(uint16_t value) { writeValue(value); }
    void addU32(uint32_t value) { writeValue(value); }
    void addU64(uint64_t value) { writeValue(value); }
    // A 16-bit length, then the bytes.
    void addString(std::string_view text);
    void addBytes(std::string_view bytes);
    void addPaddingBytes(int64_t count, uint8_t byte = 0);

    // Unchecked setters, as scripts use them to rewrite fields in place;
    // later writes and reads still check the buffer's bounds.
    uint32_t getMessageSize() const { return uint32_t(m_writePos) + m_sizeOffset; }
    void setMessageSize(uint32_t size) { m_sizeOffset = size - uint32_t(m_writePos); }
    uint32_t getWritePos() const { return uint32_t(m_writePos); }
    void setWritePos(uint32_t pos)
    {
        m_sizeOffset += uint32_t(m_writePos) - pos;
        m_writePos = pos;
    }
    uint32_t getHeaderPos() const { return m_headerPos; }
    uint8_t getMaxHeaderSize() const { return m_maxHeaderSize; }

    // RSA-encrypts in place the last rsaGetSize() bytes written.
    void encryptRsa();

    // Header fields, written in front of the header position. Each checks the
    // room in front and the bytes it covers.
    void writeChecksum();
    void writeSequence(uint32_t sequence);
    void writeMessageSize();
    void writeBlockCount();
    void writePaddingAmount();

    uint8_t* buffer() { return m_buffer; }
    const uint8_t* buffer() const { return m_buffer; }
    // The message's bytes from the header position, clamped to the buffer.
    const uint8_t* data() const { return m_buffer + std::min(m_headerPos, BUFFER_MAXSIZE); }
    uint32_t size() const;

private:
    bool canWrite(uint64_t bytes) const { return uint64_t(m_writePos) + bytes <= BUFFER_MAXSIZE; }
    void checkWrite(uint64_t bytes) const
    {
        if (!canWrite(bytes)) [[unlikely]]
            throwFull();
    }
    [[noreturn, gnu::cold]] static void throwFull();
    // A failing write puts the position back before throwing, so a throw
    // leaves the state from before the failing call.
    [[noreturn, gnu::always_inline]] void throwFullAt(int64_t pos)
    {
        m_writePos = pos;
        throwFull();
    }
    // The new position is stored before the check: a store made on every
    // path lets the compiler keep the position of a run of writes in a
    // register and store it once after the run. The check is written as the
    // last start that fits minus the position so that, over a run, every
    // field compares the run's first position with a constant. The bytes go
    // in one by one, which the compiler merges into one store and knows
    // cannot touch the position.
    template<typename T>
    void writeValue(T value)
    {
        const int64_t pos = m_writePos;
        m_writePos = pos + int64_t(sizeof(T));
        if (int64_t(BUFFER_MAXSIZE - sizeof(T)) - pos < 0) [[unlikely]]
            throwFullAt(pos);
        value = littleEndian(value);
        uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (size_t i = 0; i < sizeof(T); ++i)
            m_buffer[pos + i] = bytes[i];
    }
    template<typename T> void writeHeader(T value);

    uint8_t m_maxHeaderSize;
    uint32_t m_headerPos;
    // Never past 2^32 - 1 (the setter takes 32 bits, a write ends by 65,536);
    // 64 bits so a run of writes needs no truncation between fields, signed
    // so the compiler may fold each field's offset into its check's constant.
    int64_t m_writePos;
    // The message size minus the write position (modulo 2^32): a body write
    // moves both, so it updates one member.
    uint32_t m_sizeOffset;
    uint8_t m_buffer[BUFFER_MAXSIZE] = {};
};
