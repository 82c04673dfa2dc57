#pragma once
// Worlds for the path searches: a grid of squares written as tokens becomes
// tiles on g_map and squares of g_minimap, and the same text feeds the
// Python model of the searches (tests/world/pathmodel.py).
//
// Tokens: T<speed> plain ground, B<speed> with a not-walkable item,
// P<speed> with a not-pathable item, S<speed> a stair (not pathable, minimap
// colour 210), C<speed> with a creature, G a tile without ground, "." no tile
// and never seen, "x" no tile but seen as blocked. A trailing "u": the
// minimap never saw the square.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "assets/thingtypemanager.h"
#include "base/core/dispatcher.h"
#include "base/core/gameinfo.h"
#include "base/core/threadpool.h"
#include "base/resources/resourcemanager.h"
#include "support/support.h"
#include "world/map/awarerange.h"
#include "world/creatures/creature.h"
#include "world/gameconfig.h"
#include "world/things/item.h"
#include "thingkit.h"
#include "world/map/map.h"
#include "world/minimap/minimap.h"
#include "world/tiles/tile.h"
#include "support/paths.h"

namespace pathkit {

// Item ids: the ground of speed s is item s, 100 to 250.
constexpr uint16_t WallItem = 251;
constexpr uint16_t NotPathableItem = 252;
constexpr uint16_t StairItem = 253;

inline std::string records()
{
    std::string json = "[";
    for (int speed = 100; speed <= 250; ++speed)
        json += R"({"attrs": [["ground", )" + std::to_string(speed) + "]]},";
    json += R"({"attrs": [["notWalkable"]]}, {"attrs": [["notPathable"]]},)";
    json += R"({"attrs": [["onBottom"], ["notPathable"], ["minimapColor", 210]]}, {"category": 1}])";
    return json;
}

struct Grid
{
    int ox = 0, oy = 0;
    uint8_t z = 7;
    std::vector<std::vector<std::string>> rows;

    int width() const { return rows.empty() ? 0 : int(rows[0].size()); }
    int height() const { return int(rows.size()); }
    Position at(int x, int y) const { return {ox + x, oy + y, z}; }
    const std::string& token(int x, int y) const { return rows[size_t(y)][size_t(x)]; }
    // Rows of tokens separated by spaces.
    static Grid parse(const std::vector<std::string>& lines, int ox = 0, int oy = 0, uint8_t z = 7)
    {
        Grid grid{ox, oy, z, {}};
        for (const std::string& line : lines) {
            std::istringstream in(line);
            auto& row = grid.rows.emplace_back();
            for (std::string token; in >> token;)
                row.push_back(token);
        }
        return grid;
    }
};

class PathWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        standInGameInfo().setClientVersion(1098);
        standInGameInfo().setProtocolVersion(1098);
        g_resources.init("test_world");
        ASSERT_TRUE(g_resources.addSearchPath(dir.string()));
        g_things.init();
        dvtest::makeAssets({"things", (dir / "things.dat").string(), "-"},
                           std::string(R"({"version": 1098, "header": [4660, 253, 1, 0, 0], "records": )") +
                               records() + "}");
        ASSERT_TRUE(g_things.loadDat("/things"));
        g_minimap.init();
        g_gameConfig.setPlayerDiagonalWalkSpeed(3.0);
    }
    void TearDown() override
    {
        g_threadPool.wait();
        clearWorld();
        g_dispatcher.poll();
        g_things.terminate();
        g_resources.terminate();
        standInGameInfo().reset();
    }
    static void clearWorld()
    {
        // The whole map at once, not tile by tile: the largest grids hold a
        // quarter of a million tiles, and no search test looks at how they go.
        g_map.clean();
        g_minimap.clean();
        g_map.setCentralPosition(Position());
        g_map.setAwareRange(AwareRange());
    }

    // The grid onto the map and the minimap; the aware area is the centre and
    // range given.
    void build(const Grid& grid, const Position& centre, const AwareRange& range)
    {
        clearWorld();
        world = grid;
        this->centre = centre;
        this->range = range;
        g_map.setCentralPosition(centre);
        g_map.setAwareRange(range);
        for (int y = 0; y < grid.height(); ++y)
            for (int x = 0; x < grid.width(); ++x)
                place(grid.at(x, y), grid.token(x, y));
    }
    // The whole grid aware, centred on it.
    void buildAware(const Grid& grid)
    {
        const int cx = grid.ox + grid.width() / 2, cy = grid.oy + grid.height() / 2;
        const auto side = [](int n) { return uint8_t(std::min(255, n / 2 + 1)); };
        build(grid, Position(cx, cy, grid.z), {side(grid.width()), side(grid.height()), side(grid.width()),
                                               side(grid.height())});
    }

    static ThingPtr item(uint16_t id) { return Item::create(id); }

    static void place(const Position& p, std::string token)
    {
        const bool unseen = token.size() > 1 && token.back() == 'u';
        if (unseen)
            token.pop_back();
        const char kind = token[0];
        if (kind == '.')
            return;
        if (kind == 'x') {
            if (!unseen)
                g_minimap.updateTile(p, nullptr);
            return;
        }
        const TilePtr tile = g_map.createTile(p);
        if (kind != 'G') {
            tile->addThing(item(uint16_t(std::stoi(token.substr(1)))), -1);
            if (kind == 'B')
                tile->addThing(item(WallItem), -1);
            else if (kind == 'P')
                tile->addThing(item(NotPathableItem), -1);
            else if (kind == 'S')
                tile->addThing(item(StairItem), -1);
            else if (kind == 'C')
                tile->addThing(std::make_shared<Monster>(), -1);
        }
        if (!unseen)
            g_minimap.updateTile(p, tile);
    }

    // The model's "world" record of the current grid.
    std::string modelWorld() const
    {
        std::ostringstream out;
        out << "world " << world.width() << ' ' << world.height() << ' ' << world.ox << ' ' << world.oy << ' '
            << int(world.z) << ' ' << centre.x << ' ' << centre.y << ' ' << int(range.left) << ' '
            << int(range.top) << ' ' << int(range.right) << ' ' << int(range.bottom) << ' '
            << g_gameConfig.getPlayerDiagonalWalkSpeed() << '\n';
        for (const auto& row : world.rows) {
            out << "row";
            for (const auto& token : row)
                out << ' ' << token;
            out << '\n';
        }
        return out.str();
    }
    // The model's answer lines to records of worlds and queries.
    std::vector<std::string> model(const std::string& input) { return modelAnswers(*startModel(input)); }
    // The model started on the records, so that the test goes on while it
    // runs; modelAnswers waits for its lines.
    std::unique_ptr<dvtest::Process> startModel(const std::string& input)
    {
        const auto file = dir / "model.txt";
        dvtest::writeFile(file, input);
        return std::make_unique<dvtest::Process>(
            std::vector<std::string>{"python3", dvtest::sourceDir() + "/tests/world/pathmodel.py", file.string()});
    }
    static std::vector<std::string> modelAnswers(dvtest::Process& model)
    {
        const auto done = model.wait(dvtest::RunOptions().timeout);
        EXPECT_TRUE(done && done->ok()) << (done ? done->err : "the model did not end");
        return done ? dvtest::lines(done->out) : std::vector<std::string>{};
    }

    // A random grid: speeds from 100 to 250, a quarter of the squares blocked
    // one way or another, a few creatures and not-pathable squares.
    static Grid randomGrid(std::mt19937& rng, int w, int h, bool withUnseen)
    {
        Grid grid;
        std::uniform_int_distribution<int> speed(100, 250), roll(0, 99);
        for (int y = 0; y < h; ++y) {
            auto& row = grid.rows.emplace_back();
            for (int x = 0; x < w; ++x) {
                const int r = roll(rng);
                const std::string s = std::to_string(speed(rng));
                std::string token = r < 13 ? "B" + s : r < 19 ? "." : r < 25 ? "x" : r < 28 ? "C" + s
                                  : r < 31                       ? "P" + s
                                                                 : "T" + s;
                if (withUnseen && token[0] == 'T' && roll(rng) < 10)
                    token += 'u';
                row.push_back(token);
            }
        }
        return grid;
    }

    dvtest::TempDir dir{"pathfind"};
    Grid world;
    Position centre;
    AwareRange range;
};

inline std::string joined(const std::vector<Plx::Direction>& path)
{
    std::string text;
    for (const Plx::Direction d : path)
        text += (text.empty() ? "" : " ") + std::to_string(int(d));
    return text;
}

} // namespace pathkit
