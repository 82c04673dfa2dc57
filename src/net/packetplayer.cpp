#include "net/packetplayer.h"

#include <charconv>
#include <fstream>
#include <string>

#include <asio/error.hpp>

#include "base/core/clock.h"
#include "base/core/dispatcher.h"
#include "base/stdext/string.h"
#include "net/outputmessage.h"
#include "net/recordname.h"

namespace {

constexpr int32_t START_DELAY = 50;
constexpr uint8_t LOGOUT_OPCODE = 0x14;
// Far beyond any recording (4000 years either way), and far enough from the
// 64-bit limits that adding the start time can never overflow.
constexpr int64_t MAX_RECORD_TIME = int64_t(1) << 47;

std::string_view nextToken(std::string_view& line)
{
    size_t begin = 0;
    while (begin < line.size() && stdext::is_space(line[begin]))
        ++begin;
    size_t end = begin;
    while (end < line.size() && !stdext::is_space(line[end]))
        ++end;
    const std::string_view token = line.substr(begin, end - begin);
    line.remove_prefix(end);
    return token;
}

// strtol on a piece of one or two characters, base 16: the leading hexadecimal
// digits (after an optional sign, and "0x" when digits follow), none giving 0.
uint8_t pieceValue(std::string_view piece)
{
    bool negative = false;
    if (!piece.empty() && (piece[0] == '+' || piece[0] == '-')) {
        negative = piece[0] == '-';
        piece.remove_prefix(1);
    }
    long value = 0;
    for (const char c : piece) {
        const int digit = stdext::hex_digit(c);
        if (digit < 0)
            break;
        value = value * 16 + digit;
    }
    return static_cast<uint8_t>(negative ? -value : value);
}

} // namespace

bool PacketPlayer::parseLine(std::string_view line, std::deque<Packet>& into)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    const std::string_view direction = nextToken(line);
    if (direction.empty())
        return true; // a blank line
    const std::string_view timeText = nextToken(line);
    int64_t time = 0;
    const auto [end, error] = std::from_chars(timeText.data(), timeText.data() + timeText.size(), time);
    if (timeText.empty() || error != std::errc() || end != timeText.data() + timeText.size() ||
        time > MAX_RECORD_TIME || time < -MAX_RECORD_TIME)
        return false;
    if (direction != "<")
        return true;
    const std::string_view payload = nextToken(line);
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    bytes->reserve((payload.size() + 1) / 2);
    for (size_t at = 0; at < payload.size(); at += 2)
        bytes->push_back(pieceValue(payload.substr(at, 2)));
    into.push_back({time, std::move(bytes)});
    return true;
}

PacketPlayer::PacketPlayer(std::string_view name)
{
    const auto path = recordPath(name);
    if (!path)
        return;
    std::ifstream file(*path, std::ios::binary);
    m_open = file.is_open();
    std::string line;
    while (std::getline(file, line))
        if (!parseLine(line, m_inputPackets))
            break;
}

PacketPlayer::~PacketPlayer()
{
    stop();
}

void PacketPlayer::start(RecvCallback recv, DisconnectCallback disconnect)
{
    m_startTime = g_clock.millis();
    m_recvCallback = std::move(recv);
    m_disconnectCallback = std::move(disconnect);
    // The event holds the player weakly: destroying the player cancels it.
    std::weak_ptr<PacketPlayer> self = sharedFromThis<PacketPlayer>();
    m_playEvent = g_dispatcher.scheduleEvent([self] {
        if (const auto player = self.lock())
            player->playNext();
    }, START_DELAY);
}

void PacketPlayer::stop()
{
    if (m_playEvent) {
        m_playEvent->cancel();
        m_playEvent.reset();
    }
}

void PacketPlayer::handleSent(const OutputMessage& message)
{
    if (message.size() > 0 && message.data()[0] == LOGOUT_OPCODE)
        finish();
}

void PacketPlayer::finish()
{
    const auto keep = sharedFromThis<PacketPlayer>(); // the callback may drop the player
    stop();
    if (m_finished)
        return;
    m_finished = true;
    if (const DisconnectCallback callback = m_disconnectCallback)
        callback(asio::error::eof);
}

void PacketPlayer::playNext()
{
    const auto keep = sharedFromThis<PacketPlayer>();
    m_playEvent.reset();
    int64_t wait = 0;
    if (!m_inputPackets.empty()) {
        const int64_t now = g_clock.millis();
        while (!m_inputPackets.empty()) {
            // Saturates, so a time put in the queue by hand cannot overflow.
            if (__builtin_add_overflow(m_inputPackets.front().time, m_startTime - now, &wait))
                wait = m_inputPackets.front().time > 0 ? INT64_MAX : INT64_MIN;
            if (wait > 1)
                break;
            const Bytes bytes = m_inputPackets.front().bytes;
            m_inputPackets.pop_front();
            if (m_recvCallback)
                m_recvCallback(bytes);
            if (m_finished) // the game logged out while handling it
                return;
        }
    }
    if (!m_inputPackets.empty() && wait > 1) {
        std::weak_ptr<PacketPlayer> self = keep;
        const int32_t delay = static_cast<int32_t>(std::min<int64_t>(wait, INT32_MAX));
        m_playEvent = g_dispatcher.scheduleEvent([self] {
            if (const auto player = self.lock())
                player->playNext();
        }, delay);
        return;
    }
    finish();
}
