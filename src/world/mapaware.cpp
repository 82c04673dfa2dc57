/*
 * Decides which floors and squares around the central position the map is aware of. A position is
 * first checked against the floor limits, then slid along the view diagonal to the central floor
 * and compared with the range there.
 */
#include <algorithm>

#include "world/gameconfig.h"
#include "world/map.h"

uint8_t Map::getFirstAwareFloor() const
{
    const int z = m_centralPosition.z;
    // With a sea floor of 7 and an underground range of 2, z 8 reaches up to floor 6, while z 7
    // reaches floor 0.
    if (z > g_gameConfig.getMapSeaFloor())
        return uint8_t(std::max(0, z - g_gameConfig.getMapAwareUndergroundFloorRange()));
    return 0;
}

uint8_t Map::getLastAwareFloor() const
{
    const int z = m_centralPosition.z;
    // Capped at the deepest floor: z 14 with a range of 2 and a max-z of 15 gives 15.
    if (z > g_gameConfig.getMapSeaFloor())
        return uint8_t(std::min(z + g_gameConfig.getMapAwareUndergroundFloorRange(), int(g_gameConfig.getMapMaxZ())));
    return g_gameConfig.getMapSeaFloor();
}

bool Map::isAwareOfPosition(const Position& position, const AwareRange& range) const
{
    // The floor limits belong to the map's own range; a different range is judged by its rectangle
    // alone.
    if (range == m_awareRange && (position.z < getFirstAwareFloor() || position.z > getLastAwareFloor()))
        return false;
    // Project along the view diagonal onto the central floor.
    Position p = position;
    while (p.z != m_centralPosition.z) {
        const bool moved = p.z > m_centralPosition.z ? p.perspectiveUp() : p.perspectiveDown();
        // A step that cannot be taken ends the loop, which would otherwise never finish.
        if (!moved)
            break;
    }
    if (p.z != m_centralPosition.z)
        return false;
    const Position& c = m_centralPosition;
    // Both edges count: left 8 and right 9 cover 18 columns.
    return c.x - range.left <= p.x && p.x <= c.x + range.right && c.y - range.top <= p.y && p.y <= c.y + range.bottom;
}
