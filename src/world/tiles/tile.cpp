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
constexpr uint8_t NoSelection = 255;
// Game feature 81: lying corpses no longer cover their neighbours.
constexpr uint8_t FeatureNoCorpseCovering = 81;
} // namespace

Tile::Tile(const Position& position) : m_position(position) {}

Tile::~Tile() = default;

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
        index = std::min<size_t>(size_t(stackPos), count);
    }

    markSelected(Color::white);
    m_things.insert(m_things.begin() + ptrdiff_t(index), thing);

    const auto at = int16_t(index);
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

    const size_t maxThings = g_gameConfig.getTileMaxThings();
    if (count > maxThings) {
        if (m_things[maxThings] == thing) {
            // The newcomer itself would be dropped: it never arrived, so it
            // gets no position, no appearance and no event.
            m_things.erase(m_things.begin() + ptrdiff_t(maxThings));
            recalculateFlags();
            selectThing(TileSelectFiltered);
            return;
        }
        removeThing(m_things[maxThings]);
    }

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

    markSelected(Color::white);
    m_things.erase(it);
    m_selectedThing = NoSelection;

    thing->setStackPos(-1);
    if (thing->isMarked())
        thing->setMarked("white");

    recalculateFlags();
    for (size_t i = 0; i < m_things.size(); ++i)
        m_things[i]->setStackPos(int8_t(i));
    selectThing(TileSelectFiltered);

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
}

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

void Tile::recalculateFlags()
{
    m_flags = 0;
    m_elevatedThings = 0;
    updateCreatureRange();
    for (const auto& thing : m_things)
        setThingFlag(thing);
}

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

void Tile::setThingFlag(const ThingPtr& thing)
{
    if (thing->hasLight())
        m_flags |= TileHasLight;
    if (thing->hasDisplacement())
        m_flags |= TileHasDisplacement;
    if (thing->isEffect())
        return;

    if (thing->isCommon())
        m_flags |= TileHasCommonItem;
    if (thing->isOnTop())
        m_flags |= TileHasTopItem;
    if (thing->isCreature())
        m_flags |= TileHasCreature;
    if (thing->isSingleGroundBorder())
        m_flags |= TileHasGroundBorder;
    if (thing->isLargeGroundBorder())
        m_flags |= TileHasLargeGroundBorder;
    if (thing->isLyingCorpse() && !gameInfo().getFeature(FeatureNoCorpseCovering))
        m_flags |= TileCorpseLying;
    if (thing->isOnBottom()) {
        m_flags |= TileHasBottomItem;
        if (thing->isHookSouth())
            m_flags |= TileHookSouth;
        if (thing->isHookEast())
            m_flags |= TileHookEast;
    }
    if (m_elevatedThings > 0)
        m_flags |= TileElevated;
    if (thing->isIgnoreLook())
        m_flags |= TileIgnoreLook;

    const int width = thing->getWidth();
    const int height = thing->getHeight();
    if (width * height != 1 || thing->hasElevation() || thing->hasDisplacement())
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
    if (!thing->isItem())
        return;

    if (width > 1 && height > 1)
        m_flags |= TileHasLargeItem;
    if (thing->isNotWalkable())
        m_flags |= TileNotWalkable;
    if (thing->isNotPathable())
        m_flags |= TileNotPathable;
    if (thing->blockProjectile())
        m_flags |= TileBlockProjectile;
    if (thing->isFullGround())
        m_flags |= TileFullGround;
    if (thing->hasElevation())
        ++m_elevatedThings;
}

void Tile::updateElevation(const ThingPtr& thing, uint8_t& elevation) const
{
    if (thing->hasElevation())
        elevation = uint8_t(std::min<int>(g_gameConfig.getTileMaxElevation(), elevation + thing->getElevation()));
}
