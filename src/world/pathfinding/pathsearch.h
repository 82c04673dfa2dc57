#pragma once
// What the three path searches share: the node tables (position to node, an
// entry without a node being a blocked square; findPath and the asynchronous
// search use an open-addressing table over the mixed hash, findEveryPath a
// chained table over the plain one), the direction of a step, the
// straight-line distance and what they read of a minimap square.
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include <absl/container/flat_hash_map.h>

#include "world/minimap/minimap.h"
#include "world/pathfinding/pathfinding.h"
#include "world/map/positionhasher.h"

using PathNodeMap = absl::flat_hash_map<Position, Node*, MixedPositionHasher>;
using EveryPathNodeMap = std::unordered_map<Position, Node*, PositionHasher>;

// getDirectionFromPos of a step to a neighbour (dx, dy each -1 to 1), without
// its trigonometry.
inline Plx::Direction stepDirection(int dx, int dy)
{
    static constexpr Plx::Direction table[3][3] = {
        {Plx::NorthWest, Plx::West, Plx::SouthWest},
        {Plx::North, Plx::InvalidDirection, Plx::South},
        {Plx::NorthEast, Plx::East, Plx::SouthEast},
    };
    return table[dx + 1][dy + 1];
}

inline Plx::Direction stepDirection(const Position& from, const Position& to)
{
    return stepDirection(to.x - from.x, to.y - from.y);
}

// Calls visit(next, dx, dy) for the eight neighbours of a square, leaving out
// those with a negative coordinate.
template <typename Visit>
inline void forEachNeighbour(const Position& from, Visit&& visit)
{
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            const Position next(from.x + dx, from.y + dy, from.z);
            if ((dx == 0 && dy == 0) || next.x < 0 || next.y < 0)
                continue;
            visit(next, dx, dy);
        }
    }
}

// In x and y, in double precision (the squares of 32-bit differences).
inline double straightDistance(const Position& a, const Position& b)
{
    const double dx = double(a.x) - b.x, dy = double(a.y) - b.y;
    return std::sqrt(dy * dy + dx * dx);
}

// A minimap square as the searches read it outside the aware area; seen
// when any of the seen, not-pathable and not-walkable bits is set.
struct MinimapSquare
{
    bool seen = false;
    bool notPathable = false;
    bool notWalkable = false;
    uint8_t color = MinimapTile::NO_COLOR;
    int speed = 100; // the stored speed byte times 10
};

inline MinimapSquare readMinimapSquare(const Position& position)
{
    const MinimapTile tile = g_minimap.getTile(position);
    return {bool(tile.flags & (MinimapTileWasSeen | MinimapTileNotPathable | MinimapTileNotWalkable)),
            tile.hasFlag(MinimapTileNotPathable), tile.hasFlag(MinimapTileNotWalkable), tile.color, tile.speed * 10};
}
