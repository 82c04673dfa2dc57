/*
 * Holds the world's tiles, missiles and attached widgets, and tells the views when things on a
 * tile change. Tiles sit in hashed blocks per floor; a block appears with its first tile and is
 * erased with its last, so pointers into it last only that long. Adding and removing go through
 * the tile first and notify afterwards, so listeners find the finished state. Timed removals wait
 * in m_expiries and come back through removeThing. Static texts are swept on g_mapTextDispatcher,
 * and key events are passed on to g_dispatcher before they reach the views.
 */
#include "world/map/map.h"

#include <algorithm>
#include <vector>

#include "base/core/dispatcher.h"
#include "base/window/platformwindow.h"
#include "lua/luainterface.h"
#include "ui/uiwidget.h"
#include "world/gameconfig.h"
#include "world/creatures/creature.h"
#include "world/things/item.h"
#include "world/map/mapviewbase.h"
#include "world/minimap/minimap.h"
#include "world/things/missile.h"
#include "world/tiles/tile.h"

Map g_map;

namespace {
const TilePtr& nullTile()
{
    static const TilePtr none;
    return none;
}
} // namespace

// Both limits matter: FLOORS bounds the index into m_floors, and max-z bounds the floors in use.
// With max-z 7, floor 7 passes and floor 8 is refused although a record for it exists.
bool Map::hasFloor(uint8_t z) { return z < FLOORS && z <= g_gameConfig.getMapMaxZ(); }

// The lookup that getTile, getTileSlots and cleanTile share. It never makes a block, and null
// stands for an invalid position, a floor not kept and a block without tiles alike.
const Map::TileBlock* Map::findBlock(const Position& position) const
{
    if (!position.isValid() || !hasFloor(position.z))
        return nullptr;
    const auto& blocks = m_floors[position.z].tileBlocks;
    const auto it = blocks.find(blockKey(position));
    return it == blocks.end() ? nullptr : &it->second;
}

// Makes the block when it is absent and checks nothing, so callers must have tested isValid and
// hasFloor. They must also fill a slot at once, since an empty block would otherwise stay in the
// table.
Map::TileBlock& Map::block(const Position& position) { return m_floors[position.z].tileBlocks[blockKey(position)]; }

// The block must be the one that holds the position. When its last tile goes it is erased from the
// table, so the caller must not touch the reference it passed in after this call.
void Map::dropTile(const Position& position, TileBlock& block)
{
    const size_t index = slotIndex(position);
    TilePtr& tile = block.slots[index];
    if (!tile)
        return;
    tile.reset();
    block.empty(index);
    if (block.used == 0)
        m_floors[position.z].tileBlocks.erase(blockKey(position));
}

const TilePtr& Map::getTile(const Position& position) const
{
    const TileBlock* found = findBlock(position);
    return found ? found->slots[slotIndex(position)] : nullTile();
}

// The block's whole slot array, to be indexed with slotIndex; it lets a caller read neighbouring
// squares of one block with a single hash lookup. The pointer is good only until the block is
// erased, which dropTile does with the last tile.
const TilePtr* Map::getTileSlots(const Position& position) const
{
    const TileBlock* found = findBlock(position);
    return found ? found->slots.data() : nullptr;
}

TilePtr Map::createTile(const Position& position)
{
    if (!position.isValid() || !hasFloor(position.z))
        return nullTile();
    TileBlock& into = block(position);
    const size_t index = slotIndex(position);
    TilePtr& tile = into.slots[index];
    // Replacing a tile leaves the block's fill state as it was: fill runs only for a slot that was
    // empty, to match the one empty call in dropTile.
    if (!tile)
        into.fill(index);
    tile = std::make_shared<Tile>(position);
    return tile;
}

TilePtr Map::getOrCreateTile(const Position& position)
{
    if (!position.isValid() || !hasFloor(position.z))
        return nullTile();
    TileBlock& into = block(position);
    const size_t index = slotIndex(position);
    TilePtr& tile = into.slots[index];
    if (!tile) {
        into.fill(index);
        tile = std::make_shared<Tile>(position);
    }
    return tile;
}

std::vector<TilePtr> Map::getTiles(int floor) const
{
    std::vector<TilePtr> tiles;
    // Capped at the last record, so a max-z above 15 cannot lead the loop past the floors.
    const int maxZ = std::min<int>(g_gameConfig.getMapMaxZ(), FLOORS - 1);
    if (floor > maxZ)
        return tiles;
    const int first = floor < 0 ? 0 : floor;
    const int last = floor < 0 ? maxZ : floor;
    for (int z = first; z <= last; ++z)
        for (const auto& [key, block] : m_floors[size_t(z)].tileBlocks)
            for (const auto& tile : block.slots)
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
    // An effect needs ground under it unless m_floatingEffect is set; without it the effect is
    // dropped and no view is told.
    if (thing->isEffect() && !m_floatingEffect && !tile->getGround())
        return;
    tile->addThing(thing, stackPos);
    notifyTileUpdate(position, thing, MapViewBase::TileAdded);
}

ThingPtr Map::getThing(const Position& position, int16_t stackPos) const
{
    const TilePtr& tile = getTile(position);
    return tile ? tile->getThing(stackPos) : nullptr;
}

void Map::removeLater(const ThingPtr& thing, int32_t delay) { m_expiries.add(thing, delay); }

// Expiry callbacks are plain function pointers that carry no map, hence g_map. The downcast holds
// because removeLater queues nothing but things. One that has left its tile meanwhile is simply
// not removed again.
void Map::expireThing(const LuaObjectPtr& thing) { g_map.removeThing(std::static_pointer_cast<Thing>(thing)); }

bool Map::removeThing(const ThingPtr& thing)
{
    if (!thing)
        return false;
    if (thing->isMissile())
        return removeMissile(std::static_pointer_cast<Missile>(thing));
    // Held: the tile may drop its last reference to the thing.
    const TilePtr tile = thing->getTile();
    // A thing without a tile, or one its tile does not give up, ends here with false, so views
    // hear only of removals that took place.
    if (!tile || !tile->removeThing(thing))
        return false;
    notifyTileUpdate(thing->getPosition(), thing, MapViewBase::TileRemoved);
    return true;
}

bool Map::removeThingByPos(const Position& position, int16_t stackPos)
{
    const TilePtr& tile = getTile(position);
    // When getThing finds nothing at that stack position, removeThing gets a null thing and
    // returns false.
    return tile && removeThing(tile->getThing(stackPos));
}

void Map::cleanTile(const Position& position)
{
    if (!position.isValid())
        return;
    if (TileBlock* found = findBlock(position)) {
        // A copy of the pointer, not a reference to the slot: the tile must survive dropTile,
        // which resets the slot and may erase the block around it.
        if (const TilePtr tile = found->slots[slotIndex(position)]) {
            tile->clean();
            // Walking creatures, effects and attached effects are tested apart from isEmpty, and
            // any of them keeps the tile in the map. found may dangle after dropTile and is not
            // used again.
            if (tile->isEmpty() && tile->getWalkingCreatures().empty() && !tile->hasEffects() &&
                !tile->hasAttachedEffects())
                dropTile(position, *found);
            // Told after the possible drop, so a view that looks the square up again sees what is
            // left. No single thing changed, hence the null.
            notifyTileUpdate(position, nullptr, MapViewBase::TileCleaned);
        } else {
            g_minimap.updateTile(position, nullptr);
        }
    }
    // Plain speech over the square goes with what stood there.
    g_mapTextDispatcher.addEvent([position] { g_map.sweepStaticTexts(position); });
}

bool Map::isLookPossible(const Position& position) const
{
    const TilePtr& tile = getTile(position);
    return tile && tile->isLookPossible();
}

int Map::getMinimapColor(const Position& position) const
{
    // A colour byte of 0 counts as no colour, so the minimap's stored value answers for such a
    // tile just as it does for a square without one.
    if (const TilePtr& tile = getTile(position))
        if (const uint8_t color = tile->getMinimapColorByte(); color != 0)
            return color;
    return g_minimap.getTile(position).color;
}

// Searches floor by floor from 0 and stops at max matches. Matches are counted per thing, while
// the result keeps the first per square: two equal items on one tile count as 2 but give one
// entry. Within a floor the order of blocks is that of the hash table, so which matches a small
// max returns is not fixed.
std::unordered_map<Position, ItemPtr, PositionHasher> Map::findItemsById(uint16_t id, uint32_t max) const
{
    std::unordered_map<Position, ItemPtr, PositionHasher> found;
    uint32_t count = 0;
    for (int z = 0; z <= std::min<int>(g_gameConfig.getMapMaxZ(), FLOORS - 1); ++z)
        for (const auto& [key, block] : m_floors[size_t(z)].tileBlocks)
            for (const TilePtr& tile : block.slots) {
                if (!tile || tile->isEmpty())
                    continue;
                for (const ThingPtr& thing : tile->getThings()) {
                    if (!thing->isItem() || thing->getId() != id)
                        continue;
                    found.try_emplace(tile->getPosition(), std::static_pointer_cast<Item>(thing));
                    // Max 0 still ends after the first match.
                    if (++count >= max)
                        return found;
                }
            }
    return found;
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
    // Setting a colour the item already has is skipped.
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
    // try_emplace leaves an existing entry alone, so attaching a widget a second time does not
    // change its owner.
    m_attachedWidgets.try_emplace(widget, owner);
}

bool Map::removeAttachedWidget(const UIWidgetPtr& widget)
{
    const auto it = m_attachedWidgets.find(widget);
    if (it == m_attachedWidgets.end())
        return false;
    // Out of the table first: destroying may come back here.
    const AttachableObjectPtr owner = std::move(it->second);
    // The owner moved out above lives until the return, and a nested call for this widget finds no
    // entry, so it is not destroyed twice.
    m_attachedWidgets.erase(it);
    if (!widget->isDestroyed())
        widget->destroy();
    return true;
}

void Map::addMissile(const MissilePtr& missile, const Position& position)
{
    // Only floors the map keeps.
    if (!hasFloor(position.z))
        return;
    // Listed and positioned before onAppear runs, so code called from there can already find the
    // missile on its floor. removeMissile goes by the missile's z, which must therefore stay the
    // same while it is listed.
    m_floors[position.z].missiles.add(missile);
    missile->setPosition(position);
    missile->onAppear();
}

bool Map::removeMissile(const MissilePtr& missile)
{
    const uint8_t z = missile->getPosition().z;
    if (!hasFloor(z))
        return false;
    return m_floors[z].missiles.remove(missile);
}

const MissileList& Map::getFloorMissiles(uint8_t z) const
{
    // A floor index of 16 or more gets this shared empty list, so callers can iterate without a
    // check of their own.
    static const MissileList none;
    return z < FLOORS ? m_floors[z].missiles : none;
}

void Map::resetAwareRange()
{
    const Size& half = g_gameConfig.getMapViewPort();
    // Half-sizes of 8 and 6 give 8 left, 6 up, 9 right and 7 down, an area of 18 by 14 squares
    // with the centre's own.
    setAwareRange({uint8_t(half.width()), uint8_t(half.height()), uint8_t(half.width() + 1), uint8_t(half.height() + 1)});
}

// The game configuration must be loaded before this runs: both max-z and the viewport are read
// from it here.
void Map::init()
{
    // The views follow the shift key for their hover. The window calls its
    // listeners on the main thread, while the views' hover reads tiles that
    // the logic thread changes: they hear of the key there.
    g_window.addKeyEventListener([](const InputEvent& event) {
        // The event is captured by value, because the handler runs after the window's callback has
        // returned.
        g_dispatcher.addEvent([event] {
            // Copied: a view's answer may change the list.
            const std::vector<MapViewBasePtr> views = g_map.m_mapViews;
            for (const MapViewBasePtr& view : views)
                view->onKeyEvent(event);
        });
    });
    // Records above max-z go: no floor beyond it is kept.
    for (size_t z = 0; z < FLOORS; ++z)
        if (!hasFloor(uint8_t(z)))
            m_floors[z] = FloorRecord();
    resetAwareRange();
}

void Map::clean()
{
    // Cleared before the teardown, so the drawing side stops treating the map as described while
    // its contents go.
    setDescriptionReady(false);
    cleanDynamicThings();
    for (FloorRecord& floor : m_floors)
        floor.tileBlocks.clear();
}

// Takes a game's contents down in order: views let go of their creature, creatures leave their
// tiles while the tiles still exist, then widgets, pending expiries, missiles, tiles and texts go,
// and Lua collects last, when the map no longer holds them.
void Map::cleanDynamicThings()
{
    // A view must not go on following a creature that is about to be removed.
    for (const MapViewBasePtr& view : m_mapViews)
        view->followCreature(nullptr);
    // Copied: a creature's removal may reach the table.
    std::vector<CreaturePtr> creatures;
    creatures.reserve(m_knownCreatures.size());
    for (const auto& [id, creature] : m_knownCreatures)
        creatures.push_back(creature);
    for (const CreaturePtr& creature : creatures) {
        // The creature's widget information is detached before the creature leaves its tile; the
        // widgets in the table are destroyed further down.
        creature->setWidgetInformation(nullptr);
        removeThing(creature);
    }
    forgetAllCreatures();
    // Collected first: destroying a widget comes back to the table.
    std::vector<UIWidgetPtr> widgets;
    widgets.reserve(m_attachedWidgets.size());
    for (const auto& [widget, owner] : m_attachedWidgets)
        widgets.push_back(widget);
    // One widget's destruction may take others in the copy with it, so the test is made right
    // before each call.
    for (const UIWidgetPtr& widget : widgets)
        if (!widget->isDestroyed())
            widget->destroy();
    m_attachedWidgets.clear();
    // Pending expiries hold references to their things; left in place, they would keep those alive
    // and fire during the next game.
    m_expiries.clear();
    for (FloorRecord& floor : m_floors) {
        floor.missiles.clear();
        floor.tileBlocks.clear();
    }
    cleanTexts();
    // The next game's first says come before its first description: they
    // are judged as the first game's were, with no centre yet.
    m_centralPosition = Position();
    // There may be no Lua state at this point, and then there is nothing to collect.
    if (g_lua.hasState())
        g_lua.collectGarbage();
}
