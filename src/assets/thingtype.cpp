/*
 * Turns loaded appearance data into answers: the position of a sprite in the id list, phase
 * counts, height and price. The loaders write through the helpers here, which keep attributes in
 * one flag word and make the extra record on first write. Attribute codes for which thingAttrBit
 * gives a negative bit are dropped without error, and markup nodes can override a few loaded
 * values.
 */
#include "assets/thingtype.h"

#include <algorithm>

#include "assets/assetsgame.h"
#include "markup/qvml.h"

const ThingTypeExtra ThingType::s_noExtra;

ThingTypeExtra& ThingType::extra()
{
    if (!m_extra)
        m_extra = std::make_unique<ThingTypeExtra>();
    return *m_extra;
}

void ThingType::setAttribute(uint8_t attr, bool on)
{
    const int bit = thingAttrBit(attr);
    if (bit < 0)
        return;
    if (on)
        m_flags |= uint64_t(1) << bit;
    else
        m_flags &= ~(uint64_t(1) << bit);
}

int ThingType::getSpriteIndex(int w, int h, int layer, int xPattern, int yPattern, int zPattern,
                              int animationPhase) const
{
    // A type without phases (the null type) has only phase 0.
    const int phase = m_animationPhases ? animationPhase % m_animationPhases : 0;
    // Layers vary fastest, then x, y, z and phase. With 4 x patterns, one layer, one y and one z,
    // phase 1 and xPattern 2 give frame 6; on a 2 x 1 tile type, w 1 and h 0 then give index 13.
    const int frame = (((phase * m_numPatternZ + zPattern) * m_numPatternY + yPattern) * m_numPatternX + xPattern)
                          * m_layers
                      + layer;
    if (w == -1 && h == -1)
        return frame;
    return (frame * m_size.height() + h) * m_size.width() + w;
}

int ThingType::getAnimationPhases() const
{
    return m_animator ? m_animator->getAnimationPhases() : m_animationPhases;
}

int ThingType::getIdleAnimationPhases() const
{
    if (m_idleAnimator)
        return m_idleAnimator->getAnimationPhases();
    // The total covers both groups, so 11 phases with 8 in m_animator leave 3; the floor keeps the
    // result from going negative.
    if (m_animator)
        return std::max(0, int(m_animationPhases) - m_animator->getAnimationPhases());
    return 0;
}

bool ThingType::isTall(bool useRealSize) const
{
    return useRealSize ? m_realSize > assets::game().getSpriteSize() : m_size.height() > 1;
}

int64_t ThingType::getMeanPrice() const
{
    // Coins and the like trade at a fixed value.
    static constexpr std::pair<uint16_t, int64_t> FIXED[] = {{3043, 10000}, {3031, 1}, {3035, 100}};
    for (const auto& [id, price] : FIXED)
        if (m_id == id)
            return price;
    return meanBuyPrice(getNpcSaleData());
}

void ThingType::setPathable(bool pathable)
{
    setAttribute(ThingAttrNotPathable, !pathable);
}

void ThingType::unserializeQvml(const QVMLNodePtr& node)
{
    for (const QVMLNodePtr& child : node->children()) {
        if (child->tag() == "opacity")
            m_opacity = child->value<float>();
        else if (child->tag() == "image")
            extra().customImage = child->value<std::string>();
        else if (child->tag() == "full-ground")
            setAttribute(ThingAttrFullGround, child->value<bool>());
    }
}
