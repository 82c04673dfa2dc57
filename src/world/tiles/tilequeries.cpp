// What the tile answers about its stack without walking it twice: the top
// things the game's actions aim at, ground, look, click and floor-view tests,
// and the covering caches the map view's workers ask.
#include <algorithm>

#include "world/gameconfig.h"
#include "world/things/item.h"
#include "world/map/map.h"
#include "world/tiles/tile.h"

ThingPtr Tile::getTopThing() const
{
    if (m_things.empty())
        return nullptr;
    for (const auto& thing : m_things)
        if (thing->isCommon())
            return thing;
    return m_things.back();
}

// Takes the first thing that is neither part of the base nor on top and does not ignore looks. The
// fallback is the front of the stack, even if that thing ignores looks.
ThingPtr Tile::getTopLookThing() const
{
    if (m_things.empty())
        return nullptr;
    for (const auto& thing : m_things)
        if (!thing->isIgnoreLook() && !thing->isGround() && !thing->isGroundBorder() && !thing->isOnBottom() &&
            !thing->isOnTop())
            return thing;
    return m_things.front();
}

ThingPtr Tile::getTopUseThing() const
{
    if (m_things.empty())
        return nullptr;
    for (const auto& thing : m_things)
        if (thing->isForceUse() || (thing->isCommon() && !thing->isSplash()))
            return thing;
    // Reached when nothing is force-use or a common non-splash. It searches from the back and
    // stops before index 0, which is the final fallback, so the front is returned even if it is a
    // splash or a creature.
    for (size_t i = m_things.size() - 1; i > 0; --i)
        if (!m_things[i]->isSplash() && !m_things[i]->isCreature())
            return m_things[i];
    return m_things.front();
}

ThingPtr Tile::getTopMoveThing() const
{
    if (m_things.empty())
        return nullptr;
    for (size_t i = 0; i < m_things.size(); ++i) {
        if (!m_things[i]->isCommon())
            continue;
        // Something that cannot be moved takes what lies under it along.
        if (i > 0 && m_things[i]->isNotMoveable())
            return m_things[i - 1];
        return m_things[i];
    }
    for (const auto& thing : m_things)
        if (thing->isCreature())
            return thing;
    return m_things.front();
}

ThingPtr Tile::getTopMultiUseThing() const
{
    if (m_things.empty())
        return nullptr;
    // A creature goes before force-use things here, unlike in getTopUseThing, which does not look
    // for creatures. With several on the square, topCreatureIndex prefers another one to the local
    // player.
    if (const int creature = topCreatureIndex(); creature >= 0)
        return m_things[size_t(creature)];
    for (const auto& thing : m_things)
        if (thing->isForceUse())
            return thing;
    for (size_t i = 0; i < m_things.size(); ++i) {
        const auto& thing = m_things[i];
        if (thing->isGround() || thing->isGroundBorder() || thing->isOnBottom() || thing->isOnTop())
            continue;
        // A splash passes the action on to the thing before it: a stack of ground and splash gives
        // the ground.
        if (i > 0 && thing->isSplash())
            return m_things[i - 1];
        return thing;
    }
    for (const auto& thing : m_things)
        if (!thing->isGround() && !thing->isOnTop())
            return thing;
    return m_things.front();
}

std::vector<ItemPtr> Tile::getItems() const
{
    std::vector<ItemPtr> items;
    items.reserve(m_things.size());
    for (const auto& thing : m_things)
        if (thing->isItem())
            items.push_back(std::static_pointer_cast<Item>(thing));
    return items;
}

ItemPtr Tile::getGround() const
{
    // The isItem test has to stay, since the cast below is unchecked.
    if (m_things.empty() || !m_things.front()->isGround() || !m_things.front()->isItem())
        return nullptr;
    return std::static_pointer_cast<Item>(m_things.front());
}

int Tile::getGroundSpeed() const
{
    return m_groundSpeed;
}

// Searches from the back, so the last base or top thing with a colour wins. A colour of 0 counts
// as none and leaves the answer to the thing before: ground with 24 under a border with 0 gives
// 24. With no colour at all the answer is 255.
uint8_t Tile::getMinimapColorByte() const
{
    for (auto it = m_things.rbegin(); it != m_things.rend(); ++it) {
        const Thing& thing = **it;
        if (thing.isCreature())
            continue;
        // Common things (and things without a type) have no say; the type read once.
        const ThingType* type = thing.getThingType();
        if (!type || !(type->isGround() || type->isGroundBorder() || type->isOnTop() || type->isOnBottom()))
            continue;
        if (const int color = type->getMinimapColor(); color != 0)
            return uint8_t(color);
    }
    return 255;
}

bool Tile::isFullyOpaque() const
{
    if (isFullGround())
        return true;
    return std::any_of(m_things.begin(), m_things.end(), [](const ThingPtr& t) { return t->isFullyOpaque(); });
}

bool Tile::hasFloorChange() const
{
    return std::any_of(m_things.begin(), m_things.end(), [](const ThingPtr& t) { return t->hasFloorChange(); });
}

bool Tile::hasThingWithTypeFlag() const
{
    return std::any_of(m_things.begin(), m_things.end(), [](const ThingPtr& t) { return t->isTextureLoading(); });
}

bool Tile::hasLargeGround() const
{
    return (!m_things.empty() && m_things.front()->isLargeGround()) || hasFlag(TileHasLargeGroundBorder);
}

bool Tile::isDrawable() const
{
    return !m_things.empty() || !m_walkingCreatures.empty() || (m_effects && !m_effects->empty()) ||
           hasAttachedEffects();
}

// The first thing that does not ignore looks decides, and ground or a bottom item must have been
// met by then, itself included. A single look-ignoring thing before it makes the answer false, as
// does an empty stack.
bool Tile::isClickable() const
{
    bool hasBase = false;
    bool ignoredBefore = false;
    for (const auto& thing : m_things) {
        if (thing->isGround() || thing->isOnBottom())
            hasBase = true;
        if (!thing->isIgnoreLook())
            return hasBase && !ignoredBefore;
        ignoredBefore = true;
    }
    return false;
}

// The order of the stack matters: the first common thing ends the search with false, whatever
// follows it. Before that, ground limits the view, and a bottom item does so in free view or when
// it blocks projectiles. Things marked as not hiding are passed over.
bool Tile::limitsFloorsView(bool isFreeView) const
{
    for (const auto& thing : m_things) {
        if (thing->isCommon())
            return false;
        if (thing->isDontHide())
            continue;
        if (thing->isGround())
            return true;
        if (thing->isOnBottom() && (isFreeView || thing->blockProjectile()))
            return true;
    }
    return false;
}

namespace {
// Bit n: first floor n was computed; bit (n + max-z + 1) mod 32: its answer.
// The answers start above the last floor's computed bit: at n + max-z the
// answer of floor 0 would be the computed bit of floor max-z.
struct CacheBits
{
    uint32_t computed, result;
};
// With a highest floor of 15, floor 0 uses bits 0 and 16 and floor 15 uses bits 15 and 31, so 16
// floors fill the 32 bits without sharing. More floors than that would make them overlap.
CacheBits cacheBits(int firstFloor)
{
    const int topFloor = g_gameConfig.getMapMaxZ();
    return {1u << (unsigned(firstFloor) % 32u), 1u << (unsigned(firstFloor + topFloor + 1) % 32u)};
}
} // namespace

// Asks the map once for each first floor and then answers from the atomic cache. While the map
// reports loading, both bits are cleared and the answer is false, so the next call asks again
// instead of keeping a premature result.
bool Tile::isCovered(int8_t firstFloor)
{
    // Below 0 the floors above are the same as from 0; its bits would be
    // another floor's.
    firstFloor = std::max<int8_t>(firstFloor, 0);
    if (m_position.z == 0 || m_position.z == firstFloor)
        return false;
    const CacheBits bits = cacheBits(firstFloor);
    uint32_t cache = m_coveredCache.load(std::memory_order_acquire);
    if (!(cache & bits.computed)) {
        bool loading = false;
        const bool covered = g_map.isCovered(m_position, loading, uint8_t(firstFloor));
        if (loading) {
            m_coveredCache.fetch_and(~(bits.computed | bits.result), std::memory_order_acq_rel);
            return false;
        }
        // Computed and answer in one change, so no other reader sees one without the other.
        cache = m_coveredCache.fetch_or(bits.computed | (covered ? bits.result : 0), std::memory_order_acq_rel) |
                bits.computed | (covered ? bits.result : 0);
    }
    return (cache & bits.result) != 0;
}

// Shares the bit layout of isCovered but keeps its own cache, and a reset empties both, for all
// first floors at once.
bool Tile::isCompletelyCovered(uint8_t firstFloor, bool resetCache)
{
    if (m_position.z == 0 || m_position.z == firstFloor)
        return false;
    if (resetCache) {
        m_coveredCache.store(0, std::memory_order_release);
        m_completelyCoveredCache.store(0, std::memory_order_release);
    }
    // Tested before the cache and without changing it: once the creature or the light is gone, an
    // answer computed earlier is valid for use again with no new map query.
    if (hasCreatures() || !m_walkingCreatures.empty() || hasFlag(TileHasLight))
        return false;

    const CacheBits bits = cacheBits(firstFloor);
    uint32_t cache = m_completelyCoveredCache.load(std::memory_order_acquire);
    if (!(cache & bits.computed)) {
        bool loading = false;
        const bool covered = g_map.isCompletelyCovered(m_position, loading, firstFloor);
        if (loading) {
            // Stays computed and false until the cache is reset.
            m_coveredCache.fetch_and(~(bits.computed | bits.result), std::memory_order_acq_rel);
            // The old answer is cleared before the computed bit is set, so a reader between the
            // two steps cannot take a leftover true for a computed one.
            m_completelyCoveredCache.fetch_and(~bits.result, std::memory_order_acq_rel);
            m_completelyCoveredCache.fetch_or(bits.computed, std::memory_order_acq_rel);
            return false;
        }
        // A completely covered tile is also covered, so isCovered gets its answer without a query
        // of its own. The opposite does not follow, so a false result leaves that cache alone.
        if (covered)
            m_coveredCache.fetch_or(bits.computed | bits.result, std::memory_order_acq_rel);
        const uint32_t set = bits.computed | (covered ? bits.result : 0);
        cache = m_completelyCoveredCache.fetch_or(set, std::memory_order_acq_rel) | set;
    }
    return (cache & bits.result) != 0;
}
