#pragma once
// The records of the map's path searches: the status, the flag bits of
// Map::findPath, the search node, the result an asynchronous request hands to
// its callback, and the task that carries such a request to a pool worker.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/core/position.h"

namespace Plx {
enum PathFindResult : uint8_t
{
    PathFindFound = 0,
    PathFindSamePosition = 1,
    PathFindDifferentFloors = 2,
    PathFindTooComplex = 3, // the search grew past its limit
    PathFindNoWay = 4,
};

enum PathFindFlags : int
{
    PathFindAllowNotSeen = 1,      // entered without the other tests
    PathFindAllowCreatures = 2,
    PathFindAllowNotPathable = 4,
    PathFindAllowNotWalkable = 8,
    PathFindIgnoreCreatures = 16,  // walkability asked with creatures ignored
};
} // namespace Plx

// One square of a search. findPath keeps the cost so far in cost, the
// estimate in totalCost and the step in dir; the other two searches keep the
// square's own step cost in cost, the best accumulated cost in totalCost and
// count steps and the unseen run.
struct Node
{
    static constexpr float Unreached = 10000000.0f;

    float cost = 0;
    float totalCost = 0;
    Position pos;
    Node* prev = nullptr;
    Plx::Direction dir = Plx::InvalidDirection;
    int steps = 0;
    int unseenRun = 0;
};

struct PathFindResult
{
    Plx::PathFindResult status = Plx::PathFindNoWay;
    std::vector<Plx::Direction> path;
    int complexity = 0;
    Position origin;
    Position destination;
};
using PathFindResultPtr = std::shared_ptr<PathFindResult>;
using PathFindCallback = std::function<void(PathFindResultPtr)>;

// The start floor as a request saw it: one node per tile, each its own
// allocation. The search takes the nodes over; nodes still here when the
// list goes are freed with it.
using PathFindSnapshot = std::vector<std::unique_ptr<Node>>;
using PathFindSnapshotPtr = std::shared_ptr<PathFindSnapshot>;

// One asynchronous request on its way to a pool worker and back. Whether the
// goal can be entered is decided on the logic thread, with the diagonal step
// factor: on the worker the search reads only the snapshot and the minimap.
struct PathFindTask
{
    Position start;
    Position goal;
    PathFindSnapshotPtr snapshot;
    PathFindCallback callback;
    bool goalOpen = false;
    double diagonalFactor = 3.0;

    // On a worker: runs the search and posts the callback to g_dispatcher.
    void operator()() const;
};
