#include "net/packetrecorder.h"

#include <filesystem>
#include <string>

#include "base/core/clock.h"
#include "net/inputmessage.h"
#include "net/outputmessage.h"
#include "net/recordname.h"

PacketRecorder::PacketRecorder(std::string_view name) : m_startTime(g_clock.millis())
{
    const auto path = recordPath(name);
    if (!path)
        return;
    std::error_code ignored; // opening decides
    std::filesystem::create_directory("records", ignored);
    m_stream.open(*path, std::ios::out | std::ios::trunc);
}

void PacketRecorder::writeReceived(const InputMessage& message)
{
    const uint32_t body = message.getMaxHeaderSize();
    const uint64_t end = uint64_t(message.getHeaderPos()) + message.getMessageSize();
    const uint64_t size = end > body ? std::min<uint64_t>(end, InputMessage::BUFFER_MAXSIZE) - body : 0;
    writeLine('<', message.buffer() + body, size);
}

void PacketRecorder::writeSent(const OutputMessage& message)
{
    if (m_skipNextSent) {
        m_skipNextSent = false;
        return;
    }
    writeLine('>', message.data(), message.size());
}

void PacketRecorder::writeLine(char direction, const uint8_t* bytes, size_t size)
{
    if (!m_stream.is_open())
        return;
    static constexpr char digits[] = "0123456789abcdef";
    std::string line;
    line.reserve(24 + size * 2);
    line += direction;
    line += ' ';
    line += std::to_string(g_clock.millis() - m_startTime);
    line += ' ';
    for (size_t i = 0; i < size; ++i) {
        line += digits[bytes[i] >> 4];
        line += digits[bytes[i] & 0x0F];
    }
    line += '\n';
    m_stream << line;
}
