// Map::findPath: A* between two squares of one floor, over the tiles inside
// the aware area and the minimap outside it.
//
// The model cannot change while a search runs, so the aware area of the
// floor is one fixed rectangle, and each square in it is read once: its
// answer and its node live in a flat cell array that a per-search stamp
// validates, kept per thread between searches. Squares outside it are asked
// of the minimap each time, their nodes kept in a hash table.
#include <algorithm>
#include <memory>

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

Square tileSquare(const TilePtr& tile, bool ignoreCreatures)
{
    Square square;
    if (tile) {
        const Tile::WalkInfo walk = tile->getWalkInfo(ignoreCreatures);
        square.notWalkable = !walk.walkable;
        square.notPathable = !tile->isPathable();
        square.hasCreature = !ignoreCreatures && tile->hasCreatures();
        square.speed = walk.groundSpeed;
    }
    return square;
}

// Whether the search may step onto the square under the flags.
bool enterable(const Square& square, bool isGoal, int flags)
{
    if (!square.seen)
        return flags & Plx::PathFindAllowNotSeen;
    if (!isGoal && ((square.hasCreature && !(flags & Plx::PathFindAllowCreatures)) ||
                    (square.notPathable && !(flags & Plx::PathFindAllowNotPathable))))
        return false;
    return !square.notWalkable || (flags & Plx::PathFindAllowNotWalkable);
}

// One aware square as this search saw it.
struct Cell
{
    uint32_t stamp = 0; // the search that read it; any other: unread
    uint16_t speed = 0;
    bool open = false;
    Node* node = nullptr;
};

// The rectangle of a floor's squares whose projection falls in the aware
// area; empty when the floor has none.
struct Window
{
    int x0 = 0, y0 = 0, width = 0, height = 0;

    bool contains(int x, int y) const { return unsigned(x - x0) < unsigned(width) && unsigned(y - y0) < unsigned(height); }
    size_t index(int x, int y) const { return size_t(y - y0) * size_t(width) + size_t(x - x0); }
};

// A floor's aware squares are one rectangle when its corners are aware: the
// floor test is the same for every square of it, and the projection onto the
// central floor and the range test are each an interval in x and in y.
Window awareWindow(const Map& map, uint8_t z)
{
    const Position& centre = map.getCentralPosition();
    const AwareRange& range = map.getAwareRange();
    // Projecting moves a square one step in x and y per floor towards the centre's.
    const int shift = int(z) - int(centre.z);
    const int x0 = std::max(0, centre.x - range.left - shift), y0 = std::max(0, centre.y - range.top - shift);
    // Past 0xFFFE a square is invalid and has no block: it takes the slow way.
    const int x1 = std::min(0xFFFE, centre.x + range.right - shift);
    const int y1 = std::min(0xFFFE, centre.y + range.bottom - shift);
    if (x1 < x0 || y1 < y0)
        return {};
    for (const Position corner : {Position(x0, y0, z), Position(x1, y0, z), Position(x0, y1, z), Position(x1, y1, z)})
        if (!map.isAwareOfPosition(corner))
            return {};
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// Tile lookups of one floor through the last block asked: neighbours share
// it mostly. Positions must be valid.
class BlockCursor
{
public:
    explicit BlockCursor(const Map& map) : m_map(map) {}
    const TilePtr& tile(const Position& position)
    {
        if (const uint32_t key = Map::blockKey(position); key != m_key) {
            m_key = key;
            m_slots = m_map.getTileSlots(position);
        }
        static const TilePtr none;
        return m_slots ? m_slots[Map::slotIndex(position)] : none;
    }

private:
    const Map& m_map;
    uint32_t m_key = UINT32_MAX;
    const TilePtr* m_slots = nullptr;
};

// Nodes in chunks that never move, reused from search to search.
class NodePool
{
public:
    Node* make()
    {
        if (m_used / ChunkSize == m_chunks.size())
            m_chunks.push_back(std::make_unique<Node[]>(ChunkSize));
        Node* node = &m_chunks[m_used / ChunkSize][m_used % ChunkSize];
        *node = Node{};
        ++m_used;
        return node;
    }
    // Every node given back; memory past a middling search's is freed.
    void reset()
    {
        m_used = 0;
        if (m_chunks.size() > KeptChunks)
            m_chunks.resize(KeptChunks);
    }

private:
    static constexpr size_t ChunkSize = 1024, KeptChunks = 16;
    std::vector<std::unique_ptr<Node[]>> m_chunks;
    size_t m_used = 0;
};

// What one thread's searches keep between calls. A search calls nothing
// that could start another, so one set per thread is enough.
struct Scratch
{
    std::vector<Cell> cells;
    uint32_t stamp = 0;
    NodePool nodes;
    PathOpenList<> open;
    PathNodeMap outside;

    // A new stamp; after a wrap-around every cell is unread again.
    uint32_t begin(size_t cellCount)
    {
        if (cells.size() < cellCount)
            cells.resize(cellCount);
        if (++stamp == 0) {
            std::fill(cells.begin(), cells.end(), Cell{});
            stamp = 1;
        }
        nodes.reset();
        open.clear();
        outside.clear();
        return stamp;
    }
};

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

    const Window window = awareWindow(*this, start.z);
    thread_local Scratch scratch;
    const uint32_t stamp = scratch.begin(size_t(window.width) * size_t(window.height));
    Cell* const cells = scratch.cells.data();
    const auto readCell = [&](Cell& cell, const Position& position, const TilePtr& tile) {
        const Square square = tileSquare(tile, ignoreCreatures);
        cell = {stamp, uint16_t(square.speed), enterable(square, position == goal, flags), nullptr};
    };
    // The tiles of the unread aware neighbours, asked of memory at once.
    BlockCursor blocks(*this);
    const TilePtr* fetched[3][3] = {};
    const auto fetchNeighbours = [&](const Position& from) {
        forEachNeighbour(from, [&](const Position& next, int dx, int dy) {
            fetched[dx + 1][dy + 1] = nullptr;
            if (!window.contains(next.x, next.y) || cells[window.index(next.x, next.y)].stamp == stamp)
                return;
            const TilePtr& tile = blocks.tile(next);
            if (tile)
                tile->prefetchWalkInfo();
            fetched[dx + 1][dy + 1] = &tile;
        });
    };
    // The slower way for squares outside the window: every test each time.
    const auto outsideSquare = [&](const Position& position) {
        return isAwareOfPosition(position) ? tileSquare(getTile(position), ignoreCreatures) : minimapSquare(position);
    };

    NodePool& nodes = scratch.nodes;
    PathOpenList<>& open = scratch.open;
    Node* current = nodes.make();
    current->pos = start;
    if (window.contains(start.x, start.y)) {
        Cell& cell = cells[window.index(start.x, start.y)];
        readCell(cell, start, getTile(start));
        cell.node = current;
    } else
        scratch.outside.emplace(start, current);
    int64_t nodeCount = 1;
    Node* goalNode = nullptr;
    // A pair whose estimate is above its node's was pushed before the node
    // improved; the improved pair came off first and expanded the node at its
    // present cost, so expanding it again changes nothing.
    bool stale = false;
    for (;;) {
        if (nodeCount > maxComplexity) {
            result.second = Plx::PathFindTooComplex;
            break;
        }
        if (current->pos == goal && (!goalNode || goalNode->cost > current->cost))
            goalNode = current;
        if (goalNode && goalNode->cost <= current->totalCost)
            break;

        if (!stale)
            fetchNeighbours(current->pos);
        if (!stale)
            forEachNeighbour(current->pos, [&](const Position& next, int dx, int dy) {
                int speed;
                Node** slot;
                if (window.contains(next.x, next.y)) {
                    Cell& cell = cells[window.index(next.x, next.y)];
                    if (cell.stamp != stamp)
                        readCell(cell, next, *fetched[dx + 1][dy + 1]);
                    if (!cell.open)
                        return;
                    speed = cell.speed;
                    slot = &cell.node;
                } else {
                    const Square square = outsideSquare(next);
                    if (!enterable(square, next == goal, flags))
                        return;
                    speed = square.speed;
                    slot = &scratch.outside.try_emplace(next, nullptr).first->second;
                }
                const float cost = float(speed * (dx && dy ? 3 : 1)) / 100.0f + current->cost;
                Node* node = *slot;
                if (!node) {
                    node = *slot = nodes.make();
                    node->pos = next;
                    ++nodeCount;
                } else if (node->cost <= cost)
                    return;
                node->prev = current;
                node->cost = cost;
                node->totalCost = float(straightDistance(goal, next) + cost);
                node->dir = stepDirection(dx, dy);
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
