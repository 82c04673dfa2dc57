// Map::findEveryPath: each option key and the malformed texts by hand, each
// row also against the Python model; with "ignoreCost" the steps and costs
// of networkx's breadth-first search over 200 random floors.
#include <gtest/gtest.h>

#include <random>

#include "pathkit.h"

using namespace pathkit;

namespace {

// The fixture turns a search and its result into the text the model reads and writes. Both sides
// are compared as whole strings, so query() and line() must keep the model's field order and
// separators exactly.
class EveryPath : public PathWorld
{
protected:
    // The model's "every" record.
    static std::string query(const Position& start, int maxDistance, const Map::EveryPathOptions& options)
    {
        // The floor is not sent, only x and y. A start of (0,0,7) with distance 10 and
        // {"destination", "2,2,7"} becomes "every 0 0 10 destination=2,2,7".
        std::string text = "every " + std::to_string(start.x) + " " + std::to_string(start.y) + " " +
                           std::to_string(maxDistance) + " ";
        // A space ends a field and a semicolon ends an option, so both are escaped inside keys and
        // values, and the percent sign too, to keep the escapes unambiguous. The value " 2,2,7"
        // goes out as "%202,2,7" and the record keeps its number of fields.
        const auto encode = [](const std::string& s) {
            std::string out;
            for (const char c : s)
                out += c == ' ' ? "%20" : c == ';' ? "%3B" : c == '%' ? "%25" : std::string(1, c);
            return out;
        };
        std::string joinedOptions;
        for (const auto& [key, value] : options)
            joinedOptions += (joinedOptions.empty() ? "" : ";") + encode(key) + "=" + encode(value);
        // A dash stands for no options, so the last field is not empty.
        return text + (joinedOptions.empty() ? "-" : joinedOptions) + "\n";
    }
    // Entries are written in the order the container gives them, so a comparison with the model's
    // line covers that order as well as the values.
    static std::string line(const Map::EveryPath& result)
    {
        std::string text;
        for (const auto& [key, entry] : result) {
            // The start has no previous square; its empty key is written as a dash, for the same
            // reason as the missing options above.
            const auto& [cost, steps, dir, prev] = entry;
            text += (text.empty() ? "" : " ") + key + " " + std::to_string(cost) + " " + std::to_string(steps) + " " +
                    std::to_string(dir) + " " + (prev.empty() ? "-" : prev);
        }
        return text;
    }
};

// One search with what is expected of it: the keys in present must be found, those in absent must
// not. Keys in neither list are left to the comparison with the model.
struct Row
{
    const char* name;
    Map::EveryPathOptions options;
    std::vector<std::string> present;
    std::vector<std::string> absent;
    // The whole result must equal the search without options. That reference runs with distance
    // 10, so the flag makes sense only in rows that keep the default maxDistance.
    bool sameAsNoOptions = false;
    int maxDistance = 10;
};

} // namespace

// The rows are checked by hand first, while their queries gather in one input. The model then runs
// once and gives one answer for each query, in the same order.
TEST_F(EveryPath, OptionRows)
{
    // Columns 0 to 3 aware, 4 and 5 from the minimap. (2,0) holds a creature,
    // (1,1) a wall, (2,1) a not-pathable item, (3,1) a stair; (4,1) and (5,1)
    // were never seen, nor was anything beyond the grid.
    const Grid grid = Grid::parse({"T100 T100 C100 T100 T150 T150",
                                   "T100 B100 P100 S100 T150u .",
                                   "T100 T100 T100 T100 x T150"},
                                  0, 0);
    // Seen from the centre (0,1), the range reaches three columns to the right, which ends the
    // aware part at column 3; the row above and the row below complete the grid's height.
    build(grid, Position(0, 1, 7), {1, 1, 3, 1});
    const Position start(0, 0, 7);
    const Map::EveryPath plain = g_map.findEveryPath(start, 10, {});

    // ignoreStairs alone does not open (3,1): it takes ignoreNonPathable as well. A margin key
    // counts by being there, even as "0" or empty. A malformed value acts as if the option were
    // not given. Two of them look valid once cut short: floor 263 is 7 in a byte, and 4294967298
    // is 2 in 32 bits, so a careless conversion would stop at (2,2) and fail the row. A fence of 2
    // keeps (0,2) but not (1,2), so the distance is not simply the larger offset; a fence of 0 is
    // none.
    const Row rows[] = {
        {"no options", {}, {"0,0,7", "0,2,7", "3,2,7"}, {"2,0,7", "1,1,7", "2,1,7", "3,1,7", "4,1,7", "3,0,7"}},
        {"ignoreCreatures", {{"ignoreCreatures", "1"}}, {"2,0,7", "3,0,7", "4,0,7", "5,0,7"}, {"4,1,7"}},
        {"ignoreCreatures 0", {{"ignoreCreatures", "0"}}, {}, {"2,0,7"}, true},
        {"ignoreLastCreature", {{"ignoreLastCreature", "yes"}}, {"2,0,7"}, {"3,0,7"}},
        {"ignoreNonPathable", {{"ignoreNonPathable", "1"}}, {"2,1,7"}, {"3,1,7"}},
        {"ignoreStairs", {{"ignoreStairs", "1"}}, {}, {"3,1,7"}, true},
        {"ignoreStairs and ignoreNonPathable", {{"ignoreStairs", "1"}, {"ignoreNonPathable", "1"}}, {"3,1,7"}, {}},
        {"ignoreNonWalkable", {{"ignoreNonWalkable", "1"}}, {"1,1,7"}, {}},
        {"ignoreCost", {{"ignoreCost", "1"}}, {"0,2,7"}, {}},
        {"allowUnseen", {{"allowUnseen", "1"}}, {"4,1,7", "4,0,7", "5,1,7"}, {}},
        {"allowUnseen, only visible", {{"allowUnseen", "1"}, {"allowOnlyVisibleTiles", "1"}}, {}, {"4,1,7", "4,0,7"}},
        {"destination", {{"destination", "2,2,7"}}, {"2,2,7"}, {"3,2,7"}},
        {"destination, marginMin", {{"destination", "2,2,7"}, {"marginMin", "0"}}, {"3,2,7"}, {}, true},
        {"destination, marginMax", {{"destination", "2,2,7"}, {"marginMax", ""}}, {"3,2,7"}, {}, true},
        {"destination too short", {{"destination", "2,2"}}, {}, {}, true},
        {"destination too long", {{"destination", "2,2,7,1"}}, {}, {}, true},
        {"destination not a number", {{"destination", "a,2,7"}}, {}, {}, true},
        {"destination empty field", {{"destination", "2,,7"}}, {}, {}, true},
        {"destination with a space", {{"destination", " 2,2,7"}}, {}, {}, true},
        {"destination with a sign", {{"destination", "+2,2,7"}}, {}, {}, true},
        {"destination floor past a byte", {{"destination", "2,2,263"}}, {}, {}, true},
        {"destination past 32 bits", {{"destination", "2,4294967298,7"}}, {}, {}, true},
        {"destination empty", {{"destination", ""}}, {}, {}, true},
        {"fence of 1", {{"maxDistanceFrom", "0,0,7,1"}}, {"1,0,7", "0,1,7"}, {"0,2,7", "2,0,7"}},
        {"fence of 2", {{"maxDistanceFrom", "0,0,7,2"}}, {"0,2,7"}, {"1,2,7", "2,2,7"}},
        {"fence of 0", {{"maxDistanceFrom", "0,0,7,0"}}, {}, {}, true},
        {"fence too short", {{"maxDistanceFrom", "0,0,7"}}, {}, {}, true},
        {"fence too long", {{"maxDistanceFrom", "0,0,7,1,1"}}, {}, {}, true},
        {"fence not a number", {{"maxDistanceFrom", "0,0,7,one"}}, {}, {}, true},
        {"maxDistance 0", {}, {"0,0,7"}, {"1,0,7", "0,1,7"}, false, 0},
        {"maxDistance 1", {}, {"1,0,7", "0,1,7"}, {"0,2,7"}, false, 1},
    };
    // The world goes in before the queries that are asked about it.
    std::string input = modelWorld();
    std::vector<std::string> ours;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Map::EveryPath result = g_map.findEveryPath(start, row.maxDistance, row.options);
        for (const auto& key : row.present)
            EXPECT_TRUE(result.contains(key)) << key;
        for (const auto& key : row.absent)
            EXPECT_FALSE(result.contains(key)) << key;
        if (row.sameAsNoOptions) {
            EXPECT_EQ(result, plain);
        }
        // A row adds one query and one line whatever its checks gave, so rows, ours and the
        // answers share one index.
        input += query(start, row.maxDistance, row.options);
        ours.push_back(line(result));
    }

    // A few entries by hand: the start, a straight step and two, a route of
    // reported creature, a diagonal from the minimap side.
    using Entry = Map::EveryPathEntry;
    // The start is part of its own result, with no cost, no steps, direction -1 and no previous
    // key.
    EXPECT_EQ(plain.at("0,0,7"), (Entry{0, 0, -1, ""}));
    EXPECT_EQ(plain.at("1,0,7"), (Entry{100, 1, Plx::East, "0,0,7"}));
    // The cost adds up along the route, 100 for each of the two straight steps, while the previous
    // key names just the last square before this one.
    EXPECT_EQ(plain.at("0,2,7"), (Entry{200, 2, Plx::South, "0,1,7"}));
    // The creature's square is reported but the search does not go on from it, which is why (3,0)
    // is absent in the row above.
    EXPECT_EQ(g_map.findEveryPath(start, 10, {{"ignoreLastCreature", "1"}}).at("2,0,7"),
              (Entry{200, 2, Plx::East, "1,0,7"}));
    // Four steps are possible only with a diagonal: (0,1), (1,2), (2,2), (3,2). With ignoreCost
    // that diagonal costs 1 like a straight step, so the cost equals the steps.
    EXPECT_EQ(g_map.findEveryPath(start, 10, {{"ignoreCost", "1"}}).at("3,2,7"), (Entry{4, 4, Plx::East, "2,2,7"}));
    EXPECT_EQ(g_map.findEveryPath(start, 0, {}), (Map::EveryPath{{"0,0,7", Entry{0, 0, -1, ""}}}));

    const auto answers = model(input);
    // The loop below reads both lists by one index, so a different count has to end the test here.
    ASSERT_EQ(answers.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(ours[i], answers[i]) << rows[i].name;
}

// The margin key's value is "9", yet the search goes four steps past the destination: the key
// switches the margin on and its value does not set the length.
TEST_F(EveryPath, DestinationWithMarginGoesFourStepsFurther)
{
    // A long corridor: the destination 3 steps out, the search ends 4 later.
    const Grid grid = Grid::parse({"T100 T100 T100 T100 T100 T100 T100 T100 T100 T100 T100 T100"}, 0, 0);
    buildAware(grid);
    // A distance of 20 is more than the corridor's 11 steps, so it is the destination that ends
    // both searches.
    const Map::EveryPath stopped = g_map.findEveryPath(grid.at(0, 0), 20, {{"destination", "3,0,7"}});
    const Map::EveryPath margin =
        g_map.findEveryPath(grid.at(0, 0), 20, {{"destination", "3,0,7"}, {"marginMax", "9"}});
    EXPECT_EQ(stopped.size(), 4u); // square 4 was pushed, never popped
    EXPECT_TRUE(stopped.contains("3,0,7"));
    EXPECT_FALSE(stopped.contains("4,0,7"));
    // Steps up to 3 + 4 = 7 are recorded; square 7 is not expanded further.
    EXPECT_TRUE(margin.contains("7,0,7"));
    EXPECT_FALSE(margin.contains("8,0,7"));
}

TEST_F(EveryPath, IgnoreCostGivesBreadthFirstStepsOnTwoHundredFloors)
{
    // A fixed seed repeats the same floors from run to run, so a floor number in a failure message
    // can be looked at again.
    std::mt19937 rng(8132);
    std::string input;
    std::vector<std::string> ours;
    for (int map = 0; map < 200; ++map) {
        // Widths run from 10 to 24 and heights from 8 to 16. The two cycles differ in length, so
        // the pairs vary.
        const int w = 10 + map % 15, h = 8 + map % 9;
        Grid grid = randomGrid(rng, w, h, false);
        grid.ox = 20;
        grid.oy = 20 + map % 17;
        buildAware(grid);
        // Each floor's world comes right before its one query, because the model takes the input
        // in order.
        input += modelWorld();
        std::uniform_int_distribution<int> px(0, w - 1), py(0, h - 1);
        const Position start = grid.at(px(rng), py(rng));
        const int maxDistance = 3 + map % 12;
        const Map::EveryPath result = g_map.findEveryPath(start, maxDistance, {{"ignoreCost", "1"}});
        std::string text;
        for (const auto& [key, entry] : result) {
            const auto& [cost, steps, dir, prev] = entry;
            EXPECT_EQ(cost, steps) << key;
            // Only the key and the steps are compared. Squares often have several shortest routes,
            // so the direction and previous square of a breadth-first search depend on how ties
            // are broken, but the step count does not.
            text += (text.empty() ? "" : " ") + key + " " + std::to_string(steps);
        }
        ours.push_back(text);
        input += "bfs " + std::to_string(start.x) + " " + std::to_string(start.y) + " " +
                 std::to_string(maxDistance) + "\n";
    }
    const auto answers = model(input);
    ASSERT_EQ(answers.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(ours[i], answers[i]) << "floor " << i;
}

// Here the ties are the point: the grounds all have the same number, so many routes cost the same,
// and the full lines with direction, previous square and entry order must match the model's.
TEST_F(EveryPath, OrdersOfTheModelOnTiedMazes)
{
    std::mt19937 rng(8133);
    std::string input;
    std::vector<std::string> ours, names;
    for (int maze = 0; maze < 30; ++maze) {
        Grid grid;
        std::uniform_int_distribution<int> roll(0, 99);
        const int w = 9 + maze % 6, h = 7 + maze % 5;
        for (int y = 0; y < h; ++y) {
            auto& row = grid.rows.emplace_back();
            for (int x = 0; x < w; ++x) {
                const int r = roll(rng);
                // Of 100 rolls, 20 give a B square, 4 an empty one, 4 a C, 3 a P, 2 an S, 5 a
                // T100u and the other 62 a plain T100.
                row.push_back(r < 20 ? "B100" : r < 24 ? "." : r < 28 ? "C100" : r < 31 ? "P100" : r < 33 ? "S100"
                                                : r < 38                                   ? "T100u"
                                                                                          : "T100");
            }
        }
        grid.ox = 3;
        grid.oy = 3;
        // The range reaches the left edge but only a quarter of the width to the right, so the
        // right side comes from the minimap. At width 9 the centre is column 4 and the aware part
        // ends at column 6.
        build(grid, grid.at(w / 2, h / 2), {uint8_t(w / 2), uint8_t(h / 2), uint8_t(w / 4), uint8_t(h)});
        input += modelWorld();
        std::uniform_int_distribution<int> px(0, w - 1), py(0, h - 1);
        const std::vector<Map::EveryPathOptions> optionSets = {
            {},
            {{"ignoreLastCreature", "1"}},
            {{"allowUnseen", "1"}, {"ignoreNonWalkable", "1"}},
            {{"ignoreCreatures", "1"}, {"ignoreStairs", "1"}, {"ignoreNonPathable", "1"}},
            {{"destination", std::to_string(grid.ox + w - 1) + "," + std::to_string(grid.oy + h - 1) + ",7"},
             {"marginMin", "1"}},
            {{"maxDistanceFrom", std::to_string(grid.ox + w / 2) + "," + std::to_string(grid.oy) + ",7,4"}},
            {{"allowUnseen", "1"}, {"allowOnlyVisibleTiles", "1"}},
        };
        for (const auto& options : optionSets) {
            // The start may fall on a wall or an empty square; nothing is expected by hand, the
            // model's answer decides.
            const Position start = grid.at(px(rng), py(rng));
            const int maxDistance = 2 + int(roll(rng) % 12);
            ours.push_back(line(g_map.findEveryPath(start, maxDistance, options)));
            input += query(start, maxDistance, options);
            // Seven names are added for each maze, so the size before the push, modulo 7, is the
            // index of the option set. The 7 has to follow the length of optionSets.
            names.push_back("maze " + std::to_string(maze) + " options " + std::to_string(names.size() % 7));
        }
    }
    const auto answers = model(input);
    ASSERT_EQ(answers.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(ours[i], answers[i]) << names[i];
}
