// The map's table of known creatures, and the refresh of its views.
#include "graphics/drawpoolmanager.h"
#include "world/creature.h"
#include "world/map.h"
#include "world/mapviewbase.h"
#include "world/worldhost.h"

void Map::addCreature(const CreaturePtr& creature) { m_knownCreatures[creature->getId()] = creature; }

CreaturePtr Map::getCreatureById(uint32_t id) const
{
    const auto it = m_knownCreatures.find(id);
    return it != m_knownCreatures.end() ? it->second : nullptr;
}

void Map::removeCreatureById(uint32_t id)
{
    if (id != 0)
        m_knownCreatures.erase(id);
}

void Map::refreshViews()
{
    for (const DrawPoolType type : {DrawPoolType::CREATURE_OVERLAY, DrawPoolType::FOREGROUND_MAP})
        if (DrawPool* pool = g_drawPool.get(type))
            pool->repaint();
    // The map's own list of views comes with them; until then the one the
    // client shows.
    if (const MapViewBasePtr view = worldHost().getMapView())
        view->requestVisibleTilesUpdate();
}
