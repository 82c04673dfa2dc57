// A paperdoll's settings and its drawing: one pass of the creature's two,
// its addon patterns and its four colour masks multiplied over them.
#include "world/attached/paperdoll.h"

#include <cmath>

#include "assets/animator.h"
#include "assets/thingtype.h"
#include "base/core/outfit.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/paintershaderprogram.h"
#include "graphics/shadermanager.h"

namespace {
// Equals the size of both entry tables; the setters by direction rely on it as their bound.
constexpr uint8_t EntryCount = 4;
// The texture layers of the head, body, legs and feet masks.
constexpr int MaskLayers[4] = {4, 1, 2, 3};
} // namespace

PaperdollPtr Paperdoll::clone() const { return std::make_shared<Paperdoll>(*this); }

// Truncates, so 1.259 becomes 125. The range is tested before the cast, because converting a float
// that doesn't fit a byte is undefined.
uint8_t Paperdoll::percent(float value)
{
    const float scaled = std::trunc(value * 100.0f);
    return scaled >= 255.0f ? 255 : scaled <= 0.0f ? 0 : uint8_t(scaled);
}

void Paperdoll::setShader(const std::string& name) { m_shader = g_shaders.getShader(name); }

void Paperdoll::setOnTop(bool onTop)
{
    for (auto* table : {&m_entries, &m_mountEntries})
        for (auto& entry : *table)
            entry.onTop = onTop;
}

// Changes the offsets alone; each entry keeps its on-top flag.
void Paperdoll::setOffset(int16_t x, int16_t y)
{
    for (auto& entry : m_entries)
        entry.x = x, entry.y = y;
}

void Paperdoll::setMountOffset(int16_t x, int16_t y)
{
    for (auto& entry : m_mountEntries)
        entry.x = x, entry.y = y;
}

void Paperdoll::setOnTopByDir(uint8_t direction, bool onTop)
{
    if (direction < EntryCount)
        m_entries[direction].onTop = onTop;
}

void Paperdoll::setMountOnTopByDir(uint8_t direction, bool onTop)
{
    if (direction < EntryCount)
        m_mountEntries[direction].onTop = onTop;
}

// Replaces the whole entry: a call that leaves out onTop clears the flag, although a fresh entry
// starts with it set.
void Paperdoll::setDirOffset(uint8_t direction, int8_t x, int8_t y, bool onTop)
{
    if (direction < EntryCount)
        m_entries[direction] = {onTop, x, y};
}

void Paperdoll::setMountDirOffset(uint8_t direction, int8_t x, int8_t y, bool onTop)
{
    if (direction < EntryCount)
        m_mountEntries[direction] = {onTop, x, y};
}

// Copies the indexes as they are now; a later change of the outfit needs another call.
void Paperdoll::setColorByOutfit(const Outfit& outfit)
{
    m_head = outfit.getHead();
    m_body = outfit.getBody();
    m_legs = outfit.getLegs();
    m_feet = outfit.getFeet();
}

void Paperdoll::reset()
{
    m_onlyAddon = false;
    m_canDrawOnUI = true;
    m_addons = 0;
    m_sizeFactor = 1.0f;
    // Back to no offset and on top in every direction, the defaults of DirEntry.
    m_entries = {};
    m_mountEntries = {};
}

// The type's own animators come first. Without one, only a creature type that always animates
// moves, in step with the global clock; anything else stays at phase 0.
uint16_t Paperdoll::getCurrentAnimationPhase()
{
    if (!m_type)
        return 0;
    const float speed = m_speed / 100.0f;
    if (Animator* idle = m_type->getIdleAnimator())
        return uint16_t(idle->getPhaseAt(m_animationTimer, speed));
    if (m_type->isAnimateAlways() && m_type->getAnimator())
        return uint16_t(m_type->getAnimator()->getPhaseAt(m_animationTimer, speed));
    if (m_type->getCategory() != ThingCategoryCreature || !m_type->isAnimateAlways())
        return 0;
    const int phases = m_type->getAnimationPhases();
    if (phases <= 0 || speed <= 0)
        return 0;
    // With 3 phases at speed 1 this is 333 ms, so a cycle lasts 999 ms. The lower bound of 1 keeps
    // the division and the modulo from using 0.
    const int ticks = std::max(1, int(std::lround(1000.0 / phases / speed)));
    return uint16_t(g_clock.millis() % (int64_t(phases) * ticks) / ticks);
}

void Paperdoll::draw(Point dest, uint16_t animationPhase, bool mounted, bool onTop, bool drawThings,
                     const Color& color, LightView* lightView)
{
    if (!m_type || (mounted && !m_showOnMount))
        return;
    const DirEntry& at = entry(mounted);
    if (at.onTop != onTop)
        return;
    // Pattern 1 is the mounted variant, taken only when the mount pattern is switched on.
    const int z = m_useMountPattern && mounted ? 1 : 0;
    if (!m_canDrawOnUI && DrawPoolManager::getCurrentType() == DrawPoolType::FOREGROUND_UI)
        return;
    DrawPool* pool = g_drawPool.getCurrentPool();
    if (m_shader)
        pool->setShaderProgram(m_shader, true);
    if (m_opacity < 100)
        pool->setOpacity(m_opacity / 100.0f, true);
    // Read before the size factor is set, so the offsets don't grow or shrink with the paperdoll's
    // size.
    const float scale = pool->getScale();
    dest -= Point(int(at.x * scale), int(at.y * scale));
    const int phase = animationPhase != 0 ? animationPhase : getCurrentAnimationPhase();

    pool->setScale(m_sizeFactor);
    // The light pass needs one call for the type, not one for each addon.
    if (!drawThings) {
        m_type->draw(dest, 0, m_direction, 0, 0, phase, color, false, lightView);
    } else {
        for (int y = 0; y < m_type->getNumPatternY(); ++y) {
            // Pattern 0 is the base figure, and pattern y belongs to addon bit y - 1. With addons
            // 2 only pattern 2 is added, and m_onlyAddon drops the base.
            const bool shown = y == 0 ? !m_onlyAddon : (m_addons & (1u << (y - 1))) != 0;
            if (shown)
                drawPattern(dest, y, z, phase, color, pool);
        }
    }
    // The pool outlives this call, so whatever is drawn next must find its scale unchanged.
    pool->setScale(scale);
}

void Paperdoll::drawPattern(const Point& dest, int yPattern, int zPattern, int phase, const Color& color,
                            DrawPool* pool) const
{
    if (m_shader)
        pool->setShaderProgram(m_shader, true);
    m_type->draw(dest, 0, m_direction, yPattern, zPattern, phase, color);
    // A type with a single layer has no masks to colour.
    if (m_type->getLayers() <= 1)
        return;
    pool->setCompositionMode(1);
    const uint8_t indexes[4] = {m_head, m_body, m_legs, m_feet};
    // The red channel carries the colour index, not a colour: index 51 is passed as 0.2. The order
    // of indexes must match MaskLayers, where the head takes layer 4 and the body layer 1.
    for (int i = 0; i < 4; ++i)
        m_type->draw(dest, MaskLayers[i], m_direction, yPattern, zPattern, phase, Color(indexes[i] / 255.0f, 0.0f, 0.0f, 0.0f));
    // Returns to mode 0, or the next pattern's base layer would be drawn in the masks' mode.
    pool->setCompositionMode(0);
}

// Hands draw() the entry's own on-top flag, so the pass check holds, and phase 0, so the
// paperdoll's own animation is used.
void Paperdoll::drawLight(const Point& dest, bool mounted, LightView* lightView)
{
    if (!lightView)
        return;
    draw(dest, 0, mounted, entry(mounted).onTop, false, Color::white, lightView);
}
