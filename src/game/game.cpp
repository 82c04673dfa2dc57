#include "game/game.h"

#include <stdexcept>

#include "base/stdext/exception.h"
#include "game/protocolgame.h"
#include "lua/luacallfield.h"
#include "world/gameconfig.h"

Game g_game;

namespace {
void checkFeature(uint8_t feature)
{
    if (feature >= GameInfo::FeatureCount)
        throw std::out_of_range("invalid bitset position");
}

// 0 (none) or 740 and later; the upper bound comes with the game configuration.
bool supportedVersion(uint16_t version)
{
    return version == 0 || version >= 740;
}

// The end of the stream is how a server ends a run; it is no error to report.
bool isEndOfFile(const std::error_code& error)
{
    return error.value() == 2 && std::string_view(error.category().name()) == "asio.misc";
}
} // namespace

Game::Game()
{
    setGameInfo(this);
}

Game::~Game()
{
    setGameInfo(nullptr);
}

void Game::setClientVersion(uint16_t version)
{
    if (version == m_clientVersion)
        return;
    if (m_online)
        throw stdext::exception("Unable to change client version while online");
    if (!supportedVersion(version))
        throw stdext::exception("Client version {} not supported", version);
    m_features.reset();
    m_clientVersion = version;
}

void Game::setProtocolVersion(uint16_t version)
{
    if (version == m_protocolVersion)
        return;
    if (m_online)
        throw stdext::exception("Unable to change protocol version while online");
    if (!supportedVersion(version))
        throw stdext::exception("Protocol version {} not supported", version);
    m_protocolVersion = version;
}

bool Game::getFeature(uint8_t feature) const
{
    checkFeature(feature);
    return m_features.test(feature);
}

void Game::setFeature(uint8_t feature, bool on)
{
    checkFeature(feature);
    m_features.set(feature, on);
}

uint8_t Game::getSpriteSize() const
{
    return g_gameConfig.getSpriteSize();
}

uint8_t Game::getMaxZ() const
{
    return g_gameConfig.getMapMaxZ();
}

void Game::loginWorld(const std::string& account, const std::string& password, const std::string& worldName,
                      const std::string& worldHost, int worldPort, const std::string& characterName,
                      const std::string& authenticatorToken, const std::string& loginKey)
{
    if (m_protocol || m_online)
        throw stdext::exception("Unable to login into a world while already online or logging.");
    if (m_protocolVersion == 0)
        throw stdext::exception("Must set a valid game protocol version before logging.");
    resetRunState();
    m_localPlayer = std::make_shared<LocalPlayer>();
    m_localPlayer->setName(characterName);
    m_protocol = std::make_shared<ProtocolGame>();
    // The world name goes out first on the new connection, so it is stored first.
    m_characterName = characterName;
    m_worldName = worldName;
    m_protocol->login(account, password, worldHost, static_cast<uint16_t>(worldPort), characterName,
                      authenticatorToken, loginKey);
}

void Game::processGameStart()
{
    m_online = true;
    g_lua.callGlobalField("g_game", "onGameStart");
}

void Game::processConnectionError(const std::error_code& error)
{
    if (!m_protocol)
        return;
    if (!isEndOfFile(error))
        g_lua.callGlobalField("g_game", "onConnectionError", error.message(), error.value());
    processDisconnect();
}

void Game::processDisconnect()
{
    if (m_online)
        processGameEnd();
    if (m_protocol) {
        // Held until the call returns: the protocol may be the caller.
        const ProtocolGamePtr protocol = std::move(m_protocol);
        protocol->disconnect();
    }
}

void Game::processGameEnd()
{
    m_online = false;
    g_lua.callGlobalField("g_game", "onGameEnd");
    resetRunState();
    m_worldName.clear();
    m_characterName.clear();
}

void Game::resetRunState()
{
    m_online = false;
    m_localPlayer.reset();
}
