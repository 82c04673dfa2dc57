// Tiles asked from other threads, as the map view asks them: the covering
// caches from pool workers while the logic thread resets them, and tile
// texts drawn by the foreground pass's worker, which alone polls the
// map-text dispatcher, while the logic thread keeps setting them.
#include <gtest/gtest.h>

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

TEST_F(TileThreads, CoveringCachesFromFourWorkers)
{
    std::vector<TilePtr> tiles;
    for (int z = 1; z <= 14; ++z)
        for (int x = 0; x < 4; ++x)
            tiles.push_back(tileWith({item(Ground), item(x % 2 ? Lamp : Plain)}, Position(100 + x, 100, uint8_t(z))));

    // The answers of one thread alone.
    std::vector<std::vector<char>> expected(tiles.size());
    for (size_t i = 0; i < tiles.size(); ++i)
        for (int first = 0; first <= 15; ++first) {
            expected[i].push_back(tiles[i]->isCovered(int8_t(first)));
            expected[i].push_back(tiles[i]->isCompletelyCovered(uint8_t(first), true));
        }

    constexpr int Workers = 4, Rounds = 200;
    std::atomic<int> mismatches{0};
    std::barrier start(Workers + 1);
    std::vector<std::thread> workers;
    for (int w = 0; w < Workers; ++w)
        workers.emplace_back([&, w] {
            start.arrive_and_wait();
            for (int round = 0; round < Rounds; ++round)
                for (size_t i = 0; i < tiles.size(); ++i) {
                    const int first = (round + w + int(i)) % 16;
                    if (tiles[i]->isCovered(int8_t(first)) != bool(expected[i][size_t(first) * 2]) ||
                        tiles[i]->isCompletelyCovered(uint8_t(first), false) != bool(expected[i][size_t(first) * 2 + 1]))
                        ++mismatches;
                }
        });
    start.arrive_and_wait();
    // The logic thread resets the caches meanwhile, as a view rebuild does.
    for (int round = 0; round < Rounds; ++round)
        for (const auto& tile : tiles)
            tile->isCompletelyCovered(uint8_t(round % 16), true);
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
    EXPECT_GT(passes.load(), 0);
}
