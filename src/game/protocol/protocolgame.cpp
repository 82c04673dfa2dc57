#include "game/protocol/protocolgame.h"

#include "base/log/logger.h"
#include "game/game.h"
#include "net/inputmessage.h"
#include "net/neterror.h"

namespace {
constexpr uint8_t FeatureProtocolChecksum = 1;
constexpr uint8_t FeatureChallengeOnLogin = 3;
constexpr uint8_t FeatureMessageSizeCheck = 61;
} // namespace

void ProtocolGame::login(const std::string& accountName, const std::string& accountPassword, const std::string& host,
                         uint16_t port, const std::string& characterName, const std::string& authenticatorToken,
                         const std::string& loginKey)
{
    m_accountName = accountName;
    m_accountPassword = accountPassword;
    m_authenticatorToken = authenticatorToken;
    m_loginKey = loginKey;
    m_characterName = characterName;
    connect(host, port);
}

void ProtocolGame::onConnect()
{
    m_firstMessage = true;
    Protocol::onConnect();
    m_localPlayer = g_game.getLocalPlayer();
    if (g_game.getFeature(FeatureProtocolChecksum))
        enableChecksum();
    if (!g_game.getFeature(FeatureChallengeOnLogin)) {
        try {
            sendLoginPacket(0, 0);
        } catch (const std::exception& e) {
            // Nothing was sent: without a login the connection has no use.
            g_logger.error("unable to send the login message: {}", e.what());
            onError(makeNetError(e.what()));
            return;
        }
    }
    recv();
}

void ProtocolGame::onRecv(const InputMessagePtr& message)
{
    // Held: an error in the message may end the connection meanwhile.
    const std::shared_ptr<LogLimiter> serverLog = m_serverLog;
    const LogLimiter::Scope limited(serverLog.get());
    ++m_receivedMessageCount;
    m_receivedByteCount += message->getMessageSize();
    if (m_firstMessage) {
        m_firstMessage = false;
        if (g_game.getClientVersion() >= 1405) {
            message->skipBytes(1);
        } else if (g_game.getFeature(FeatureMessageSizeCheck)) {
            const bool fits = message->canRead(2);
            const uint16_t size = fits ? message->getU16() : 0;
            if (!fits || size != message->getUnreadSize()) {
                g_logger.traceError("invalid message size");
                // A stream out of step cannot be read on: end it rather than stall.
                onError(makeNetError("invalid message size"));
                return;
            }
        }
    }
    parseMessage(message);
    recv();
}

void ProtocolGame::onDisconnect()
{
    // The total of what was left out comes once nothing the connection's
    // messages posted is left to run.
    m_serverLog.reset();
}

void ProtocolGame::onError(const std::error_code& error)
{
    // Held: the game drops its reference while handling the error.
    const auto self = sharedFromThis<ProtocolGame>();
    g_game.processConnectionError(error);
    disconnect();
}
