#include "net/protocol.h"

#include <cstring>
#include <random>

#include <asio/post.hpp>
#include <fmt/format.h>
#include <zlib.h>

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

namespace {

constexpr uint32_t CHECK_FIELD = 4;
constexpr uint32_t MAX_FRAME = 65535;
constexpr uint8_t SYNC_TAIL[4] = {0x00, 0x00, 0xFF, 0xFF};

// Inflated bodies land here first; one area for every protocol (logic thread only).
uint8_t* inflateArea()
{
    static std::array<uint8_t, InputMessage::BUFFER_MAXSIZE> area;
    return area.data();
}

std::string headerHex(const InputMessage& message)
{
    std::string text;
    for (uint32_t at = message.getHeaderPos(); at < message.getMaxHeaderSize(); ++at)
        text += fmt::format("{:02X} ", message.buffer()[at]);
    return text;
}

} // namespace

Protocol::Protocol() : m_inputMessage(std::make_shared<InputMessage>()), m_inflateStream(std::make_unique<z_stream>())
{
    std::memset(m_inflateStream.get(), 0, sizeof(z_stream));
    if (inflateInit2(m_inflateStream.get(), -15) != Z_OK)
        throw stdext::exception("zlib inflate initialisation failed");
}

Protocol::~Protocol()
{
    try {
        disconnect();
    } catch (const std::exception& e) {
        g_logger.error("Protocol teardown: {}", e.what());
    }
    inflateEnd(m_inflateStream.get());
}

bool Protocol::blockFraming() const
{
    return gameInfo().getClientVersion() >= 1405;
}

// The header bytes in front of the body, so that the body lands at the body
// offset. The 32-bit field counts whenever it is on the wire, sequence
// number or checksum.
uint32_t Protocol::receiveHeaderSize() const
{
    const uint32_t check = (m_checksumEnabled || m_sequencedPackets) ? CHECK_FIELD : 0;
    if (blockFraming())
        return 3 + check;
    return 2 + check + (m_xteaEncryptionEnabled ? 2 : 0);
}

bool Protocol::isProxyHost(std::string_view host) const
{
    return host == "proxy" || host == "0.0.0.0" || (host == "127.0.0.1" && g_proxy.isActive());
}

void Protocol::connect(std::string_view host, uint16_t port)
{
    // A protocol disconnected before may connect again.
    m_disconnected = false;
    const uint32_t route = ++m_route;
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
        onConnect();
        return;
    }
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
    const std::weak_ptr<Protocol> weak = sharedFromThis<Protocol>();
    connection->setErrorCallback([weak](const std::error_code& error) {
        if (const auto self = weak.lock())
            self->onError(error);
    });
}

void Protocol::disconnect()
{
    m_disconnected = true;
    if (m_proxySessionId) {
        g_proxy.endSession(m_proxySessionId);
        return;
    }
    if (m_player)
        m_player->stop();
    if (m_connection) {
        const ConnectionPtr connection = std::move(m_connection);
        m_connection.reset();
        connection->close();
    }
}

bool Protocol::isConnected() const
{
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
    if (m_player) {
        m_player->handleSent(*message);
        return;
    }
    // Raw messages (the world-name line) stay out of records and leave the
    // recorder's skip for the login message.
    if (m_recorder && !raw)
        m_recorder->writeSent(*message);
    if (!raw) {
        const bool block = blockFraming();
        if (block)
            message->writePaddingAmount();
        if (m_xteaEncryptionEnabled)
            xteaEncrypt(*message);
        if (m_sequencedPackets)
            message->writeSequence(m_packetNumber++);
        else if (m_checksumEnabled)
            message->writeChecksum();
        if (block)
            message->writeBlockCount();
        else
            message->writeMessageSize();
    }
    onSend();
    if (m_proxySessionId) {
        g_proxy.sendToSession(m_proxySessionId,
                              std::make_shared<std::vector<uint8_t>>(message->data(), message->data() + message->size()));
    } else if (m_connection) {
        m_connection->write(message->data(), message->size());
    }
    message->reset();
}

void Protocol::xteaEncrypt(OutputMessage& message)
{
    if (!blockFraming())
        message.writeMessageSize(); // the inner length
    if (const uint32_t rest = message.getMessageSize() % 8)
        message.addPaddingBytes(8 - rest);
    // Scripts may have set the size by hand: never encrypt past the buffer.
    if (uint64_t(message.getHeaderPos()) + message.getMessageSize() > OutputMessage::BUFFER_MAXSIZE)
        throw stdext::exception("OutputMessage max buffer size reached");
    ::xteaEncrypt(message.buffer() + message.getHeaderPos(), message.getMessageSize(), m_xteaKey);
}

void Protocol::recv()
{
    if (m_proxySessionId)
        return; // proxy traffic arrives through onProxyPacket
    m_inputMessage->reset();
    m_inputMessage->setHeaderSize(receiveHeaderSize());
    if (!m_connection)
        return;
    m_connection->read(2, [self = sharedFromThis<Protocol>()](const uint8_t* bytes, uint16_t size) {
        self->internalRecvHeader(bytes, size);
    });
}

void Protocol::refuse(std::string_view reason)
{
    g_logger.traceError(reason);
    const std::error_code error = makeNetError(reason);
    disconnect();
    onError(error);
}

void Protocol::internalRecvHeader(const uint8_t* bytes, uint16_t size)
{
    m_inputMessage->fillBuffer(bytes, size);
    const uint16_t field = m_inputMessage->getU16();
    const uint32_t remaining = blockFraming() ? uint32_t(field) * 8 + CHECK_FIELD : field;
    const uint32_t room = InputMessage::BUFFER_MAXSIZE - m_inputMessage->getReadPos();
    if (remaining == 0 || remaining > MAX_FRAME || remaining > room) {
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
    bool compressed = false;
    if (!checkFrame(compressed))
        return;
    if (compressed && !inflateBody())
        return;
    if (m_recorder)
        m_recorder->writeReceived(*m_inputMessage);
    onRecv(m_inputMessage);
}

bool Protocol::checkFrame(bool& compressed)
{
    InputMessage& message = *m_inputMessage;
    if ((m_sequencedPackets || m_checksumEnabled) && message.getUnreadSize() < CHECK_FIELD) {
        refuse(fmt::format("network message shorter than its check field, size: {}", message.getMessageSize()));
        return false;
    }
    if (m_sequencedPackets) {
        compressed = (message.getU32() & 0x80000000u) != 0;
    } else if (m_checksumEnabled && !message.readChecksum()) {
        refuse(fmt::format("got a network message with invalid checksum, header: {}, size: {}", headerHex(message),
                           message.getMessageSize()));
        return false;
    }
    if (m_xteaEncryptionEnabled) {
        if (!xteaDecrypt()) {
            g_logger.traceError("failed to decrypt message");
            return false;
        }
    } else if (blockFraming()) {
        // The padding count and padding are on the wire encrypted or not.
        return stripBlockPadding(message.getUnreadSize());
    }
    return true;
}

bool Protocol::stripBlockPadding(uint32_t length)
{
    InputMessage& message = *m_inputMessage;
    if (length == 0) {
        refuse("invalid decrypted network message");
        return false;
    }
    const uint8_t padding = message.getU8();
    message.setPaddingAmount(padding);
    if (padding > 7 || uint32_t(padding) + 1 > length) {
        refuse("invalid decrypted network message");
        return false;
    }
    const uint32_t header = message.getMaxHeaderSize() - message.getHeaderPos();
    message.setMessageSize(header + length - padding - 1);
    return true;
}

bool Protocol::xteaDecrypt()
{
    InputMessage& message = *m_inputMessage;
    const uint32_t length = message.getUnreadSize();
    if (length == 0 || length % 8 != 0) {
        refuse("invalid encrypted network message");
        return false;
    }
    ::xteaDecrypt(message.buffer() + message.getReadPos(), length, m_xteaKey);
    if (blockFraming())
        return stripBlockPadding(length);
    const uint32_t inner = message.getU16();
    if (inner + 2 > length) {
        refuse("invalid decrypted network message");
        return false;
    }
    message.setMessageSize(message.getMessageSize() - (length - (inner + 2)));
    return true;
}

// One inflate call over the unread body into the shared area, with exactly
// the room the input message has left.
Protocol::Inflated Protocol::inflateInto(int flush, uint32_t& produced, bool& ended)
{
    InputMessage& message = *m_inputMessage;
    z_stream& stream = *m_inflateStream;
    const uint32_t room = InputMessage::BUFFER_MAXSIZE - message.getReadPos();
    stream.next_in = message.buffer() + message.getReadPos();
    stream.avail_in = message.getUnreadSize();
    stream.next_out = inflateArea();
    stream.avail_out = room;
    int result = inflate(&stream, flush);
    produced = room - stream.avail_out;
    ended = result == Z_STREAM_END;
    if (!ended && stream.avail_out == 0) {
        // Full: one more byte would mean the body does not fit.
        uint8_t probe;
        stream.next_out = &probe;
        stream.avail_out = 1;
        result = inflate(&stream, flush);
        if (stream.avail_out == 0)
            return Inflated::TooBig;
        ended = result == Z_STREAM_END;
    }
    if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
        return Inflated::Failed;
    return Inflated::Ok;
}

std::string Protocol::inflateError() const
{
    return fmt::format("failed to decompress message - {}", m_inflateStream->msg ? m_inflateStream->msg : "incomplete stream");
}

bool Protocol::inflateBody()
{
    InputMessage& message = *m_inputMessage;
    z_stream& stream = *m_inflateStream;
    uint32_t produced = 0;
    bool ended = false;
    if (m_compressionMode <= 1) {
        const Inflated result = inflateInto(Z_FINISH, produced, ended);
        if (result == Inflated::TooBig) {
            refuse("failed to decompress message - inflated message too big");
            return false;
        }
        if (result == Inflated::Ok && ended && produced > 0) {
            m_compressionMode = 1;
            inflateReset(&stream);
        } else if (m_compressionMode == 1) {
            refuse(inflateError());
            inflateReset(&stream);
            return false;
        } else {
            inflateReset(&stream);
            m_compressionMode = 2;
        }
    }
    if (m_compressionMode == 2) {
        const uint32_t end = message.getHeaderPos() + message.getMessageSize();
        const bool hasTail = end >= message.getReadPos() + 4 && std::memcmp(message.buffer() + end - 4, SYNC_TAIL, 4) == 0;
        if (!hasTail) {
            if (end + 4 > InputMessage::BUFFER_MAXSIZE) {
                refuse("failed to decompress message - no room for the stream tail");
                return false;
            }
            std::memcpy(message.buffer() + end, SYNC_TAIL, 4);
            message.setMessageSize(message.getMessageSize() + 4);
        }
        const Inflated result = inflateInto(Z_SYNC_FLUSH, produced, ended);
        if (result == Inflated::TooBig) {
            refuse("failed to decompress message - inflated message too big");
            return false;
        }
        if (result == Inflated::Failed) {
            refuse(inflateError());
            return false;
        }
    }
    if (produced == 0) {
        refuse(fmt::format("decompressed message has an invalid size: {}", produced));
        return false;
    }
    const uint32_t readPos = message.getReadPos();
    std::memcpy(message.buffer() + readPos, inflateArea(), produced);
    message.setMessageSize(readPos - message.getHeaderPos() + produced);
    return true;
}

void Protocol::onConnect()
{
    if (gameInfo().getClientVersion() >= 1200) {
        auto world = std::make_shared<OutputMessage>();
        world->addBytes(gameInfo().getWorldName() + "\n");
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
    onConnect();
}

// The job holds the protocol, so its last reference is always dropped on the
// logic thread; the first test only decides whether there is work. A job of
// an earlier connection (before a reconnect) does nothing.
template<typename Work> void Protocol::postJob(std::shared_ptr<Protocol> self, uint32_t route, Work&& work)
{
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
            if (packet->size() < 2 || packet->size() - 2 > MAX_FRAME) {
                protocol.refuse(fmt::format("invalid proxy packet size = {}", packet->size()));
                return;
            }
            InputMessage& message = *protocol.m_inputMessage;
            message.reset();
            message.setHeaderSize(protocol.receiveHeaderSize());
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
        protocol.m_disconnected = true;
        protocol.onError(error);
    });
}
