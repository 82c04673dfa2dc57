/*
 * Runs a magic effect from its arrival on a tile to its scheduled removal. The id must be set
 * before the position, which is ignored without one. waitFor may then turn the effect down or give
 * it a delay, and onAppear fixes the duration and starts the timer. draw reads that timer for both
 * the delay and the frame, and picks its pattern from the offset to the map's centre, not from the
 * pattern stored by setPosition.
 */
#include "world/things/effect.h"

#include <algorithm>

#include "assets/animator.h"
#include "assets/thingtypemanager.h"
#include "base/core/dispatcher.h"
#include "base/log/logger.h"
#include "graphics/drawpoolmanager.h"
#include "world/gameconfig.h"
#include "world/gamefeatures.h"
#include "world/map/map.h"
#include "world/worldhost.h"

namespace {
// This effect's frames run four times as long.
constexpr uint16_t SLOW_EFFECT = 33;
} // namespace

void Effect::setId(uint32_t id)
{
    if (id >= 1 && id < g_things.getThingTypes(ThingCategoryEffect).size())
        m_id = uint16_t(id);
}

ThingType* Effect::getThingType() const
{
    const auto& types = g_things.getThingTypes(ThingCategoryEffect);
    return m_id < types.size() ? types[m_id].get() : nullptr;
}

void Effect::setPosition(const Position& pos, uint8_t stackPos)
{
    if (m_id == 0)
        return;
    Thing::setPosition(pos, stackPos);
    const int X = getNumPatternX(), Y = getNumPatternY();
    // Guards the remainders below against division by zero; the position itself has already been
    // stored.
    if (X == 0 || Y == 0) {
        g_logger.warning("Failed to send magic effect {}. No sprites declared.", m_id);
        return;
    }
    m_numPatternX = uint8_t(pos.x % X);
    m_numPatternY = uint8_t(pos.y % Y);
}

int Effect::ticksPerFrame() const
{
    const int ticks = g_gameConfig.getEffectTicksPerFrame();
    // Used for both the total duration and the frame choice, which keeps the two in step.
    return m_id == SLOW_EFFECT ? ticks * 4 : ticks;
}

void Effect::onAppear()
{
    if (hasWorldFeature(worldfeature::IdleAnimations)) {
        Animator* animator = getIdleAnimator();
        if (!animator)
            return;
        m_duration = animator->getTotalDuration16();
        // Either loop count means no removal is scheduled below.
        if (animator->getLoopCount() == 0 || animator->getLoopCount() == -1)
            m_permanent = true;
    } else {
        // Saturated: a long setting over many phases stays the longest time.
        m_duration = uint16_t(std::min(ticksPerFrame() * getAnimationPhases(), 0xFFFF));
    }
    m_animationTimer.restart();
    if (m_permanent)
        return;
    g_map.removeLater(std::static_pointer_cast<Thing>(shared_from_this()), m_duration);
}

bool Effect::waitFor(const EffectPtr& older)
{
    const int64_t elapsed = older->m_animationTimer.elapsed();
    const Animator* animator = getIdleAnimator();
    const int64_t minimum = animator ? animator->getMinDuration() : g_gameConfig.getEffectTicksPerFrame();
    // A third of this effect's phases, at least one, must have passed on the older effect. With 9
    // phases of 75 ms that is 225 ms, and exactly 225 is still refused.
    const int64_t wait = std::max(1, getAnimationPhases() / 3) * minimum;
    if (wait >= elapsed)
        return false;
    const WorldHost& host = worldHost();
    const double factor = host.mustOptimize() || host.isForcedEffectOptimization() ? 1.5 : 3.0;
    // An older effect of 675 ms that has run 300 gives 675 / 1.5 - 300 = 150 ms of delay; with
    // factor 3 the result is negative and becomes 0.
    m_startDelay = uint16_t(std::max<int64_t>(0, int64_t(older->m_duration / factor) - elapsed));
    return true;
}

int Effect::phase()
{
    if (!m_animate)
        return 0;
    if (hasWorldFeature(worldfeature::IdleAnimations)) {
        const Animator* animator = getIdleAnimator();
        return animator ? animator->getPhaseAt(m_animationTimer) : -1;
    }
    // Stays on the last frame once the time is over, since removal may come a little later than
    // the last tick.
    return int(std::min<int64_t>(getAnimationPhases() - 1, m_animationTimer.elapsed() / std::max<int>(1, ticksPerFrame())));
}

std::pair<int, int> Effect::getDrawPattern() const
{
    const Position& centre = g_map.getCentralPosition();
    const int dx = m_position.x - centre.x, dy = m_position.y - centre.y;
    const int X = std::max(1, getNumPatternX()), Y = std::max(1, getNumPatternY());
    if (hasWorldFeature(worldfeature::EffectPatternsByCentre)) {
        // The remainder takes the sign of dx, so it is shifted into range: -1 with X of 4 becomes
        // 3.
        const int x = dx % X, y = dy % Y;
        return {x < 0 ? x + X : x, y < 0 ? y + Y : y};
    }
    // The column mirrored, on the unsigned offsets the server's grids are
    // laid out by; taken modulo X so that wider grids pick a real column.
    const int column = int(uint32_t(dx) % uint32_t(X));
    // The wrap to unsigned shows when the pattern count is not a power of two: -1 with Y of 3
    // gives 0 here, but 2 in the branch above.
    const int y = int(uint32_t(dy) % uint32_t(Y));
    // With X of 4, columns 0, 1, 2, 3 become 1, 0, 3, 2; adding X keeps the result from going
    // negative.
    return {((1 - column) % X + X) % X, y};
}

void Effect::draw(const Point& dest, bool drawThings, LightView* lightView)
{
    // The delay only hides the effect. Its timer runs on, so after 150 ms at 75 ms a frame the
    // first one shown is phase 2.
    if (!canDraw() || isOwnerHidden() || m_animationTimer.elapsed() < m_startDelay)
        return;
    const int animationPhase = phase();
    if (animationPhase < 0)
        return;
    ThingType* t = type();
    if (!t || t->isNull() || t->getAnimationPhases() == 0)
        return;
    const auto [x, y] = getDrawPattern();
    if (drawThings && DrawPoolManager::isValid()) {
        DrawPool* pool = g_drawPool.getCurrentPool();
        // A slot of 5 or more skips the host's alpha altogether.
        if (pool->getType() == DrawPoolType::MAP && m_alphaSlot < 5) {
            const float alpha = worldHost().getEffectAlpha(m_alphaSlot);
            if (alpha < 1.0f)
                pool->setOpacity(alpha, true);
        }
        if (m_shaderId > 0)
            pool->setShaderProgram(getShader(), true);
    }
    t->draw(dest, 0, x, y, 0, animationPhase, Color::white, drawThings, lightView);
}
