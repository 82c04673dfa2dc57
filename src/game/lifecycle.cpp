// A game run from login (or playback) to its end: the connection's errors,
// game start and end, the connection watch, the pings, and the world
// server's answers to the login before the game starts.
#include <asio/error.hpp>
#include <atomic>

#include "base/core/clock.h"
#include "base/core/dispatcher.h"
#include "base/core/threadpool.h"
#include "base/log/logger.h"
#include "base/stdext/exception.h"
#include "game/connectionsilence.h"
#include "game/game.h"
#include "game/events/gameevents.h"
#include "game/protocol/protocolgame.h"
#include "net/packetplayer.h"
#include "net/packetrecorder.h"
#include "world/map/map.h"
#include "world/worldhost.h"

namespace {
constexpr uint8_t FeaturePing = 24;
constexpr uint8_t FeatureExtendedPing = 25;
constexpr int ConnectionCheckMillis = 1000;
std::atomic<int64_t> g_connectionSilenceMillis{5000};
constexpr uint16_t OfflineFps = 60;

// The end of the stream is how a server ends a run: no error to report. Told
// by category and value, as other categories (our refused frames) use 2 too.
bool isEndOfFile(const std::error_code& error)
{
    return error == std::error_code(asio::error::eof);
}
} // namespace

void Game::checkLoginAllowed() const
{
    if (m_protocol || isOnline())
        throw stdext::exception("Unable to login into a world while already online or logging.");
    if (m_protocolVersion == 0)
        throw stdext::exception("Must set a valid game protocol version before logging.");
}

void Game::startRun(const std::string& characterName, const std::string& worldName, bool announcePlayer)
{
    resetRunState();
    m_localPlayer = std::make_shared<LocalPlayer>();
    if (announcePlayer)
        m_localPlayer->callLuaField("onCreate");
    m_localPlayer->setName(characterName);
    m_protocol = std::make_shared<ProtocolGame>();
    m_characterName = characterName;
    m_worldName = worldName;
}

void Game::loginWorld(const std::string& account, const std::string& password, const std::string& worldName,
                      const std::string& worldHost, int worldPort, const std::string& characterName,
                      const std::string& authenticatorToken, const std::string& loginKey,
                      const std::string& recordFile)
{
    checkLoginAllowed();
    // Cut to 16 bits, 70000 would connect to 4464.
    if (worldPort < 1 || worldPort > 65535)
        throw stdext::exception("Invalid world port {}", worldPort);
    // The world name goes out first on the new connection, so it is stored first.
    startRun(characterName, worldName, true);
    if (!recordFile.empty())
        m_protocol->setRecorder(std::make_shared<PacketRecorder>(recordFile));
    m_protocol->login(account, password, worldHost, uint16_t(worldPort), characterName, authenticatorToken,
                      loginKey);
}

void Game::playRecord(const std::string& file)
{
    checkLoginAllowed();
    const auto player = std::make_shared<PacketPlayer>(file);
    if (!player->isOpen())
        throw stdext::exception("Invalid record file.");
    // A played record is nobody's character: its player is not announced.
    startRun("Player", "Record", false);
    m_protocol->playRecord(player);
}

void Game::cancelLogin()
{
    if (m_protocol)
        m_protocol->sendLogout();
    processDisconnect();
}

void Game::forceLogout()
{
    if (!isOnline())
        return;
    m_protocol->sendLogout();
    processDisconnect();
}

void Game::safeLogout()
{
    if (isOnline())
        m_protocol->sendLogout();
}

void Game::processConnectionError(const std::error_code& error)
{
    if (!m_protocol)
        return;
    if (!isEndOfFile(error))
        gameevents::onConnectionError(error.message(), error.value());
    processDisconnect();
}

void Game::processDisconnect()
{
    if (isOnline())
        processGameEnd();
    if (m_protocol) {
        // Held until the call returns: the protocol may be the caller.
        const ProtocolGamePtr protocol = std::move(m_protocol);
        protocol->disconnectNow();
    }
}

void Game::processGameStart()
{
    m_online.store(true, std::memory_order_release);
    resetGameReveal();
    worldHost().setTargetFps(0);
    // A protocol of its own (not the run's) may start a game in tests of the dispatch.
    if (m_protocol)
        sendFightModes();
    if (m_features.test(FeaturePing) || m_features.test(FeatureExtendedPing))
        schedulePing();
    // A start without an end between (a protocol of its own) must not leave
    // a check running for ever.
    if (m_connectionCheckEvent)
        m_connectionCheckEvent->cancel();
    m_connectionCheckEvent = g_dispatcher.cycleEvent([this] { checkConnection(); }, ConnectionCheckMillis);
    gameevents::onGameStart();
}

void Game::processGameEnd()
{
    if (worldHost().getTargetFps() != OfflineFps)
        worldHost().setTargetFps(OfflineFps);
    m_online.store(false, std::memory_order_release);
    gameevents::onGameEnd();
    if (m_connectionFailing) {
        m_connectionFailing = false;
        gameevents::onConnectionFailing(false);
    }
    resetRunState();
    m_worldName.clear();
    m_characterName.clear();
    g_map.cleanDynamicThings();
    g_threadPool.releaseFreedHeap();
    // Once more when the frames drawn in the game are gone: the workers
    // free what they recorded as they record the next ones.
    g_dispatcher.scheduleEvent([] { g_threadPool.releaseFreedHeap(); }, 1000);
}

int64_t connectionSilenceMillis() { return g_connectionSilenceMillis.load(std::memory_order_relaxed); }
void setConnectionSilenceMillis(int64_t millis) { g_connectionSilenceMillis.store(millis, std::memory_order_relaxed); }

bool Game::isConnectionOk() const
{
    // -1 (no open connection, as while playing a record) counts as alive.
    return m_protocol && m_protocol->getElapsedSinceActivity() < connectionSilenceMillis();
}

void Game::checkConnection()
{
    const bool ok = isConnectionOk();
    if (ok == m_connectionFailing) {
        m_connectionFailing = !ok;
        gameevents::onConnectionFailing(!ok);
    }
}

void Game::ping()
{
    if (!m_protocol || !m_protocol->isConnected() || m_pingOutstanding)
        return;
    m_protocol->sendPing();
    m_pingOutstanding = true;
    m_pingSentAt = g_clock.realMicros();
}

void Game::schedulePing()
{
    if (m_pingEvent)
        m_pingEvent->cancel();
    m_pingEvent = g_dispatcher.scheduleEvent([this] { ping(); }, m_pingDelay);
}

void Game::processPingBack()
{
    // An answer with none outstanding measures nothing.
    if (!m_pingOutstanding) {
        g_logger.error("Got an invalid ping from server");
    } else {
        m_pingOutstanding = false;
        const int64_t ping = (g_clock.realMicros() - m_pingSentAt) / 1000;
        if (ping != m_ping) {
            m_ping = ping;
            gameevents::onPingBack(int(ping));
        }
    }
    schedulePing();
}

void Game::processPing()
{
    gameevents::onPing();
    if (m_protocol)
        m_protocol->sendPingBack();
}

void Game::processDeath(uint8_t deathType, uint8_t penalty)
{
    m_dead = true;
    if (m_localPlayer)
        m_localPlayer->stopWalking();
    gameevents::onDeath(deathType, penalty);
}

void Game::processUpdateNeeded(const std::string& signature)
{
    gameevents::onUpdateNeeded(signature);
}

void Game::processLoginError(const std::string& message)
{
    gameevents::onLoginError(message);
}

void Game::processLoginAdvice(const std::string& message)
{
    gameevents::onLoginAdvice(message);
}

void Game::processLoginWait(const std::string& message, uint8_t seconds)
{
    gameevents::onLoginWait(message, seconds);
}

void Game::processSessionEnd(uint8_t reason)
{
    gameevents::onSessionEnd(reason);
}

void Game::processLogin()
{
    gameevents::onLogin();
}

void Game::processPendingGame()
{
    gameevents::onPendingGame();
    if (m_protocol)
        m_protocol->sendEnterGame();
}

void Game::processEnterGame()
{
    gameevents::onEnterGame();
}
