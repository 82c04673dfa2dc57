// The tile's magic effects: kept apart from the stack, thinned out when the
// frame rate is short, drawn front to back.
#include <algorithm>

#include "world/things/effect.h"
#include "world/tiles/tile.h"
#include "world/worldhost.h"

bool Tile::isEffectThinningOn() const
{
    const WorldHost& host = worldHost();
    return host.mustOptimize() || host.isForcedEffectOptimization();
}

void Tile::addEffect(const ThingPtr& thing)
{
    const auto effect = std::static_pointer_cast<Effect>(thing);
    if (!m_effects)
        m_effects = std::make_unique<std::vector<ThingPtr>>();

    const bool thinning = isEffectThinningOn();
    for (const auto& existing : *m_effects) {
        if (!existing->canDraw())
            continue;
        // Being larger in one dimension is enough. The hidden effect stays in the list, and the
        // canDraw test above keeps later newcomers from waiting for it.
        if (thinning && (existing->getWidth() < effect->getWidth() || existing->getHeight() < effect->getHeight())) {
            // The larger newcomer covers it anyway.
            existing->setDrawable(false);
            continue;
        }
        // Normally a newcomer is checked against effects of its own id; while thinning, against
        // the other drawable ones as well. If waitFor refuses, the newcomer is dropped before it
        // enters the list, so onAppear is not called for it.
        if ((thinning || existing->getId() == effect->getId()) &&
            !effect->waitFor(std::static_pointer_cast<Effect>(existing)))
            return;
    }

    // The list is drawn from front to back. Top effects go to the end and are drawn over the rest,
    // while another kind of newcomer goes to the front, beneath those already there.
    if (effect->isTopEffect())
        m_effects->push_back(effect);
    else
        m_effects->insert(m_effects->begin(), effect);

    setThingFlag(effect);
    effect->setStackPos(0);
    effect->setPosition(m_position, 0);
    // Comes last, when the effect is already in the list and has its stack position and map
    // position.
    effect->onAppear();
}

bool Tile::removeEffect(const ThingPtr& thing)
{
    if (!m_effects)
        return false;
    const auto it = std::find(m_effects->begin(), m_effects->end(), thing);
    if (it == m_effects->end())
        return false;
    m_effects->erase(it);
    return true;
}

std::vector<EffectPtr> Tile::getEffects() const
{
    std::vector<EffectPtr> effects;
    if (!m_effects)
        return effects;
    effects.reserve(m_effects->size());
    for (const auto& effect : *m_effects)
        effects.push_back(std::static_pointer_cast<Effect>(effect));
    return effects;
}

EffectPtr Tile::getEffect(uint16_t id) const
{
    if (m_effects)
        for (const auto& effect : *m_effects)
            if (effect->getId() == id)
                return std::static_pointer_cast<Effect>(effect);
    return nullptr;
}
