// Map::findEveryPath: a cost-ordered flood from one square that reports how
// to reach every square it meets, read from a table of text options.
#include <algorithm>
#include <charconv>
#include <deque>
#include <optional>

#include "world/gameconfig.h"
#include "world/map/map.h"
#include "world/minimap/minimap.h"
#include "world/pathfinding/pathopenlist.h"
#include "world/pathfinding/pathsearch.h"
#include "world/tiles/tile.h"

namespace {

// The options after parsing. A position that is missing or malformed leaves its default in place,
// and a malformed maxDistanceFrom leaves the fence off.
struct EveryPathTerms
{
    bool ignoreLastCreature = false;
    bool ignoreCreatures = false;
    bool ignoreNonPathable = false;
    bool ignoreNonWalkable = false;
    bool ignoreStairs = false;
    bool ignoreCost = false;
    bool allowUnseen = false;
    bool allowOnlyVisibleTiles = false;
    bool margin = false; // reaching the destination does not end the search
    Position destination;
    Position fenceCentre;
    int fenceDistance = 0; // 0: no fence
};

// The text split at "," into exactly count integers, or nothing.
std::optional<std::vector<int>> integers(const std::string& text, size_t count)
{
    std::vector<int> values;
    size_t begin = 0;
    for (;;) {
        const size_t end = std::min(text.find(',', begin), text.size());
        int value = 0;
        const char* first = text.data() + begin;
        const char* last = text.data() + end;
        const auto [ptr, ec] = std::from_chars(first, last, value);
        // Each piece must be a number to its last character: "100,200,7" passes, while "100,
        // 200,7", a trailing comma, an empty text or a value too large for int gives nothing.
        if (ec != std::errc() || ptr != last || first == last)
            return std::nullopt;
        values.push_back(value);
        if (end == text.size())
            break;
        begin = end + 1;
    }
    if (values.size() != count)
        return std::nullopt;
    return values;
}

std::optional<Position> positionOf(int x, int y, int z)
{
    // Checked before the cast, which would otherwise turn floor 263 into 7.
    if (z < 0 || z > 255)
        return std::nullopt;
    return Position(x, y, uint8_t(z));
}

EveryPathTerms readTerms(const Map::EveryPathOptions& options)
{
    const auto isSet = [&](const char* key) {
        const auto it = options.find(key);
        // Any text but "0" switches an option on, the empty text and "false" included.
        return it != options.end() && it->second != "0";
    };
    EveryPathTerms terms;
    terms.ignoreLastCreature = isSet("ignoreLastCreature");
    terms.ignoreCreatures = isSet("ignoreCreatures");
    terms.ignoreNonPathable = isSet("ignoreNonPathable");
    terms.ignoreNonWalkable = isSet("ignoreNonWalkable");
    terms.ignoreStairs = isSet("ignoreStairs");
    terms.ignoreCost = isSet("ignoreCost");
    terms.allowUnseen = isSet("allowUnseen");
    terms.allowOnlyVisibleTiles = isSet("allowOnlyVisibleTiles");
    // Only the presence of either key counts; the values are not read, so "0" turns the margin on
    // as well.
    terms.margin = options.contains("marginMin") || options.contains("marginMax");
    if (const auto it = options.find("destination"); it != options.end())
        if (const auto v = integers(it->second, 3))
            if (const auto p = positionOf((*v)[0], (*v)[1], (*v)[2]))
                terms.destination = *p;
    // Four numbers: the centre's x, y and z, then the greatest distance from it.
    if (const auto it = options.find("maxDistanceFrom"); it != options.end())
        if (const auto v = integers(it->second, 4))
            if (const auto p = positionOf((*v)[0], (*v)[1], (*v)[2])) {
                terms.fenceCentre = *p;
                terms.fenceDistance = (*v)[3];
            }
    return terms;
}

// The defaults describe a square nothing is known about. As it is also neither walkable nor
// pathable, allowUnseen alone does not open it: ignoreNonWalkable is needed too, and
// ignoreNonPathable unless it is the destination.
struct Square
{
    bool seen = false;
    bool hasCreature = false;
    bool notWalkable = true;
    bool notPathable = true;
    uint8_t color = MinimapTile::NO_COLOR;
    float cost = 1000.0f;

    // A stair is by definition not pathable, so a stair other than the destination needs both
    // ignoreStairs and ignoreNonPathable to be entered.
    bool isStair() const { return notPathable && color >= 210 && color <= 213; }
};

} // namespace

// Each entry holds the total cost, the steps, the direction of the last step and the text of the
// square before. A route is read backwards through those texts until the start, whose direction is
// -1 and whose previous square is empty.
Map::EveryPath Map::findEveryPath(const Position& start, int maxDistance, const EveryPathOptions& options) const
{
    const EveryPathTerms terms = readTerms(options);
    const double diagonalFactor = g_gameConfig.getPlayerDiagonalWalkSpeed();

    const auto squareAt = [&](const Position& position) {
        Square square;
        if (isAwareOfPosition(position)) {
            // An aware square without a tile keeps the defaults; the minimap is not asked about
            // it.
            if (const TilePtr& tile = getTile(position)) {
                square.seen = true;
                square.hasCreature = tile->hasBlockingCreature();
                // Creatures are left out of this answer because hasCreature carries them
                // separately, for the two creature options to judge.
                square.notWalkable = !tile->isWalkable(true);
                square.notPathable = !tile->isPathable();
                square.color = tile->getMinimapColorByte();
                square.cost = float(tile->getGroundSpeed());
            }
        } else if (!terms.allowOnlyVisibleTiles) {
            const MinimapSquare read = readMinimapSquare(position);
            square.seen = read.seen;
            square.notPathable = read.notPathable;
            square.notWalkable = read.notWalkable;
            square.color = read.color;
            square.cost = float(read.speed);
        }
        return square;
    };
    // The destination is excused from the stair and pathable tests only; being unseen, not
    // walkable or outside the fence still closes it.
    const auto blocks = [&](const Square& square, const Position& position) {
        const bool destination = position == terms.destination;
        return (!square.seen && !terms.allowUnseen) || (square.isStair() && !terms.ignoreStairs && !destination) ||
               (square.notPathable && !terms.ignoreNonPathable && !destination) ||
               (square.notWalkable && !terms.ignoreNonWalkable) ||
               (terms.fenceDistance != 0 && straightDistance(position, terms.fenceCentre) > terms.fenceDistance);
    };

    EveryPath result;
    // A deque keeps its elements in place as it grows at the end, which the pointers in the table,
    // the open list and prev depend on.
    std::deque<Node> nodes;
    EveryPathNodeMap table;
    PathOpenList<> open;
    Node* startNode = &nodes.emplace_back();
    startNode->cost = 1.0f;
    startNode->pos = start;
    table.emplace(start, startNode);
    open.push(startNode, 0.0f);
    while (!open.empty()) {
        Node* here = open.pop().first;
        // Written at the pop, when the cost is settled. A node pushed twice is popped twice, and
        // the later pop writes the node's present values again.
        result[here->pos.toString()] = here->prev ? EveryPathEntry{int(here->totalCost), here->steps,
                                                                  int(stepDirection(here->prev->pos, here->pos)),
                                                                  here->prev->pos.toString()}
                                                  : EveryPathEntry{int(here->totalCost), here->steps, -1, ""};
        if (here->pos == terms.destination) {
            if (!terms.margin)
                break;
            // With a margin the flood goes on up to four steps past the destination: reached at
            // step 10 under a limit of 50, it lowers the limit to 14.
            maxDistance = std::min(maxDistance, here->steps + 4);
        }
        // A square at the limit is reported but not expanded, so a limit of 0 reports the start
        // alone. The steps counted are those of the cheapest route, which need not be the
        // shortest.
        if (here->steps >= maxDistance)
            continue;
        forEachNeighbour(here->pos, [&](const Position& next, int dx, int dy) {
            auto [it, inserted] = table.try_emplace(next, nullptr);
            if (inserted) {
                const Square square = squareAt(next);
                // The entry stays null, so later visits stop at the null test below without
                // reading the square again.
                if (blocks(square, next))
                    return;
                if (!square.hasCreature || terms.ignoreCreatures) {
                    Node* node = it->second = &nodes.emplace_back();
                    node->cost = square.cost;
                    node->totalCost = Node::Unreached;
                    node->pos = next;
                    node->prev = here;
                    node->steps = here->steps + 1;
                } else if (terms.ignoreLastCreature) {
                    // A creature's square ends a route: reported, never entered.
                    result[next.toString()] = {int(here->totalCost + 100.0), here->steps + 1,
                                               int(stepDirection(dx, dy)), here->pos.toString()};
                }
            }
            Node* node = it->second;
            if (!node)
                return;
            const double factor = dx != 0 && dy != 0 ? diagonalFactor : 1.0;
            // With a diagonal factor of 3 and a ground cost of 150, a diagonal step costs 450 and
            // two straight ones 300, so the detour wins. Under ignoreCost every step costs 1,
            // diagonals too, and the total equals the step count.
            const float cost = float((terms.ignoreCost ? 1.0 : factor * node->cost) + here->totalCost);
            if (cost < node->totalCost) {
                node->totalCost = cost;
                node->prev = here;
                node->steps = here->steps + 1;
                open.push(node, cost);
            }
        });
    }
    return result;
}
