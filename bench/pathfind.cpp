// Map::findPath corner to corner over a generated, all-aware 100 x 100 floor
// (a quarter of it walled, ground speeds 100 to 250), against a textbook A*
// over plain arrays of the same grid with std::priority_queue, the same step
// costs and the same straight-line estimate. The floor: that textbook search
// with a heap node per reached square in a position-keyed flat hash map, as
// the map's search keeps its nodes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "benchassets.h"
#include "assets/thingtypemanager.h"
#include "base/core/gameinfo.h"
#include "base/resources/resourcemanager.h"
#include "world/things/item.h"
#include "world/map/map.h"
#include "world/minimap/minimap.h"
#include "world/pathfinding/pathsearch.h"
#include "world/tiles/tile.h"

namespace {

constexpr int W = 100, H = 100, OX = 1000, OY = 1000;
constexpr uint8_t Z = 7;
constexpr uint16_t WallId = 251; // items 100 to 250 are grounds of that speed

// Legacy thing types: grounds of speeds 100 to 250, then a not-walkable item.
std::string datBytes()
{
    benchassets::ThingFile file(WallId);
    for (int speed = 100; speed <= 250; ++speed)
        file.ground(uint16_t(speed)).sprites({1});
    file.flag(12).sprites({1}); // not walkable
    return file.bytes();
}

struct Grid
{
    std::vector<int> speed = std::vector<int>(W * H);
    std::vector<bool> blocked = std::vector<bool>(W * H);
};

struct Fixture
{
    benchassets::ResourceDir dir{"pathfind"};
    Grid grid;
    Position start{OX, OY, Z}, goal{OX + W - 1, OY + H - 1, Z};

    Fixture()
    {
        dir.write("things.dat", datBytes());
        dir.open();
        standInGameInfo().setClientVersion(1098);
        standInGameInfo().setProtocolVersion(1098);
        g_things.init();
        if (!g_things.loadDat("/things.dat"))
            std::abort();
        g_minimap.init();
        // The aware area first: moving it drops the tiles outside.
        g_map.setAwareRange({uint8_t(W / 2 + 1), uint8_t(H / 2 + 1), uint8_t(W / 2 + 1), uint8_t(H / 2 + 1)});
        g_map.setCentralPosition(Position(OX + W / 2, OY + H / 2, Z));
        std::mt19937 rng(100);
        std::uniform_int_distribution<int> speed(100, 250), roll(0, 99);
        for (int i = 0; i < W * H; ++i) {
            grid.speed[size_t(i)] = speed(rng);
            grid.blocked[size_t(i)] = roll(rng) < 25 && i != 0 && i != W * H - 1;
            const TilePtr tile = g_map.createTile(Position(OX + i % W, OY + i / W, Z));
            tile->addThing(Item::create(uint32_t(grid.speed[size_t(i)])), -1);
            if (grid.blocked[size_t(i)])
                tile->addThing(Item::create(WallId), -1);
        }
    }
    ~Fixture()
    {
        g_things.terminate();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

float stepCost(const Grid& grid, int to, bool diagonal) { return float(grid.speed[size_t(to)] * (diagonal ? 3 : 1)) / 100.0f; }

// The textbook search: cost and closed arrays, a min-queue of (f, square).
// Returns the path's cost, -1 when there is none.
float textbookAStar(const Grid& grid)
{
    const int goal = W * H - 1;
    std::vector<float> g(W * H, INFINITY);
    std::vector<bool> closed(W * H);
    std::priority_queue<std::pair<float, int>, std::vector<std::pair<float, int>>, std::greater<>> open;
    g[0] = 0;
    open.emplace(0.0f, 0);
    while (!open.empty()) {
        const int at = open.top().second;
        open.pop();
        if (at == goal)
            return g[size_t(at)];
        if (closed[size_t(at)])
            continue;
        closed[size_t(at)] = true;
        const int x = at % W, y = at / W;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                const int nx = x + dx, ny = y + dy, n = ny * W + nx;
                if ((!dx && !dy) || nx < 0 || ny < 0 || nx >= W || ny >= H || grid.blocked[size_t(n)])
                    continue;
                const float cost = g[size_t(at)] + stepCost(grid, n, dx && dy);
                if (cost < g[size_t(n)]) {
                    g[size_t(n)] = cost;
                    open.emplace(float(std::sqrt(double((H - 1 - ny) * (H - 1 - ny) + (W - 1 - nx) * (W - 1 - nx))) + cost), n);
                }
            }
    }
    return -1;
}

// The same search with a node per reached square on the heap, found through
// a flat hash map by position.
float hashedAStar(const Grid& grid)
{
    struct HNode
    {
        float g;
        Position pos;
        bool closed = false;
    };
    const Position goal(OX + W - 1, OY + H - 1, Z);
    absl::flat_hash_map<Position, HNode*, MixedPositionHasher> nodes;
    std::priority_queue<std::pair<float, HNode*>, std::vector<std::pair<float, HNode*>>, std::greater<>> open;
    HNode* first = new HNode{0, Position(OX, OY, Z)};
    nodes.emplace(first->pos, first);
    open.emplace(0.0f, first);
    float result = -1;
    while (!open.empty()) {
        HNode* node = open.top().second;
        open.pop();
        if (node->pos == goal) {
            result = node->g;
            break;
        }
        if (node->closed)
            continue;
        node->closed = true;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                const int nx = node->pos.x - OX + dx, ny = node->pos.y - OY + dy, n = ny * W + nx;
                if ((!dx && !dy) || nx < 0 || ny < 0 || nx >= W || ny >= H || grid.blocked[size_t(n)])
                    continue;
                const float cost = node->g + stepCost(grid, n, dx && dy);
                const Position p(OX + nx, OY + ny, Z);
                auto [it, inserted] = nodes.try_emplace(p, nullptr);
                if (inserted)
                    it->second = new HNode{INFINITY, p};
                if (cost < it->second->g) {
                    it->second->g = cost;
                    open.emplace(float(straightDistance(p, goal) + cost), it->second);
                }
            }
    }
    for (auto& [p, node] : nodes)
        delete node;
    return result;
}

// The cost of a direction list walked from the start over the grid.
float walkedCost(const Grid& grid, const std::vector<Plx::Direction>& path)
{
    Position p(OX, OY, Z);
    float cost = 0;
    for (const Plx::Direction d : path) {
        p = p.translatedToDirection(d);
        cost += stepCost(grid, (p.y - OY) * W + (p.x - OX), Position::isDiagonal(d));
    }
    return p == Position(OX + W - 1, OY + H - 1, Z) ? cost : -1;
}

void BM_FindPath(benchmark::State& state)
{
    Fixture& f = fixture();
    const auto [path, status] = g_map.findPath(f.start, f.goal, 1000000, 0);
    const float expected = textbookAStar(f.grid);
    if (status != Plx::PathFindFound || std::abs(walkedCost(f.grid, path) - expected) > 1e-3f * expected) {
        state.SkipWithError("findPath's path does not cost what the textbook search's does");
        return;
    }
    state.counters["cost"] = expected;
    state.counters["steps"] = double(path.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(g_map.findPath(f.start, f.goal, 1000000, 0));
}

void BM_TextbookAStar(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(textbookAStar(f.grid));
}

void BM_HashedNodesFloor(benchmark::State& state)
{
    Fixture& f = fixture();
    if (std::abs(hashedAStar(f.grid) - textbookAStar(f.grid)) > 1e-3f) {
        state.SkipWithError("the floor search disagrees with the textbook one");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(hashedAStar(f.grid));
}

} // namespace

BENCHMARK(BM_TextbookAStar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HashedNodesFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindPath)->Unit(benchmark::kMicrosecond);
