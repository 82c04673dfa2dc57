// The world map while the centre walks 1,000 steps over a generated 256 x 256
// floor 7 (3 to 5 things a square) with sparse floors 0 to 6: each step sets
// the centre, then describes the entering column or row of every aware floor
// as the parsers do (cleanTile, then addThing per thing). With and without
// the cache area. Baseline: the same steps and Item::create calls over plain
// per-floor arrays of thing vectors. Floor: the baseline plus one
// make-shared Tile per entering square and one minimap update per item, the
// least the map's records ask for.
#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "benchassets.h"
#include "assets/thingtypemanager.h"
#include "base/core/dispatcher.h"
#include "base/core/gameinfo.h"
#include "base/resources/resourcemanager.h"
#include "world/things/item.h"
#include "world/map/map.h"
#include "world/minimap/minimap.h"
#include "world/tiles/tile.h"

namespace {

constexpr int Side = 256, OX = 1000, OY = 1000;
constexpr uint8_t Z = 7;
constexpr int Steps = 1000;
constexpr uint8_t AwareCache = 125;
constexpr AwareRange Range{8, 6, 9, 7};
// Items 100 to 103 are grounds, 104 to 111 common things.
constexpr uint16_t FirstGround = 100, FirstThing = 104, LastId = 111;

std::string datBytes()
{
    benchassets::ThingFile file(LastId);
    for (int id = FirstGround; id <= LastId; ++id) {
        if (id < FirstThing)
            file.ground(150);
        file.sprites({1});
    }
    return file.bytes();
}

// The generated world: the ids on each square of each floor 0 to 7.
struct World
{
    std::array<std::vector<std::vector<uint16_t>>, 8> floors;

    World()
    {
        std::mt19937 rng(125);
        std::uniform_int_distribution<int> count(3, 5), thing(FirstThing, LastId), roll(0, 15);
        for (int z = 0; z <= Z; ++z) {
            floors[size_t(z)].resize(Side * Side);
            for (auto& square : floors[size_t(z)]) {
                if (z != Z && roll(rng) != 0)
                    continue;
                square.push_back(uint16_t(FirstGround + roll(rng) % 4));
                for (int n = count(rng) - 1; n > 0; --n)
                    square.push_back(uint16_t(thing(rng)));
            }
        }
    }
    const std::vector<uint16_t>& at(int x, int y, int z) const
    {
        static const std::vector<uint16_t> none;
        const int lx = x - OX, ly = y - OY;
        return lx < 0 || ly < 0 || lx >= Side || ly >= Side ? none : floors[size_t(z)][size_t(ly * Side + lx)];
    }
};

// The walk: a snake of 200-square lanes 20 rows apart.
std::vector<Position> walk()
{
    std::vector<Position> centres;
    Position c(OX + 20, OY + 20, Z);
    int dx = 1;
    while (int(centres.size()) < Steps) {
        for (int i = 0; i < 200 && int(centres.size()) < Steps; ++i)
            centres.push_back(c = Position(c.x + dx, c.y, Z));
        for (int i = 0; i < 20 && int(centres.size()) < Steps; ++i)
            centres.push_back(c = Position(c.x, c.y + 1, Z));
        dx = -dx;
    }
    return centres;
}

// Every square of the aware floors (0 to 7) that a move from `from` to `to`
// brings into the area, or the whole area when `from` is invalid; floor z
// lies 7 - z squares along the view diagonal.
template<typename Visit>
void entering(const Position& from, const Position& to, Visit visit)
{
    for (int z = 0; z <= Z; ++z) {
        const int d = Z - z;
        const int x0 = to.x - Range.left + d, x1 = to.x + Range.right + d;
        const int y0 = to.y - Range.top + d, y1 = to.y + Range.bottom + d;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const bool wasAware = from.isValid() && x >= from.x - Range.left + d && x <= from.x + Range.right + d &&
                                      y >= from.y - Range.top + d && y <= from.y + Range.bottom + d;
                if (!wasAware)
                    visit(x, y, z);
            }
    }
}

struct Fixture
{
    benchassets::ResourceDir dir{"mapchurn"};
    World world;
    std::vector<Position> centres = walk();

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
        g_minimap.terminate();
        g_things.terminate();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// One walk through the map; the tiles left at the end.
size_t mapWalk(const Fixture& f)
{
    Position from;
    size_t made = 0;
    const auto describe = [&](int x, int y, int z) {
        const Position p(x, y, uint8_t(z));
        g_map.cleanTile(p);
        for (const uint16_t id : f.world.at(x, y, z))
            g_map.addThing(Item::create(id), p);
        ++made;
    };
    g_map.setCentralPosition(Position(OX + 20, OY + 20, Z));
    entering(Position(), g_map.getCentralPosition(), describe);
    from = g_map.getCentralPosition();
    for (const Position& to : f.centres) {
        g_map.setCentralPosition(to);
        entering(from, to, describe);
        from = to;
        // A frame's worth of the tasks the step queued.
        g_mapTextDispatcher.poll();
        g_dispatcher.poll();
    }
    return made;
}

void BM_MapChurn(benchmark::State& state)
{
    Fixture& f = fixture();
    standInGameInfo().setFeature(AwareCache, state.range(0) != 0);
    g_map.setAwareRange(Range);
    size_t squares = 0;
    for (auto _ : state) {
        squares = mapWalk(f);
        state.PauseTiming();
        // The map left as the walk ends holds only what is aware (or cached).
        const size_t tiles = g_map.getTiles(-1).size();
        benchmark::DoNotOptimize(tiles);
        g_map.clean();
        g_map.setCentralPosition(Position());
        // The text sweeps the walk queued.
        g_mapTextDispatcher.poll();
        g_dispatcher.poll();
        state.ResumeTiming();
    }
    state.counters["squares"] = double(squares);
    standInGameInfo().setFeature(AwareCache, false);
}

// Plain per-floor arrays of thing vectors; `floor` adds a Tile per entering
// square and a minimap update per item.
template<bool Floor>
size_t arrayWalk(const Fixture& f, std::array<std::vector<std::vector<ItemPtr>>, 8>& floors)
{
    Position from;
    size_t made = 0;
    const auto describe = [&](int x, int y, int z) {
        auto& square = floors[size_t(z)][size_t((y - OY) * Side + (x - OX))];
        square.clear();
        TilePtr tile;
        if constexpr (Floor)
            tile = std::make_shared<Tile>(Position(x, y, uint8_t(z)));
        for (const uint16_t id : f.world.at(x, y, z)) {
            square.push_back(Item::create(id));
            if constexpr (Floor)
                g_minimap.updateTile(Position(x, y, uint8_t(z)), tile);
        }
        benchmark::DoNotOptimize(tile);
        ++made;
    };
    const Position start(OX + 20, OY + 20, Z);
    entering(Position(), start, describe);
    from = start;
    for (const Position& to : f.centres) {
        entering(from, to, describe);
        from = to;
    }
    return made;
}

template<bool Floor>
void BM_Arrays(benchmark::State& state)
{
    Fixture& f = fixture();
    std::array<std::vector<std::vector<ItemPtr>>, 8> floors;
    // Room for every square a floor's strips reach (the diagonal reaches 7 further).
    for (auto& floor : floors)
        floor.resize(size_t(Side + 8) * (Side + 8));
    size_t squares = 0;
    for (auto _ : state) {
        squares = arrayWalk<Floor>(f, floors);
        state.PauseTiming();
        for (auto& floor : floors)
            for (auto& square : floor)
                square.clear();
        state.ResumeTiming();
    }
    state.counters["squares"] = double(squares);
}

} // namespace

BENCHMARK(BM_Arrays<false>)->Name("BM_Baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Arrays<true>)->Name("BM_Floor")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapChurn)->Arg(0)->Arg(1)->ArgName("cache")->Unit(benchmark::kMillisecond);
