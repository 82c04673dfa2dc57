// Map::findPathAsync: the start floor snapshot on the logic thread, the
// search on a pool worker over that snapshot and the minimap, and the result
// handed back through g_dispatcher.
#include <algorithm>

#include "base/core/dispatcher.h"
#include "base/core/threadpool.h"
#include "world/gameconfig.h"
#include "world/map/map.h"
#include "world/minimap/minimap.h"
#include "world/pathfinding/pathopenlist.h"
#include "world/pathfinding/pathsearch.h"
#include "world/tiles/tile.h"

namespace {

// A search pops at most 49999 entries: the count goes down before the pop, and reaching 0 ends the
// loop.
constexpr int Budget = 50000;
constexpr double Reach = 10000;      // squares beyond the start's distance to the goal
constexpr int MaxUnseenRun = 51;
// Equal to a seen minimap square of stored speed 200, because stored speeds are multiplied by 10.
constexpr float UnseenCost = 2000.0f;

// From the goal back: directions from the start up to the first unseen square.
std::vector<Plx::Direction> seenPrefix(const Node* goal)
{
    // An unseen square wipes what was gathered nearer the goal, so only steps before the first
    // unseen one survive. With A seen, B unseen and the goal C seen, the walk pushes C, clears at
    // B, pushes A and returns the step to A alone. A route whose first square is unseen gives an
    // empty path although the status is Found.
    std::vector<Plx::Direction> path;
    for (const Node* node = goal; node->prev; node = node->prev) {
        if (node->unseenRun == 0)
            path.push_back(stepDirection(node->prev->pos, node->pos));
        else
            path.clear();
    }
    std::reverse(path.begin(), path.end());
    return path;
}

} // namespace

PathFindSnapshotPtr Map::snapshotFloor(const Position& start, const Position& goal) const
{
    auto snapshot = std::make_shared<PathFindSnapshot>();
    // A floor byte above max-z would read as "every floor" below.
    if (start.z <= g_gameConfig.getMapMaxZ()) {
        for (const TilePtr& tile : getTiles(int8_t(start.z))) {
            const Position& position = tile->getPosition();
            // The search makes its own node for the start, with a total of 0.
            if (position == start)
                continue;
            auto node = std::make_unique<Node>();
            node->cost = float(tile->getGroundSpeed());
            node->pos = position;
            // A node left at 0 can never be improved: the square stays closed.
            const bool open = (tile->isWalkable(false) && tile->isPathable()) || position == goal;
            // A closed tile is recorded too. Left out, it would be missing from the search's table
            // and the minimap would be asked about it instead.
            node->totalCost = open ? Node::Unreached : 0.0f;
            snapshot->push_back(std::move(node));
        }
    }
    return snapshot;
}

void Map::findPathAsync(const Position& start, const Position& goal, PathFindCallback callback) const
{
    bool goalOpen;
    if (isAwareOfPosition(goal)) {
        const TilePtr& tile = getTile(goal);
        // Inside the aware area a goal without a tile is closed.
        goalOpen = tile && tile->isWalkable(false);
    } else
        goalOpen = !g_minimap.getTile(goal).hasFlag(MinimapTileNotWalkable);

    // The snapshot is built here, while the argument is made, so no tile is read once the task is
    // detached.
    g_threadPool.detach(PathFindTask{start, goal, snapshotFloor(start, goal), std::move(callback), goalOpen,
                                     g_gameConfig.getPlayerDiagonalWalkSpeed()});
}

void PathFindTask::operator()() const
{
    PathFindResultPtr result = g_map.findPath(start, goal, snapshot, goalOpen, diagonalFactor);
    // Dropped unrun once the dispatcher has shut down.
    g_dispatcher.addEvent([callback = callback, result = std::move(result)] {
        if (callback)
            callback(result);
    });
}

PathFindResultPtr Map::findPath(const Position& start, const Position& goal, const PathFindSnapshotPtr& snapshot,
                                bool goalOpen, double diagonalFactor) const
{
    auto result = std::make_shared<PathFindResult>();
    result->origin = start;
    result->destination = goal;
    if (start == goal) {
        result->status = Plx::PathFindSamePosition;
        return result;
    }
    if (start.z != goal.z || !goalOpen)
        return result;

    // The snapshot's nodes and every node made here: all go with this list.
    PathFindSnapshot nodes;
    // The swap empties the caller's snapshot, so one snapshot serves one search. Without a
    // snapshot the search runs on the minimap alone.
    if (snapshot)
        nodes.swap(*snapshot);
    PathNodeMap table;
    table.reserve(nodes.size() + 1);
    for (const auto& node : nodes)
        table.emplace(node->pos, node.get());
    // The list may grow freely: the table, the open list and the prev links point at the
    // separately allocated nodes, not at the list's slots. The start's total of 0 can't be
    // improved, so its prev stays null and ends the walk in seenPrefix.
    Node* startNode = nodes.emplace_back(std::make_unique<Node>()).get();
    startNode->cost = 1.0f;
    startNode->pos = start;
    table.insert_or_assign(start, startNode);
    PathOpenList<> open;
    open.push(startNode, 0.0f);

    const double reach = straightDistance(start, goal) + Reach;
    int budget = Budget;
    while (!open.empty()) {
        // Running out leaves the status at NoWay, as an exhausted search does; a complexity of
        // 50000 tells the two apart.
        if (--budget == 0)
            break;
        Node* here = open.pop().first;
        if (here->pos == goal) {
            result->path = seenPrefix(here);
            result->status = Plx::PathFindFound;
            break;
        }
        if (straightDistance(here->pos, goal) > reach)
            continue;
        forEachNeighbour(here->pos, [&](const Position& next, int dx, int dy) {
            // The null entry stays for a blocked square, so the minimap is asked about each square
            // once.
            auto [it, inserted] = table.try_emplace(next, nullptr);
            if (inserted) {
                const MinimapTile square = g_minimap.getTileAndBlock(next).second;
                // The goal skips the flag test because goalOpen has already settled whether it can
                // be entered.
                if (!(square.flags & (MinimapTileNotPathable | MinimapTileNotWalkable | MinimapTileNoEntry)) || next == goal) {
                    const bool seen = square.hasFlag(MinimapTileWasSeen);
                    Node* node = it->second = nodes.emplace_back(std::make_unique<Node>()).get();
                    node->cost = seen ? float(square.speed * 10) : UnseenCost;
                    node->totalCost = Node::Unreached;
                    node->pos = next;
                    node->prev = here;
                    node->steps = here->steps + 1;
                    node->unseenRun = seen ? 0 : 1;
                }
            }
            Node* node = it->second;
            if (!node || node->unseenRun >= MaxUnseenRun)
                return;
            const double factor = dx != 0 && dy != 0 ? diagonalFactor : 1.0;
            // The remaining distance is added to the running total at every step, not just to the
            // ordering, so totals are weights that favour squares near the goal and not plain
            // travel costs. A straight step onto a tile of cost 150 at distance 10 adds 500 + 150
            // = 650; with a diagonal factor of 3 it adds 1950. Below distance 5 the share stays at
            // 250.
            const double estimate = std::max(straightDistance(node->pos, goal), 5.0);
            const float cost = float(estimate * 50 * factor + factor * node->cost + here->totalCost);
            // Gains of 50 or less are ignored, which saves repeated pushes: a total of 1000 is
            // replaced only by one under 950. The older entry stays in the open list, and popping
            // it also uses up budget.
            if (cost + 50 < node->totalCost) {
                node->totalCost = cost;
                node->prev = here;
                // Seen squares keep 0, which seenPrefix relies on; an unseen square continues the
                // run of the square before it.
                if (node->unseenRun != 0)
                    node->unseenRun = here->unseenRun + 1;
                node->steps = here->steps + 1;
                open.push(node, cost);
            }
        });
    }
    result->complexity = Budget - budget;
    return result;
}
