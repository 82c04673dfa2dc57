// The aware area around the centre and what leaves the map with it.
#include <algorithm>
#include <bit>
#include <iterator>
#include <utility>

#include "base/core/dispatcher.h"
#include "base/log/logger.h"
#include "world/creatures/creature.h"
#include "world/gameconfig.h"
#include "world/gamefeatures.h"
#include "world/creatures/localplayer.h"
#include "world/map/map.h"
#include "world/map/mapviewbase.h"
#include "world/tiles/tile.h"
#include "world/worldhost.h"

uint8_t Map::getFirstAwareFloor() const
{
    const int z = m_centralPosition.z;
    if (z > g_gameConfig.getMapSeaFloor())
        return uint8_t(std::max(0, z - g_gameConfig.getMapAwareUndergroundFloorRange()));
    return 0;
}

uint8_t Map::getLastAwareFloor() const
{
    const int z = m_centralPosition.z;
    if (z > g_gameConfig.getMapSeaFloor())
        return uint8_t(std::min(z + g_gameConfig.getMapAwareUndergroundFloorRange(), int(g_gameConfig.getMapMaxZ())));
    return g_gameConfig.getMapSeaFloor();
}

bool Map::isAwareOfPosition(const Position& position, const AwareRange& range) const
{
    if (range == m_awareRange && (position.z < getFirstAwareFloor() || position.z > getLastAwareFloor()))
        return false;
    // Project along the view diagonal onto the central floor.
    Position p = position;
    while (p.z != m_centralPosition.z) {
        const bool moved = p.z > m_centralPosition.z ? p.perspectiveUp() : p.perspectiveDown();
        if (!moved)
            break;
    }
    if (p.z != m_centralPosition.z)
        return false;
    const Position& c = m_centralPosition;
    return c.x - range.left <= p.x && p.x <= c.x + range.right && c.y - range.top <= p.y && p.y <= c.y + range.bottom;
}

namespace {
// The game keeps every tile it was told about.
constexpr uint8_t KeepUnawareTiles = 72;
// Tiles stay within four times the aware range (a cache of the surroundings).
constexpr uint8_t AwareCache = 125;

uint8_t cacheSide(uint8_t side) { return side >= 64 ? 255 : uint8_t(side * 4); }
} // namespace

void Map::setCentralPosition(const Position& position)
{
    if (position == m_centralPosition)
        return;
    m_centralPosition = position;
    removeUnawareThings();
    g_dispatcher.addEvent([] { g_map.recentrePlayer(); });
    for (const MapViewBasePtr& view : m_mapViews)
        view->requestVisibleTilesUpdate();
}

void Map::recentrePlayer()
{
    // A player the server moved away without a tile to stand on goes back
    // onto the centre the map now keeps around it.
    const LocalPlayerPtr player = worldHost().getLocalPlayer();
    if (!player || player->getPosition() == m_centralPosition)
        return;
    const TilePtr& tile = player->getTile();
    if (tile && tile->hasThing(player))
        return;
    if (!player->isRemoved())
        player->onDisappear();
    player->setPosition(m_centralPosition);
    player->onAppear();
    g_logger.debug("Forced player position update");
}

void Map::setAwareRange(const AwareRange& range)
{
    m_awareRange = range;
    removeUnawareThings();
}

void Map::removeUnawareThings()
{
    // Off their tiles; they stay known.
    std::vector<CreaturePtr> unaware;
    for (const auto& [id, creature] : m_knownCreatures)
        if (!isAwareOfPosition(creature->getPosition()))
            unaware.push_back(creature);
    for (const CreaturePtr& creature : unaware)
        removeThing(creature);
    g_mapTextDispatcher.addEvent([] { g_map.sweepUnawareTexts(); });
    if (hasWorldFeature(KeepUnawareTiles))
        return;
    const AwareRange keep = hasWorldFeature(AwareCache) ? AwareRange{cacheSide(m_awareRange.left), cacheSide(m_awareRange.top),
                                                                     cacheSide(m_awareRange.right), cacheSide(m_awareRange.bottom)}
                                                        : m_awareRange;
    for (size_t z = 0; z < FLOORS && hasFloor(uint8_t(z)); ++z) {
        auto& blocks = m_floors[z].tileBlocks;
        for (auto it = blocks.begin(); it != blocks.end();) {
            TileBlock& block = it->second;
            // The aware squares of a floor form a rectangle: a block whose
            // corners are all kept is kept whole.
            const int bx = int(it->first % 2048u) * BlockSize, by = int(it->first / 2048u) * BlockSize;
            const auto within = [&](const AwareRange& range) {
                for (const auto& [dx, dy] : {std::pair{0, 0}, {BlockSize - 1, 0}, {0, BlockSize - 1}, {BlockSize - 1, BlockSize - 1}})
                    if (!isAwareOfPosition(Position(bx + dx, by + dy, uint8_t(z)), range))
                        return false;
                return true;
            };
            // The cache area holds the aware one (its sides are never
            // shorter, and no floor window limits it): one test is enough.
            if (within(keep)) {
                ++it;
                continue;
            }
            for (size_t word = 0; word < block.filled.size(); ++word)
                for (uint64_t bits = block.filled[word]; bits != 0; bits &= bits - 1) {
                    const size_t index = word * 64 + size_t(std::countr_zero(bits));
                    TilePtr& slot = block.slots[index];
                    const Position& at = slot->getPosition();
                    if (isAwareOfPosition(at, keep))
                        continue;
                    // Held: the views hear of the square after the slot is empty.
                    const TilePtr tile = std::move(slot);
                    block.empty(index);
                    if (!tile->isEmpty())
                        tile->clean();
                    notifyTileUpdate(tile->getPosition(), nullptr, MapViewBase::TileCleaned);
                }
            it = block.used == 0 ? blocks.erase(it) : std::next(it);
        }
    }
}

void Map::setDescriptionReady(bool ready)
{
    if (m_descriptionReady.load(std::memory_order_relaxed) == ready)
        return;
    m_descriptionReady.store(ready, std::memory_order_release);
    if (ready)
        g_logger.info("[map] first description ready at {} aware L{} T{} R{} B{} cache={}", m_centralPosition.toString(),
                      m_awareRange.left, m_awareRange.top, m_awareRange.right, m_awareRange.bottom,
                      hasWorldFeature(AwareCache) ? "on" : "off");
}
