// Map::findPath: A* between two squares of one floor, over the tiles inside
// the aware area and the minimap outside it.
#include <algorithm>
#include <deque>

#include "world/map/map.h"
#include "world/minimap/minimap.h"
#include "world/pathfinding/pathopenlist.h"
#include "world/pathfinding/pathsearch.h"
#include "world/tiles/tile.h"

namespace {

struct Square
{
    bool seen = true;
    bool notWalkable = true;
    bool notPathable = true;
    bool hasCreature = false;
    int speed = 100;
};

Square minimapSquare(const Position& position)
{
    const MinimapSquare read = readMinimapSquare(position);
    Square square;
    square.seen = read.seen;
    square.notPathable = read.notPathable;
    square.notWalkable = read.notWalkable;
    square.speed = read.speed;
    return square;
}

} // namespace

std::pair<std::vector<Plx::Direction>, Plx::PathFindResult> Map::findPath(const Position& start, const Position& goal,
                                                                         int maxComplexity, int flags) const
{
    std::pair<std::vector<Plx::Direction>, Plx::PathFindResult> result{{}, Plx::PathFindNoWay};
    if (start == goal) {
        result.second = Plx::PathFindSamePosition;
        return result;
    }
    if (start.z != goal.z) {
        result.second = Plx::PathFindDifferentFloors;
        return result;
    }
    const bool ignoreCreatures = flags & Plx::PathFindIgnoreCreatures;
    if (isAwareOfPosition(goal)) {
        const TilePtr& tile = getTile(goal);
        if (!tile || !tile->isWalkable(ignoreCreatures))
            return result;
    } else if (g_minimap.getTile(goal).hasFlag(MinimapTileNotWalkable))
        return result;

    const auto squareAt = [&](const Position& position) {
        if (!isAwareOfPosition(position))
            return minimapSquare(position);
        Square square;
        if (const TilePtr& tile = getTile(position)) {
            square.notWalkable = !tile->isWalkable(ignoreCreatures);
            square.notPathable = !tile->isPathable();
            square.hasCreature = !ignoreCreatures && tile->hasCreatures();
            square.speed = tile->getGroundSpeed();
        }
        return square;
    };

    // Nodes live in the deque and go with it on every way out.
    std::deque<Node> nodes;
    PathNodeMap table;
    // Growing the table is most of its cost; a search rarely needs more.
    table.reserve(size_t(std::clamp(maxComplexity, 0, 4095)) + 1);
    PathOpenList<> open;
    Node* current = &nodes.emplace_back();
    current->pos = start;
    table.emplace(start, current);
    Node* goalNode = nullptr;
    // A pair whose estimate is above its node's was pushed before the node
    // improved; the improved pair came off first and expanded the node at its
    // present cost, so expanding it again changes nothing.
    bool stale = false;
    for (;;) {
        if (int64_t(table.size()) > maxComplexity) {
            result.second = Plx::PathFindTooComplex;
            break;
        }
        if (current->pos == goal && (!goalNode || goalNode->cost > current->cost))
            goalNode = current;
        if (goalNode && goalNode->cost <= current->totalCost)
            break;

        if (!stale)
            forEachNeighbour(current->pos, [&](const Position& next, int dx, int dy) {
                const Square square = squareAt(next);
                if (!square.seen) {
                    if (!(flags & Plx::PathFindAllowNotSeen))
                        return;
                } else {
                    if (next != goal && ((square.hasCreature && !(flags & Plx::PathFindAllowCreatures)) ||
                                         (square.notPathable && !(flags & Plx::PathFindAllowNotPathable))))
                        return;
                    if (square.notWalkable && !(flags & Plx::PathFindAllowNotWalkable))
                        return;
                }
                const Plx::Direction dir = stepDirection(dx, dy);
                const float cost = float(square.speed * (Position::isDiagonal(dir) ? 3 : 1)) / 100.0f + current->cost;
                auto [it, inserted] = table.try_emplace(next, nullptr);
                Node* node = it->second;
                if (inserted) {
                    node = it->second = &nodes.emplace_back();
                    node->pos = next;
                } else if (node->cost <= cost)
                    return;
                node->prev = current;
                node->cost = cost;
                node->totalCost = float(straightDistance(goal, next) + cost);
                node->dir = dir;
                open.push(node, node->totalCost);
            });

        if (open.empty())
            break;
        const auto [node, estimate] = open.pop();
        current = node;
        stale = estimate > node->totalCost;
    }

    if (goalNode) {
        for (const Node* node = goalNode; node->prev; node = node->prev)
            result.first.push_back(node->dir);
        std::reverse(result.first.begin(), result.first.end());
        result.second = Plx::PathFindFound;
    }
    return result;
}
