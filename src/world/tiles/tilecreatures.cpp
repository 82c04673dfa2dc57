// The creatures of a tile: those in the stack, those whose step crosses it,
// and what they mean for walking, targeting and shooting.
#include <algorithm>
#include <cstdlib>

#include "world/creatures/creature.h"
#include "world/creatures/localplayer.h"
#include "world/map/map.h"
#include "world/tiles/tile.h"
#include "world/worldhost.h"

// Answers questions about creatures from two sources: the stack, scanned between the first and
// last creature positions, and the list of walkers crossing the tile. Blocking tests share one
// scan that stops at the first match and copies nothing. Both sources feed the same creature flag,
// so a set flag does not prove that the stack holds a creature. The scans rely on the range
// matching the stack, which the stack code maintains.
template<typename Test>
bool Tile::anyCreature(Test test) const
{
    if (m_firstCreature < 0)
        return false;
    for (int i = m_firstCreature; i <= m_lastCreature; ++i) {
        const ThingPtr& thing = m_things[size_t(i)];
        if (thing->isCreature() && test(static_cast<const Creature&>(*thing)))
            return true;
    }
    return false;
}

std::vector<CreaturePtr> Tile::getCreatures() const
{
    std::vector<CreaturePtr> creatures;
    if (m_firstCreature < 0)
        return creatures;
    // The upper bound is inclusive, and items lying between two creatures are skipped.
    for (int i = m_firstCreature; i <= m_lastCreature; ++i)
        if (m_things[size_t(i)]->isCreature())
            creatures.push_back(std::static_pointer_cast<Creature>(m_things[size_t(i)]));
    return creatures;
}

void Tile::appendCreatures(std::vector<CreaturePtr>& out) const
{
    // A walker alone can set the flag while the range is still -1, so both are checked.
    if (!hasCreatures() || m_firstCreature < 0)
        return;
    for (int i = m_lastCreature; i >= m_firstCreature; --i)
        if (m_things[size_t(i)]->isCreature())
            out.push_back(std::static_pointer_cast<Creature>(m_things[size_t(i)]));
}

// Prefers a creature standing here, then the walker added last, and looks at the neighbours only
// on request.
CreaturePtr Tile::getTopCreature(bool checkAround) const
{
    if (hasCreatures()) {
        if (const int index = topCreatureIndex(); index >= 0)
            return std::static_pointer_cast<Creature>(m_things[size_t(index)]);
        if (!m_walkingCreatures.empty())
            return m_walkingCreatures.back();
    }
    if (!checkAround)
        return nullptr;

    // A creature still early in its step onto this square counts as here.
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            if (dx == 0 && dy == 0)
                continue;
            const TilePtr& tile = g_map.getTile(m_position.translated(dx, dy));
            if (!tile)
                continue;
            // The step must end on this tile: at progress 0.5 the creature is returned, at 0.75 it
            // no longer is.
            for (const auto& creature : tile->getCreatures())
                if (creature->isWalking() && creature->getLastStepToPosition() == m_position &&
                    creature->getStepProgress() < 0.75f)
                    return creature;
        }
    }
    return nullptr;
}

bool Tile::isWalkable(bool ignoreCreatures) const
{
    return getWalkInfo(ignoreCreatures).walkable;
}

// Cheap tests come first, and the creature scan runs only when the flag is set. The ground speed
// is returned even for a square that cannot be walked.
Tile::WalkInfo Tile::getWalkInfo(bool ignoreCreatures) const
{
    const int speed = m_groundSpeed;
    if (m_groundKind != GroundItem || hasFlag(TileNotWalkable))
        return {false, speed};
    if (ignoreCreatures || !hasCreatures())
        return {true, speed};
    // In place: path searches ask this for every square they reach.
    return {!anyCreature([](const Creature& creature) {
                return !creature.isPassable() && (!creature.isInvisible() || creature.isPlayer());
            }),
            speed};
}

// Unlike getWalkInfo, this counts invisible creatures and leaves out the local player.
bool Tile::hasBlockingCreature() const
{
    return anyCreature([](const Creature& creature) { return !creature.isPassable() && !creature.isLocalPlayer(); });
}

bool Tile::canShoot(int distance) const
{
    const LocalPlayerPtr player = worldHost().getLocalPlayer();
    if (!player)
        return false;
    // While pre-walking the player shoots from its predicted square.
    const Position origin = player->getPosition();
    // The longer axis is the distance: offsets of 3 and 5 count as 5, refused at a limit of 4 and
    // allowed at 5. A limit of 0 or less skips the test.
    if (distance > 0 && std::max(std::abs(origin.x - m_position.x), std::abs(origin.y - m_position.y)) > distance)
        return false;
    return g_map.isSightClear(origin, m_position);
}

// Does not look for duplicates, so a creature added twice must be removed twice.
void Tile::addWalkingCreature(const CreaturePtr& creature)
{
    m_walkingCreatures.push_back(creature);
    setThingFlag(creature);
}

void Tile::removeWalkingCreature(const CreaturePtr& creature)
{
    const auto it = std::find(m_walkingCreatures.begin(), m_walkingCreatures.end(), creature);
    // An unknown creature leaves the list and the flags as they were.
    if (it == m_walkingCreatures.end())
        return;
    m_walkingCreatures.erase(it);
    recalculateFlags();
}
