// Map::findPath corner to corner over generated, all-aware floors (an open
// field, random walls on mixed ground speeds, a perfect maze, a walled-in
// goal; 50, 200 and 500 squares far), each against the textbook A* over
// plain arrays of the same floor (bench/pathgrids.h), timed side by side,
// and the floor under any search of the map: that textbook search reading
// each square it reaches from the tiles.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "benchassets.h"
#include "pathgrids.h"
#include "assets/thingtypemanager.h"
#include "base/core/gameinfo.h"
#include "base/resources/resourcemanager.h"
#include "world/map/awarerange.h"
#include "world/map/map.h"
#include "world/minimap/minimap.h"
#include "world/things/item.h"
#include "world/tiles/tile.h"

namespace {

constexpr int OX = 1000, OY = 1000;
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

// The map holds one floor at a time: the 500-square ones are large.
struct Fixture
{
    benchassets::ResourceDir dir{"pathfind"};
    pathgrids::Grid grid;
    int kind = -1, distance = -1;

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
    }
    ~Fixture()
    {
        g_map.clean();
        g_things.terminate();
    }

    void load(int newKind, int newDistance)
    {
        if (newKind == kind && newDistance == distance)
            return;
        kind = newKind;
        distance = newDistance;
        grid = pathgrids::make(kind, distance);
        g_map.clean();
        const uint8_t half = uint8_t(grid.side / 2 + 1);
        // The aware area first: moving it drops the tiles outside.
        g_map.setAwareRange({half, half, half, half});
        g_map.setCentralPosition(Position(OX + grid.side / 2, OY + grid.side / 2, Z));
        for (int i = 0; i < grid.side * grid.side; ++i) {
            const TilePtr tile = g_map.createTile(at(i));
            tile->addThing(Item::create(grid.speed[size_t(i)]), -1);
            if (grid.blocked[size_t(i)])
                tile->addThing(Item::create(WallId), -1);
        }
    }
    Position at(int i) const { return {OX + i % grid.side, OY + i / grid.side, Z}; }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// The cost of a direction list walked from the start; -1 when it does not
// end on the goal.
float walkedCost(const Fixture& f, const std::vector<Plx::Direction>& path)
{
    Position p = f.at(f.grid.start());
    float cost = 0;
    for (const Plx::Direction d : path) {
        p = p.translatedToDirection(d);
        cost += pathgrids::stepCost(f.grid.speed[size_t(f.grid.at(p.x - OX, p.y - OY))], Position::isDiagonal(d));
    }
    return p == f.at(f.grid.goal()) ? cost : -1;
}

constexpr int MaxComplexity = 1000000;

void BM_TextbookAStar(benchmark::State& state, int kind, int distance)
{
    Fixture& f = fixture();
    f.load(kind, distance);
    pathgrids::Textbook search;
    for (auto _ : state)
        benchmark::DoNotOptimize(search.search(f.grid));
    state.counters["cost"] = search.search(f.grid);
}

// The floor: the textbook search reading each square it reaches from the
// map's tiles, once per search, as findPath must.
void BM_TextbookOverTilesFloor(benchmark::State& state, int kind, int distance)
{
    Fixture& f = fixture();
    f.load(kind, distance);
    pathgrids::Textbook search;
    std::vector<uint32_t> stamp(f.grid.speed.size());
    std::vector<pathgrids::Textbook::Square> squares(f.grid.speed.size());
    uint32_t current = 0;
    const auto run = [&] {
        ++current;
        return search.search(f.grid, [&](int i) {
            if (stamp[size_t(i)] != current) {
                stamp[size_t(i)] = current;
                const TilePtr& tile = g_map.getTile(f.at(i));
                const Tile::WalkInfo walk = tile->getWalkInfo(false);
                squares[size_t(i)] = {!walk.walkable || !tile->isPathable() || tile->hasCreatures(), walk.groundSpeed};
            }
            return squares[size_t(i)];
        });
    };
    if (run() != search.search(f.grid)) {
        state.SkipWithError("the floor search disagrees with the textbook one");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(run());
}

void BM_FindPath(benchmark::State& state, int kind, int distance)
{
    Fixture& f = fixture();
    f.load(kind, distance);
    const Position start = f.at(f.grid.start()), goal = f.at(f.grid.goal());
    const auto [path, status] = g_map.findPath(start, goal, MaxComplexity, 0);
    const float expected = pathgrids::Textbook().search(f.grid);
    const bool agrees = expected < 0 ? status == Plx::PathFindNoWay
                                     : status == Plx::PathFindFound &&
                                           std::abs(walkedCost(f, path) - expected) <= 1e-3f * expected;
    if (!agrees) {
        state.SkipWithError("findPath's result differs from the textbook search's");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(g_map.findPath(start, goal, MaxComplexity, 0));
    state.counters["cost"] = expected;
    state.counters["steps"] = double(path.size());
}

// Each floor's pair side by side, so the map is built once per floor.
const bool registered = [] {
    for (int kind = 0; kind < pathgrids::Kinds; ++kind)
        for (const int distance : pathgrids::Distances) {
            const std::string name = std::string("/") + pathgrids::kindName(kind) + "/" + std::to_string(distance);
            benchmark::RegisterBenchmark(("BM_TextbookAStar" + name).c_str(), BM_TextbookAStar, kind, distance)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("BM_TextbookOverTilesFloor" + name).c_str(), BM_TextbookOverTilesFloor,
                                         kind, distance)
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(("BM_FindPath" + name).c_str(), BM_FindPath, kind, distance)
                ->Unit(benchmark::kMicrosecond);
        }
    return true;
}();

} // namespace
