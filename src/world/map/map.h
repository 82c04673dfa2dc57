#pragma once
// g_map: the world map. Its tiles (blocks of 32 x 32 squares per floor, so
// a lookup is one hash lookup and an index), the known creatures, the table
// of widgets that float over map objects, the views, the central position
// and the aware area around it, the floors' missiles, the texts over the
// map, the path searches, and the client's start and end. Logic thread
// only, except the text lists (below), the description-ready flag, the
// window's key listener (it posts to the logic thread) and the asynchronous
// search's worker half.
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include "base/core/dispatcher.h"
#include "base/core/light.h"
#include "base/core/position.h"
#include "base/stdext/color.h"
#include "base/stdext/geometry.h"
#include "ui/declarations.h"
#include "world/attached/attachableobject.h"
#include "world/map/awarerange.h"
#include "world/map/expiryqueue.h"
#include "world/map/missilelist.h"
#include "world/declarations.h"
#include "world/pathfinding/pathfinding.h"
#include "world/map/positionhasher.h"
#include "world/map/seenorder.h"
#include "world/map/speechrank.h"

class Map
{
public:
    // Client start: the key listener for the views, the floors 0 to max-z,
    // the configured aware range.
    void init();
    // Client end and Lua: not ready, the dynamic things dropped, every tile gone.
    void clean();

    // Tiles and the things on them.
    // A reference to the slot; the shared null tile for an invalid position
    // or a square without a tile.
    const TilePtr& getTile(const Position& position) const;
    // The slots of the position's block in slotIndex order; none when the
    // map keeps no tile there or the position is invalid. A path search
    // reads neighbouring squares through one lookup.
    const TilePtr* getTileSlots(const Position& position) const;
    // Always a new empty tile in the slot (a tile there is dropped); the null
    // tile for an invalid position.
    TilePtr createTile(const Position& position);
    // The tile in the slot, a new one when there is none.
    TilePtr getOrCreateTile(const Position& position);
    // One floor's tiles in block then slot order; a negative floor: every
    // floor; above max-z: none.
    std::vector<TilePtr> getTiles(int floor = -1) const;
    // The floor's blocks of 32 x 32 squares that hold a tile.
    size_t getTileBlockCount(uint8_t z) const { return hasFloor(z) ? m_floors[z].tileBlocks.size() : 0; }
    // A missile joins the list of its floor and appears: it reaches no tile
    // and no view. A creature goes only onto an existing tile; an item of
    // id 0 never.
    void addThing(const ThingPtr& thing, const Position& position, int16_t stackPos = -1);
    ThingPtr getThing(const Position& position, int16_t stackPos) const;
    // False for a thing the map does not hold.
    bool removeThing(const ThingPtr& thing);
    bool removeThingByPos(const Position& position, int16_t stackPos);
    // Cleans the tile and drops it when nothing is left on it; the square's
    // plain speech goes with it.
    void cleanTile(const Position& position);
    // Up to max tiles' first item of that id (max 0: one), by position.
    std::unordered_map<Position, ItemPtr, PositionHasher> findItemsById(uint16_t id, uint32_t max) const;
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

    // False without a tile or on one that stops projectiles.
    bool isLookPossible(const Position& position) const;
    // The tile's minimap colour when it has one, else the minimap's stored byte.
    int getMinimapColor(const Position& position) const;

    // Everything the painter draws until the end takes the opacity (a ghost's view).
    void beginGhostMode(float opacity);
    void endGhostMode();

    // The world light; every view hears of a change.
    void setLight(const Light& light);
    const Light& getLight() const { return m_light; }
    // As Lua sets them; nothing in the map reads them.
    void setWidth(uint16_t width) { m_width = width; }
    void setHeight(uint16_t height) { m_height = height; }
    Size getSize() const { return Size(m_width, m_height); }

    // Effects may stand on squares without ground.
    void setFloatingEffect(bool enable) { m_floatingEffect = enable; }
    bool isDrawingFloatingEffects() const { return m_floatingEffect; }

    // The views of the live map widgets, in the order they came.
    void addMapView(const MapViewBasePtr& view);
    void removeMapView(const MapViewBasePtr& view);
    // The first view, none without one.
    MapViewBasePtr getMapView() const { return m_mapViews.empty() ? nullptr : m_mapViews.front(); }
    const std::vector<MapViewBasePtr>& getMapViews() const { return m_mapViews; }
    // Every view forgets the camera it drew last.
    void resetLastCamera();
    // Every view hears of the change (operation: MapViewBase::TileOperation);
    // an item's square is also redrawn on the minimap.
    void notifyTileUpdate(const Position& position, const ThingPtr& thing, uint8_t operation);
    // Every view hears that a walking creature moved by its walk offset.
    void notifyCameraMove(const Point& offset);
    // Moves the attached widgets over their owners as the view draws them;
    // the interface pool is repainted when one moved.
    void updateAttachedWidgets(const MapViewBasePtr& view);

    // The centre of the aware area, normally the player's position. A new
    // one drops what falls out of the area and checks the player is on it.
    void setCentralPosition(const Position& position);
    const Position& getCentralPosition() const { return m_centralPosition; }
    // The missiles in flight over a floor (none above the highest floor).
    const MissileList& getFloorMissiles(uint8_t z) const;
    // The thing leaves the map `delay` ms from now (effects and missiles at
    // the end of their time); the game's end forgets what is pending.
    void removeLater(const ThingPtr& thing, int32_t delay);
    // On g_mapTextDispatcher: the text leaves the map `delay` ms from now.
    void removeAnimatedTextLater(const AnimatedTextPtr& text, int32_t delay);

    // Texts over the map. The lists change only on g_mapTextDispatcher, where
    // they are drawn: adding posts there (nothing while texts are not drawn,
    // nor a speech at a square out of the aware area once there is a centre);
    // removing and cleaning are called there. Cleaning also drops the texts
    // still on their way and the pending ends.
    // What a server sends is kept as a whole within these bounds, in texts
    // and in their bytes (StaticText::getByteCount, the animated string):
    // past one, the speech the player reads least goes first (among alike
    // ones the one that took a message least recently), the animated text
    // that started first. The speeches on their way are held to the same
    // bounds by the same judgement, made at the door: a say the list would
    // keep goes in, the one on its way that the list would drop first makes
    // room; an animated text that finds a bound's worth on its way is
    // dropped. A speech dropped, merged, cleaned or ended lets go of its text
    // at once, and nothing else holds it: one timer of the map ends the
    // listed speeches' messages. The speeches' bytes hold what their number
    // does at a person's pace (eleven talks of 255 bytes each) and one
    // speaker's eleven longest messages.
    static constexpr size_t MaxStaticTexts = 256;
    static constexpr size_t MaxStaticTextBytes = size_t(2) << 20;
    static constexpr size_t MaxAnimatedTexts = 512;
    static constexpr size_t MaxAnimatedTextBytes = size_t(256) << 10;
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

    // The known creatures, on the map or not, by id. They are kept within
    // bounds, in number and in their names' bytes: past one the least
    // recently seen creature off the map is forgotten, as a server forgets
    // one with a new creature's removal id, so a later message naming it
    // names a creature never seen. The player and the creatures on the map
    // are never forgotten. A server of the genre keeps a player's known
    // creatures to a little over a thousand and names one to forget with
    // each new creature past that: ten thousand leave any plain game room
    // eight times over, and 32 MiB of names over a hundred times what ten
    // thousand names of a few dozen bytes take.
    static constexpr size_t MaxKnownCreatures = 10'000;
    static constexpr size_t MaxKnownCreatureNameBytes = size_t(32) << 20;
    // An entry with the same id is replaced; the creature is seen now.
    void addCreature(const CreaturePtr& creature);
    CreaturePtr getCreatureById(uint32_t id) const;
    // Id 0 and unknown ids do nothing.
    void removeCreatureById(uint32_t id);
    const absl::flat_hash_map<uint32_t, CreaturePtr>& getKnownCreatures() const { return m_knownCreatures; }
    // A known creature that appeared on a square or left one is seen now
    // (its tile tells it, however the square changed).
    void seeCreature(const Creature& creature);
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

    // The aware area: a new range drops what falls out of it.
    void setAwareRange(const AwareRange& range);
    const AwareRange& getAwareRange() const { return m_awareRange; }
    // The configured viewport half-sizes w, h as w, h, w + 1, h + 1.
    void resetAwareRange();
    // The map's own range also limits the floors; any other range does not.
    bool isAwareOfPosition(const Position& position, const AwareRange& range) const;
    bool isAwareOfPosition(const Position& position) const { return isAwareOfPosition(position, m_awareRange); }
    uint8_t getFirstAwareFloor() const;
    uint8_t getLastAwareFloor() const;
    // Known creatures outside the area leave their tiles (they stay known);
    // tiles outside it and outside the cache area are dropped, unless the
    // game keeps every tile.
    void removeUnawareThings();

    // Read by the drawing thread's first-frame reveal; the first ready is logged.
    void setDescriptionReady(bool ready);
    bool isDescriptionReady() const { return m_descriptionReady.load(std::memory_order_acquire); }
    // Drops what a game run put on the map: the views' followed creature,
    // the known creatures, the attached widgets, missiles and tiles, the
    // texts and the centre; then a full Lua collection.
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
    // Whether a speech at the square may be shown: within the aware area, or
    // any square before there is a centre to judge by.
    bool maySpeakAt(const Position& position) const;
    // On g_mapTextDispatcher: the speeches added since the last call, then
    // the bounds once.
    void placeArrivingSpeeches();
    // own: the local player's speech. The bounds are the caller's.
    void placeStaticText(const StaticTextPtr& text, const Position& position, bool own);
    // On g_mapTextDispatcher: the listed speeches' messages that have ended
    // go, a speech with its last one; the timer is set for the next end.
    void expireStaticTexts();
    // The speech timer fires by `due` at the latest.
    void armSpeechTimer(int64_t due);
    void placeAnimatedText(const AnimatedTextPtr& text, const Position& position);
    // Speeches go until the list is within its bounds: first those the
    // view does not draw (a hidden floor, out of the aware area) whoever
    // said them, then those under a later one at their square, last the
    // player's own and those nearest the player (SpeechRank).
    void boundStaticTexts();
    void boundAnimatedTexts();
    // On g_mapTextDispatcher: the animated texts added since the last call.
    void placeArrivingTexts();
    static void expireThing(const LuaObjectPtr& thing);
    static void expireAnimatedText(const LuaObjectPtr& text);
    // On g_mapTextDispatcher: the plain (mode 0) speech at a cleaned square,
    // and the plain speech out of the aware area.
    void sweepStaticTexts(const Position& position);
    void sweepUnawareTexts();
    // On g_dispatcher after a new centre: the local player back on it.
    void recentrePlayer();
    // Appends the square's creatures whose ids are not yet seen.
    void gatherCreatures(const Position& position, std::vector<CreaturePtr>& out,
                         absl::flat_hash_set<uint32_t>& seen) const;
    // The least recently seen creatures off the map but `kept` are forgotten
    // until the known ones are within bounds.
    void forgetUnseenCreatures(uint32_t kept);
    bool isOnMap(const CreaturePtr& creature) const;
    // Never forgotten: on the map, or the player.
    bool isHeld(const CreaturePtr& creature) const;
    // Every known creature, and the memory of the table given back.
    void forgetAllCreatures();

    // Tiles.
    static constexpr int BlockSize = TileBlockSize;
    struct TileBlock
    {
        std::array<TilePtr, BlockSize * BlockSize> slots;
        // A bit per filled slot and their count: the aware-area sort visits
        // only the tiles, and an emptied block is erased without a scan.
        std::array<uint64_t, BlockSize * BlockSize / 64> filled{};
        uint16_t used = 0;

        void fill(size_t i) { filled[i / 64] |= uint64_t(1) << (i % 64); ++used; }
        void empty(size_t i) { filled[i / 64] &= ~(uint64_t(1) << (i % 64)); --used; }
    };
    // Floors 0 to 15; a configured max-z above that has no records.
    static constexpr size_t FLOORS = 16;
    struct FloorRecord
    {
        MissileList missiles;
        // Node based: a block is 1024 slots and must not move on a rehash.
        std::unordered_map<uint32_t, TileBlock> tileBlocks;
    };
    // Whether the map keeps a record for the floor (missiles and tiles).
    static bool hasFloor(uint8_t z);
    // The block of a valid position, none when it is missing or the position
    // is not; getTile and cleanTile both look up through it.
    const TileBlock* findBlock(const Position& position) const;
    TileBlock* findBlock(const Position& position)
    {
        return const_cast<TileBlock*>(static_cast<const Map&>(*this).findBlock(position));
    }
    // The block of a valid position, made on demand.
    TileBlock& block(const Position& position);
    // The slot emptied; the block erased once it holds no tile.
    void dropTile(const Position& position, TileBlock& block);

    std::array<FloorRecord, FLOORS> m_floors;
    ExpiryQueue m_expiries{g_dispatcher, &Map::expireThing};
    std::vector<MapViewBasePtr> m_mapViews;

    absl::flat_hash_map<uint32_t, CreaturePtr> m_knownCreatures;
    // The known creatures' ids by when they were last seen, weighed by their names' bytes.
    SeenOrder m_seenCreatures;
    bool m_forgettingLogged = false; // once a game

    std::unordered_map<UIWidgetPtr, AttachableObjectPtr> m_attachedWidgets;

    Position m_centralPosition;
    std::vector<StaticTextPtr> m_staticTexts;
    std::vector<AnimatedTextPtr> m_animatedTexts;
    ExpiryQueue m_textExpiries{g_mapTextDispatcher, &Map::expireAnimatedText};
    // Animated texts added on the logic thread and not yet placed: one
    // event places all of them, and the game's end can drop them.
    std::mutex m_arrivingLock;
    std::vector<std::pair<AnimatedTextPtr, Position>> m_arrivingTexts;
    size_t m_arrivingBytes = 0;
    // Speeches added on the logic thread and not yet placed, with what the
    // bounds judged of each at the door: one event places all of them.
    struct ArrivingSpeech
    {
        StaticTextPtr text;
        Position position;
        size_t bytes;
        SpeechRank rank; // its mark the door's order
        bool own;
    };
    std::vector<ArrivingSpeech> m_arrivingSpeeches; // under m_arrivingLock
    size_t m_arrivingSpeechBytes = 0;
    uint64_t m_arrivalMarks = 0;
    // Counts the messages the speeches took, for their placed marks.
    uint64_t m_placedMarks = 0;
    // The one timer of the listed speeches, on g_mapTextDispatcher, and when it fires.
    ScheduledEventPtr m_speechTimer;
    int64_t m_speechTimerDue = 0;
    AwareRange m_awareRange{8, 6, 9, 7};
    bool m_floatingEffect = true;
    Light m_light;
    uint16_t m_width = 0, m_height = 0;
    std::atomic<bool> m_descriptionReady{false};
};

extern Map g_map;
