#pragma once
// g_map: the world map. So far its tiles (blocks of 32 x 32 squares per
// floor, so a lookup is one hash lookup and an index) and the table of
// widgets that float over map objects. Logic thread only.
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "base/core/position.h"
#include "ui/declarations.h"
#include "world/attachableobject.h"
#include "world/declarations.h"

class Map
{
public:
    // Tiles and the things on them.
    // A reference to the slot; the shared null tile for an invalid position
    // or a square without a tile.
    const TilePtr& getTile(const Position& position) const;
    // Always a new empty tile in the slot (a tile there is dropped); the null
    // tile for an invalid position.
    TilePtr createTile(const Position& position);
    // The tile in the slot, a new one when there is none.
    TilePtr getOrCreateTile(const Position& position);
    // One floor's tiles in block then slot order; a negative floor: every
    // floor; above max-z: none.
    std::vector<TilePtr> getTiles(int floor = -1) const;
    // A creature only onto an existing tile; an item of id 0 never.
    void addThing(const ThingPtr& thing, const Position& position, int16_t stackPos = -1);
    ThingPtr getThing(const Position& position, int16_t stackPos) const;
    // False for a thing that no tile holds.
    bool removeThing(const ThingPtr& thing);
    bool removeThingByPos(const Position& position, int16_t stackPos);
    // Cleans the tile and drops it when nothing is left on it.
    void cleanTile(const Position& position);
    // The floors above and the line of sight; false until the map answers them.
    bool isCovered(const Position& position, bool& isLoading, uint8_t firstFloor) const;
    bool isCompletelyCovered(const Position& position, bool& isLoading, uint8_t firstFloor) const;
    bool isSightClear(const Position& from, const Position& to) const;

    bool isWidgetAttached(const UIWidgetPtr& widget) const { return m_attachedWidgets.contains(widget); }
    // Keeps the first owner of a widget that is already attached.
    void addAttachedWidget(const UIWidgetPtr& widget, const AttachableObjectPtr& owner);
    // Destroys the widget unless it is already; false when it is not attached.
    bool removeAttachedWidget(const UIWidgetPtr& widget);
    const std::unordered_map<UIWidgetPtr, AttachableObjectPtr>& getAttachedWidgets() const { return m_attachedWidgets; }

private:
    // Tiles.
    static constexpr int BlockSize = 32;
    using TileBlock = std::array<TilePtr, BlockSize * BlockSize>;
    struct FloorRecord
    {
        std::unordered_map<uint32_t, TileBlock> tileBlocks;
    };
    static uint32_t blockKey(const Position& p) { return uint32_t(p.y / BlockSize) * 2048u + uint32_t(p.x / BlockSize); }
    static size_t slotIndex(const Position& p) { return size_t(p.y % BlockSize) * BlockSize + size_t(p.x % BlockSize); }
    // The slot of a valid position, its block made on demand.
    TilePtr& slot(const Position& position);

    std::vector<FloorRecord> m_floors;

    std::unordered_map<UIWidgetPtr, AttachableObjectPtr> m_attachedWidgets;
};

extern Map g_map;
