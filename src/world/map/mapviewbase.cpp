/*
 * Empty notification bodies let a derived view override just the ones it needs, while the
 * foreground list is kept free of duplicates.
 */
#include "world/map/mapviewbase.h"

#include <algorithm>

#include "base/core/gameinfo.h"

// Max-z is itself a floor, hence the extra timer: a max-z of 15 makes 16, indexed by z.
MapViewBase::MapViewBase() : m_floorFadeTimers(size_t(gameInfo().getMaxZ()) + 1) {}

void MapViewBase::onTileUpdate(const Position&, const ThingPtr&, TileOperation) {}
void MapViewBase::onCameraMove(const Point&) {}
void MapViewBase::updateLight() {}
void MapViewBase::onKeyEvent(const InputEvent&) {}
void MapViewBase::requestVisibleTilesUpdate() {}
void MapViewBase::followCreature(const CreaturePtr&) {}
void MapViewBase::setShader(const std::string&, float, float) {}

void MapViewBase::addForegroundTile(const TilePtr& tile)
{
    // Two entries for one tile would outlast a single removal, which erases just the first match.
    if (std::find(m_foregroundTiles.begin(), m_foregroundTiles.end(), tile) == m_foregroundTiles.end())
        m_foregroundTiles.push_back(tile);
}

void MapViewBase::removeForegroundTile(const TilePtr& tile)
{
    const auto it = std::find(m_foregroundTiles.begin(), m_foregroundTiles.end(), tile);
    if (it != m_foregroundTiles.end())
        m_foregroundTiles.erase(it);
}
