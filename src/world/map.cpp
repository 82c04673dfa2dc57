/*
 * Stores the world's tiles in hashed blocks per floor and routes things to them. Lookups go from
 * floor to block to slot and fall back on one shared null tile, while the creating calls make the
 * floor records and the block on demand through slot. Missiles bypass the tiles and live in one
 * list per floor, chosen by their position's z. Widgets attached to map objects sit in a table
 * that destroying a widget may re-enter, so entries are taken out or copied before any destroy
 * call.
 */
#include "world/map.h"

#include <algorithm>
#include <vector>

#include "lua/luainterface.h"
#include "ui/uiwidget.h"
#include "world/gameconfig.h"
#include "world/item.h"
#include "world/missile.h"
#include "world/tile.h"

Map g_map;

namespace {
// getTile returns a reference, so a square without a tile needs a null pointer that outlives the
// call.
const TilePtr& nullTile()
{
    static const TilePtr none;
    return none;
}
} // namespace

const TilePtr& Map::getTile(const Position& position) const
{
    // m_floors is empty until the first tile is made, so the size test also answers for a map
    // without tiles.
    if (!position.isValid() || position.z >= m_floors.size())
        return nullTile();
    const auto& blocks = m_floors[position.z].tileBlocks;
    // For x 100, y 70 the key is 2 * 2048 + 3 = 4099 and the slot 6 * 32 + 4 = 196. Using find,
    // not operator[], keeps a mere lookup from making a block of 1024 empty slots.
    const auto it = blocks.find(blockKey(position));
    return it == blocks.end() ? nullTile() : it->second[slotIndex(position)];
}

TilePtr& Map::slot(const Position& position)
{
    // The first tile sizes the floors up to max-z at once: with max-z 15, a tile on floor 7 gives
    // max(8, 16) = 16 records. The position is not checked here, so callers must have tested
    // isValid.
    if (m_floors.size() <= position.z)
        m_floors.resize(std::max<size_t>(size_t(position.z) + 1, size_t(g_gameConfig.getMapMaxZ()) + 1));
    return m_floors[position.z].tileBlocks[blockKey(position)][slotIndex(position)];
}

TilePtr Map::createTile(const Position& position)
{
    if (!position.isValid())
        return nullTile();
    TilePtr& tile = slot(position);
    tile = std::make_shared<Tile>(position);
    return tile;
}

TilePtr Map::getOrCreateTile(const Position& position)
{
    if (!position.isValid())
        return nullTile();
    TilePtr& tile = slot(position);
    if (!tile)
        tile = std::make_shared<Tile>(position);
    return tile;
}

std::vector<TilePtr> Map::getTiles(int floor) const
{
    std::vector<TilePtr> tiles;
    const int maxZ = g_gameConfig.getMapMaxZ();
    if (floor > maxZ)
        return tiles;
    const int first = floor < 0 ? 0 : floor;
    const int last = floor < 0 ? maxZ : floor;
    // Floor -1 runs from 0 to max-z and floor 7 visits 7 alone; the size test stops the loop where
    // no floor record has been made yet.
    for (int z = first; z <= last && size_t(z) < m_floors.size(); ++z)
        for (const auto& [key, block] : m_floors[size_t(z)].tileBlocks)
            for (const auto& tile : block)
                if (tile)
                    tiles.push_back(tile);
    return tiles;
}

void Map::addThing(const ThingPtr& thing, const Position& position, int16_t stackPos)
{
    if (!thing || (thing->isItem() && thing->getId() == 0))
        return;
    if (thing->isMissile()) {
        addMissile(std::static_pointer_cast<Missile>(thing), position);
        return;
    }
    // A creature is never placed where the map has no square.
    const TilePtr tile = thing->isCreature() ? getTile(position) : getOrCreateTile(position);
    if (!tile)
        return;
    tile->addThing(thing, stackPos);
}

ThingPtr Map::getThing(const Position& position, int16_t stackPos) const
{
    const TilePtr& tile = getTile(position);
    return tile ? tile->getThing(stackPos) : nullptr;
}

bool Map::removeThing(const ThingPtr& thing)
{
    if (!thing)
        return false;
    if (thing->isMissile())
        return removeMissile(std::static_pointer_cast<Missile>(thing));
    const TilePtr& tile = thing->getTile();
    return tile && tile->removeThing(thing);
}

bool Map::removeThingByPos(const Position& position, int16_t stackPos)
{
    const TilePtr& tile = getTile(position);
    return tile && removeThing(tile->getThing(stackPos));
}

void Map::cleanTile(const Position& position)
{
    if (!position.isValid() || position.z >= m_floors.size())
        return;
    auto& blocks = m_floors[position.z].tileBlocks;
    const auto it = blocks.find(blockKey(position));
    if (it == blocks.end())
        return;
    // A reference to the slot, not a copy, so that the reset below empties the slot itself. The
    // block stays in the table even when its last tile goes.
    TilePtr& tile = it->second[slotIndex(position)];
    if (!tile)
        return;
    tile->clean();
    // A walking creature, an effect or an attached effect is tested apart from isEmpty; dropping
    // the tile while one is there would lose it from the map.
    if (tile->isEmpty() && tile->getWalkingCreatures().empty() && !tile->hasEffects() &&
        !tile->hasAttachedEffects())
        tile.reset();
}

namespace {
// The item colorizeThing and removeThingColor paint: an item itself, or the
// top thing of a creature's tile when that is an item.
ItemPtr colouredItem(const ThingPtr& thing)
{
    if (!thing)
        return nullptr;
    ThingPtr target = thing;
    if (thing->isCreature()) {
        const TilePtr& tile = thing->getTile();
        target = tile ? tile->getTopThing() : nullptr;
    }
    return target && target->isItem() ? std::static_pointer_cast<Item>(target) : nullptr;
}
} // namespace

void Map::colorizeThing(const ThingPtr& thing, const Color& color)
{
    const ItemPtr item = colouredItem(thing);
    if (item && item->getColor().rgba() != color.rgba())
        item->setColor(color);
}

void Map::removeThingColor(const ThingPtr& thing)
{
    // White, the colour an item starts with: a transparent one would hide it.
    colorizeThing(thing, Color::white);
}

void Map::addAttachedWidget(const UIWidgetPtr& widget, const AttachableObjectPtr& owner)
{
    m_attachedWidgets.try_emplace(widget, owner);
}

bool Map::removeAttachedWidget(const UIWidgetPtr& widget)
{
    const auto it = m_attachedWidgets.find(widget);
    if (it == m_attachedWidgets.end())
        return false;
    // Out of the table first: destroying may come back here.
    const AttachableObjectPtr owner = std::move(it->second);
    // The local owner keeps the object alive until the function returns, and a nested call for the
    // same widget finds no entry and returns false instead of destroying it twice.
    m_attachedWidgets.erase(it);
    if (!widget->isDestroyed())
        widget->destroy();
    return true;
}

void Map::addMissile(const MissilePtr& missile, const Position& position)
{
    // Only floors the map keeps.
    if (position.z >= FLOORS || position.z > g_gameConfig.getMapMaxZ())
        return;
    m_floorMissiles[position.z].push_back(missile);
    // The position is set before onAppear, so the missile knows its place by then. removeMissile
    // later picks the list by this position's z, so a missile must keep the floor it was added on.
    missile->setPosition(position);
    missile->onAppear();
}

bool Map::removeMissile(const MissilePtr& missile)
{
    const uint8_t z = missile->getPosition().z;
    if (z >= FLOORS || z > g_gameConfig.getMapMaxZ())
        return false;
    auto& missiles = m_floorMissiles[z];
    const auto it = std::find(missiles.begin(), missiles.end(), missile);
    if (it == missiles.end())
        return false;
    missiles.erase(it);
    return true;
}

const std::vector<MissilePtr>& Map::getFloorMissiles(uint8_t z) const
{
    static const std::vector<MissilePtr> none;
    return z < FLOORS ? m_floorMissiles[z] : none;
}

void Map::resetAwareRange()
{
    const Size& half = g_gameConfig.getMapViewPort();
    // The right and bottom sides get one square more than the left and top: half-sizes of 8 and 6
    // give 8, 6, 9, 7.
    setAwareRange({uint8_t(half.width()), uint8_t(half.height()), uint8_t(half.width() + 1), uint8_t(half.height() + 1)});
}

void Map::cleanDynamicThings()
{
    // Collected first: destroying a widget comes back to the table.
    std::vector<UIWidgetPtr> widgets;
    widgets.reserve(m_attachedWidgets.size());
    for (const auto& [widget, owner] : m_attachedWidgets)
        widgets.push_back(widget);
    // Destroying one widget may destroy another in the copy, so each is tested just before its
    // turn.
    for (const UIWidgetPtr& widget : widgets)
        if (!widget->isDestroyed())
            widget->destroy();
    // Entries whose widgets were already destroyed may still be listed; clearing the table
    // releases them and their owners before Lua collects.
    m_attachedWidgets.clear();
    if (g_lua.hasState())
        g_lua.collectGarbage();
}
