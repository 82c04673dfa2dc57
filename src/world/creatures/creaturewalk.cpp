// A creature's step between two squares: its duration from the speeds and
// the server beat, the offset, drawing tile and leg phase as it advances,
// walking in place, the jump and the elevation drawn during a step.
#include <algorithm>
#include <cmath>

#include "assets/thingtypemanager.h"
#include "base/core/dispatcher.h"
#include "lua/luacallfield.h"
#include "lua/luagamevalues.h"
#include "world/creatures/creature.h"
#include "world/gameconfig.h"
#include "world/gamefeatures.h"
#include "world/creatures/localplayer.h"
#include "world/map/map.h"
#include "world/map/mapviewbase.h"
#include "world/tiles/tile.h"
#include "world/worldhost.h"

namespace {
// The host's coefficients turn speeds into step speeds only with the feature
// and with all three known (0 before the login answer).
bool speedFormulaApplies(const WorldHost::SpeedCoefficients& k)
{
    return hasWorldFeature(worldfeature::SpeedFormula) && k.a != 0 && k.b != 0 && k.c != 0;
}

// Ground speed when the square has no tile or a tile without one.
constexpr int DefaultGroundSpeed = 150;
} // namespace

void Creature::walk(const Position& from, const Position& to)
{
    if (from == to)
        return;
    m_lastStepDirection = getDirectionFromPos(from, to);
    m_lastStepFromPosition = from;
    m_lastStepToPosition = to;
    setDirection(m_lastStepDirection);
    m_walking = true;
    m_walkTimer.restart();
    m_walkedPixels = 0;
    m_directionAfterWalk = Plx::InvalidDirection;
    // The next step keeps the legs moving: no standing frame between steps.
    if (m_walkFinishEvent) {
        m_walkFinishEvent->cancel();
        m_walkFinishEvent = nullptr;
    }
    nextWalkUpdate();
}

void Creature::stopWalking()
{
    if (m_walking)
        terminateWalk();
}

void Creature::terminateWalk()
{
    if (m_walkUpdateEvent) {
        m_walkUpdateEvent->cancel();
        m_walkUpdateEvent = nullptr;
    }
    if (m_directionAfterWalk != Plx::InvalidDirection) {
        setDirection(m_directionAfterWalk);
        m_directionAfterWalk = Plx::InvalidDirection;
    }
    if (m_walkingTile) {
        m_walkingTile->removeWalkingCreature(self());
        m_walkingTile = nullptr;
    }
    m_walkedPixels = 0;
    // A step cut short leaves the views drawing at its offset otherwise.
    const bool moved = m_walkOffset != Point();
    m_walkOffset = Point();
    m_walking = false;
    if (m_cameraFollowed && moved)
        g_map.notifyCameraMove(m_walkOffset);
    // The walk's events hold the creature weakly: the creature holds them.
    m_walkFinishEvent = g_dispatcher.scheduleEvent(
        [weak = std::weak_ptr<Creature>(self())] {
            if (const CreaturePtr self = weak.lock()) {
                self->m_walkAnimationPhase = 0;
                self->m_walkFinishEvent = nullptr;
            }
        },
        worldHost().getServerBeat());
}

void Creature::nextWalkUpdate()
{
    if (m_walkUpdateEvent) {
        m_walkUpdateEvent->cancel();
        m_walkUpdateEvent = nullptr;
    }
    updateWalk();
    onWalkStep();
    if (!m_walking || isPreWalkPending())
        return;
    auto next = [weak = std::weak_ptr<Creature>(self())] {
        if (const CreaturePtr self = weak.lock()) {
            self->m_walkUpdateEvent = nullptr;
            self->nextWalkUpdate();
        }
    };
    // The followed creature glides every pass; others at the update interval.
    if (m_cameraFollowed)
        m_walkUpdateEvent = g_dispatcher.addEvent(std::move(next));
    else
        m_walkUpdateEvent = g_dispatcher.scheduleEvent(std::move(next), m_stepCache.updateInterval);
}

void Creature::updateWalk()
{
    const int size = g_gameConfig.getSpriteSize();
    const uint16_t duration = getStepDuration(true);
    // A step of no duration (speed 0) is done at once.
    int pixels = size;
    if (duration > 0) {
        const float msPerPixel = float(duration) / float(size);
        pixels = int(std::min<double>(size, double(m_walkTimer.elapsed()) / msPerPixel));
    }
    m_walkedPixels = uint8_t(std::max<int>(m_walkedPixels, pixels));

    updateWalkAnimation();
    const Point oldOffset = m_walkOffset;
    updateWalkOffset(m_walkedPixels);
    updateWalkingTile();

    if (m_cameraFollowed && oldOffset != m_walkOffset) {
        g_map.notifyCameraMove(m_walkOffset);
        g_map.refreshViews();
    }
    if (m_walkedPixels == size)
        terminateWalk();
}

void Creature::updateWalkOffset(int walkedPixels)
{
    const int size = g_gameConfig.getSpriteSize();
    m_walkOffset = Point();
    switch (m_direction) {
    case Plx::North:
    case Plx::NorthEast:
    case Plx::NorthWest:
        m_walkOffset.y = size - walkedPixels;
        break;
    case Plx::South:
    case Plx::SouthEast:
    case Plx::SouthWest:
        m_walkOffset.y = walkedPixels - size;
        break;
    default:
        break;
    }
    switch (m_direction) {
    case Plx::East:
    case Plx::NorthEast:
    case Plx::SouthEast:
        m_walkOffset.x = walkedPixels - size;
        break;
    case Plx::West:
    case Plx::SouthWest:
    case Plx::NorthWest:
        m_walkOffset.x = size - walkedPixels;
        break;
    default:
        break;
    }
}

void Creature::updateWalkingTile()
{
    const int size = g_gameConfig.getSpriteSize();
    const bool undisplaced = hasWorldFeature(worldfeature::UndisplacedWalk);
    const int dx = undisplaced ? 0 : getDisplacementX();
    const int dy = undisplaced ? 0 : getDisplacementY();
    // The square under the bottom-right pixel of the picture, counted in the
    // 3 x 3 squares whose middle one the creature stands on.
    const int px = 2 * size - 1 + m_walkOffset.x - dx;
    const int py = 2 * size - 1 + m_walkOffset.y - dy;
    const auto filled = [this](int i, int j) -> TilePtr {
        const TilePtr& tile = g_map.getTile(m_position.translated(i, j));
        return tile && tile->getThingCount() > 0 ? tile : nullptr;
    };

    TilePtr candidate;
    if (px >= 0 && py >= 0 && px < 3 * size && py < 3 * size)
        candidate = filled(px / size - 1, py / size - 1);

    // The first half of these diagonal steps stays with the tile that
    // covers the figure correctly.
    if (m_walkedPixels < size / 2) {
        if (m_direction == Plx::NorthWest)
            candidate = m_walkingTile ? m_walkingTile : g_map.getTile(m_position);
        else if (m_direction == Plx::SouthEast)
            candidate = filled(-1, -1);
    }

    if (candidate == m_walkingTile)
        return;
    if (m_walkingTile)
        m_walkingTile->removeWalkingCreature(self());
    if (candidate) {
        candidate->addWalkingCreature(self());
        if (m_cameraFollowed)
            g_map.notifyTileUpdate(candidate->getPosition(), self(), MapViewBase::TileAdded);
    }
    m_walkingTile = candidate;
}

void Creature::updateWalkAnimation()
{
    if (m_outfit.getCategory() != ThingCategoryCreature)
        return;
    ThingType* type = m_outfit.hasMount() ? g_things.getRawThingType(m_outfit.getMount(), ThingCategoryCreature)
                                          : getThingType();
    int phases = type ? type->getAnimationPhases() : 0;
    const bool ownAnimators = hasWorldFeature(worldfeature::IdleAnimations);
    if (!ownAnimators && phases > 2)
        --phases;
    if (phases == 0)
        return;

    if (m_walkTimer.elapsed() < getStepDuration() && m_walkedPixels == g_gameConfig.getSpriteSize()) {
        m_walkAnimationPhase = 0;
        return;
    }

    int minInterval = 20, maxInterval = 205, divisor = phases;
    if (phases > 2) {
        maxInterval = 80;
        if (ownAnimators) {
            minInterval = 30;
            divisor = int(phases / 1.5);
        }
    }
    const int base = m_staticWalkingInterval != 0                ? m_staticWalkingInterval
                     : Position::isDiagonal(m_lastStepDirection) ? m_stepCache.diagonalDuration
                                                                 : m_stepCache.duration;
    const int interval = std::clamp(divisor > 0 ? base / divisor : base, minInterval, maxInterval);
    if (m_walkAnimationTimer.elapsed() >= interval) {
        m_walkAnimationPhase = m_walkAnimationPhase == phases ? 1 : uint8_t(m_walkAnimationPhase + 1);
        m_walkAnimationTimer.restart();
    }
}

uint16_t Creature::getStepDuration(bool ignoreDiagonal, Plx::Direction dir)
{
    if (m_speed < 1)
        return 0;
    Position destination = dir == Plx::InvalidDirection ? m_lastStepToPosition : getPosition().translatedToDirection(dir);
    if (!destination.isValid())
        destination = m_position;
    const TilePtr& tile = g_map.getTile(destination);
    int groundSpeed = tile ? tile->getGroundSpeed() : 0;
    if (groundSpeed == 0)
        groundSpeed = DefaultGroundSpeed;

    if (groundSpeed != m_stepCache.groundSpeed || m_speed != m_stepCache.speed) {
        m_stepCache.groundSpeed = uint16_t(groundSpeed);
        m_stepCache.speed = m_speed;
        const GameInfo& game = gameInfo();
        const bool formula = speedFormulaApplies(worldHost().getSpeedCoefficients());
        const unsigned speed = std::max<unsigned>(1, formula ? m_calculatedSpeed : m_speed);
        unsigned duration = unsigned(groundSpeed) * 1000u / speed;
        const bool newFormula = g_gameConfig.isForcingNewWalkingFormula();
        if (newFormula || game.getClientVersion() >= 860) {
            // A beat of 0 from a login answer rounds as a beat of 1.
            const unsigned beat = std::max<unsigned>(1, worldHost().getServerBeat());
            duration = (duration + beat - 1) / beat * beat;
        }
        // A step too long for 16 bits lasts the longest one, never a wrapped short one.
        m_stepCache.duration = uint16_t(std::min(duration, 65535u));
        m_stepCache.updateInterval = uint16_t(std::min(m_stepCache.duration / g_gameConfig.getSpriteSize(), 16));
        const double factor = game.getClientVersion() <= 810 && !newFormula ? 2.0
                              : isPlayer()                                   ? g_gameConfig.getPlayerDiagonalWalkSpeed()
                                                                             : g_gameConfig.getCreatureDiagonalWalkSpeed();
        m_stepCache.diagonalDuration = uint16_t(std::clamp(m_stepCache.duration * factor, 0.0, 65535.0));
    }

    int result = ignoreDiagonal || !Position::isDiagonal(m_lastStepDirection) ? m_stepCache.duration : m_stepCache.diagonalDuration;
    if (m_cameraFollowed && isLocalPlayer())
        result += 10 * std::max<int>(1, int(static_cast<const LocalPlayer*>(this)->getPreWalkingSize()));
    return uint16_t(result);
}

float Creature::getStepProgress()
{
    const uint16_t duration = getStepDuration();
    return duration == 0 ? 1.0f : float(m_walkTimer.elapsed()) / float(duration);
}

float Creature::getStepTicksLeft()
{
    return float(getStepDuration()) - float(m_walkTimer.elapsed());
}

void Creature::setSpeed(uint16_t speed)
{
    if (speed == m_speed)
        return;
    const uint16_t old = m_speed;
    m_speed = speed;
    const WorldHost::SpeedCoefficients k = worldHost().getSpeedCoefficients();
    if (speedFormulaApplies(k)) {
        const double x = double(uint16_t(2 * speed));
        m_calculatedSpeed = 1;
        // The logarithm needs x / 2 + B above 0, which x above -B alone
        // does not give for a negative B.
        if (x > -k.b && x / 2 + k.b > 0)
            m_calculatedSpeed = uint16_t(std::clamp(std::floor(k.a * std::log(x / 2 + k.b) + k.c + 0.5), 1.0, 65535.0));
    }
    // Unconfirmed steps wait as long as a step at the new speed lasts.
    if (isLocalPlayer())
        if (auto* player = static_cast<LocalPlayer*>(this); player->isPreWalking())
            player->registerAdjustInvalidPosEvent();
    if (m_walking)
        nextWalkUpdate();
    callLuaField("onSpeedChange", speed, old);
}

void Creature::setStaticWalking(uint16_t interval)
{
    if (!canDraw())
        return;
    if (m_walkUpdateEvent) {
        m_walkUpdateEvent->cancel();
        m_walkUpdateEvent = nullptr;
    }
    m_staticWalkingInterval = interval;
    if (interval == 0) {
        m_walkAnimationPhase = 0;
        return;
    }
    const int period = std::min(interval / g_gameConfig.getSpriteSize(), 16);
    m_walkUpdateEvent = g_dispatcher.cycleEvent(
        [self = self()] {
            // Only this event still knows the creature: it is gone.
            if (self.use_count() == 1) {
                if (const EventPtr event = std::move(self->m_walkUpdateEvent))
                    event->cancel();
                return;
            }
            self->updateWalkAnimation();
        },
        period);
}

void Creature::jump(int height, int duration)
{
    // The time search divides by the parabola's a, 0 for these.
    if (height == 0 || duration <= 0)
        return;
    // Its offset is still 0 in the jump's first ms, its update already pending.
    if (m_jumpEvent || m_jumpOffset.x != 0 || m_jumpOffset.y != 0)
        return;
    m_jumpTimer.restart();
    m_jumpHeight = float(height);
    m_jumpDuration = float(duration);
    updateJump();
}

void Creature::updateJump()
{
    m_jumpEvent = nullptr;
    const int64_t t = m_jumpTimer.elapsed();
    if (double(t) >= m_jumpDuration) {
        m_jumpOffset = PointF();
        return;
    }
    const double height = m_jumpHeight, duration = m_jumpDuration;
    const double a = -4 * height / (duration * duration);
    const double b = 4 * height / duration;
    const double h = a * double(t) * double(t) + b * double(t);
    m_jumpOffset = PointF(float(h), float(h));
    if (m_cameraFollowed)
        g_map.refreshViews();

    // The next moment the rounded height changes.
    const double r = std::round(h);
    const int half = int(duration / 2);
    int s = t < half ? 1 : t > half ? -1 : 0;
    double next = double(t);
    for (int k = 1; k <= 2; ++k) {
        next = std::round((s * std::sqrt(std::max(0.0, (r + k * s) * 4 * a + b * b)) - b) / (2 * a));
        if (next < half)
            s = 1;
        else if (next > half)
            s = -1;
        if (int64_t(next) != m_jumpTimer.elapsed())
            break;
    }
    const int64_t delay = std::max<int64_t>(0, int64_t(next) - m_jumpTimer.elapsed());
    // Held weakly: the creature holds the event.
    m_jumpEvent = g_dispatcher.scheduleEvent(
        [weak = std::weak_ptr<Creature>(self())] {
            if (const CreaturePtr self = weak.lock())
                self->updateJump();
        },
        int32_t(delay));
}

int Creature::getDrawElevation() const
{
    if (!m_walkingTile) {
        const TilePtr& tile = g_map.getTile(m_position);
        return tile ? tile->getElevation() : 0;
    }
    const int elevation = m_walkingTile->getElevation();
    if (!hasWorldFeature(worldfeature::WalkElevationBlend))
        return elevation;
    const int duration = Position::isDiagonal(m_lastStepDirection) ? m_stepCache.diagonalDuration : m_stepCache.duration;
    const float f = duration > 0 ? std::clamp(float(m_walkTimer.elapsed()) / float(duration), 0.0f, 1.0f) : 1.0f;
    const TilePtr& from = g_map.getTile(m_lastStepFromPosition);
    const TilePtr& to = g_map.getTile(m_lastStepToPosition);
    if (from && to && from->getElevation() != to->getElevation())
        return int(float(to->getElevation() - from->getElevation()) * f + float(from->getElevation()));
    return elevation;
}
