#pragma once
// A map square: its things in stack order (index 0 at the bottom), the magic
// effects apart from the stack, a flags word that answers walkability, size,
// light and elevation questions without walking the stack, and an optional
// fill colour, text and countdown. Logic thread, except where a call says a
// map view's worker may ask it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/core/position.h"
#include "base/stdext/color.h"
#include "base/stdext/geometry.h"
#include "world/attached/attachableobject.h"
#include "world/declarations.h"

class LightView;

// What a thing recorded on the tile adds to its flags word.
enum TileFlag : uint32_t {
    TileFullGround = 0x1,
    TileNotWalkable = 0x2,
    TileNotPathable = 0x4,
    TileNotSingleDimension = 0x8, // larger than one square, elevated or displaced
    TileBlockProjectile = 0x10,   // also blocks looking
    TileHasDisplacement = 0x20,
    TileHasLight = 0x200,
    TileHasTallThings = 0x400,  // more than one square high
    TileHasWideThings = 0x800,  // more than one square wide
    TileHasTallThings2 = 0x1000, // more than two
    TileHasWideThings2 = 0x2000,
    TileHasLargeItem = 0x4000, // an item wide and high
    TileHookEast = 0x8000,
    TileHookSouth = 0x10000,
    TileHasCreature = 0x20000,
    TileHasCommonItem = 0x40000,
    TileHasTopItem = 0x80000,
    TileHasBottomItem = 0x100000,
    TileHasGroundBorder = 0x200000,      // one square in size
    TileHasLargeGroundBorder = 0x400000, // width plus height 4
    TileElevated = 0x800000,             // recorded while an elevated thing was already there
    TileIgnoreLook = 0x1000000,
    TileCorpseLying = 0x2000000, // without game feature 81
};

// 1 picks only what a player would mean; 2 anything.
enum TileSelectType : uint8_t { TileSelectNone = 0, TileSelectFiltered = 1, TileSelectAny = 2 };

// The map view's draw flags: 2 alone asks for lights only.
enum TileDrawFlag : uint32_t {
    TileDrawThings = 1,
    TileDrawLights = 2,
    TileDrawInformation = 0x1C, // bits 2 to 4: creature information
};

class Tile : public AttachableObject
{
public:
    // The per-tile countdown tops out at five minutes.
    static constexpr int MaxTimerMs = 300000;

    explicit Tile(const Position& position);
    ~Tile() override;

    // Throws std::bad_weak_ptr once no shared pointer holds the tile.
    LuaObjectPtr asLuaObject() override { return shared_from_this(); }
    bool isTile() override { return true; }

    // The stack. A stack position of -1 (or below) or 255 places a thing by
    // its stack priority; -2 puts it above its equals whatever its kind.
    // Effects go to the effect list. Raises "onAddThing" when the game
    // enables the tile-thing callback.
    void addThing(const ThingPtr& thing, int stackPos);
    // A thing or an effect, by identity; false when absent. Raises
    // "onRemoveThing" for a stack thing.
    bool removeThing(const ThingPtr& thing);
    // Removes every stack thing (one event each); effects, text, timer and
    // fill stay.
    void clean();
    // None outside the stack.
    ThingPtr getThing(int stackPos) const;
    // -1 when absent.
    int getThingStackPos(const ThingPtr& thing) const;
    int getThingCount() const { return int(m_things.size()); }
    bool isEmpty() const { return m_things.empty(); }
    const std::vector<ThingPtr>& getThings() const { return m_things; }
    // The items of the stack, bottom first.
    std::vector<ItemPtr> getItems() const;
    // The creatures of the stack in stack order.
    std::vector<CreaturePtr> getCreatures() const;
    // The same creatures, last stack position first (none without 0x20000).
    void appendCreatures(std::vector<CreaturePtr>& out) const;
    // The thing at index 0 when it is a ground.
    ItemPtr getGround() const;
    // The magic effects in drawing order.
    std::vector<EffectPtr> getEffects() const;
    bool hasEffects() const { return m_effects && !m_effects->empty(); }
    // The first effect with that id.
    EffectPtr getEffect(uint16_t id) const;

    // Creatures whose current step crosses the tile (the walk code keeps them).
    void addWalkingCreature(const CreaturePtr& creature);
    void removeWalkingCreature(const CreaturePtr& creature);
    const std::vector<CreaturePtr>& getWalkingCreatures() const { return m_walkingCreatures; }
    bool hasWalkingCreatures() const { return !m_walkingCreatures.empty(); }
    // In the stack, by identity.
    bool hasThing(const ThingPtr& thing) const { return getThingStackPos(thing) >= 0; }

    // Flags, creature range and elevated-things count rebuilt from the stack.
    void recalculateFlags();
    uint32_t getFlags() const { return m_flags; }
    bool hasFlag(uint32_t flag) const { return (m_flags & flag) != 0; }
    // Stack positions of the first and last creature; -1 without one.
    int getFirstCreaturePos() const { return m_firstCreature; }
    int getLastCreaturePos() const { return m_lastCreature; }
    // Accumulated elevation in pixels, capped by the configured maximum.
    uint8_t getElevation() const { return m_elevation; }
    uint8_t getElevatedThingCount() const { return m_elevatedThings; }
    // The elevated-things count reaches the value.
    bool hasElevation(int elevation = 1) const { return m_elevatedThings >= elevation; }

    // The things the game's use, look, move and attack actions aim at.
    ThingPtr getTopThing() const;
    ThingPtr getTopLookThing() const;
    ThingPtr getTopUseThing() const;
    // checkAround: also a creature on a neighbour that has done less than
    // three quarters of its step onto this tile.
    CreaturePtr getTopCreature(bool checkAround = false) const;
    ThingPtr getTopMoveThing() const;
    ThingPtr getTopMultiUseThing() const;

    const Position& getPosition() const { return m_position; }
    bool isWalkable(bool ignoreCreatures = false) const;
    // isWalkable and getGroundSpeed together: what a path search asks of
    // every square it reaches.
    struct WalkInfo
    {
        bool walkable;
        int groundSpeed;
    };
    WalkInfo getWalkInfo(bool ignoreCreatures) const;
    // Asks the memory for what getWalkInfo reads: a search fetches a
    // square's neighbours together rather than one miss after another.
    void prefetchWalkInfo() const { __builtin_prefetch(&m_flags); }
    bool isPathable() const { return !hasFlag(TileNotPathable); }
    bool isFullGround() const { return hasFlag(TileFullGround); }
    bool isFullyOpaque() const;
    bool isLookPossible() const { return !hasFlag(TileBlockProjectile); }
    bool isClickable() const;
    bool hasCreatures() const { return hasFlag(TileHasCreature); }
    bool hasFloorChange() const;
    // A creature that is neither passable nor the local player.
    bool hasBlockingCreature() const;
    // The ground is two squares in width plus height, or a border of that size is there.
    bool hasLargeGround() const;
    // A thing whose type is still building its textures.
    bool hasThingWithTypeFlag() const;
    // Things, walkers, effects or attached effects to draw.
    bool isDrawable() const;
    bool hasNothingToDraw() const { return !isDrawable(); }
    // One square of things and no walker crossing it.
    bool isSingleDimension() const { return !hasFlag(TileNotSingleDimension) && m_walkingCreatures.empty(); }
    // Hides what lies under it: opaque, a large ground or a full ground.
    bool coversBelow() const { return isFullyOpaque() || hasLargeGround() || hasFlag(TileFullGround); }
    // The ground's speed, 100 without ground.
    int getGroundSpeed() const;
    // The top non-creature ground, border, bottom or top thing's minimap
    // colour; 255 without one.
    uint8_t getMinimapColorByte() const;
    // Whether the tile stops the view of the floors above it.
    bool limitsFloorsView(bool isFreeView = false) const;
    // The local player's line of fire within the distance (0: any).
    bool canShoot(int distance) const;

    // Covering by the floors above, cached per first floor. Map view workers
    // ask these while the logic thread reads them too: the caches are
    // atomic words changed bit by bit.
    bool isCovered(int8_t firstFloor);
    bool isCompletelyCovered(uint8_t firstFloor, bool resetCache);

    // Selection: the selected thing is tinted yellow through its mark.
    void select(TileSelectType mode = TileSelectAny);
    void unselect();
    bool isSelected() const { return m_selectMode != TileSelectNone; }
    // None while nothing is selected.
    ThingPtr getSelectedThing() const;
    // Picks the selected thing again; a creature whose look changed asks it.
    void selectThing(TileSelectType mode);

    // Lying corpses larger than a square cover their north-west neighbours:
    // this tile then draws their creatures and top things. Writes the
    // neighbours, so logic thread only: the map view calls it before its
    // workers start.
    void updateLargeThingNeighbours();
    bool drawsOwnCreatures() const { return m_drawsOwnCreatures; }
    const std::vector<TilePtr>& getCoveredNeighbours() const;

    // Records the tile into the current draw pool at dest.
    void draw(const Point& dest, uint32_t drawFlags, LightView* lightView = nullptr);
    // Adds the lights of the tile.
    void drawLight(const Point& dest, LightView* lightView);
    // The timer and the text (the foreground pass, after the map-text
    // dispatcher's poll).
    void drawTexts(const Point& dest);
    // Narrows the draw flags for a tile at the edge of the view: range packs
    // left, top, right, bottom distances a byte each from bit 0. False when
    // no flag is left.
    bool filterDrawFlags(uint32_t& drawFlags, const Position& camera, uint32_t range) const;
    const Point& getLastDrawPoint() const { return m_lastDrawPoint; }

    // A text over the tile; the drawn copy changes on the map-text dispatcher.
    void setText(const std::string& text, const Color& color);
    std::string getText() const { return m_textString; }
    // A countdown of at most MaxTimerMs.
    void setTimer(int ms, const Color& color);
    // Remaining milliseconds, 0 without a running timer.
    int getTimer() const;
    // Replaces the whole drawing by one square; transparent means none.
    void setFill(const Color& color) { m_fill = color; }
    const Color& getFill() const { return m_fill; }

private:
    // Whether a creature of the stack passes the test, without a copy of the list.
    template<typename Test>
    bool anyCreature(Test test) const;
    // One thing's contribution to the flags word (and the elevated count).
    void setThingFlag(const ThingPtr& thing);
    // The ground's kind and speed, read again whenever the bottom thing may change.
    void updateGround();
    void updateCreatureRange();
    void updateElevation(const ThingPtr& thing, uint8_t& elevation) const;
    bool isEffectThinningOn() const;
    // The effect list's side of addThing and removeThing.
    void addEffect(const ThingPtr& thing);
    bool removeEffect(const ThingPtr& thing);
    void markSelected(const Color& color);
    // After the server beat: join (or leave) the map view's foreground tiles.
    void scheduleForegroundTask(bool add);
    // The stack position of the top creature standing on this tile; -1 without one.
    int topCreatureIndex() const;

    void drawThing(const ThingPtr& thing, const Point& dest, uint32_t flags, uint8_t& elevation, LightView* lightView);
    void drawWalker(const CreaturePtr& creature, const Point& dest, uint32_t flags, LightView* lightView);
    void drawCreatures(const Point& dest, uint32_t flags, bool forced, uint8_t elevation, LightView* lightView);
    void drawTop(const Point& dest, uint32_t flags, bool forced, LightView* lightView);
    void addProbeRecord(const char* reason, const Point& dest) const;

    std::vector<CreaturePtr> m_walkingCreatures;
    std::vector<ThingPtr> m_things;
    // Made on the first effect; most tiles never hold one. Kept as things:
    // drawing and removal need no more of them.
    std::unique_ptr<std::vector<ThingPtr>> m_effects;
    std::unique_ptr<std::vector<TilePtr>> m_coveredNeighbours;
    StaticTextPtr m_timerText;
    StaticTextPtr m_text;
    // What getText answers at once; the drawn copy follows on the
    // map-text dispatcher.
    std::string m_textString;
    Color m_fill = Color::alpha;
    std::atomic<int64_t> m_timerEnd{0};
    // Bit n: first floor n computed; bit (n + max-z + 1) mod 32: the answer.
    std::atomic<uint32_t> m_coveredCache{0};
    std::atomic<uint32_t> m_completelyCoveredCache{0};
    uint32_t m_flags = 0;
    // Kept beside the flags word: walkability and speed are asked of every
    // square a path search reaches, and the ground's type lies two pointers away.
    enum GroundKind : uint8_t { NoGround, GroundItem, GroundOther };
    GroundKind m_groundKind = NoGround;
    uint16_t m_groundSpeed = 100;
    Position m_position;
    Point m_lastDrawPoint;
    uint8_t m_elevation = 0;
    uint8_t m_elevatedThings = 0;
    int16_t m_firstCreature = -1;
    int16_t m_lastCreature = -1;
    uint8_t m_selectedThing = 255;
    TileSelectType m_selectMode = TileSelectNone;
    bool m_drawsOwnCreatures = true;
};
