// Walking, turning and stopping.
#include "base/core/clock.h"
#include "base/log/logger.h"
#include "game/game.h"
#include "game/events/gameevents.h"
#include "game/protocol/protocolgame.h"
#include "world/map/map.h"
#include "world/tiles/tile.h"

namespace {
constexpr uint8_t FeatureAllowPreWalk = 122; // walking ahead of the server
}

// Returns true once the step has been requested, which does not mean that the server has accepted
// it.
bool Game::walk(Plx::Direction direction)
{
    if (!isActionPossible() || direction == Plx::InvalidDirection || !m_localPlayer->canWalk())
        return false;
    // A new step voids a pending keyboard stop, so takeKeyboardWalkStop() then returns false.
    m_keyboardStopDeadline = 0;
    gameevents::onWalk(direction);
    forceWalk(direction);
    // The step is checked from the last prewalked position, because the player may already be
    // shown ahead of the server. Steps that change floor are left to the server.
    if (getFeature(FeatureAllowPreWalk) &&
        !isFloorChangeStep(m_localPlayer->getLastPrewalkingPosition(), direction))
        m_localPlayer->preWalk(direction);
    return true;
}

// A walkable tile at the destination settles it: no floor change. Otherwise the step may lead
// down, or up.
bool Game::isFloorChangeStep(const Position& from, Plx::Direction direction) const
{
    const Position to = from.translatedToDirection(direction);
    if (const TilePtr& tile = g_map.getTile(to); tile && tile->isWalkable())
        return false;
    // Only floors 0 to max-z exist: nothing is asked beyond them.
    if (to.z < getMaxZ()) {
        const TilePtr& below = g_map.getTile(to.translated(0, 0, 1));
        // Going down needs a walkable tile below with an elevation of at least 3 or a floor change
        // of its own. From floor 7 that is the tile on floor 8.
        if (below && below->isWalkable() && (below->getElevation() >= 3 || below->hasFloorChange()))
            return true;
    }
    if (to.z > 0) {
        const TilePtr& above = g_map.getTile(to.translated(0, 0, -1));
        const TilePtr& here = g_map.getTile(from);
        // Going up depends on the elevation of the tile being left, not of the destination.
        if (above && here && here->getElevation() >= 3 && above->isWalkable())
            return true;
    }
    return false;
}

void Game::forceWalk(Plx::Direction direction)
{
    if (!isActionPossible())
        return;
    switch (direction) {
        case Plx::North: m_protocol->sendWalkNorth(); break;
        case Plx::East: m_protocol->sendWalkEast(); break;
        case Plx::South: m_protocol->sendWalkSouth(); break;
        case Plx::West: m_protocol->sendWalkWest(); break;
        case Plx::NorthEast: m_protocol->sendWalkNorthEast(); break;
        case Plx::SouthEast: m_protocol->sendWalkSouthEast(); break;
        case Plx::SouthWest: m_protocol->sendWalkSouthWest(); break;
        case Plx::NorthWest: m_protocol->sendWalkNorthWest(); break;
        default: break;
    }
    // Raised even for a direction that the switch ignores, when no message was sent.
    gameevents::onForceWalk(direction);
}

void Game::autoWalk(const std::vector<Plx::Direction>& directions, const Position& start)
{
    if (!isActionPossible() || directions.empty())
        return;
    // Up to 127 steps pass. A path of 128 is dropped before following is cancelled, so the current
    // state is kept.
    if (directions.size() > 127) {
        g_logger.error("Auto walk path too great");
        return;
    }
    if (isFollowing())
        follow(nullptr);
    if (getFeature(FeatureAllowPreWalk)) {
        const Plx::Direction first = directions.front();
        const TilePtr& tile = g_map.getTile(start.translatedToDirection(first));
        // Walking ahead is done only if the path starts where the player was last shown; otherwise
        // the first step would be drawn from the wrong tile.
        if (!isFloorChangeStep(start, first) && tile && start == m_localPlayer->getLastPrewalkingPosition() &&
            tile->isWalkable() && m_localPlayer->canWalk(true))
            m_localPlayer->preWalk(first);
    }
    gameevents::onAutoWalk(m_localPlayer, directions);
    m_protocol->sendAutoWalk(directions);
}

void Game::appendKeyboardWalk(const std::vector<Plx::Direction>& directions)
{
    // Takes one to three steps; longer lists are dropped whole, not shortened.
    if (isActionPossible() && !directions.empty() && directions.size() <= 3)
        m_protocol->sendAppendKeyboardWalk(directions);
}

void Game::stopKeyboardWalkAppend()
{
    if (!isActionPossible())
        return;
    if (isFollowing())
        follow(nullptr);
    // Opens a window of 1000 ms for takeKeyboardWalkStop(), which plain stop() does not do.
    m_keyboardStopDeadline = g_clock.millis() + 1000;
    m_protocol->sendStop();
}

bool Game::takeKeyboardWalkStop()
{
    // Zero means that no stop is pending. A stop made at 5000 has the deadline 6000: asking at
    // 6000 gives true, at 6001 false. The reset below makes each stop count once.
    const bool due = m_keyboardStopDeadline != 0 && m_keyboardStopDeadline >= g_clock.millis();
    m_keyboardStopDeadline = 0;
    return due;
}

void Game::turn(Plx::Direction direction)
{
    if (!isActionPossible())
        return;
    switch (direction) {
        case Plx::North: m_protocol->sendTurnNorth(); break;
        case Plx::East: m_protocol->sendTurnEast(); break;
        case Plx::South: m_protocol->sendTurnSouth(); break;
        case Plx::West: m_protocol->sendTurnWest(); break;
        // Diagonal directions cannot be turned to, so nothing is sent for them.
        default: break;
    }
}

void Game::stop()
{
    if (!isActionPossible())
        return;
    // Following ends first, with its own message, before the stop goes out.
    if (isFollowing())
        follow(nullptr);
    m_protocol->sendStop();
}

void Game::sendTyping(bool typing)
{
    if (isActionPossible())
        m_protocol->sendTyping(typing);
}
