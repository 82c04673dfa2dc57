// The own character's walking: predicted steps and the server's answer to
// them, the held last frame, the walk lock, refused steps and auto-walks.
#include "world/creatures/localplayer.h"

#include <algorithm>
#include <cstdlib>

#include "base/core/clock.h"
#include "base/core/dispatcher.h"
#include "lua/luacallfield.h"
#include "world/map/map.h"
#include "world/map/mapviewbase.h"
#include "world/tiles/tile.h"
#include "world/worldhost.h"

namespace {
// A path longer than this is sent in parts: the server takes no more.
constexpr size_t MaxAutoWalkSteps = 127;
// Speed the server gives for "as fast as possible": steps outrun the ping.
constexpr uint16_t UnlimitedSpeed = 65535;
// Milliseconds. Besides a refused step, a fresh auto-walk that goes to the path finder locks
// walking for this long too.
constexpr uint16_t RefusedStepLock = 250;
} // namespace

LocalPlayer::~LocalPlayer()
{
    if (m_adjustInvalidPosEvent)
        m_adjustInvalidPosEvent->cancel();
    if (m_autoWalkRetryEvent)
        m_autoWalkRetryEvent->cancel();
}

void LocalPlayer::preWalk(Plx::Direction direction)
{
    // A held frame is dropped here without terminateWalk, so the new step follows on directly and
    // no "onWalkFinish" is raised between the two.
    m_holdPreWalkVisual = false;
    const Position from = getLastPrewalkingPosition();
    const Position to = from.translatedToDirection(direction);
    // Queued before the animation starts, because getPosition answers with the back of this queue.
    // Steps chain: with A queued, the next one starts at A, not at m_position.
    m_preWalks.push_back(to);
    m_confirmedPreWalk = Position();
    // The base version is named on purpose: the override would take the new square at the front of
    // the queue for a server confirmation and pop it unanimated.
    Creature::walk(from, to);
    // The step's first update may already have cancelled it.
    if (!m_preWalks.empty())
        registerAdjustInvalidPosEvent();
}

void LocalPlayer::resetPreWalk()
{
    releaseHeldPreWalkVisual();
    cancelAdjustInvalidPosEvent();
    m_preWalks.clear();
    m_confirmedPreWalk = Position();
}

void LocalPlayer::onPositionChange(const Position& newPos, const Position& oldPos)
{
    if (!m_preWalks.empty()) {
        // With A and B queued, a move to A pops A and returns early: B is still open, so its
        // time-out keeps running and the base handling waits. The move to B then empties the
        // queue, stops the time-out and falls through to the code below.
        if (newPos == m_preWalks.front()) {
            m_preWalks.pop_front();
            m_confirmedPreWalk = newPos;
            if (m_preWalks.empty())
                cancelAdjustInvalidPosEvent();
            else
                return;
        } else {
            // Moved elsewhere: the server's square holds, the predictions not.
            releaseHeldPreWalkVisual();
            cancelAdjustInvalidPosEvent();
            m_preWalks.clear();
            m_confirmedPreWalk = Position();
        }
    } else {
        m_confirmedPreWalk = Position();
    }

    Creature::onPositionChange(newPos, oldPos);
    if (newPos == m_autoWalkDestination)
        stopAutoWalk();
    else if (m_autoWalkDestination.isValid() && newPos == m_lastAutoWalkPosition)
        autoWalk(m_autoWalkDestination); // the end of a path sent in parts (a copy: autoWalk clears it)
    m_serverWalking = false;
}

void LocalPlayer::walk(const Position& oldPos, const Position& newPos)
{
    // A step from the server shows that the walk is getting on, so refusals are counted anew from
    // here.
    m_autoWalkRetries = 0;
    bool confirmed = false;
    if (!m_preWalks.empty() && newPos == m_preWalks.front()) {
        // Called without the position change first.
        m_preWalks.pop_front();
        if (m_preWalks.empty())
            cancelAdjustInvalidPosEvent();
        confirmed = true;
    } else if (newPos == m_confirmedPreWalk) {
        // The position change came first and has already popped the square, so only this
        // remembered copy still identifies the step. It serves for one step and is then cleared.
        confirmed = true;
    }
    m_confirmedPreWalk = Position();
    if (confirmed) {
        if (releaseHeldPreWalkVisual())
            callLuaField("onWalkFinish");
        return;
    }

    releaseHeldPreWalkVisual();
    cancelAdjustInvalidPosEvent();
    m_preWalks.clear();
    // Set after the hold is released, since that release resets the flag.
    m_serverWalking = true;
    Creature::walk(oldPos, newPos);
}

void LocalPlayer::terminateWalk()
{
    const int ping = worldHost().getPing();
    // Holds only when the animation can end before the answer arrives: with a step of 50 ms and a
    // ping of 80 ms it holds, with a ping of 30 ms it does not. A ping of 0 or less counts as
    // unknown and holds as well.
    if (!m_releasingHold && !m_preWalks.empty() && getSpeed() == UnlimitedSpeed &&
        (ping <= 0 || ping > getStepDuration())) {
        // The last frame stays until the server answers.
        if (m_walkUpdateEvent) {
            m_walkUpdateEvent->cancel();
            m_walkUpdateEvent = nullptr;
        }
        m_holdPreWalkVisual = true;
        return;
    }
    m_holdPreWalkVisual = false;
    Creature::terminateWalk();
    m_serverWalking = false;
    callLuaField("onWalkFinish");
}

void LocalPlayer::stopWalking()
{
    m_holdPreWalkVisual = false;
    // Keeps terminateWalk from taking a new hold if the base class ends the step through it while
    // predictions are still queued.
    m_releasingHold = true;
    Creature::stopWalking();
    m_releasingHold = false;
}

bool LocalPlayer::releaseHeldPreWalkVisual()
{
    if (!m_holdPreWalkVisual)
        return false;
    m_holdPreWalkVisual = false;
    // The queue may still be filled here, and without this flag terminateWalk would hold the frame
    // again instead of ending the step.
    m_releasingHold = true;
    terminateWalk();
    m_releasingHold = false;
    m_serverWalking = false;
    return true;
}

void LocalPlayer::registerAdjustInvalidPosEvent()
{
    cancelAdjustInvalidPosEvent();
    const int duration = getStepDuration(true);
    const int ping = worldHost().getPing();
    // Waits for the longer of step and ping, plus 100 ms, capped at one second. A 300 ms step with
    // a 50 ms ping gives 400; a 150 ms step with an unknown ping counts 200 and gives 300.
    const int delay = std::min(1000, std::max(duration, ping > 0 ? ping : 200) + 100);
    // Held weakly, as by the retries below: the player holds the event.
    m_adjustInvalidPosEvent = g_dispatcher.scheduleEvent(
        [weak = std::weak_ptr<LocalPlayer>(self())] {
            if (const LocalPlayerPtr self = weak.lock())
                self->dropPreWalks();
        },
        delay);
}

void LocalPlayer::cancelAdjustInvalidPosEvent()
{
    if (const ScheduledEventPtr event = std::exchange(m_adjustInvalidPosEvent, nullptr))
        event->cancel();
}

std::function<void()> LocalPlayer::retryEvent()
{
    // The destination is copied when the retry is queued, so clearing m_autoWalkDestination does
    // not call it off; the event itself must be cancelled.
    return [weak = std::weak_ptr<LocalPlayer>(self()), destination = m_autoWalkDestination] {
        if (const LocalPlayerPtr self = weak.lock())
            self->autoWalk(destination, true);
    };
}

void LocalPlayer::dropPreWalks()
{
    releaseHeldPreWalkVisual();
    m_preWalks.clear();
    m_confirmedPreWalk = Position();
    worldHost().resetStepAnswerTime();
    m_adjustInvalidPosEvent = nullptr;
}

bool LocalPlayer::canWalk(bool ignoreLock)
{
    if (isDead() || (!ignoreLock && isWalkLocked()))
        return false;
    const uint8_t maxSteps = worldHost().getWalkMaxSteps();
    // With a limit of 0 a step must wait until the predicted and the server position agree. With a
    // limit of 2, a second step may be queued but not a third.
    if (maxSteps == 0) {
        if (getLastPrewalkingPosition() != m_position)
            return false;
    } else if (m_preWalks.size() >= maxSteps) {
        return false;
    }
    if (m_walking) {
        if (m_autoWalkDestination.isValid())
            return true;
        // A predicted step that is still animating blocks the next one. A held step has finished
        // its animation, so only the time check below applies.
        if (!m_preWalks.empty() && !m_holdPreWalkVisual)
            return false;
    }
    return getWalkTicksElapsed() >= getStepDuration();
}

void LocalPlayer::lockWalk(uint16_t ms)
{
    m_walkLockExpiry = std::max(m_walkLockExpiry, g_clock.millis() + ms);
}

bool LocalPlayer::isWalkLocked() const
{
    // The lock ends at the expiry itself; 0 means not locked.
    return m_walkLockExpiry != 0 && g_clock.millis() < m_walkLockExpiry;
}

void LocalPlayer::cancelWalk(Plx::Direction direction)
{
    // The server only answered our own keyboard stop.
    if (worldHost().takeKeyboardWalkStop())
        return;
    if (m_walking && !m_preWalks.empty())
        stopWalking();
    g_map.refreshViews();
    // The time-out's work at once; a step cancelled in its first update
    // has none pending yet.
    if (const ScheduledEventPtr event = m_adjustInvalidPosEvent) {
        // Running the event clears the member through dropPreWalks, so the local copy is needed to
        // cancel it afterwards and keep it from firing a second time.
        event->execute();
        event->cancel();
    } else if (!m_preWalks.empty()) {
        dropPreWalks();
    }
    lockWalk(RefusedStepLock);
    // While an auto-walk is being retried, neither the turn nor "onCancelWalk" happens; they
    // follow once the retries are used up.
    if (retryAutoWalk())
        return;
    if (direction != Plx::InvalidDirection)
        setDirection(direction);
    callLuaField("onCancelWalk", direction);
}

bool LocalPlayer::retryAutoWalk()
{
    if (!m_autoWalkDestination.isValid())
        return false;
    worldHost().stop();
    // The count goes 0, 1, 2, 3 for four retries. The next refusal finds 4, forgets the
    // destination and lets cancelWalk report it.
    if (m_autoWalkRetries <= 3) {
        if (m_autoWalkRetryEvent)
            m_autoWalkRetryEvent->cancel();
        m_autoWalkRetryEvent = g_dispatcher.scheduleEvent(retryEvent(), 200);
        ++m_autoWalkRetries;
        return true;
    }
    m_autoWalkDestination = Position();
    return false;
}

bool LocalPlayer::autoWalk(Position destination, bool retry)
{
    // Cleared first, so that the early returns below leave no auto-walk active.
    m_autoWalkDestination = Position();
    m_lastAutoWalkPosition = Position();
    if (const ScheduledEventPtr event = std::exchange(m_autoWalkRetryEvent, nullptr))
        event->cancel();
    if (!retry)
        m_autoWalkRetries = 0;

    const Position from = getLastPrewalkingPosition();
    if (destination == from)
        return true;
    // Covers the eight squares around, diagonals included. A retry skips this and searches a path,
    // and so does a neighbour that is not walkable or whose step was not accepted.
    if (!retry && destination.z == from.z && std::abs(destination.x - from.x) <= 1 &&
        std::abs(destination.y - from.y) <= 1) {
        const TilePtr& tile = g_map.getTile(destination);
        if (tile && tile->isWalkable() && worldHost().walk(getDirectionFromPos(from, destination)))
            return true;
    }

    m_autoWalkDestination = destination;
    // The callback owns the player until the answer arrives. onAutoWalkPath compares that answer
    // with the destination stored just above.
    g_map.findPathAsync(from, destination, [self = self()](PathFindResultPtr result) { self->onAutoWalkPath(result); });
    if (!retry)
        lockWalk(RefusedStepLock);
    return true;
}

void LocalPlayer::onAutoWalkPath(const PathFindResultPtr& result)
{
    // An answer for an auto-walk that was replaced or stopped.
    if (!result || result->destination != m_autoWalkDestination)
        return;
    if (result->status != Plx::PathFindFound) {
        if (m_autoWalkRetries >= 1 && m_autoWalkRetries <= 3) {
            // One retry at a time: a pending one left queued would restart
            // the walk even after it was stopped.
            if (const ScheduledEventPtr pending = std::exchange(m_autoWalkRetryEvent, nullptr))
                pending->cancel();
            // The wait grows with the refusals so far: 300 ms after one, 500 ms after three. A
            // fresh auto-walk has a count of 0 and reports its failure at once.
            m_autoWalkRetryEvent = g_dispatcher.scheduleEvent(retryEvent(), 100 * m_autoWalkRetries + 200);
            return;
        }
    } else if (!result->path.empty()) {
        std::vector<Plx::Direction> path = result->path;
        if (path.size() > MaxAutoWalkSteps) {
            // Of a 300-step path the first 127 are sent. Following them from the origin gives the
            // square where the next search starts.
            path.resize(MaxAutoWalkSteps);
            // Arriving there sends the rest (onPositionChange).
            Position end = result->origin;
            for (const Plx::Direction direction : path)
                end = end.translatedToDirection(direction);
            m_lastAutoWalkPosition = end;
        }
        worldHost().autoWalk(path, result->origin);
        return;
    }
    // Also reached when a path was found but is empty. The destination is cleared before the
    // event, so an auto-walk started by its handler is not wiped.
    m_autoWalkDestination = Position();
    callLuaField("onAutoWalkFail", int(result->status));
}

void LocalPlayer::stopAutoWalk()
{
    // An answer still on its way no longer matches and is ignored. Nothing is sent to the server
    // here, so steps already handed over are not recalled.
    m_autoWalkDestination = Position();
    m_lastAutoWalkPosition = Position();
    if (const ScheduledEventPtr event = std::exchange(m_autoWalkRetryEvent, nullptr))
        event->cancel();
}

void LocalPlayer::onWalkStep()
{
    if (m_preWalks.empty())
        return;
    const Position& next = m_preWalks.back();
    const TilePtr& tile = g_map.getTile(next);
    if (!tile)
        return;
    for (const CreaturePtr& creature : tile->getWalkingCreatures()) {
        // Only another creature whose own position is this square blocks it; passable ones do not.
        if (creature.get() == this || creature->getPosition() != next || creature->isPassable())
            continue;
        const LocalPlayerPtr player = self();
        cancelWalk(Plx::InvalidDirection);
        g_map.notifyTileUpdate(next, player, MapViewBase::TileCleaned);
        return;
    }
}

bool LocalPlayer::hasSight(const Position& pos) const
{
    // The left and top ranges serve both sides: with left 8 and top 6, squares up to 7 columns and
    // 5 rows away count.
    const AwareRange& range = g_map.getAwareRange();
    return pos.z == m_position.z && std::abs(pos.x - m_position.x) <= range.left - 1 &&
           std::abs(pos.y - m_position.y) <= range.top - 1;
}
