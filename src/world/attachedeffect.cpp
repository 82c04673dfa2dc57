/*
 * Creates and copies attached effects and sets their placement by direction. The setters write the
 * eight-entry offset table, from which drawing takes the position and the on-top pass for the
 * current direction.
 */
#include "world/attachedeffect.h"

#include <cmath>

#include "assets/thingtypemanager.h"
#include "base/log/logger.h"

AttachedEffectPtr AttachedEffect::create(uint16_t thingId, ThingCategory category)
{
    // The category is tested first, so the type list is not requested for an invalid one.
    if (category >= ThingInvalidCategory || thingId == 0 || thingId >= g_things.getThingTypes(category).size()) {
        g_logger.error("AttachedEffectManager::getInstance({}, {}): invalid thing with id or category.", thingId,
                       uint8_t(category));
        return nullptr;
    }
    auto effect = std::make_shared<AttachedEffect>();
    effect->m_thingId = thingId;
    effect->m_thingCategory = category;
    return effect;
}

AttachedEffectPtr AttachedEffect::clone() const
{
    // The copy takes a reference of its own to the Lua fields table.
    auto copy = std::make_shared<AttachedEffect>(*this);
    // The copied timer would carry the template's running time; restarted, the copy animates from
    // its beginning.
    copy->m_animationTimer.restart();
    return copy;
}

uint8_t AttachedEffect::percent(float value)
{
    // Clamped before the cast, since a float outside a byte's range has no defined conversion.
    const float scaled = std::trunc(value * 100.0f);
    return scaled >= 255.0f ? 255 : scaled <= 0.0f ? 0 : uint8_t(scaled);
}

void AttachedEffect::setOnTop(bool onTop)
{
    for (auto& entry : m_offsets)
        entry.onTop = onTop;
}

// The on-top flags stay as they are.
void AttachedEffect::setOffset(int16_t x, int16_t y)
{
    for (auto& entry : m_offsets) {
        entry.x = x;
        entry.y = y;
    }
}

void AttachedEffect::setOnTopByDir(Plx::Direction direction, bool onTop)
{
    if (direction < 8)
        m_offsets[direction].onTop = onTop;
}

// Overwrites offset and on-top flag together; a direction of 8 or more is ignored.
void AttachedEffect::setDirOffset(Plx::Direction direction, int8_t x, int8_t y, bool onTop)
{
    if (direction < 8)
        m_offsets[direction] = {onTop, x, y};
}

Point AttachedEffect::getOffset(Plx::Direction direction) const
{
    return direction < 8 ? Point(m_offsets[direction].x, m_offsets[direction].y) : Point();
}
