// Map::findPath on the path benchmark's floors (an open field, random walls
// on mixed ground speeds, a perfect maze, a walled-in goal; 50, 200 and 500
// squares far): the status and the path's cost against the textbook A*, and
// (up to 200 squares) the status and every direction against the Python
// model of the search, with and without a complexity limit that cuts the
// search short. The textbook's costs come from a program built without the
// sanitizers, and the model runs while the largest floors are searched.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "pathgrids.h"
#include "pathkit.h"

using namespace pathkit;

namespace {

class PathFloors : public PathWorld
{
protected:
    // The floor as the path kit's tokens: a ground of its speed, walled or not.
    static Grid tokens(const pathgrids::Grid& floor)
    {
        Grid grid;
        grid.ox = 100;
        grid.oy = 200;
        for (int y = 0; y < floor.side; ++y) {
            auto& row = grid.rows.emplace_back();
            for (int x = 0; x < floor.side; ++x) {
                const int i = floor.at(x, y);
                row.push_back((floor.blocked[size_t(i)] ? "B" : "T") + std::to_string(floor.speed[size_t(i)]));
            }
        }
        return grid;
    }

    // The cost of the directions walked from the start; -1 off the goal.
    static float walkedCost(const pathgrids::Grid& floor, const std::vector<Plx::Direction>& path)
    {
        Position p(0, 0, 7);
        float cost = 0;
        for (const Plx::Direction d : path) {
            p = p.translatedToDirection(d);
            if (p.x < 0 || p.y < 0 || p.x >= floor.side || p.y >= floor.side ||
                floor.blocked[size_t(floor.at(p.x, p.y))])
                return -1;
            cost += pathgrids::stepCost(floor.speed[size_t(floor.at(p.x, p.y))], Position::isDiagonal(d));
        }
        return floor.at(p.x, p.y) == floor.goal() ? cost : -1;
    }

    // The textbook's cost of each floor by kind and distance, -1 for no way.
    static std::map<std::pair<int, int>, float> textbookCosts()
    {
        const auto done = dvtest::runProgram({dvtest::binaryDir() + "/tests/world/textbook/pathfloors_textbook"});
        EXPECT_TRUE(done.ok()) << done.err;
        std::map<std::pair<int, int>, float> costs;
        std::istringstream in(done.out);
        for (int kind, distance; in >> kind >> distance;)
            in >> costs[{kind, distance}];
        return costs;
    }
};

} // namespace

TEST_F(PathFloors, StatusCostAndDirectionsOnTheBenchmarkFloors)
{
    // Unlimited, and limits that stop the search before it is done.
    const int limits[] = {1000000, 700, 5000};
    const auto textbookCost = textbookCosts();
    ASSERT_EQ(textbookCost.size(), size_t(pathgrids::Kinds) * std::size(pathgrids::Distances));
    std::string input;
    std::vector<std::string> ours, names;
    int found = 0, noWay = 0, tooComplex = 0;
    std::unique_ptr<dvtest::Process> model;
    // The modelled floors first: the model then runs while the others are searched.
    for (const bool modelled : {true, false}) {
        if (!modelled)
            model = startModel(input);
        for (int kind = 0; kind < pathgrids::Kinds; ++kind)
            for (const int distance : pathgrids::Distances) {
                // The model is Python: the largest floors are left to the textbook.
                if ((distance <= 200) != modelled)
                    continue;
                const std::string name = std::string(pathgrids::kindName(kind)) + " " + std::to_string(distance);
                SCOPED_TRACE(name);
                const pathgrids::Grid floor = pathgrids::make(kind, distance);
                const Grid grid = tokens(floor);
                buildAware(grid);
                const Position start = grid.at(0, 0), goal = grid.at(floor.side - 1, floor.side - 1);
                const float textbook = textbookCost.at({kind, distance});
                if (modelled)
                    input += modelWorld();
                for (const int limit : limits) {
                    const auto [path, status] = g_map.findPath(start, goal, limit, 0);
                    if (limit == limits[0]) {
                        if (textbook < 0) {
                            EXPECT_EQ(status, Plx::PathFindNoWay);
                        } else {
                            ASSERT_EQ(status, Plx::PathFindFound);
                            EXPECT_NEAR(walkedCost(floor, path), textbook, 1e-4 * textbook);
                        }
                    }
                    found += status == Plx::PathFindFound;
                    noWay += status == Plx::PathFindNoWay;
                    tooComplex += status == Plx::PathFindTooComplex;
                    if (!modelled)
                        continue;
                    input += "path " + std::to_string(start.x) + " " + std::to_string(start.y) + " " +
                             std::to_string(goal.x) + " " + std::to_string(goal.y) + " " + std::to_string(limit) +
                             " 0\n";
                    ours.push_back(std::to_string(int(status)) + (path.empty() ? "" : " " + joined(path)));
                    names.push_back(name + " within " + std::to_string(limit));
                }
            }
    }
    // Every way out of the search is taken somewhere.
    EXPECT_GT(found, 0);
    EXPECT_GT(noWay, 0);
    EXPECT_GT(tooComplex, 0);
    const auto answers = modelAnswers(*model);
    ASSERT_EQ(answers.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(ours[i], answers[i]) << names[i];
}
