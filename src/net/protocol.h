#pragma once
// The message layer of a game connection: frames every OutputMessage (size
// field, checksum or sequence number, XTEA, padding) and unframes every
// received frame into its one InputMessage (checks, XTEA, raw inflate), then
// hands it to onRecv. Client version 1405 and later use the block framing,
// earlier ones the length framing. A frame that fails a check is logged,
// reported once through onError and the protocol disconnects. The hosts
// "proxy" and "0.0.0.0" (and "127.0.0.1" while relay proxies are configured)
// carry the frames over a session of g_proxy instead of a Connection.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/core/luaobject.h"
#include "net/framing.h"
#include "net/xtea.h"

class Connection;
class InputMessage;
class OutputMessage;
class PacketPlayer;
class PacketRecorder;

class Protocol : public LuaObject
{
public:
    using ConnectionPtr = std::shared_ptr<Connection>;
    using InputMessagePtr = std::shared_ptr<InputMessage>;
    using OutputMessagePtr = std::shared_ptr<OutputMessage>;

    Protocol();
    ~Protocol() override;

    void connect(std::string_view host, uint16_t port);
    void disconnect();
    // Without waiting for a peer that does not read: what it cannot take at
    // once is dropped (quitting, logging out).
    void disconnectNow();
    bool isConnected() const;
    bool isConnecting() const;
    ConnectionPtr getConnection() const { return m_connection; }
    void setConnection(const ConnectionPtr& connection);

    // Raw messages go out exactly as built, without any header.
    virtual void send(const OutputMessagePtr& message, bool raw = false);
    // Starts reading one message.
    virtual void recv();

    void setXteaKey(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { m_xteaKey = {a, b, c, d}; }
    std::vector<uint32_t> getXteaKey() const { return {m_xteaKey.begin(), m_xteaKey.end()}; }
    void generateXteaKey();
    void enableXteaEncryption() { m_xteaEncryptionEnabled = true; }
    void enabledSequencedPackets() { m_sequencedPackets = true; }
    void enableChecksum() { m_checksumEnabled = true; }

    // Milliseconds since the connection's last connect or read; -1 without one.
    int64_t getElapsedSinceActivity() const;

    // Recording and replay: the recorder sees every message but the raw ones;
    // a player replaces the connection.
    void setRecorder(const std::shared_ptr<PacketRecorder>& recorder) { m_recorder = recorder; }
    void playRecord(const std::shared_ptr<PacketPlayer>& player);

protected:
    // The base operations raise the Lua events "onConnect", "onRecv" and
    // "onError"; the game protocol overrides them.
    virtual void onConnect();
    virtual void onRecv(const InputMessagePtr& message);
    virtual void onError(const std::error_code& error);
    virtual void onSend() {}
    // On every disconnect and disconnectNow, also of a connection already ended.
    virtual void onDisconnect() {}

private:
    void endConnection(bool atOnce);
    bool blockFraming() const;
    FrameOptions frameOptions() const;
    void internalRecvHeader(const uint8_t* bytes, uint16_t size);
    void internalRecvData(const uint8_t* bytes, uint16_t size);
    // Logs the reason, reports it once and disconnects.
    void refuse(std::string_view reason);
    // Callbacks of the proxy session and of the player: they only post to
    // the network context, whose jobs run on the logic thread.
    using Packet = std::shared_ptr<std::vector<uint8_t>>;
    static void onProxyPacket(std::shared_ptr<Protocol> self, uint32_t route, const Packet& packet);
    static void onPlayerPacket(std::shared_ptr<Protocol> self, uint32_t route, const Packet& packet);
    static void onProxyDisconnected(std::shared_ptr<Protocol> self, uint32_t route, const std::error_code& error);
    template<typename Work> static void postJob(std::shared_ptr<Protocol> self, uint32_t route, Work&& work);
    bool isProxyHost(std::string_view host) const;
    // Why the world-name line that opens a connection cannot be sent, if so.
    static std::optional<std::string> worldLineRefusal();

    // Read by the callbacks on the proxy thread.
    std::atomic<bool> m_disconnected{false};
    // The proxy manager's session; 0 with a Connection.
    uint32_t m_proxySessionId = 0;
    // Counts connects and playbacks (logic thread), so a late job of an
    // earlier one is told apart.
    uint32_t m_route = 0;
    std::shared_ptr<PacketPlayer> m_player;
    std::shared_ptr<PacketRecorder> m_recorder;
    XteaKey m_xteaKey{};
    uint32_t m_packetNumber = 0;
    bool m_checksumEnabled = false;
    bool m_sequencedPackets = false;
    bool m_xteaEncryptionEnabled = false;
    ConnectionPtr m_connection;
    InputMessagePtr m_inputMessage;
    Framing m_framing;
};

using ProtocolPtr = std::shared_ptr<Protocol>;
