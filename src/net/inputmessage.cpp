#include "net/inputmessage.h"

#include <algorithm>
#include <cmath>

#include "base/stdext/exception.h"
#include "base/stdext/string.h"
#include "net/crypt.h"
#include "base/core/gameinfo.h"

uint8_t messageMaxHeaderSize()
{
    return gameInfo().getClientVersion() >= 1405 ? 7 : 8;
}

InputMessage::InputMessage() : m_maxHeaderSize(messageMaxHeaderSize()), m_headerPos(m_maxHeaderSize), m_readPos(m_maxHeaderSize)
{
}

void InputMessage::reset()
{
    m_messageSize = 0;
    m_maxHeaderSize = messageMaxHeaderSize();
    m_headerPos = m_readPos = m_maxHeaderSize;
}

void InputMessage::setHeaderSize(uint32_t size)
{
    if (size > m_maxHeaderSize)
        throw stdext::exception("InputMessage header size {} over {}", size, m_maxHeaderSize);
    m_headerPos = m_readPos = m_maxHeaderSize - size;
}

void InputMessage::fillBuffer(const uint8_t* bytes, uint32_t count)
{
    if (uint64_t(m_readPos) + count > BUFFER_MAXSIZE)
        throw stdext::exception("InputMessage max buffer size reached");
    std::copy_n(bytes, count, m_buffer + m_readPos);
    m_messageSize += count;
}

void InputMessage::setBuffer(std::string_view text)
{
    // Checked before the reset so that a refused text leaves the message as it was.
    if (messageMaxHeaderSize() + uint64_t(text.size()) > BUFFER_MAXSIZE)
        throw stdext::exception("InputMessage max buffer size reached");
    reset();
    std::copy(text.begin(), text.end(), m_buffer + m_readPos);
    m_readPos += static_cast<uint32_t>(text.size());
    m_messageSize += static_cast<uint32_t>(text.size());
}

std::string InputMessage::getBuffer() const
{
    const uint32_t size = std::min<uint64_t>(m_messageSize, BUFFER_MAXSIZE - std::min(m_headerPos, BUFFER_MAXSIZE));
    return {reinterpret_cast<const char*>(m_buffer + m_headerPos), size};
}

void InputMessage::throwEof()
{
    throw stdext::exception("InputMessage eof reached");
}

std::string InputMessage::getString()
{
    const uint16_t length = getU16();
    checkRead(length);
    std::string text(reinterpret_cast<const char*>(m_buffer + m_readPos), length);
    m_readPos += length;
    return text;
}

double InputMessage::getDouble()
{
    const uint8_t precision = getU8();
    const auto value = static_cast<int32_t>(getU32() - 0x7FFFFFFFu);
    return value / std::pow(10.0, precision);
}

uint32_t InputMessage::getUnreadSize() const
{
    const int64_t unread = int64_t(m_messageSize) + m_headerPos - int64_t(m_readPos);
    return unread > 0 ? static_cast<uint32_t>(unread) : 0;
}

std::vector<uint8_t> InputMessage::peekBytes(int64_t count) const
{
    const int64_t room = std::min<int64_t>(getUnreadSize(), int64_t(BUFFER_MAXSIZE) - int64_t(m_readPos));
    const int64_t n = std::clamp<int64_t>(std::min(count, room), 0, BUFFER_MAXSIZE);
    if (n <= 0)
        return {};
    return {m_buffer + m_readPos, m_buffer + m_readPos + n};
}

bool InputMessage::readChecksum()
{
    const uint32_t received = getU32();
    const uint32_t checked = getUnreadSize();
    return received == stdext::adler32(m_buffer + m_readPos, std::min<uint64_t>(checked, BUFFER_MAXSIZE - m_readPos));
}

bool InputMessage::decryptRsa(int32_t size)
{
    checkRead(size);
    g_crypt.rsaDecrypt(m_buffer + m_readPos, size);
    return getU8() == 0;
}
