/*
 * Creates, copies and configures the animated pictures hung on map objects. An effect is made from
 * a checked thing id, and clones start their animation afresh while sharing child effects with the
 * source. Offsets and the on-top flag are held per direction in a table of eight. Children form a
 * tree-like graph without cycles, which attachEffect enforces through hasAncestor.
 */
#include "world/attached/attachedeffect.h"

#include <cmath>

#include "assets/thingtypemanager.h"
#include "base/log/logger.h"
#include "graphics/animatedtexture.h"
#include "graphics/paintershaderprogram.h"
#include "graphics/shadermanager.h"
#include "graphics/texturemanager.h"
#include "world/gameconfig.h"

// Returns null on a bad id or category, so callers must check. The category is tested first
// because it selects the table whose size limits the id; id 0 is refused too.
AttachedEffectPtr AttachedEffect::create(uint16_t thingId, ThingCategory category)
{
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
    // Progress is reset so that the copy plays from its first frame with all its loops, whatever
    // the source has already shown.
    copy->m_frameIndex = 0;
    copy->m_lastPhase = 0;
    copy->m_loopEnded = false;
    copy->m_animationTimer.restart();
    copy->m_bounce.timer.restart();
    copy->m_pulse.timer.restart();
    copy->m_fade.timer.restart();
    if (!m_imagePath.empty()) {
        // Looked up again by path; an animated texture is then restarted along with the timers.
        copy->m_texture = g_textures.getTexture(m_imagePath, m_smooth);
        if (copy->m_texture && copy->m_texture->isAnimated())
            std::static_pointer_cast<AnimatedTexture>(copy->m_texture)->restart(true);
    }
    return copy;
}

// Cuts off fractions and clamps to a byte: 0.5 gives 50, 0.999 gives 99, 3.0 gives 255 and -1
// gives 0.
uint8_t AttachedEffect::percent(float value)
{
    const float scaled = std::trunc(value * 100.0f);
    return scaled >= 255.0f ? 255 : scaled <= 0.0f ? 0 : uint8_t(scaled);
}

void AttachedEffect::setOnTop(bool onTop)
{
    for (auto& entry : m_offsets)
        entry.onTop = onTop;
}

void AttachedEffect::setOffset(int16_t x, int16_t y)
{
    for (auto& entry : m_offsets) {
        entry.x = x;
        entry.y = y;
    }
}

void AttachedEffect::setOnTopByDir(Plx::Direction direction, bool onTop)
{
    // The table has eight entries, so a larger direction would write past its end.
    if (direction < 8)
        m_offsets[direction].onTop = onTop;
}

void AttachedEffect::setDirOffset(Plx::Direction direction, int8_t x, int8_t y, bool onTop)
{
    if (direction < 8)
        m_offsets[direction] = {onTop, x, y};
}

Point AttachedEffect::getOffset(Plx::Direction direction) const
{
    return direction < 8 ? Point(m_offsets[direction].x, m_offsets[direction].y) : Point();
}

void AttachedEffect::setShader(const std::string& name) { m_shader = g_shaders.getShader(name); }

void AttachedEffect::move(const Position& from, const Position& to)
{
    const double size = g_gameConfig.getSpriteSize();
    // Worked out in double, so steps to lower coordinates come out negative: from x 102 to 100
    // with a sprite size of 32 gives -64.
    m_toPoint = Point(int32_t((double(to.x) - from.x) * size), int32_t((double(to.y) - from.y) * size));
    m_animationTimer.restart();
}

// The search runs downwards: true when `effect` is this one or sits anywhere below it. It ends
// because attachEffect never lets a cycle form.
bool AttachedEffect::hasAncestor(const AttachedEffect* effect) const
{
    if (effect == this)
        return true;
    for (const auto& child : m_effects)
        if (child->hasAncestor(effect))
            return true;
    return false;
}

// If A already holds B, adding A to B is refused, since A reaches B. Null is refused without a log
// entry.
bool AttachedEffect::attachEffect(const AttachedEffectPtr& child)
{
    if (!child)
        return false;
    // The child must not reach this effect through its own children.
    if (child->hasAncestor(this)) {
        g_logger.warning("AttachedEffect::attachEffect({}): an effect cannot be its own child or descendant.",
                         child->getId());
        return false;
    }
    m_effects.push_back(child);
    return true;
}

// Null when the thing id is 0, so the result needs a check before use.
ThingType* AttachedEffect::getThingType() const
{
    return m_thingId > 0 ? g_things.getRawThingType(m_thingId, m_thingCategory) : nullptr;
}
