/*
 * Sets up a projectile's flight and draws it at the point it has reached. setPath() fixes the
 * start, direction, pixel delta and duration, starts the timer and schedules the removal; draw()
 * then only reads these and derives the offset from elapsed time. The map position stays at the
 * start square throughout, so the movement exists only in the drawing.
 */
#include "world/things/missile.h"

#include <cmath>

#include "assets/thingtypemanager.h"
#include "base/core/dispatcher.h"
#include "graphics/drawpoolmanager.h"
#include "world/gameconfig.h"
#include "world/map/map.h"
#include "world/worldhost.h"

namespace {
// Missiles fly over the things of the map pool.
constexpr uint8_t MISSILE_DRAW_ORDER = 3;
} // namespace

void Missile::setId(uint32_t id)
{
    m_id = id >= 1 && id < g_things.getThingTypes(ThingCategoryMissile).size() ? uint16_t(id) : 0;
}

ThingType* Missile::getThingType() const
{
    const auto& types = g_things.getThingTypes(ThingCategoryMissile);
    return m_id < types.size() ? types[m_id].get() : nullptr;
}

// A direction of 8 or above takes the last entry, the centre (1, 1). Direction 1, for instance,
// selects (2, 1).
void Missile::setDirection(Plx::Direction direction)
{
    // (x, y) of the 3 x 3 grid, by direction; the centre for none.
    static constexpr uint8_t grid[9][2] = {{1, 0}, {2, 1}, {1, 2}, {0, 1}, {2, 0}, {2, 2}, {0, 2}, {0, 0}, {1, 1}};
    m_direction = direction;
    const auto& cell = grid[direction < 8 ? direction : 8];
    m_numPatternX = cell[0];
    m_numPatternY = cell[1];
}

void Missile::setPath(const Position& from, const Position& to)
{
    m_position = from;
    m_deltaX = to.x - from.x;
    m_deltaY = to.y - from.y;
    // 64-bit squares: a server's positions may lie a whole map apart.
    const float distance = std::sqrt(float(int64_t(m_deltaX) * m_deltaX + int64_t(m_deltaY) * m_deltaY));
    // The missile must already be owned by a shared_ptr, or shared_from_this() throws. The queued
    // event holds this pointer, keeping the missile alive until it runs.
    auto self = std::static_pointer_cast<Missile>(shared_from_this());
    if (distance == 0) {
        g_dispatcher.addEvent([self] { g_map.removeThing(self); });
        return;
    }
    setDirection(getDirectionFromPos(from, to));
    // The distance is still in squares here, before the deltas become pixels. Its square root is
    // used, so 4 squares take twice as long as 1, not four times.
    m_duration = std::sqrt(distance) * float(2 * g_gameConfig.getMissileTicksPerFrame());
    const int spriteSize = g_gameConfig.getSpriteSize();
    m_deltaX *= spriteSize;
    m_deltaY *= spriteSize;
    m_flightTimer.restart();
    g_map.removeLater(self, int32_t(m_duration));
}

void Missile::draw(const Point& dest, bool drawThings, LightView* lightView)
{
    if (!canDraw() || isOwnerHidden())
        return;
    ThingType* t = type();
    if (t->isNull() || t->getAnimationPhases() == 0)
        return;
    // A zero duration counts as a finished flight, which avoids dividing by zero.
    const float fraction = m_duration > 0 ? float(m_flightTimer.elapsed()) / m_duration : 1.0f;
    DrawPool* pool = DrawPoolManager::isValid() ? g_drawPool.getCurrentPool() : nullptr;
    if (pool && pool->getType() == DrawPoolType::MAP) {
        pool->setDrawOrder(MISSILE_DRAW_ORDER);
        const WorldHost& host = worldHost();
        const float alpha = m_alphaSlot == 0 ? host.getMissileAlpha() : m_alphaSlot < 5 ? host.getEffectAlpha(m_alphaSlot) : 1.0f;
        if (drawThings && alpha < 1.0f)
            pool->setOpacity(alpha, true);
    }
    if (pool && drawThings && m_shaderId > 0)
        pool->setShaderProgram(getShader(), true);
    const float scale = pool ? pool->getScale() : 1.0f;
    // The offset is cut to whole unscaled pixels before scaling. A delta of 96 at fraction 0.34
    // gives 32.64, cut to 32, and 64 at scale 2.
    const Point at = dest + Point(int(float(int(float(m_deltaX) * fraction)) * scale),
                                  int(float(int(float(m_deltaY) * fraction)) * scale));
    t->draw(at, 0, m_numPatternX, m_numPatternY, 0, 0, Color::white, drawThings, lightView);
    // Put back to 0 so that later draws in this pool do not inherit the missile's order.
    if (pool)
        pool->setDrawOrder(0);
}
