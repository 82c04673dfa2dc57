// The map's line of sight and the covering of a square by the floors above.
#include <cstdint>
#include <cstdlib>

#include "world/map/map.h"
#include "world/tiles/tile.h"

namespace {
int sign(int v) { return (v > 0) - (v < 0); }

// A ground that fills its square hides what lies below and beside it.
bool hasTopGround(const TilePtr& tile) { return tile && tile->isFullGround(); }
} // namespace

// The walk starts at the higher end (the smaller z), crosses that floor to the goal's column, then
// drops straight down. The starting square is not tested, and a square without a tile does not
// block.
bool Map::isSightClear(const Position& from, const Position& to) const
{
    if (from == to)
        return true;
    const Position& start = to.z < from.z ? to : from;
    const Position& goal = to.z < from.z ? from : to;
    const int stepX = sign(int(goal.x) - int(start.x));
    const int stepY = sign(int(goal.y) - int(start.y));
    // Near 65535 x 65535 the products leave 32 bits.
    const int64_t a = int64_t(start.x) - goal.x;
    const int64_t b = int64_t(goal.y) - start.y;
    // Points on the line satisfy a * y + b * x = k, so each error below tells how far a step
    // strays from it. From (0,0) to (3,1), a = -3, b = 1 and k = 0, and the walk visits (1,0),
    // (2,1) and (3,1).
    const int64_t k = a * goal.y + b * goal.x;
    int x = start.x;
    int y = start.y;
    while (x != goal.x || y != goal.y) {
        const int64_t eXY = std::llabs(a * (y + stepY) + b * (x + stepX) - k);
        const int64_t eX = std::llabs(a * y + b * (x + stepX) - k);
        const int64_t eY = std::llabs(b * x + a * (y + stepY) - k);
        if (y != goal.y && (x == goal.x || eY < eX || eXY < eX))
            y += stepY;
        if (x != goal.x && (y == goal.y || eX < eY || eXY < eY))
            x += stepX;
        const TilePtr& tile = getTile(Position(x, y, start.z));
        if (tile && !tile->isLookPossible())
            return false;
    }
    // From floor 5 to 7 this tests floors 5 and 6: the goal's own tile never blocks here.
    for (int z = start.z; z < goal.z; ++z) {
        const TilePtr& tile = getTile(Position(goal.x, goal.y, uint8_t(z)));
        if (tile && tile->getThingCount() > 0)
            return false;
    }
    return true;
}

// Climbs the view diagonal up to and including firstFloor, nearest floor first. isLoading is only
// ever set to true, so the caller must clear it; when it is set, the false returned is not final.
bool Map::isCovered(const Position& position, bool& isLoading, uint8_t firstFloor) const
{
    Position q = position;
    while (q.perspectiveUp() && q.z >= firstFloor) {
        if (const TilePtr& tile = getTile(q)) {
            if (tile->hasThingWithTypeFlag()) {
                isLoading = true;
                return false;
            }
            if (tile->isFullyOpaque())
                return true;
        }
        if (hasTopGround(getTile(q.translated(1, 1))))
            return true;
    }
    return false;
}

// A floor covers the square in either of two ways: four full grounds at q and towards +x and +y,
// or opaque tiles at q and towards -x and -y. A missing tile fails both.
bool Map::isCompletelyCovered(const Position& position, bool& isLoading, uint8_t firstFloor) const
{
    const TilePtr& own = getTile(position);
    // Nothing of the square reaches beyond it: the tile straight above is enough.
    const bool ownStaysInSquare =
        !own || (!own->hasFlag(TileNotSingleDimension) && own->getWalkingCreatures().empty());
    Position q = position;
    while (q.perspectiveUp() && q.z >= firstFloor) {
        bool allGround = true;
        for (int i = 0; i <= 1 && allGround; ++i)
            for (int j = 0; j <= 1 && allGround; ++j)
                allGround = hasTopGround(getTile(q.translated(i, j)));
        if (allGround)
            return true;

        bool opaque = true;
        bool done = false;
        // The order puts q itself first, so a square that keeps to its bounds needs only that one
        // tile to be opaque.
        for (int i = 0; i <= 1 && opaque && !done; ++i)
            for (int j = 0; j <= 1 && opaque && !done; ++j) {
                const TilePtr& tile = getTile(q.translated(-i, -j));
                if (tile && tile->hasThingWithTypeFlag()) {
                    isLoading = true;
                    return false;
                }
                opaque = tile && tile->isFullyOpaque();
                if (opaque && i == 0 && j == 0 && ownStaysInSquare)
                    done = true;
            }
        if (opaque)
            return true;
    }
    return false;
}
