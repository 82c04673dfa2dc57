// Map::findPathAsync: the floor snapshot, the search on a pool worker (rows
// by hand and the Python model's answers), the task's trip back through
// g_dispatcher, and searches running while the logic thread changes the map.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "base/core/threadpool.h"
#include "pathkit.h"

using namespace pathkit;

namespace {

// Sends path requests over small text grids and checks the status, path and complexity that come
// back. A request is searched on a worker, and its callback runs on the logic thread while that
// thread polls g_dispatcher, so a test must keep polling until the answer is there. Many tests
// also collect each world and query as text, pass them to the model in one call and compare its
// lines with text(). The map, minimap and game config are shared globals, so the grid must be
// built before a request, and modelWorld() called while that grid is still in place.
class FindPathAsync : public PathWorld
{
protected:
    struct Answer
    {
        PathFindResultPtr result;
        std::thread::id thread;
        int calls = 0;
    };

    // Requests the search and polls g_dispatcher until its callback has run.
    Answer request(const Position& start, const Position& goal)
    {
        // Shared with the callback, which keeps its own reference. If the wait below gives up and
        // this method returns first, a late callback still writes to a live object.
        auto answer = std::make_shared<Answer>();
        g_map.findPathAsync(start, goal, [answer](PathFindResultPtr result) {
            answer->result = std::move(result);
            answer->thread = std::this_thread::get_id();
            ++answer->calls;
        });
        // A timeout ends only pollUntil(), not this method: the answer returned then has a null
        // result and no calls, so a caller can test for it.
        pollUntil([&] { return answer->calls > 0; });
        return *answer;
    }
    static void pollUntil(const std::function<bool()>& done)
    {
        // The limit keeps a lost callback from hanging the run. Each round polls, since the
        // callback can run only there, then sleeps for 1 ms to leave the workers time.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < end) {
            g_dispatcher.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(done()) << "no callback within 60 s";
    }
    static std::string text(const PathFindResult& r)
    {
        // Status, complexity, then the directions; with an empty path the last space goes too,
        // because the line is compared with the model's character by character.
        return std::to_string(int(r.status)) + " " + std::to_string(r.complexity) +
               (r.path.empty() ? "" : " " + joined(r.path));
    }
    static std::string asyncQuery(const Position& s, const Position& g)
    {
        // Carries x and y but no floor, so only queries within one floor can be put to the model.
        return "async " + std::to_string(s.x) + " " + std::to_string(s.y) + " " + std::to_string(g.x) + " " +
               std::to_string(g.y) + "\n";
    }
};

} // namespace

TEST_F(FindPathAsync, Rows)
{
    struct Row
    {
        const char* name;
        std::vector<std::string> grid;
        int sx, sy, gx, gy;
        int goalFloorOffset;
        int status;
        const char* path;
    };
    using namespace Plx;
    // In the grids, T is a walkable tile, B a wall, C a tile with a creature, G one without ground
    // and P one that is not pathable; the number is the ground speed. An x is a seen but blocked
    // square without a tile, and a dot is unseen. Direction 1 is east. A found path is cut before
    // its first unseen square, so it may be empty.
    const Row rows[] = {
        {"start is goal", {"T100 T100"}, 0, 0, 0, 0, 0, PathFindSamePosition, ""},
        {"other floor", {"T100 T100"}, 0, 0, 1, 0, 1, PathFindNoWay, ""},
        {"east three", {"x x x x x x", "x T100 T100 T100 T100 x", "x x x x x x"}, 1, 1, 4, 1, 0, PathFindFound,
         "1 1 1"},
        {"first step unseen", {"x x x x x", "x T100 . T100 x", "x x x x x"}, 1, 1, 3, 1, 0, PathFindFound, ""},
        {"cut at the unseen", {"x x x x x x", "x T100 T100 . T100 x", "x x x x x x"}, 1, 1, 4, 1, 0, PathFindFound,
         "1"},
        {"wall goal", {"T100 T100 B100"}, 0, 0, 2, 0, 0, PathFindNoWay, ""},
        {"creature goal", {"T100 T100 C100"}, 0, 0, 2, 0, 0, PathFindNoWay, ""},
        {"groundless goal", {"T100 T100 G"}, 0, 0, 2, 0, 0, PathFindNoWay, ""},
        {"not pathable goal", {"x x x x x", "x T100 T100 P100 x", "x x x x x"}, 1, 1, 3, 1, 0, PathFindFound, "1 1"},
        {"walled off", {"x x x x x", "x T100 B100 T100 x", "x x x x x"}, 1, 1, 3, 1, 0, PathFindNoWay, ""},
    };
    const std::thread::id logic = std::this_thread::get_id();
    std::string input;
    std::vector<std::string> ours, names;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Grid grid = Grid::parse(row.grid, 40, 40);
        buildAware(grid);
        const Position start = grid.at(row.sx, row.sy);
        Position goal = grid.at(row.gx, row.gy);
        goal.z = uint8_t(goal.z + row.goalFloorOffset);
        const Answer answer = request(start, goal);
        ASSERT_TRUE(answer.result);
        EXPECT_EQ(answer.thread, logic);
        EXPECT_EQ(answer.calls, 1);
        EXPECT_EQ(int(answer.result->status), row.status);
        EXPECT_EQ(joined(answer.result->path), row.path);
        EXPECT_EQ(answer.result->origin, start);
        EXPECT_EQ(answer.result->destination, goal);
        // Refused before the search starts: nothing was expanded.
        const bool refused = std::string(row.name).ends_with("goal") && row.status == PathFindNoWay;
        // The name alone does not decide: "start is goal" and "not pathable goal" end in the same
        // word, but the status rules them out. "walled off" finds no way either, yet only by
        // searching, so its complexity is left to the model.
        if (row.status == PathFindSamePosition || goal.z != start.z || refused) {
            EXPECT_EQ(answer.result->complexity, 0);
        }
        if (goal.z == start.z) {
            // The world is written out now, as the next row builds another grid over it. The row
            // on another floor is left out because a query has no floor.
            input += modelWorld() + asyncQuery(start, goal);
            ours.push_back(text(*answer.result));
            names.push_back(row.name);
        }
    }
    const auto answers = model(input);
    // Stops here on a missing or extra line; the loop below indexes both lists by the same number.
    ASSERT_EQ(answers.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(ours[i], answers[i]) << names[i];
}

TEST_F(FindPathAsync, SnapshotHoldsTheFloorButTheStart)
{
    // Nearly every square has its own speed, so a cost that landed on the wrong square shows.
    const Grid grid = Grid::parse({"T120 B130 P140", "C150 G T160", ". B170 T180"}, 60, 60);
    buildAware(grid);
    g_map.createTile(Position(61, 61, 6))->addThing(Item::create(100), -1); // another floor
    const Position start = grid.at(0, 0), goal = grid.at(1, 2);              // an unenterable goal
    const PathFindSnapshotPtr snapshot = g_map.snapshotFloor(start, goal);
    ASSERT_TRUE(snapshot);

    struct Expected
    {
        int x, y;
        float cost, totalCost;
    };
    // The cost is the ground speed. A total cost of 0 marks a square the search may not enter,
    // Unreached one still open to it. The nine squares less the start and the unseen one leave
    // these seven.
    const Expected expected[] = {
        {1, 0, 130, 0},              // a wall stays closed
        {2, 0, 140, 0},              // not pathable
        {0, 1, 150, 0},              // a creature counts
        {1, 1, 100, 0},              // no ground: speed 100, not walkable
        {2, 1, 160, Node::Unreached},
        {1, 2, 170, Node::Unreached}, // the goal, though a wall
        {2, 2, 180, Node::Unreached},
    };
    std::vector<Position> order;
    for (const TilePtr& tile : g_map.getTiles(7))
        if (tile->getPosition() != start)
            order.push_back(tile->getPosition());
    // The snapshot must list the floor's tiles in the map's own order, leaving out the start.
    ASSERT_EQ(snapshot->size(), order.size());
    ASSERT_EQ(snapshot->size(), std::size(expected));
    for (size_t i = 0; i < snapshot->size(); ++i) {
        const Node& node = *(*snapshot)[i];
        EXPECT_EQ(node.pos, order[i]);
        EXPECT_NE(node.pos, start);
        // Looked up by position, as the map's order need not be the order of the table.
        const auto* e = std::find_if(std::begin(expected), std::end(expected),
                                     [&](const Expected& x) { return grid.at(x.x, x.y) == node.pos; });
        ASSERT_NE(e, std::end(expected)) << node.pos.toString();
        EXPECT_EQ(node.cost, e->cost) << node.pos.toString();
        EXPECT_EQ(node.totalCost, e->totalCost) << node.pos.toString();
        // The fields that a search fills in must start out empty.
        EXPECT_EQ(node.prev, nullptr);
        EXPECT_EQ(node.steps, 0);
        EXPECT_EQ(node.unseenRun, 0);
    }

    // An empty floor, and a floor byte that is no floor.
    EXPECT_TRUE(g_map.snapshotFloor(Position(60, 60, 3), goal)->empty());
    EXPECT_TRUE(g_map.snapshotFloor(Position(60, 60, 255), goal)->empty());
}

TEST_F(FindPathAsync, EmptyFloorSearchesTheMinimap)
{
    // No tiles at all: the snapshot is empty and the minimap's seen squares
    // carry the walk.
    const Grid grid = Grid::parse({"x x x x x", "x T100 T100 T100 x", "x x x x x"}, 80, 80);
    // The centre (500, 500) is far from the grid at (80, 80), so the grid's squares are known from
    // the minimap alone. Tiles left on the floor are removed next.
    build(grid, Position(500, 500, 7), {8, 6, 9, 7});
    for (const TilePtr& tile : g_map.getTiles(7))
        g_map.cleanTile(tile->getPosition());
    // Without this the walk could be using tiles and the test would prove nothing about the
    // minimap.
    ASSERT_TRUE(g_map.getTiles(7).empty());
    const Answer answer = request(grid.at(1, 1), grid.at(3, 1));
    EXPECT_EQ(answer.result->status, Plx::PathFindFound);
    EXPECT_EQ(joined(answer.result->path), "1 1");
}

TEST_F(FindPathAsync, UnseenRunsAgainstTheModel)
{
    // A corridor between seen walls with an unseen stretch of 50, 51 and 52.
    std::string input;
    std::vector<std::string> ours;
    for (const int run : {50, 51, 52}) {
        SCOPED_TRACE(run);
        std::string walls = "x x", middle = "x T100";
        for (int i = 0; i < run; ++i) {
            walls += " x";
            middle += " .";
        }
        // Every row is run + 4 squares wide: a wall, the start, the run, the goal and a wall. With
        // a run of 50 the start is column 1 and the goal column 52, hence run + 2 below.
        const Grid grid = Grid::parse({walls + " x x", middle + " T100 x", walls + " x x"}, 10, 90);
        // A range of zero around the corner leaves the corridor to the minimap.
        build(grid, grid.at(0, 0), {0, 0, 0, 0});
        const Position start = grid.at(1, 1), goal = grid.at(run + 2, 1);
        const Answer answer = request(start, goal);
        // The run is crossed; the path stops before its first square.
        EXPECT_EQ(answer.result->status, Plx::PathFindFound);
        EXPECT_TRUE(answer.result->path.empty());
        input += modelWorld() + asyncQuery(start, goal);
        ours.push_back(text(*answer.result));
    }
    EXPECT_EQ(model(input), ours);
}

TEST_F(FindPathAsync, ExhaustedBudget)
{
    // The goal is never seen but walled in by seen blocked squares; the search
    // floods the unseen floor around until its budget is spent.
    const Grid grid = Grid::parse({"x x x", "x . x", "x x x"}, 200, 200);
    build(grid, Position(1000, 1000, 7), {8, 6, 9, 7});
    // The start is 50 squares west of the ring, on unseen ground. An unseen goal is not refused
    // beforehand, so the search runs until it has expanded exactly 50000 squares.
    const Answer answer = request(Position(150, 200, 7), grid.at(1, 1));
    EXPECT_EQ(answer.result->status, Plx::PathFindNoWay);
    EXPECT_EQ(answer.result->complexity, 50000);
}

TEST_F(FindPathAsync, DirectionsOfTheModelOnTiedMazes)
{
    // A fixed seed, but the mazes may still differ between standard libraries and compilers,
    // through the distributions and the order in which arguments are evaluated. That does not
    // matter, as the model is sent the very grid and positions drawn.
    std::mt19937 rng(8134);
    std::string input;
    std::vector<std::string> ours, names;
    for (int maze = 0; maze < 25; ++maze) {
        Grid grid;
        std::uniform_int_distribution<int> roll(0, 99);
        const int w = 10 + maze % 6, h = 8 + maze % 5;
        for (int y = 0; y < h; ++y) {
            auto& row = grid.rows.emplace_back();
            for (int x = 0; x < w; ++x) {
                const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
                // Of 100 rolls, 20 give a wall, 7 an unseen square, 3 a blocked one, 3 a creature,
                // 3 a tile that is not pathable and 64 open ground. Edge squares use up a roll as
                // well.
                const int r = roll(rng);
                // Seen walls around: the unseen floor beyond is never flooded.
                row.push_back(edge             ? "x"
                              : r < 20         ? "B100"
                              : r < 27         ? "."
                              : r < 30         ? "x"
                              : r < 33         ? "C100"
                              : r < 36         ? "P100"
                                               : "T100");
            }
        }
        grid.ox = 7;
        grid.oy = 7;
        buildAware(grid);
        // Set before the world is written out and the searches run. Mazes 0, 3, 6 and so on get
        // 1.0, the others 3.0.
        g_gameConfig.setPlayerDiagonalWalkSpeed(maze % 3 == 0 ? 1.0 : 3.0);
        input += modelWorld();
        // Keeps both ends off the wall around the maze. They may still coincide or fall on a
        // blocked square, cases the model has to answer alike.
        std::uniform_int_distribution<int> px(1, w - 2), py(1, h - 2);
        for (int q = 0; q < 4; ++q) {
            const Position start = grid.at(px(rng), py(rng)), goal = grid.at(px(rng), py(rng));
            ours.push_back(text(*request(start, goal).result));
            input += asyncQuery(start, goal);
            names.push_back("maze " + std::to_string(maze) + " query " + std::to_string(q));
        }
    }
    const auto answers = model(input);
    ASSERT_EQ(answers.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(ours[i], answers[i]) << names[i];
}

TEST_F(FindPathAsync, TwoRequestsOneCallbackEach)
{
    const Grid grid = Grid::parse({"T100 T100 T100 T100 T100"}, 30, 30);
    buildAware(grid);
    int first = 0, second = 0;
    PathFindResultPtr a, b;
    g_map.findPathAsync(grid.at(0, 0), grid.at(4, 0), [&](PathFindResultPtr r) { ++first, a = r; });
    g_map.findPathAsync(grid.at(4, 0), grid.at(0, 0), [&](PathFindResultPtr r) { ++second, b = r; });
    pollUntil([&] { return first && second; });
    // Once both have answered, the pool is drained and polled a few more times, so that a callback
    // delivered twice would raise its count to 2.
    g_threadPool.wait();
    for (int i = 0; i < 3; ++i)
        g_dispatcher.poll();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(joined(a->path), "1 1 1 1");
    // The same row walked the other way: direction 3 is west.
    EXPECT_EQ(joined(b->path), "3 3 3 3");
}

TEST_F(FindPathAsync, NoCallbackAfterTheDispatcherShutDown)
{
    // Shutting g_dispatcher down cannot be undone: in a child process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In the threadsafe style the child runs this test again from its start, so the grid is built
    // there too before the statement below is reached.
    const Grid grid = Grid::parse({"T100 T100"}, 30, 30);
    buildAware(grid);
    // Passes only if the child ends with code 0 and prints "dropped". The pool is waited for and
    // the dispatcher polled first, giving the callback its chance to run.
    EXPECT_EXIT(
        {
            g_dispatcher.shutdown();
            bool called = false;
            g_map.findPathAsync(grid.at(0, 0), grid.at(1, 0), [&](PathFindResultPtr) { called = true; });
            g_threadPool.wait();
            g_dispatcher.poll();
            std::fprintf(stderr, called ? "called\n" : "dropped\n");
            std::_Exit(called ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "dropped");
}

TEST_F(FindPathAsync, SearchesWhileTheLogicThreadChangesTheMap)
{
    // Four searches at a time on the pool while the logic thread adds and
    // removes things and updates the minimap; under ThreadSanitizer any read
    // of live state on a worker shows.
    std::mt19937 rng(23108);
    Grid grid = randomGrid(rng, 40, 40, true);
    grid.ox = 100;
    grid.oy = 100;
    // Around (10, 20) this range covers columns 0 to 20 and all rows, 0 to 39; columns 21 to 39
    // lie outside it.
    build(grid, grid.at(10, 20), {10, 20, 10, 19}); // the right half from the minimap
    std::uniform_int_distribution<int> p(0, 39);
    // Plain ints are enough, as the callbacks that raise the count run inside poll() on this
    // thread.
    int answered = 0, asked = 0;
    // One limit for all five rounds together, not 60 seconds for each.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 4; ++i, ++asked)
            g_map.findPathAsync(grid.at(p(rng), p(rng)), grid.at(p(rng), p(rng)), [&](PathFindResultPtr r) {
                // Only the range of the status is checked: the map changes between requests by an
                // amount that depends on timing, so no particular path can be expected.
                EXPECT_LE(int(r->status), int(Plx::PathFindNoWay));
                ++answered;
            });
        while (answered < asked && std::chrono::steady_clock::now() < end) {
            const Position at = grid.at(p(rng), p(rng));
            const TilePtr tile = g_map.getOrCreateTile(at);
            // Removing from tiles with more than two things and adding to the rest keeps the
            // stacks small, however many times the loop runs.
            if (tile->getThingCount() > 2)
                tile->removeThing(tile->getThing(tile->getThingCount() - 1));
            else
                tile->addThing(Item::create(rng() % 2 ? WallItem : uint16_t(100 + rng() % 150)), -1);
            // About one update in five passes no tile, so the minimap also sees squares lose
            // theirs during the searches.
            g_minimap.updateTile(at, rng() % 5 ? tile : nullptr);
            g_dispatcher.poll();
        }
        ASSERT_EQ(answered, asked) << "no answer within 60 s";
    }
}
