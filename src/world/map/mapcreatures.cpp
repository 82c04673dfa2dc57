// The map's table of known creatures and the spectator searches.
#include "base/log/logger.h"
#include "world/creatures/creature.h"
#include "world/map/map.h"
#include "world/tiles/tile.h"
#include "world/worldhost.h"

namespace {
// A creature weighs its name's bytes (read in place: a name may be long).
size_t nameBytes(const Creature& creature) { return creature.getNameText().getText().size(); }
} // namespace

// An id already known gets the new object in its place. Both containers are filled before
// forgetUnseenCreatures weighs them, and the id is passed along so that making a creature known is
// never what forgets it.
void Map::addCreature(const CreaturePtr& creature)
{
    const uint32_t id = creature->getId();
    m_knownCreatures[id] = creature;
    m_seenCreatures.see(id, nameBytes(*creature), isHeld(creature));
    forgetUnseenCreatures(id);
}

// Only the very object in the table counts: another one with the same id, such as one addCreature
// has since replaced, changes nothing.
void Map::seeCreature(const Creature& creature)
{
    const auto it = m_knownCreatures.find(creature.getId());
    if (it != m_knownCreatures.end() && it->second.get() == &creature)
        m_seenCreatures.see(it->first, nameBytes(creature), isHeld(it->second));
}

// The tile at the server position decides: a creature that still carries a position but is not
// listed on that tile is off the map.
bool Map::isOnMap(const CreaturePtr& creature) const
{
    const TilePtr& tile = getTile(creature->getServerPosition());
    return tile && tile->hasThing(creature);
}

bool Map::isHeld(const CreaturePtr& creature) const { return creature->isLocalPlayer() || isOnMap(creature); }

// The loop also stops when no free entry is left or the oldest free one is the creature just
// added, so the table may stay above its limits.
void Map::forgetUnseenCreatures(uint32_t kept)
{
    // Each pass forgets one creature: the work is what the forgotten ones
    // cost to make known, however many stand on the map.
    while (m_seenCreatures.size() > MaxKnownCreatures || m_seenCreatures.weight() > MaxKnownCreatureNameBytes) {
        const std::optional<uint32_t> oldest = m_seenCreatures.oldestFree();
        if (!oldest || *oldest == kept)
            return;
        // Erased before the table is searched, so an id the table does not hold still shrinks the
        // count and cannot come back on the next pass.
        m_seenCreatures.erase(*oldest);
        const auto it = m_knownCreatures.find(*oldest);
        if (it == m_knownCreatures.end())
            continue;
        if (!m_forgettingLogged) {
            m_forgettingLogged = true;
            g_logger.warning("The server keeps more than {} creatures or {} bytes of their names known: the least "
                             "recently seen off the map are forgotten",
                             MaxKnownCreatures, MaxKnownCreatureNameBytes);
        }
        m_knownCreatures.erase(it);
    }
}

void Map::forgetAllCreatures()
{
    // Swapping with an empty temporary also gives back the table's memory, which clear() may keep.
    absl::flat_hash_map<uint32_t, CreaturePtr>().swap(m_knownCreatures);
    m_seenCreatures.clear();
    m_forgettingLogged = false;
}

CreaturePtr Map::getCreatureById(uint32_t id) const
{
    const auto it = m_knownCreatures.find(id);
    return it != m_knownCreatures.end() ? it->second : nullptr;
}

void Map::removeCreatureById(uint32_t id)
{
    if (id != 0 && m_knownCreatures.erase(id) > 0)
        m_seenCreatures.erase(id);
}

// One seen set runs through a whole search, so a creature listed on several tiles is returned
// once, where it was first met.
void Map::gatherCreatures(const Position& position, std::vector<CreaturePtr>& out,
                          absl::flat_hash_set<uint32_t>& seen) const
{
    const TilePtr& tile = getTile(position);
    if (!tile || !tile->hasCreatures())
        return;
    for (const CreaturePtr& creature : tile->getCreatures())
        if (seen.insert(creature->getId()).second)
            out.push_back(creature);
}

// The ranges are inclusive: with centre.x 100, minXRange 8 and maxXRange 9, x runs from 92 to 109,
// 18 columns. With multiFloor the floors are those around the map's central position, not the
// given centre, and x and y are not shifted between floors.
std::vector<CreaturePtr> Map::getSpectatorsInRangeEx(const Position& centre, bool multiFloor, int minXRange,
                                                     int maxXRange, int minYRange, int maxYRange) const
{
    std::vector<CreaturePtr> out;
    absl::flat_hash_set<uint32_t> seen;
    out.reserve(m_knownCreatures.size());
    seen.reserve(m_knownCreatures.size());
    const int first = multiFloor ? getFirstAwareFloor() : centre.z;
    const int last = multiFloor ? getLastAwareFloor() : centre.z;
    for (int z = first; z <= last; ++z)
        for (int y = centre.y - minYRange; y <= centre.y + maxYRange; ++y)
            for (int x = centre.x - minXRange; x <= centre.x + maxXRange; ++x)
                gatherCreatures(Position(x, y, uint8_t(z)), out, seen);
    return out;
}

std::vector<CreaturePtr> Map::getSpectatorsInRange(const Position& centre, bool multiFloor, int xRange,
                                                   int yRange) const
{
    return getSpectatorsInRangeEx(centre, multiFloor, xRange, xRange, yRange, yRange);
}

std::vector<CreaturePtr> Map::getSpectators(const Position& centre, bool multiFloor) const
{
    return getSpectatorsInRangeEx(centre, multiFloor, m_awareRange.left, m_awareRange.right, m_awareRange.top,
                                  m_awareRange.bottom);
}

// The pattern is a grid laid over the centre's floor: "010,111,010" picks the centre and its four
// straight neighbours. A letter cell counts only when direction matches it.
std::vector<CreaturePtr> Map::getSpectatorsByPattern(const Position& centre, const std::string& pattern,
                                                     Plx::Direction direction) const
{
    std::vector<std::vector<bool>> rows;
    std::vector<bool> row;
    size_t width = 0;
    bool mismatch = false;
    const auto endRow = [&] {
        if (rows.empty())
            width = row.size();
        else if (row.size() != width)
            mismatch = true;
        rows.push_back(std::move(row));
        row.clear();
    };
    for (const char c : pattern) {
        switch (c) {
            case '+': case '1': row.push_back(true); break;
            case '-': case '0': row.push_back(false); break;
            case 'N': case 'n': row.push_back(direction == Plx::North); break;
            case 'E': case 'e': row.push_back(direction == Plx::East); break;
            case 'S': case 's': row.push_back(direction == Plx::South); break;
            case 'W': case 'w': row.push_back(direction == Plx::West); break;
            // After a row ends it is empty, so a run of separators, such as a comma and a newline,
            // ends it just once.
            default:
                // A separator ends only a row of two cells or more.
                if (row.size() >= 2)
                    endRow();
                break;
        }
    }
    if (!row.empty())
        endRow();
    if (mismatch) {
        g_logger.error("Invalid pattern for getSpectatorsByPattern: {}", pattern);
        return {};
    }
    // Odd sides give a middle cell to lay on the centre. An empty pattern has 0 rows and is
    // refused here too.
    if (rows.size() % 2 == 0 || width % 2 == 0) {
        g_logger.error("Invalid pattern for getSpectatorsByPattern, width and height should be odd (height: {} width: {})",
                       rows.size(), width);
        return {};
    }
    std::vector<CreaturePtr> out;
    absl::flat_hash_set<uint32_t> seen;
    out.reserve(m_knownCreatures.size());
    seen.reserve(m_knownCreatures.size());
    // Three rows around centre.y 100 start at 100 - 1 = 99 and end at 101.
    const int top = centre.y - int(rows.size() / 2);
    const int left = centre.x - int(width / 2);
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < width; ++c)
            if (rows[r][c])
                gatherCreatures(Position(left + int(c), top + int(r), centre.z), out, seen);
    return out;
}
