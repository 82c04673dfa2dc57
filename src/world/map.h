#pragma once
// g_map: the world map. So far its tiles (blocks of 32 x 32 squares per
// floor, so a lookup is one hash lookup and an index), the known creatures,
// the table of widgets that float over map objects, the central position,
// the floors' missiles, the texts over the map, the aware area, the path
// searches, and what the game's reset and end touch. Logic thread only,
// except the text lists (below), the description-ready flag and the
// asynchronous search's worker half.
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include "base/core/position.h"
#include "base/stdext/color.h"
#include "ui/declarations.h"
#include "world/attachableobject.h"
#include "world/awarerange.h"
#include "world/declarations.h"
#include "world/pathfinding.h"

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
    // A missile joins the list of its floor and appears: it reaches no tile
    // and no view. A creature goes only onto an existing tile; an item of
    // id 0 never.
    void addThing(const ThingPtr& thing, const Position& position, int16_t stackPos = -1);
    ThingPtr getThing(const Position& position, int16_t stackPos) const;
    // False for a thing the map does not hold.
    bool removeThing(const ThingPtr& thing);
    bool removeThingByPos(const Position& position, int16_t stackPos);
    // Cleans the tile and drops it when nothing is left on it.
    void cleanTile(const Position& position);
    // An item takes the colour; a creature's tile's top thing does.
    void colorizeThing(const ThingPtr& thing, const Color& color);
    // White again on the thing colorizeThing would choose.
    void removeThingColor(const ThingPtr& thing);
    // Whether a floor from firstFloor up hides the square: an opaque tile
    // straight above or a full ground one square along the view diagonal.
    // isLoading: a covering thing is still building its textures (false).
    bool isCovered(const Position& position, bool& isLoading, uint8_t firstFloor) const;
    // Whether the floors above hide the square and everything drawn beyond it.
    bool isCompletelyCovered(const Position& position, bool& isLoading, uint8_t firstFloor) const;
    // The line from the higher floor's end walks its floor to the other's
    // square, stopped by a projectile-blocking tile; then no thing may lie
    // on the floors between.
    bool isSightClear(const Position& from, const Position& to) const;

    bool isWidgetAttached(const UIWidgetPtr& widget) const { return m_attachedWidgets.contains(widget); }
    // Keeps the first owner of a widget that is already attached.
    void addAttachedWidget(const UIWidgetPtr& widget, const AttachableObjectPtr& owner);
    // Destroys the widget unless it is already; false when it is not attached.
    bool removeAttachedWidget(const UIWidgetPtr& widget);
    const std::unordered_map<UIWidgetPtr, AttachableObjectPtr>& getAttachedWidgets() const { return m_attachedWidgets; }

    // The centre of the aware area, normally the player's position.
    void setCentralPosition(const Position& position) { m_centralPosition = position; }
    const Position& getCentralPosition() const { return m_centralPosition; }
    // The missiles in flight over a floor (none above the highest floor).
    const std::vector<MissilePtr>& getFloorMissiles(uint8_t z) const;

    // Texts over the map. The lists change only on g_mapTextDispatcher, where
    // they are drawn: adding posts there (nothing while texts are not drawn);
    // removing and cleaning are called there.
    // Merged into a listed text of the same speaker and mode at the position.
    void addStaticText(const StaticTextPtr& text, const Position& position);
    // Merged into a number at the position, or stacked above the one there.
    void addAnimatedText(const AnimatedTextPtr& text, const Position& position);
    // The first at the position, none without one.
    StaticTextPtr getStaticText(const Position& position) const;
    // Erased by identity; false when not listed.
    bool removeStaticText(const StaticTextPtr& text);
    bool removeAnimatedText(const AnimatedTextPtr& text);
    void cleanTexts();
    const std::vector<StaticTextPtr>& getStaticTexts() const { return m_staticTexts; }
    const std::vector<AnimatedTextPtr>& getAnimatedTexts() const { return m_animatedTexts; }

    // The known creatures, on the map or not, by id.
    // An entry with the same id is replaced.
    void addCreature(const CreaturePtr& creature);
    CreaturePtr getCreatureById(uint32_t id) const;
    // Id 0 and unknown ids do nothing.
    void removeCreatureById(uint32_t id);
    const absl::flat_hash_map<uint32_t, CreaturePtr>& getKnownCreatures() const { return m_knownCreatures; }
    // The creatures on the squares around a centre, each once, in floor, row,
    // column and stack order; multiFloor: every aware floor, else the centre's.
    std::vector<CreaturePtr> getSpectatorsInRangeEx(const Position& centre, bool multiFloor, int minXRange,
                                                    int maxXRange, int minYRange, int maxYRange) const;
    std::vector<CreaturePtr> getSpectatorsInRange(const Position& centre, bool multiFloor, int xRange,
                                                  int yRange) const;
    // Over the map's aware range.
    std::vector<CreaturePtr> getSpectators(const Position& centre, bool multiFloor) const;
    // On the on cells of an odd-sized grid centred there ("+"/"1" on, "-"/"0"
    // off, "N", "E", "S", "W" on only facing that way); a bad pattern is
    // logged and gives none.
    std::vector<CreaturePtr> getSpectatorsByPattern(const Position& centre, const std::string& pattern,
                                                    Plx::Direction direction) const;
    // Tiles lie in blocks of 32 x 32 squares, 2048 blocks a row: a square's
    // block and its slot in the block.
    static constexpr int TileBlockSize = 32;
    static uint32_t blockKey(const Position& p) { return uint32_t(p.y / TileBlockSize) * 2048u + uint32_t(p.x / TileBlockSize); }
    static size_t slotIndex(const Position& p) { return size_t(p.y % TileBlockSize) * TileBlockSize + size_t(p.x % TileBlockSize); }
    // Repaints the creature information and foreground pools and asks the
    // map's view to update its visible tiles.
    void refreshViews();

    // The aware area, in its least form: the range is stored as given
    // (nothing is dropped); the tests follow the full rule.
    void setAwareRange(const AwareRange& range) { m_awareRange = range; }
    const AwareRange& getAwareRange() const { return m_awareRange; }
    // The configured viewport half-sizes w, h as w, h, w + 1, h + 1.
    void resetAwareRange();
    // The map's own range also limits the floors; any other range does not.
    bool isAwareOfPosition(const Position& position, const AwareRange& range) const;
    bool isAwareOfPosition(const Position& position) const { return isAwareOfPosition(position, m_awareRange); }
    uint8_t getFirstAwareFloor() const;
    uint8_t getLastAwareFloor() const;

    // Read by the drawing thread's first-frame reveal.
    void setDescriptionReady(bool ready) { m_descriptionReady.store(ready, std::memory_order_release); }
    bool isDescriptionReady() const { return m_descriptionReady.load(std::memory_order_acquire); }
    // Drops what a game run put on the map: the attached widgets, then a full
    // Lua collection.
    void cleanDynamicThings();

    // Path finding, on one floor over the eight neighbours of a square: the
    // tiles inside the aware area, the minimap outside it.
    using EveryPathOptions = std::map<std::string, std::string>;
    // (cost truncated, steps, last direction or -1, previous square or "").
    using EveryPathEntry = std::tuple<int, int, int, std::string>;
    using EveryPath = std::map<std::string, EveryPathEntry>;
    // A* from start to goal; flags are Plx::PathFindFlags bits, and the search
    // gives up past maxComplexity nodes.
    std::pair<std::vector<Plx::Direction>, Plx::PathFindResult> findPath(const Position& start, const Position& goal,
                                                                        int maxComplexity, int flags) const;
    // Snapshots the start floor and searches on a pool worker; the callback
    // gets the result from g_dispatcher on the logic thread.
    void findPathAsync(const Position& start, const Position& goal, PathFindCallback callback) const;
    // The start floor's tiles but the start's, as nodes; a tile that cannot
    // be entered, unless it is the goal's, gets a node that stays closed.
    PathFindSnapshotPtr snapshotFloor(const Position& start, const Position& goal) const;
    // The worker's search: the snapshot, then the minimap; takes the
    // snapshot's nodes and frees them.
    PathFindResultPtr findPath(const Position& start, const Position& goal, const PathFindSnapshotPtr& snapshot,
                               bool goalOpen, double diagonalFactor) const;
    // Every square reachable within maxDistance steps, by "x,y,z".
    EveryPath findEveryPath(const Position& start, int maxDistance, const EveryPathOptions& options) const;

private:
    void addMissile(const MissilePtr& missile, const Position& position);
    bool removeMissile(const MissilePtr& missile);
    void placeStaticText(const StaticTextPtr& text, const Position& position);
    void placeAnimatedText(const AnimatedTextPtr& text, const Position& position);
    // Appends the square's creatures whose ids are not yet seen.
    void gatherCreatures(const Position& position, std::vector<CreaturePtr>& out,
                         absl::flat_hash_set<uint32_t>& seen) const;

    // Tiles.
    static constexpr int BlockSize = TileBlockSize;
    using TileBlock = std::array<TilePtr, BlockSize * BlockSize>;
    struct FloorRecord
    {
        std::unordered_map<uint32_t, TileBlock> tileBlocks;
    };
    // The slot of a valid position, its block made on demand.
    TilePtr& slot(const Position& position);

    std::vector<FloorRecord> m_floors;

    absl::flat_hash_map<uint32_t, CreaturePtr> m_knownCreatures;

    std::unordered_map<UIWidgetPtr, AttachableObjectPtr> m_attachedWidgets;

    // Floors 0 to 15.
    static constexpr size_t FLOORS = 16;
    Position m_centralPosition;
    std::array<std::vector<MissilePtr>, FLOORS> m_floorMissiles;
    std::vector<StaticTextPtr> m_staticTexts;
    std::vector<AnimatedTextPtr> m_animatedTexts;
    AwareRange m_awareRange{8, 6, 9, 7};
    std::atomic<bool> m_descriptionReady{false};
};

extern Map g_map;
