// Tiles asked from other threads, as the map view asks them: the covering
// caches of a full view of map tiles from pool workers while the logic
// thread resets them (checked against one thread's answers), and tile
// texts drawn by the foreground pass's worker, which alone polls the
// map-text dispatcher, while the logic thread keeps setting them.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <barrier>
#include <thread>

#include "tilekit.h"

using namespace tilekit;

namespace {
class TileThreads : public TextWorld
{
};
} // namespace

TEST_F(TileThreads, CoveringOfAFullViewFromFourWorkers)
{
    // A view of 18 x 14 squares on floor 7 under a patchy roof: full grounds
    // on floors 6 and 5 in stripes, a lamp here and there below them.
    const int left = 92, top = 94, width = 18, height = 14;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x) {
            g_map.addThing(item((x + y) % 7 == 0 ? Lamp : Ground), Position(x, y, 7));
            if ((x / 3 + y / 2) % 3 != 0)
                g_map.addThing(item(FullGround), Position(x + 1, y + 1, 6));
            if (x % 5 == 0)
                g_map.addThing(item(FullGround), Position(x + 2, y + 2, 5));
        }
    std::vector<TilePtr> tiles;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x)
            tiles.push_back(g_map.getTile(Position(x, y, 7)));

    // The answers of one thread alone, each from a fresh cache; both kinds
    // of answer occur, so a worker reading a wrong bit is seen.
    constexpr int Floors = 8;
    std::vector<std::array<bool, Floors * 2>> expected(tiles.size());
    int covered = 0, complete = 0, open = 0;
    for (size_t i = 0; i < tiles.size(); ++i)
        for (int first = 0; first < Floors; ++first) {
            tiles[i]->isCompletelyCovered(uint8_t(first), true);
            expected[i][size_t(first) * 2] = tiles[i]->isCovered(int8_t(first));
            tiles[i]->isCompletelyCovered(uint8_t(first), true);
            expected[i][size_t(first) * 2 + 1] = tiles[i]->isCompletelyCovered(uint8_t(first), false);
            covered += expected[i][size_t(first) * 2];
            complete += expected[i][size_t(first) * 2 + 1];
            open += !expected[i][size_t(first) * 2];
        }
    ASSERT_GT(covered, complete);
    ASSERT_GT(complete, 0);
    ASSERT_GT(open, 0);
    for (const TilePtr& tile : tiles)
        tile->isCompletelyCovered(0, true);

    constexpr int Workers = 4, Rounds = 60;
    std::atomic<int> mismatches{0};
    std::barrier start(Workers + 1);
    std::vector<std::thread> workers;
    for (int w = 0; w < Workers; ++w)
        workers.emplace_back([&, w] {
            start.arrive_and_wait();
            for (int round = 0; round < Rounds; ++round)
                for (size_t i = 0; i < tiles.size(); ++i) {
                    const int first = (round + w + int(i)) % Floors;
                    // Half the workers ask the complete test first.
                    const bool c = w % 2 ? tiles[i]->isCompletelyCovered(uint8_t(first), false) : false;
                    const bool v = tiles[i]->isCovered(int8_t(first));
                    const bool k = w % 2 ? c : tiles[i]->isCompletelyCovered(uint8_t(first), false);
                    if (v != expected[i][size_t(first) * 2] || k != expected[i][size_t(first) * 2 + 1])
                        ++mismatches;
                }
        });
    start.arrive_and_wait();
    // The logic thread resets the caches meanwhile, as a view rebuild does.
    for (int round = 0; round < Rounds; ++round)
        for (size_t i = 0; i < tiles.size(); i += 3)
            tiles[i]->isCompletelyCovered(uint8_t(round % Floors), true);
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST_F(TileThreads, TextsChangeOnlyWhereTheyAreDrawn)
{
    auto tile = tileWith({item(Ground)});
    tile->setText("first", Color::green);
    tile->setTimer(60000, Color::red);

    std::atomic<bool> done{false};
    std::atomic<int> passes{0};
    std::thread foreground([&] {
        DrawPoolManager::setCurrentType(DrawPoolType::FOREGROUND_MAP);
        while (!done.load()) {
            g_mapTextDispatcher.poll();
            tile->drawTexts(Point(100, 100));
            ++passes;
        }
        g_mapTextDispatcher.poll();
        DrawPoolManager::resetCurrentType();
    });
    for (int i = 0; i < 500; ++i) {
        tile->setText("text " + std::to_string(i), i % 2 ? Color::green : Color::blue);
        tile->setTimer(1000 + i, Color::red);
        EXPECT_EQ(tile->getText(), "text " + std::to_string(i)) << "answered at once on the logic thread";
        EXPECT_EQ(tile->getTimer(), 1000 + i);
        if (i % 50 == 0)
            std::this_thread::yield();
    }
    while (passes.load() < 10)
        std::this_thread::yield();
    done = true;
    foreground.join();
}
