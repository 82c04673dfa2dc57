/*
 * Carries messages between the game code and one of three routes: a direct Connection, a relay
 * session of g_proxy, or a PacketPlayer. Outgoing messages are recorded, sealed and handed to the
 * route in send. A direct connection reads two size bytes, then the rest of the frame, and
 * internalRecvData unframes it for onRecv; relay packets join that path at internalRecvData, while
 * recorded ones go straight to onRecv. Events from the proxy and the player become posted jobs,
 * which act while m_route and m_disconnected still match. On a direct connection recv must be
 * called again for every further message.
 */
#include "net/protocol.h"

#include <optional>
#include <random>

#include <asio/post.hpp>
#include <fmt/format.h>

#include "base/log/logger.h"
#include "base/stdext/exception.h"
#include "base/stdext/time.h"
#include "lua/luacallfield.h"
#include "net/connection.h"
#include "base/core/gameinfo.h"
#include "net/inputmessage.h"
#include "net/neterror.h"
#include "net/outputmessage.h"
#include "net/packetplayer.h"
#include "net/packetrecorder.h"
#include "net/proxymanager.h"

Protocol::Protocol() : m_inputMessage(std::make_shared<InputMessage>()) {}

Protocol::~Protocol()
{
    // An exception leaving a destructor would end the program. The onDisconnect reached from here
    // is this class's own, since an overriding subclass is already destroyed.
    try {
        disconnect();
    } catch (const std::exception& e) {
        g_logger.error("Protocol teardown: {}", e.what());
    }
}

bool Protocol::blockFraming() const
{
    return gameInfo().getClientVersion() >= 1405;
}

FrameOptions Protocol::frameOptions() const
{
    // Gathered anew on each call, so a checksum, sequence or XTEA switch takes effect with the
    // next frame sealed or opened.
    return {blockFraming(), m_checksumEnabled, m_sequencedPackets, m_xteaEncryptionEnabled, m_xteaKey};
}

bool Protocol::isProxyHost(std::string_view host) const
{
    return host == "proxy" || host == "0.0.0.0" || (host == "127.0.0.1" && g_proxy.isActive());
}

std::optional<std::string> Protocol::worldLineRefusal()
{
    if (gameInfo().getClientVersion() < 1200)
        return std::nullopt;
    // The line ends at its first line feed: one inside the name would put the
    // rest of it where the server reads the next frame.
    const std::string name = gameInfo().getWorldName();
    // The explicit length 2 keeps the zero byte in the search set; a plain literal would end
    // before it.
    if (name.find_first_of(std::string_view("\n\0", 2)) != std::string::npos)
        return "invalid world name: holds a line feed or a zero byte";
    // The start position of a fresh message, the name and its line feed must fit together; exactly
    // BUFFER_MAXSIZE still passes. The sum is 64 bits wide so that a huge name cannot wrap it.
    if (std::make_shared<OutputMessage>()->getWritePos() + uint64_t(name.size()) + 1 > OutputMessage::BUFFER_MAXSIZE)
        return fmt::format("invalid world name: {} bytes", name.size());
    return std::nullopt;
}

void Protocol::connect(std::string_view host, uint16_t port)
{
    // A protocol disconnected before may connect again.
    m_disconnected = false;
    // The first connect gets route 1, a reconnect route 2; a job still carrying 1 then fails the
    // comparison in postJob.
    const uint32_t route = ++m_route;
    if (const auto refusal = worldLineRefusal()) {
        // Nothing reaches the server; the error comes as a failed connect does.
        g_logger.error("{}", *refusal);
        const std::error_code error = makeNetError(*refusal);
        // Posted, so onError does not run inside the caller's connect. m_disconnected must stay
        // false until the job runs, or postJob would drop the report.
        postJob(sharedFromThis<Protocol>(), route, [error](Protocol& protocol) {
            protocol.m_disconnected = true;
            protocol.onError(error);
        });
        return;
    }
    if (isProxyHost(host)) {
        // The callbacks run on the proxy thread: they hold the protocol
        // weakly, so it is never destroyed there.
        const std::weak_ptr<Protocol> weak = sharedFromThis<Protocol>();
        m_proxySessionId = g_proxy.createSession(
            port,
            [weak, route](const std::shared_ptr<std::vector<uint8_t>>& packet) {
                if (auto self = weak.lock())
                    onProxyPacket(std::move(self), route, packet);
            },
            [weak, route](const std::error_code& error) {
                if (auto self = weak.lock())
                    onProxyDisconnected(std::move(self), route, error);
            });
        // Called directly, as no connect callback exists for a session. The session id must be set
        // before, because onConnect may send through it.
        onConnect();
        return;
    }
    // A session id left from an earlier relay connect would make send, recv and isConnected choose
    // the proxy.
    m_proxySessionId = 0;
    m_connection = std::make_shared<Connection>();
    setConnection(m_connection);
    const std::weak_ptr<Protocol> weak = sharedFromThis<Protocol>();
    m_connection->connect(host, port, [weak] {
        if (const auto self = weak.lock(); self && !self->m_disconnected)
            self->onConnect();
    });
}

void Protocol::setConnection(const ConnectionPtr& connection)
{
    m_connection = connection;
    if (!connection)
        return;
    // Weak, because the protocol owns the connection: a strong pointer in the callback would close
    // a cycle and keep both alive.
    const std::weak_ptr<Protocol> weak = sharedFromThis<Protocol>();
    connection->setErrorCallback([weak](const std::error_code& error) {
        if (const auto self = weak.lock())
            self->onError(error);
    });
}

void Protocol::disconnect()
{
    endConnection(false);
}

void Protocol::disconnectNow()
{
    endConnection(true);
}

void Protocol::endConnection(bool atOnce)
{
    // Runs before any state changes, so an override still finds the route in place and can send a
    // last message.
    onDisconnect();
    m_disconnected = true;
    if (m_proxySessionId) {
        g_proxy.endSession(m_proxySessionId);
        return;
    }
    if (m_player)
        m_player->stop();
    if (m_connection) {
        // The member is emptied before the close, so a nested disconnect finds no connection to
        // close a second time.
        const ConnectionPtr connection = std::move(m_connection);
        m_connection.reset();
        if (atOnce)
            connection->closeNow();
        else
            connection->close();
    }
}

bool Protocol::isConnected() const
{
    // Neither a player nor a relay session has a Connection to ask, so the flag alone answers.
    if (m_player || m_proxySessionId)
        return !m_disconnected;
    return m_connection && m_connection->isConnected();
}

bool Protocol::isConnecting() const
{
    return !m_player && !m_proxySessionId && m_connection && m_connection->isConnecting();
}

int64_t Protocol::getElapsedSinceActivity() const
{
    if (!m_connection || !m_connection->isConnected())
        return -1;
    // Microseconds become whole milliseconds, rounded down: 2500999 gives 2500.
    return (stdext::elapsed_micros() - m_connection->activityTime()) / 1000;
}

void Protocol::generateXteaKey()
{
    std::random_device device;
    for (uint32_t& word : m_xteaKey)
        word = device();
}

void Protocol::send(const OutputMessagePtr& message, bool raw)
{
    // During playback the message is neither recorded, sealed nor reset here, and onSend is not
    // called.
    if (m_player) {
        m_player->handleSent(*message);
        return;
    }
    // Raw messages (the world-name line) stay out of records and leave the
    // recorder's skip for the login message.
    if (m_recorder && !raw)
        m_recorder->writeSent(*message);
    // Must follow the recording, which wants the body without its frame.
    if (!raw)
        Framing::seal(*message, frameOptions(), m_packetNumber);
    onSend();
    if (m_proxySessionId) {
        // The session gets its own copy, because the message is reset below.
        g_proxy.sendToSession(m_proxySessionId,
                              std::make_shared<std::vector<uint8_t>>(message->data(), message->data() + message->size()));
    } else if (m_connection) {
        m_connection->write(message->data(), message->size());
    }
    message->reset();
}

void Protocol::recv()
{
    if (m_proxySessionId)
        return; // proxy traffic arrives through onProxyPacket
    m_inputMessage->reset();
    m_inputMessage->setHeaderSize(Framing::receiveHeaderSize(frameOptions()));
    if (!m_connection)
        return;
    // The two bytes are the frame's size field. The callback holds the protocol strongly, so it
    // lives until the read is over.
    m_connection->read(2, [self = sharedFromThis<Protocol>()](const uint8_t* bytes, uint16_t size) {
        self->internalRecvHeader(bytes, size);
    });
}

void Protocol::refuse(std::string_view reason)
{
    g_logger.traceError(reason);
    const std::error_code error = makeNetError(reason);
    // Disconnecting comes first, so the error handler already sees an ended connection. The base
    // onError disconnects again, which endConnection allows.
    disconnect();
    onError(error);
}

void Protocol::internalRecvHeader(const uint8_t* bytes, uint16_t size)
{
    m_inputMessage->fillBuffer(bytes, size);
    const uint16_t field = m_inputMessage->getU16();
    const uint32_t room = InputMessage::BUFFER_MAXSIZE - m_inputMessage->getReadPos();
    const uint32_t remaining = Framing::frameRest(frameOptions(), field);
    // Tested before the cast to 16 bits below, which would turn 65538 into 2.
    if (!Framing::restFits(remaining, room)) {
        refuse(fmt::format("invalid packet size = {}", remaining));
        return;
    }
    if (!m_connection)
        return;
    m_connection->read(static_cast<uint16_t>(remaining), [self = sharedFromThis<Protocol>()](const uint8_t* data, uint16_t count) {
        self->internalRecvData(data, count);
    });
}

void Protocol::internalRecvData(const uint8_t* bytes, uint16_t size)
{
    if (!isConnected()) {
        g_logger.traceError("received data while disconnected");
        return;
    }
    m_inputMessage->fillBuffer(bytes, size);
    // A returned value means refusal; an empty one means the message now holds the bare body.
    if (const auto refused = m_framing.open(*m_inputMessage, frameOptions())) {
        refuse(refused->reason);
        if (refused->decryption)
            g_logger.traceError("failed to decrypt message");
        return;
    }
    // Recorded after unframing, to store the body, and before onRecv, whose handler may consume
    // the message.
    if (m_recorder)
        m_recorder->writeReceived(*m_inputMessage);
    onRecv(m_inputMessage);
}

void Protocol::onConnect()
{
    if (gameInfo().getClientVersion() >= 1200) {
        auto world = std::make_shared<OutputMessage>();
        world->addBytes(gameInfo().getWorldName() + "\n");
        // Sent raw: the name "Abc" goes out as four bytes, the last a line feed, with no size
        // field. Sequence numbers start with the sealed messages after it.
        send(world, true);
        m_sequencedPackets = true;
    }
    callLuaField("onConnect");
}

void Protocol::onRecv(const InputMessagePtr& message)
{
    callLuaField("onRecv", message);
}

void Protocol::onError(const std::error_code& error)
{
    callLuaField("onError", error.message(), error.value());
    disconnect();
}

void Protocol::playRecord(const std::shared_ptr<PacketPlayer>& player)
{
    m_disconnected = false;
    m_player = player;
    const uint32_t route = ++m_route;
    const std::weak_ptr<Protocol> weak = sharedFromThis<Protocol>();
    player->start(
        [weak, route](const PacketPlayer::Bytes& packet) {
            if (auto self = weak.lock())
                onPlayerPacket(std::move(self), route, packet);
        },
        [weak, route](const std::error_code& error) {
            if (auto self = weak.lock())
                onProxyDisconnected(std::move(self), route, error);
        });
    // The player is already running, but its packets wait as posted jobs until this call has
    // returned, so onConnect comes before the first onRecv.
    onConnect();
}

// The job holds the protocol, so its last reference is always dropped on the
// logic thread; the first test only decides whether there is work. A job of
// an earlier connection (before a reconnect) does nothing.
template<typename Work> void Protocol::postJob(std::shared_ptr<Protocol> self, uint32_t route, Work&& work)
{
    // Read before self is moved into the job. After a quick reconnect m_disconnected is false
    // again, so only the route tells that a job is stale.
    const bool live = !self->m_disconnected;
    asio::post(Connection::context(), [self = std::move(self), live, route, work = std::forward<Work>(work)] {
        if (live && !self->m_disconnected && self->m_route == route)
            work(*self);
    });
}

void Protocol::onPlayerPacket(std::shared_ptr<Protocol> self, uint32_t route, const std::shared_ptr<std::vector<uint8_t>>& packet)
{
    postJob(std::move(self), route, [packet](Protocol& protocol) {
        try {
            protocol.m_inputMessage->reset();
            // Recorded payloads are bodies without a frame, hence no header and no pass through
            // internalRecvData.
            protocol.m_inputMessage->setHeaderSize(0);
            protocol.m_inputMessage->fillBuffer(packet->data(), static_cast<uint32_t>(packet->size()));
            protocol.onRecv(protocol.m_inputMessage);
        } catch (const std::exception& e) {
            protocol.refuse(fmt::format("recorded message refused: {}", e.what()));
        }
    });
}

void Protocol::onProxyPacket(std::shared_ptr<Protocol> self, uint32_t route, const std::shared_ptr<std::vector<uint8_t>>& packet)
{
    postJob(std::move(self), route, [packet](Protocol& protocol) {
        try {
            // The lower bound is tested first, since subtracting 2 from a size of 1 would wrap to
            // a huge number.
            if (packet->size() < 2 || packet->size() - 2 > Framing::MAX_FRAME) {
                protocol.refuse(fmt::format("invalid proxy packet size = {}", packet->size()));
                return;
            }
            InputMessage& message = *protocol.m_inputMessage;
            message.reset();
            // Same preparation as in recv and internalRecvHeader, so that the unframing finds the
            // buffer laid out alike on both routes.
            message.setHeaderSize(Framing::receiveHeaderSize(protocol.frameOptions()));
            message.fillBuffer(packet->data(), 2);
            message.getU16(); // the frame's own size; the packet's length holds
            protocol.internalRecvData(packet->data() + 2, static_cast<uint16_t>(packet->size() - 2));
        } catch (const std::exception& e) {
            protocol.refuse(fmt::format("proxy message refused: {}", e.what()));
        }
    });
}

void Protocol::onProxyDisconnected(std::shared_ptr<Protocol> self, uint32_t route, const std::error_code& error)
{
    postJob(std::move(self), route, [error](Protocol& protocol) {
        // Set before the report, so that isConnected already answers false in the error handler.
        protocol.m_disconnected = true;
        protocol.onError(error);
    });
}
