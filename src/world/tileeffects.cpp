// The tile's magic effects: kept apart from the stack, drawn front to back.
#include <algorithm>

#include "world/thing.h"
#include "world/tile.h"

// Keeps the magic effects in a list made on demand, where a top effect joins the back and so is
// drawn last, while another joins the front, beneath those already there; removal goes by pointer
// identity.
void Tile::addEffect(const ThingPtr& effect)
{
    if (!m_effects)
        m_effects = std::make_unique<std::vector<ThingPtr>>();
    if (effect->isTopEffect())
        m_effects->push_back(effect);
    else
        m_effects->insert(m_effects->begin(), effect);

    setThingFlag(effect);
    effect->setStackPos(0);
    effect->setPosition(m_position, 0);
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
