#pragma once
// Plays a packet record into a protocol in place of a server: the received
// messages reach recvCallback at their recorded offsets from the start (never
// before 50 ms), sent messages are swallowed, and the end of the record or the
// logout message (0x14) ends playback as a closed connection would.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/core/event.h"
#include "base/core/luaobject.h"

class OutputMessage;

class PacketPlayer : public LuaObject
{
public:
    using Bytes = std::shared_ptr<std::vector<uint8_t>>;
    using RecvCallback = std::function<void(const Bytes&)>;
    using DisconnectCallback = std::function<void(const std::error_code&)>;

    struct Packet
    {
        int64_t time;
        Bytes bytes;
    };

    // Reads "records/<name>" whole; a missing file or a bad name plays nothing.
    explicit PacketPlayer(std::string_view name);
    // Whether the record file could be opened.
    bool isOpen() const { return m_open; }
    ~PacketPlayer() override;

    void start(RecvCallback recv, DisconnectCallback disconnect);
    void stop();
    void handleSent(const OutputMessage& message);

    const std::deque<Packet>& packets() const { return m_inputPackets; }
    // One record line: the bytes of a "<" line, nothing for others; false when
    // the line ends the reading (no direction-time pair).
    static bool parseLine(std::string_view line, std::deque<Packet>& into);

private:
    void playNext();
    void finish();

    int64_t m_startTime = 0;
    ScheduledEventPtr m_playEvent;
    std::deque<Packet> m_inputPackets;
    RecvCallback m_recvCallback;
    DisconnectCallback m_disconnectCallback;
    bool m_finished = false;
    bool m_open = false;
};

using PacketPlayerPtr = std::shared_ptr<PacketPlayer>;
