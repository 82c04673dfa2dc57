#include "net/outputmessage.h"

#include <algorithm>

#include "base/stdext/exception.h"
#include "base/stdext/string.h"
#include "net/crypt.h"
#include "net/inputmessage.h"

OutputMessage::OutputMessage()
{
    reset();
}

void OutputMessage::reset()
{
    m_maxHeaderSize = messageMaxHeaderSize();
    m_headerPos = m_maxHeaderSize;
    m_writePos = m_maxHeaderSize;
    m_sizeOffset = 0u - m_headerPos;
}

void OutputMessage::setBuffer(std::string_view text)
{
    reset();
    addBytes(text);
}

uint32_t OutputMessage::size() const
{
    const uint32_t head = std::min(m_headerPos, BUFFER_MAXSIZE);
    return std::min(getMessageSize(), BUFFER_MAXSIZE - head);
}

std::string OutputMessage::getBuffer() const
{
    return {reinterpret_cast<const char*>(data()), size()};
}

void OutputMessage::throwFull()
{
    throw stdext::exception("OutputMessage max buffer size reached");
}

void OutputMessage::addString(std::string_view text)
{
    if (text.size() > BUFFER_MAXSIZE)
        throw stdext::exception("string length > {}", BUFFER_MAXSIZE);
    checkWrite(text.size() + 2);
    addU16(static_cast<uint16_t>(text.size()));
    addBytes(text);
}

void OutputMessage::addBytes(std::string_view bytes)
{
    checkWrite(bytes.size());
    std::copy(bytes.begin(), bytes.end(), m_buffer + m_writePos);
    m_writePos += bytes.size();
}

void OutputMessage::addPaddingBytes(int64_t count, uint8_t byte)
{
    if (count <= 0)
        return;
    checkWrite(static_cast<uint64_t>(count));
    std::fill_n(m_buffer + m_writePos, count, byte);
    m_writePos += uint64_t(count);
}

void OutputMessage::encryptRsa()
{
    const int size = g_crypt.rsaGetSize();
    if (getMessageSize() < uint32_t(size) || m_writePos < uint32_t(size) || m_writePos > BUFFER_MAXSIZE)
        throw stdext::exception("insufficient bytes in buffer to encrypt");
    if (!g_crypt.rsaEncrypt(m_buffer + m_writePos - size, size))
        throw stdext::exception("rsa encryption failed");
}

template<typename T>
void OutputMessage::writeHeader(T value)
{
    if (m_headerPos < sizeof(T) || m_headerPos > BUFFER_MAXSIZE)
        throw stdext::exception("OutputMessage no room for the header");
    m_headerPos -= sizeof(T);
    for (size_t i = 0; i < sizeof(T); ++i)
        m_buffer[m_headerPos + i] = static_cast<uint8_t>(value >> (8 * i));
    m_sizeOffset += sizeof(T);
}

void OutputMessage::writeChecksum()
{
    const uint32_t size = getMessageSize();
    if (uint64_t(m_headerPos) + size > BUFFER_MAXSIZE)
        throw stdext::exception("OutputMessage max buffer size reached");
    writeHeader<uint32_t>(stdext::adler32(m_buffer + m_headerPos, size));
}

void OutputMessage::writeSequence(uint32_t sequence) { writeHeader(sequence); }
void OutputMessage::writeMessageSize() { writeHeader(static_cast<uint16_t>(getMessageSize())); }
void OutputMessage::writeBlockCount() { writeHeader(static_cast<uint16_t>((int64_t(getMessageSize()) - 4) / 8)); }

void OutputMessage::writePaddingAmount()
{
    const uint8_t pad = 7 - (getMessageSize() % 8);
    if (m_headerPos < 1)
        throw stdext::exception("OutputMessage no room for the header");
    addPaddingBytes(pad);
    writeHeader(pad);
}
