// The stack: placement by stack priority, the per-tile maximum, removal and
// cleaning, the flags word and the elevation.
#include "world/tiles/tile.h"

#include <algorithm>
#include <utility>

#include "base/core/dispatcher.h"
#include "base/core/gameinfo.h"
#include "lua/luacallfield.h"
#include "world/gameconfig.h"
#include "world/things/thing.h"
#include "world/worldhost.h"

namespace {
// Value of m_selectedThing while nothing is selected; other values are stack positions, so they go
// stale whenever the stack shifts.
constexpr uint8_t NoSelection = 255;
// Game feature 81: lying corpses no longer cover their neighbours.
constexpr uint8_t FeatureNoCorpseCovering = 81;
} // namespace

Tile::Tile(const Position& position) : m_position(position) {}

Tile::~Tile() = default;

// Inserts first, then trims, and only then numbers the stack, so the position the thing is told is
// its final one. A null thing is ignored.
void Tile::addThing(const ThingPtr& thing, int stackPos)
{
    if (!thing)
        return;
    if (thing->isEffect()) {
        addEffect(thing);
        return;
    }

    const size_t count = m_things.size();
    size_t index = count;
    if (stackPos < 0 || stackPos == 255) {
        const int priority = thing->getStackPriority();
        // Common items (and creatures of old clients) go below their equals.
        const bool afterEquals = stackPos == -2 || priority < 4 ||
                                 (priority == 4 && gameInfo().getClientVersion() >= 854);
        for (size_t i = 0; i < count; ++i) {
            const int other = m_things[i]->getStackPriority();
            if (afterEquals ? other > priority : other >= priority) {
                index = i;
                break;
            }
        }
    } else {
        // A position past the end is clamped: 12 on a stack of 5 becomes 5, which appends.
        index = std::min<size_t>(size_t(stackPos), count);
    }

    // The tint comes off before the insertion, while the stored selection still points at the
    // tinted thing.
    markSelected(Color::white);
    m_things.insert(m_things.begin() + ptrdiff_t(index), thing);

    const auto at = int16_t(index);
    // Creatures at or above the insertion point moved up by one. With a range of 2 to 3, a
    // creature inserted at 2 first shifts it to 3 to 4, and the widening below makes it 2 to 4. An
    // empty range of -1 is never shifted, as the index is at least 0.
    if (m_firstCreature >= at)
        ++m_firstCreature;
    if (m_lastCreature >= at)
        ++m_lastCreature;
    if (thing->isCreature()) {
        if (m_firstCreature == -1 || m_firstCreature > at)
            m_firstCreature = at;
        if (m_lastCreature < at)
            m_lastCreature = at;
    }
    setThingFlag(thing);
    if (index == 0)
        updateGround();

    // count is the size before the insertion, so with a maximum of 10 the trim begins when 11
    // things were already there, and it drops whatever now lies at index 10.
    const size_t maxThings = g_gameConfig.getTileMaxThings();
    if (count > maxThings) {
        if (m_things[maxThings] == thing) {
            // The newcomer itself would be dropped: it never arrived, so it
            // gets no position, no appearance and no event.
            m_things.erase(m_things.begin() + ptrdiff_t(maxThings));
            // Undoes the flags and the creature range that the newcomer had already changed.
            recalculateFlags();
            selectThing(TileSelectFiltered);
            return;
        }
        removeThing(m_things[maxThings]);
    }

    // Renumbers everything, since an insertion or a trim moves the things above it.
    uint8_t newIndex = 0;
    for (size_t i = 0; i < m_things.size(); ++i) {
        m_things[i]->setStackPos(int8_t(i));
        if (m_things[i] == thing)
            newIndex = uint8_t(i);
    }
    thing->setPosition(m_position, newIndex);
    thing->onAppear();
    updateElevation(thing, m_elevation);
    selectThing(TileSelectFiltered);

    // Raised last, so that a handler finds the thing placed, numbered and selectable.
    if (worldHost().isTileThingLuaCallbackEnabled())
        callLuaField("onAddThing", thing);
}

bool Tile::removeThing(const ThingPtr& given)
{
    // Held apart: the caller's pointer may be a slot of the stack itself.
    const ThingPtr thing = given;
    if (!thing)
        return false;
    if (thing->isEffect())
        return removeEffect(thing);

    const auto it = std::find(m_things.begin(), m_things.end(), thing);
    if (it == m_things.end())
        return false;

    // Unmarked before the erase, because afterwards the stored position would name a different
    // thing or none.
    markSelected(Color::white);
    m_things.erase(it);
    m_selectedThing = NoSelection;

    thing->setStackPos(-1);
    if (thing->isMarked())
        thing->setMarked("white");

    // Flags are only ever added with OR, and several things may share a bit, so a removal has to
    // rebuild the word from what remains.
    recalculateFlags();
    for (size_t i = 0; i < m_things.size(); ++i)
        m_things[i]->setStackPos(int8_t(i));
    selectThing(TileSelectFiltered);

    // The total is capped, so subtracting would be wrong: with a cap of 24, two things of 16 give
    // 24, and taking one away must leave 16, not 8.
    if (thing->hasElevation()) {
        m_elevation = 0;
        for (const auto& other : m_things)
            updateElevation(other, m_elevation);
    }

    thing->onDisappear();
    if (worldHost().isTileThingLuaCallbackEnabled())
        callLuaField("onRemoveThing", thing);
    return true;
}

void Tile::clean()
{
    // The tile leaves the foreground list through a delayed task; the text and the timer
    // themselves are kept.
    if ((m_text || m_timerText) && worldHost().getMapWidget())
        scheduleForegroundTask(false);
    if (hasAttachedEffects())
        clearAttachedEffects();
    m_selectedThing = NoSelection;
    if (!hasCreatures() && !worldHost().isTileThingLuaCallbackEnabled()) {
        // No handler sees the stack between two removals, and no item reacts
        // to the tile: everything leaves at once, without a flag rebuild per
        // thing (the parsers clean every square they describe).
        const std::vector<ThingPtr> things = std::exchange(m_things, {});
        for (const ThingPtr& thing : things) {
            thing->setStackPos(-1);
            if (thing->isMarked())
                thing->setMarked("white");
            thing->onDisappear();
        }
        m_elevation = 0;
        recalculateFlags();
    }
    // The slow path goes through removeThing, so each thing raises its own event. The loop ends
    // when the thing just removed is at the bottom again; otherwise a handler that keeps restoring
    // it would never let the loop finish.
    while (!m_things.empty()) {
        // A handler of the event may put things back; what it put back stays.
        const ThingPtr front = m_things.front();
        removeThing(front);
        if (!m_things.empty() && m_things.front() == front)
            break;
    }
    m_coveredNeighbours.reset();
    m_flags = 0;
    m_firstCreature = m_lastCreature = -1;
    updateGround();
}

// The task captures a shared pointer, which keeps the tile alive until the task has run.
void Tile::scheduleForegroundTask(bool add)
{
    // A tile no shared pointer holds cannot be held by the task.
    const auto tile = std::static_pointer_cast<Tile>(weak_from_this().lock());
    if (!tile)
        return;
    g_dispatcher.scheduleEvent(
        [tile, add] {
            if (add)
                worldHost().addForegroundTile(tile);
            else
                worldHost().removeForegroundTile(tile);
        },
        worldHost().getServerBeat());
}

// The sign is tested before the cast, as a negative value would turn into a huge size_t.
ThingPtr Tile::getThing(int stackPos) const
{
    if (stackPos < 0 || size_t(stackPos) >= m_things.size())
        return nullptr;
    return m_things[size_t(stackPos)];
}

int Tile::getThingStackPos(const ThingPtr& thing) const
{
    const auto it = std::find(m_things.begin(), m_things.end(), thing);
    return it == m_things.end() ? -1 : int(it - m_things.begin());
}

// Things are recorded from the bottom up, because TileElevated depends on the elevated things
// counted so far; both the word and the count must therefore start from zero.
void Tile::recalculateFlags()
{
    m_flags = 0;
    m_elevatedThings = 0;
    updateCreatureRange();
    for (const auto& thing : m_things)
        setThingFlag(thing);
    updateGround();
}

// Falls back to no ground and speed 100 unless the bottom thing has a ground type. GroundItem is
// kept apart from GroundOther because getWalkInfo accepts only the former as walkable.
void Tile::updateGround()
{
    m_groundKind = NoGround;
    m_groundSpeed = 100;
    if (m_things.empty())
        return;
    const Thing& front = *m_things.front();
    const ThingType* type = front.isCreature() ? nullptr : front.getThingType();
    if (!type || !type->isGround())
        return;
    m_groundKind = front.isItem() ? GroundItem : GroundOther;
    m_groundSpeed = type->getGroundSpeed();
}

// The range is inclusive and may enclose other things: creatures at 2 and 4 with an item at 3 give
// 2 to 4, so readers must still test each entry.
void Tile::updateCreatureRange()
{
    m_firstCreature = m_lastCreature = -1;
    for (size_t i = 0; i < m_things.size(); ++i) {
        if (!m_things[i]->isCreature())
            continue;
        if (m_firstCreature == -1)
            m_firstCreature = int16_t(i);
        m_lastCreature = int16_t(i);
    }
}

// Only adds bits and never clears any, so it serves both a single arrival and a full rebuild. A
// thing without a type answers no to every type query and counts as 0 by 0.
void Tile::setThingFlag(const ThingPtr& thing)
{
    // The type looked up once: every attribute test would fetch it again.
    const ThingType* type = thing->getThingType();
    const auto has = [type](bool (ThingType::*query)() const) { return type && (type->*query)(); };
    if (thing->hasLight()) // a creature's own
        m_flags |= TileHasLight;
    const bool displaced = has(&ThingType::hasDisplacement);
    if (displaced)
        m_flags |= TileHasDisplacement;
    // An effect contributes light and displacement only; it must not affect walkability or size.
    if (thing->isEffect())
        return;

    // Ground, border, bottom and top are never a creature's.
    const bool creature = thing->isCreature();
    const bool ground = !creature && has(&ThingType::isGround);
    const bool border = !creature && has(&ThingType::isGroundBorder);
    const bool bottom = !creature && has(&ThingType::isOnBottom);
    const bool top = !creature && has(&ThingType::isOnTop);
    const int width = type ? type->getWidth() : 0;
    const int height = type ? type->getHeight() : 0;
    const bool elevated = has(&ThingType::hasElevation);
    if (!ground && !border && !top && !creature && !bottom)
        m_flags |= TileHasCommonItem;
    if (top)
        m_flags |= TileHasTopItem;
    if (creature)
        m_flags |= TileHasCreature;
    // Sizes are in squares: 1 by 1 gives the small border flag, while 2 by 2, or 1 by 3, adds up
    // to 4 and gives the large one.
    if (border && width * height == 1)
        m_flags |= TileHasGroundBorder;
    if (border && width + height == 4)
        m_flags |= TileHasLargeGroundBorder;
    if (has(&ThingType::isLyingCorpse) && !gameInfo().getFeature(FeatureNoCorpseCovering))
        m_flags |= TileCorpseLying;
    if (bottom) {
        m_flags |= TileHasBottomItem;
        if (has(&ThingType::isHookSouth))
            m_flags |= TileHookSouth;
        if (has(&ThingType::isHookEast))
            m_flags |= TileHookEast;
    }
    // Tested before this thing is counted at the end: a lone elevated item leaves the flag unset,
    // and the next thing recorded, elevated or not, sets it.
    if (m_elevatedThings > 0)
        m_flags |= TileElevated;
    if (has(&ThingType::isIgnoreLook))
        m_flags |= TileIgnoreLook;

    // A product other than 1 also catches the 0 by 0 of a thing without a type.
    if (width * height != 1 || elevated || displaced)
        m_flags |= TileNotSingleDimension;
    if (height > 1) {
        m_flags |= TileHasTallThings;
        if (height > 2)
            m_flags |= TileHasTallThings2;
    }
    if (width > 1) {
        m_flags |= TileHasWideThings;
        if (width > 2)
            m_flags |= TileHasWideThings2;
    }
    // Creatures stop here, so the walking, pathing and projectile flags come from items alone;
    // getWalkInfo asks about creatures separately.
    if (!thing->isItem())
        return;

    if (width > 1 && height > 1)
        m_flags |= TileHasLargeItem;
    if (has(&ThingType::isNotWalkable))
        m_flags |= TileNotWalkable;
    if (has(&ThingType::isNotPathable))
        m_flags |= TileNotPathable;
    if (has(&ThingType::blockProjectile))
        m_flags |= TileBlockProjectile;
    if (has(&ThingType::isFullGround))
        m_flags |= TileFullGround;
    if (elevated)
        ++m_elevatedThings;
}

void Tile::updateElevation(const ThingPtr& thing, uint8_t& elevation) const
{
    // The sum is capped as an int before narrowing, so it cannot wrap at 256 first: 20 plus 10
    // with a cap of 24 gives 24.
    if (thing->hasElevation())
        elevation = uint8_t(std::min<int>(g_gameConfig.getTileMaxElevation(), elevation + thing->getElevation()));
}
