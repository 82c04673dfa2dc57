// Map::findPath: its rows by hand, each flag bit, and two outside references:
// the path's cost against networkx's Dijkstra over 200 random floors, and the
// directions of the Python model on mazes full of equal-cost ties.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "pathkit.h"
#include "world/pathfinding/pathsearch.h"

using namespace pathkit;

namespace {

class FindPath : public PathWorld
{
};

struct Row
{
    const char* name;
    std::vector<std::string> grid;
    int sx, sy, gx, gy;
    int goalFloorOffset;
    int maxComplexity;
    int flags;
    int status;
    const char* path;
    int awareColumns = -1; // the aware area ends after this many columns; -1: the whole grid
};

} // namespace

TEST(PathSteps, DirectionsAreGetDirectionFromPos)
{
    const Position from(100, 100, 7);
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            if (dx || dy) {
                EXPECT_EQ(stepDirection(dx, dy), getDirectionFromPos(from, from.translated(dx, dy))) << dx << dy;
            }
        }
    }
}

TEST_F(FindPath, Rows)
{
    using namespace Plx;
    const std::vector<std::string> line = {"T100 T100 T100 T100"};
    const Row rows[] = {
        {"start is goal", line, 0, 0, 0, 0, 0, 1000, 0, PathFindSamePosition, ""},
        {"other floor", line, 0, 0, 3, 0, 1, 1000, 0, PathFindDifferentFloors, ""},
        {"east three", line, 0, 0, 3, 0, 0, 1000, 0, PathFindFound, "1 1 1"},
        {"west three", line, 3, 0, 0, 0, 0, 1000, 0, PathFindFound, "3 3 3"},
        {"aware goal without tile", line, 0, 0, 5, 0, 0, 1000, 0, PathFindNoWay, ""},
        {"no complexity", line, 0, 0, 3, 0, 0, 0, 0, PathFindTooComplex, ""},
        {"complexity one", line, 0, 0, 3, 0, 0, 1, 0, PathFindTooComplex, ""},
        {"complexity just enough", line, 0, 0, 3, 0, 0, 4, 0, PathFindFound, "1 1 1"},
        // Flag 2 lets a creature's square count, but the walkability test
        // still asks with creatures: it needs flag 8 too, or flag 16.
        {"creature", {"T100 C100 T100"}, 0, 0, 2, 0, 0, 1000, 0, PathFindNoWay, ""},
        {"creature, 2", {"T100 C100 T100"}, 0, 0, 2, 0, 0, 1000, 2, PathFindNoWay, ""},
        {"creature, 8", {"T100 C100 T100"}, 0, 0, 2, 0, 0, 1000, 8, PathFindNoWay, ""},
        {"creature, 2 and 8", {"T100 C100 T100"}, 0, 0, 2, 0, 0, 1000, 10, PathFindFound, "1 1"},
        {"creature, 16", {"T100 C100 T100"}, 0, 0, 2, 0, 0, 1000, 16, PathFindFound, "1 1"},
        {"not pathable", {"T100 P100 T100"}, 0, 0, 2, 0, 0, 1000, 0, PathFindNoWay, ""},
        {"not pathable, 4", {"T100 P100 T100"}, 0, 0, 2, 0, 0, 1000, 4, PathFindFound, "1 1"},
        {"not walkable", {"T100 B100 T100"}, 0, 0, 2, 0, 0, 1000, 0, PathFindNoWay, ""},
        {"not walkable, 4", {"T100 B100 T100"}, 0, 0, 2, 0, 0, 1000, 4, PathFindNoWay, ""},
        {"not walkable, 8", {"T100 B100 T100"}, 0, 0, 2, 0, 0, 1000, 8, PathFindFound, "1 1"},
        {"no tile, 8", {"T100 G T100"}, 0, 0, 2, 0, 0, 1000, 8, PathFindFound, "1 1"},
        {"not pathable goal", {"T100 T100 P100"}, 0, 0, 2, 0, 0, 1000, 0, PathFindFound, "1 1"},
        {"creature goal", {"T100 T100 C100"}, 0, 0, 2, 0, 0, 1000, 0, PathFindNoWay, ""},
        {"creature goal, 16", {"T100 T100 C100"}, 0, 0, 2, 0, 0, 1000, 16, PathFindFound, "1 1"},
        {"wall goal, 8", {"T100 T100 B100"}, 0, 0, 2, 0, 0, 1000, 8, PathFindNoWay, ""},
        // Outside the aware area the minimap answers.
        {"minimap route", {"T100 T100 T150 T150"}, 0, 0, 3, 0, 0, 1000, 0, PathFindFound, "1 1 1", 2},
        {"minimap wall goal", {"T100 T100 B100"}, 0, 0, 2, 0, 0, 1000, 8, PathFindNoWay, "", 2},
        {"unseen", {"T100 T100 T100u T100u"}, 0, 0, 3, 0, 0, 1000, 0, PathFindNoWay, "", 2},
        {"unseen, 1", {"T100 T100 T100u T100u"}, 0, 0, 3, 0, 0, 1000, 1, PathFindFound, "1 1 1", 2},
        {"never-seen area, 1", {"T100 T100 . . ."}, 0, 0, 4, 0, 0, 1000, 1, PathFindFound, "1 1 1 1", 2},
        // Squared distances that do not fit 32 bits.
        {"far goal, 1", {"T100 T100"}, 0, 0, 59990, 59980, 0, 50, 1, PathFindTooComplex, "", 1},
        // The diagonal costs three straight steps: around a corner it goes
        // straight twice.
        {"corner", {"T100 T100", "B100 T100"}, 0, 0, 1, 1, 0, 1000, 0, PathFindFound, "1 2"},
        {"diagonal when cheaper", {"T100 T250", "B100 T100"}, 0, 0, 1, 1, 0, 1000, 0, PathFindFound, "5"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Grid grid = Grid::parse(row.grid, 10, 20);
        if (row.awareColumns < 0)
            buildAware(grid);
        else
            build(grid, grid.at(0, 0), {1, 1, uint8_t(row.awareColumns - 1), 1});
        Position goal = grid.at(row.gx, row.gy);
        goal.z = uint8_t(goal.z + row.goalFloorOffset);
        const auto [path, status] = g_map.findPath(grid.at(row.sx, row.sy), goal, row.maxComplexity, row.flags);
        EXPECT_EQ(int(status), row.status);
        EXPECT_EQ(joined(path), row.path);
    }
}

TEST_F(FindPath, CostIsDijkstrasOnTwoHundredFloors)
{
    std::mt19937 rng(89);
    std::string input;
    std::vector<std::string> queries;
    int found = 0;
    for (int map = 0; map < 200; ++map) {
        const int w = 12 + map % 13, h = 10 + map % 11;
        const Grid grid = [&] {
            Grid g = randomGrid(rng, w, h, false);
            g.ox = 30 + map % 40;
            g.oy = 50;
            return g;
        }();
        // Every other floor is only partly aware: the minimap answers the rest.
        if (map % 2 == 0)
            buildAware(grid);
        else
            build(grid, grid.at(w / 3, h / 2), {uint8_t(w / 3 + 1), uint8_t(h), uint8_t(w / 3), uint8_t(h)});
        input += modelWorld();
        std::uniform_int_distribution<int> px(0, w - 1), py(0, h - 1);
        for (int q = 0; q < 3; ++q) {
            int sx, sy, gx, gy;
            do {
                sx = px(rng), sy = py(rng);
            } while (grid.token(sx, sy)[0] != 'T');
            do {
                gx = px(rng), gy = py(rng);
            } while ((gx == sx && gy == sy) || grid.token(gx, gy)[0] == 'x');
            const Position start = grid.at(sx, sy), goal = grid.at(gx, gy);
            const auto [path, status] = g_map.findPath(start, goal, 100000, 0);
            ASSERT_TRUE(status == Plx::PathFindFound || status == Plx::PathFindNoWay) << int(status);
            found += status == Plx::PathFindFound;
            std::ostringstream query;
            query << "cost " << start.x << ' ' << start.y << ' ' << goal.x << ' ' << goal.y << ' ' << joined(path);
            input += query.str() + "\n";
            queries.push_back(query.str() + (status == Plx::PathFindFound ? " -> ok" : " -> nopath"));
        }
    }
    const auto answers = model(input);
    ASSERT_EQ(answers.size(), queries.size());
    for (size_t i = 0; i < answers.size(); ++i) {
        const bool foundHere = queries[i].ends_with("ok");
        EXPECT_EQ(answers[i], foundHere ? "ok" : "nopath") << queries[i];
    }
    EXPECT_GT(found, 250); // most queries have a way
}

TEST_F(FindPath, DirectionsOfTheModelOnTiedMazes)
{
    std::mt19937 rng(8131);
    std::string input;
    std::vector<std::string> ours, names;
    for (int maze = 0; maze < 40; ++maze) {
        // One speed everywhere (two on odd mazes): equal estimates abound.
        Grid grid;
        std::uniform_int_distribution<int> roll(0, 99);
        const int w = 10 + maze % 7, h = 8 + maze % 5;
        for (int y = 0; y < h; ++y) {
            auto& row = grid.rows.emplace_back();
            for (int x = 0; x < w; ++x) {
                const int r = roll(rng);
                const std::string speed = maze % 2 && r % 3 == 0 ? "200" : "100";
                row.push_back(r < 22 ? "B100" : r < 26 ? "." : r < 29 ? "C100" : r < 32 ? "P" + speed
                                       : r < 37      ? "T" + speed + "u"
                                                     : "T" + speed);
            }
        }
        grid.ox = 5;
        grid.oy = 5;
        if (maze % 3 == 0)
            buildAware(grid);
        else
            build(grid, grid.at(w / 2, h / 2), {uint8_t(w / 2 - 1), uint8_t(h / 2), uint8_t(w / 4), uint8_t(h)});
        input += modelWorld();
        std::uniform_int_distribution<int> px(0, w - 1), py(0, h - 1);
        for (int q = 0; q < 8; ++q) {
            const Position start = grid.at(px(rng), py(rng)), goal = grid.at(px(rng), py(rng));
            const int flags = q < 3 ? 0 : (1 << (q - 3)) | (q == 7 ? 8 : 0);
            const int maxComplexity = q == 2 ? 30 : 5000;
            const auto [path, status] = g_map.findPath(start, goal, maxComplexity, flags);
            input += "path " + std::to_string(start.x) + " " + std::to_string(start.y) + " " +
                     std::to_string(goal.x) + " " + std::to_string(goal.y) + " " + std::to_string(maxComplexity) +
                     " " + std::to_string(flags) + "\n";
            ours.push_back(std::to_string(int(status)) + (path.empty() ? "" : " " + joined(path)));
            names.push_back("maze " + std::to_string(maze) + " query " + std::to_string(q));
        }
    }
    const auto answers = model(input);
    ASSERT_EQ(answers.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(ours[i], answers[i]) << names[i];
}

// A line of tiles the minimap never saw: the search walks it exactly as far
// as the aware area reaches on the line's floor (projected onto the
// centre's), whichever floor it lies on and wherever the area's edge falls,
// the line's start at coordinate 0 included.
TEST_F(FindPath, WalksTheAwareAreaOfItsFloorAndNoFurther)
{
    struct Case
    {
        const char* name;
        int ox;
        uint8_t z;
        Position centre;
        AwareRange range;
    };
    const Case cases[] = {
        {"centre floor, right edge", 43, 7, Position(45, 30, 7), {3, 3, 2, 3}},
        {"centre floor, left edge at 0", 0, 7, Position(3, 30, 7), {5, 3, 4, 3}},
        {"floor above, shifted edge", 43, 6, Position(45, 30, 7), {3, 3, 2, 3}},
        {"floor below, shifted edge", 40, 9, Position(45, 30, 8), {3, 3, 4, 3}},
        {"floor above underground", 43, 7, Position(45, 30, 8), {3, 3, 4, 3}},
        // The squares near 0 project off the map: not aware.
        {"two floors up, projection off the map", 1, 5, Position(0, 30, 7), {2, 3, 6, 3}},
        {"floor outside the aware floors", 40, 13, Position(45, 30, 7), {9, 9, 9, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> line = {""};
        for (int x = 0; x < 12; ++x)
            line[0] += "T100u ";
        // The line's row projects onto the centre's.
        const Grid grid = Grid::parse(line, c.ox, c.centre.y - (int(c.z) - int(c.centre.z)), c.z);
        build(grid, c.centre, c.range);
        int reached = 0;
        for (int x = 1; x < grid.width(); ++x) {
            // Found while every square up to the goal is aware; the first
            // unaware one is an unseen minimap square that blocks the way.
            bool aware = true;
            for (int i = 1; i <= x; ++i)
                aware = aware && g_map.isAwareOfPosition(grid.at(i, 0));
            reached += aware;
            const auto [path, status] = g_map.findPath(grid.at(0, 0), grid.at(x, 0), 1000, 0);
            EXPECT_EQ(status, aware ? Plx::PathFindFound : Plx::PathFindNoWay) << "goal " << x;
            EXPECT_EQ(path.size(), aware ? size_t(x) : 0u) << "goal " << x;
        }
        // Each case but the last puts the edge inside the line.
        if (c.z != 13) {
            EXPECT_GT(reached, 0);
            EXPECT_LT(reached, grid.width() - 1);
        } else {
            EXPECT_EQ(reached, 0);
        }
    }
}
