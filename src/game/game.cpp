/*
 * Keeps the run-wide state of g_game consistent: it clears that state between runs, switches
 * versions and game features, and answers guarded queries about the current run. init and
 * terminate share one reset, which leaves versions, features and the protocol alone. Versions
 * change only while offline, and a changed client version wipes the features, so features have to
 * be enabled after it. Queries that depend on a protocol, creature or container give zero, false
 * or null when there is none.
 */
#include "game/game.h"

#include <cctype>
#include <stdexcept>

#include "base/stdext/exception.h"
#include "base/stdext/time.h"
#include "game/events/gameevents.h"
#include "game/protocol/messagemodes.h"
#include "game/protocol/protocolgame.h"
#include "world/things/container.h"
#include "world/gameconfig.h"
#include "world/map/map.h"

Game g_game;

namespace {
constexpr uint8_t FeatureFormatCreatureName = 22;
constexpr uint8_t FeatureProtobufOff = 100;

void checkFeature(uint8_t feature)
{
    if (feature >= GameInfo::FeatureCount)
        throw std::out_of_range("invalid bitset position");
}

bool supportedVersion(uint16_t version)
{
    // 0 passes as "no version set"; otherwise 739 is refused and 740 is the first accepted.
    return version == 0 || (version >= 740 && version <= g_gameConfig.getLastSupportedVersion());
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

void Game::init()
{
    resetRunState();
}

void Game::terminate()
{
    // The reset does not touch m_protocol, so it is still there to be disconnected and released
    // below.
    resetRunState();
    // Quitting does not wait for a server that stopped reading.
    if (m_protocol)
        m_protocol->disconnectNow();
    m_protocol.reset();
}

void Game::resetRunState()
{
    // Pairs with the acquire load in isOnline, since another thread reads this flag.
    m_online.store(false, std::memory_order_release);
    m_dead = false;
    m_attackSequence = 0;
    m_keyboardStopDeadline = 0;
    m_serverTimeOffset = 0;
    m_serverBeat = 50;
    m_ping = -1;

    m_canReportBugs = false;
    m_canExivaOptions = false;
    m_fightMode = 2;
    m_chaseMode = 0;
    m_pvpMode = 0;
    m_safeFight = true;

    m_followingCreature.reset();
    m_attackingCreature.reset();
    m_localPlayer.reset();

    m_unjustifiedPoints = {};
    m_pingOutstanding = false;

    // Containers are told to close while still listed, and the map is cleared further down.
    // onClose must not add or erase entries during this loop.
    for (const auto& [id, container] : m_containers)
        if (container)
            container->onClose();

    // Cancel first: once the pointer is reset, the scheduled event can no longer be reached from
    // here.
    if (m_pingEvent) {
        m_pingEvent->cancel();
        m_pingEvent.reset();
    }
    if (m_connectionCheckEvent) {
        m_connectionCheckEvent->cancel();
        m_connectionCheckEvent.reset();
    }

    m_containers.clear();
    m_vips.clear();
    m_vipsOverflowed = false;
    m_gmActions.clear();

    g_map.resetAwareRange();
    g_map.setDescriptionReady(false);

    resetGameReveal();
}

void Game::setClientVersion(uint16_t version)
{
    // Repeating the current version is accepted even while online, and keeps the enabled features.
    if (version == m_clientVersion)
        return;
    if (isOnline())
        throw stdext::exception("Unable to change client version while online");
    if (!supportedVersion(version))
        throw stdext::exception("Client version {} not supported", version);
    // Cleared before the event is raised, so features a handler enables for the new version
    // survive.
    m_features.reset();
    m_clientVersion = version;
    gameevents::onClientVersionChange(version);
}

void Game::setProtocolVersion(uint16_t version)
{
    if (version == m_protocolVersion)
        return;
    if (isOnline())
        throw stdext::exception("Unable to change protocol version while online");
    if (!supportedVersion(version))
        throw stdext::exception("Protocol version {} not supported", version);
    m_protocolVersion = version;
    // Rebuilt before the event, so its handlers already work with the new modes.
    buildMessageModes(version);
    gameevents::onProtocolVersionChange(version);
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

bool Game::isUsingProtobuf() const
{
    return m_protocolVersion >= 1281 && !m_features.test(FeatureProtobufOff);
}

uint8_t Game::getSpriteSize() const
{
    return g_gameConfig.getSpriteSize();
}

uint8_t Game::getMaxZ() const
{
    return g_gameConfig.getMapMaxZ();
}

std::string Game::formatCreatureName(const std::string& name) const
{
    std::string formatted = name;
    if (!m_features.test(FeatureFormatCreatureName) || formatted.empty())
        return formatted;
    // Only a space starts a new word: "old half-orc" becomes "Old Half-orc". The cast matters
    // because std::toupper is undefined for negative char values.
    for (size_t i = 0; i < formatted.size(); ++i)
        if (i == 0 || formatted[i - 1] == ' ')
            formatted[i] = char(std::toupper(static_cast<unsigned char>(formatted[i])));
    return formatted;
}

bool Game::isActionPossible() const
{
    return isOnline() && m_localPlayer && !m_dead && m_protocol && m_protocol->isConnected();
}

uint32_t Game::getRecivedPacketsCount() const
{
    return m_protocol ? m_protocol->getReceivedMessageCount() : 0;
}

uint32_t Game::getRecivedPacketsSize() const
{
    return m_protocol ? m_protocol->getReceivedByteCount() : 0;
}

int64_t Game::getServerTime() const
{
    return stdext::time_seconds() + m_serverTimeOffset;
}

bool Game::isAttacking() const
{
    // The pointer can outlive the creature's removal from the map, so being set is not enough.
    return m_attackingCreature && !m_attackingCreature->isRemoved();
}

bool Game::isFollowing() const
{
    return m_followingCreature && !m_followingCreature->isRemoved();
}

ContainerPtr Game::getContainer(int id) const
{
    // find, unlike operator[], adds no null entry for an unknown id.
    const auto it = m_containers.find(id);
    return it != m_containers.end() ? it->second : nullptr;
}
