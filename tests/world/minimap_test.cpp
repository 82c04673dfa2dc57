// The minimap's squares: what a tile of real items stores, the tables by
// floor and block key, and a path-finding reader on another thread while
// the logic thread updates, loads, imports and cleans.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "minimapkit.h"
#include "tilekit.h"

namespace {

// Items 100 to 106.
const char* TileRecords = R"([
  {"attrs": [["ground", 150], ["minimapColor", 40]]},
  {"attrs": [["ground", 151], ["minimapColor", 210]]},
  {"attrs": [["ground", 2541]]},
  {"attrs": [["onBottom"], ["notWalkable"], ["minimapColor", 86]]},
  {"attrs": [["notPathable"]]},
  {"attrs": [["notPathable"], ["notWalkable"]]},
  {"attrs": [["ground", 0]]},
  {"category": 1},
  {"category": 2},
  {"category": 2},
  {"category": 3}
])";

class MinimapSquares : public minimapkit::MinimapsOn<tilekit::TileWorld>
{
protected:
    void SetUp() override
    {
        // The base fixture has to be set up before loadThings can run. The counts follow the
        // records: items 100 to 106 are the first seven, then come one record of category 1, two
        // of category 2 and one of category 3. A failed assertion here keeps the test body from
        // running.
        MinimapsOn::SetUp();
        ASSERT_TRUE(loadThings({106, 1, 2, 1}, TileRecords));
    }
};

} // namespace

TEST_F(MinimapSquares, ATileStoresItsColourWalkFlagsAndSpeed)
{
    struct Case
    {
        std::vector<int> items;
        // Flags, colour and speed, in that order. The flags add 1 for seen, 2 for not pathable and
        // 4 for not walkable, so item 105 on ground 100 gives 1 + 2 + 4 = 7.
        MinimapTile stored;
        bool creature = false;
    };
    // The speed is the ground's value in tens, rounded up: 150 gives 15, 151 gives 16 and 2541
    // gives 255, the most a byte holds. Colour 255 means that no item gave one.
    const Case cases[] = {
        {{100}, {1, 40, 15}},
        {{101}, {1, 210, 16}},
        {{100}, {1, 40, 15}, true}, // creatures do not count
        {{100, 104}, {3, 40, 15}},
        {{100, 105}, {7, 40, 15}},
        {{100, 103}, {5, 86, 15}}, // the colour from the top down
        {{102}, {1, 255, 255}},
        {{106}, {1, 255, 0}},
        {{}, {5, 255, 10}}, // no ground: not walkable, speed 100
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // A step of 70 is more than a block's 64 squares, so each case gets a block of its own and
        // wasSeen cannot be left over from an earlier case. The remainders of x and y differ too,
        // as in 36 and 8 for the first case, so swapped coordinates would show.
        const Position p(int(100 + 70 * i), int(200 + i), 7);
        EXPECT_EQ(g_minimap.getTile(p), MinimapTile{}) << "never seen before";
        std::vector<ThingPtr> things;
        for (const int id : c.items)
            things.push_back(item(uint16_t(id)));
        if (c.creature)
            things.push_back(creature(7));
        g_minimap.updateTile(p, tileWith(things, p));
        EXPECT_EQ(g_minimap.getTile(p), c.stored) << "case " << i;
        const MinimapBlockPtr block = g_minimap.getBlock(p);
        EXPECT_TRUE(block->wasSeen());
        EXPECT_EQ(block->getTile(p.x % 64, p.y % 64), c.stored);
        // A null tile does not bring back the default square: it stores flags 2 + 4 without the
        // seen bit.
        g_minimap.updateTile(p, nullptr);
        EXPECT_EQ(g_minimap.getTile(p), (MinimapTile{6, 255, 10})) << "a cleaned tile";
    }
}

TEST_F(MinimapSquares, BlocksByFloorAndKey)
{
    const Position p(65535, 65535, 15);
    // Looking up a square without a block gives a null block and the default tile.
    EXPECT_EQ(g_minimap.getTileAndBlock(p), std::pair(MinimapBlockPtr(), MinimapTile{}));
    g_minimap.updateTile(p, tileWith({item(101)}, p));
    const auto [block, tile] = g_minimap.getTileAndBlock(p);
    EXPECT_EQ(block, g_minimap.getBlock({65472, 65472, 15}));
    EXPECT_EQ(tile, (MinimapTile{1, 210, 16}));
    EXPECT_TRUE(g_minimap.hasBlock({65472, 65500, 15}));
    EXPECT_FALSE(g_minimap.hasBlock({65472, 65500, 14}));
    // The key is the block's row times 1024 plus its column. For (130, 64) that is 1 * 1024 + 2 =
    // 1026, and the last block has row and column 1023.
    EXPECT_EQ(Minimap::blockKey(p), 1023u * 1024 + 1023);
    EXPECT_EQ(Minimap::blockKey({130, 64, 0}), 1026u);

    // Squares no block can hold are not stored.
    for (const Position& outside : {Position(-1, 5, 7), Position(5, -64, 7), Position(65536, 0, 7), Position(0, 0, 16)}) {
        g_minimap.updateTile(outside, tileWith({item(100)}, outside));
        EXPECT_FALSE(g_minimap.getBlock(outside)) << outside.toString();
        EXPECT_FALSE(g_minimap.hasBlock(outside)) << outside.toString();
        EXPECT_EQ(g_minimap.getTile(outside), MinimapTile{}) << outside.toString();
        EXPECT_EQ(g_minimap.getTileAndBlock(outside).second, MinimapTile{}) << outside.toString();
    }
    // Integer division rounds towards zero, so -1 / 64 is 0: without a range check, x -1 would
    // have landed in this block.
    EXPECT_FALSE(g_minimap.hasBlock({0, 0, 7}));

    // Tables for the configured floors only.
    g_gameConfig.setMapMaxZ(3);
    // The floor tables follow the configuration at the time of init, so init comes after
    // setMapMaxZ.
    g_minimap.init();
    g_minimap.clean();
    g_minimap.updateTile({10, 10, 4}, nullptr);
    EXPECT_FALSE(g_minimap.hasBlock({10, 10, 4}));
    // Even a null tile makes the block, which is why hasBlock can tell a stored floor from an
    // ignored one.
    g_minimap.updateTile({10, 10, 3}, nullptr);
    EXPECT_TRUE(g_minimap.hasBlock({10, 10, 3}));
    g_minimap.terminate();
    EXPECT_FALSE(g_minimap.hasBlock({10, 10, 3}));
    // The configuration and the minimap are globals, so the sixteen floors are put back for the
    // tests that follow.
    g_gameConfig.setMapMaxZ(15);
    g_minimap.init();
}

TEST_F(MinimapSquares, APathFinderReadsWhileTheLogicThreadWrites)
{
    const Position first(60, 60, 7); // four blocks around (64, 64)
    writeQvmm("m.qvmm", {{"records",
                          {{{"x", 64}, {"y", 64}, {"z", 7}, {"tiles", {{0, 1, 40, 15}, {65, 1, 40, 15}}}}}}});
    dvtest::sh("/usr/bin/python3 -c \"from PIL import Image; Image.new('RGBA', (8, 8), (255, 0, 0, 255)).save('" +
               (dir / "red.png").string() + "')\"");
    const TilePtr ground = tileWith({item(100)}, first);
    // The states a square can be in: untouched, ground 100 from the game or the file, cleaned, and
    // imported red, whose colour is 5 * 36 = 180. A mix of two writes, such as {1, 255, 10}, is
    // not among them and counts as torn.
    const MinimapTile allowed[] = {{}, {1, 40, 15}, {6, 255, 10}, {0, 180, 10}};

    std::atomic<bool> stop{false};
    std::atomic<int> reads{0}, torn{0};
    std::thread reader([&] {
        while (!stop.load(std::memory_order_relaxed)) {
            for (int dy = 0; dy < 8; ++dy) {
                for (int dx = 0; dx < 8; ++dx) {
                    const auto [block, tile] = g_minimap.getTileAndBlock(first.translated(dx, dy));
                    if (std::find(std::begin(allowed), std::end(allowed), tile) == std::end(allowed))
                        torn.fetch_add(1, std::memory_order_relaxed);
                    if (block)
                        reads.fetch_add(1, std::memory_order_relaxed);
                }
            }
        }
    });
    // At least 40 rounds, and on until the reader has read some blocks (a
    // busy machine may start it late).
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The parity of dx + dy + round swaps ground and null on each square from one round to the
    // next, so the reader meets changing values.
    for (int round = 0; round < 40 || (reads.load() == 0 && std::chrono::steady_clock::now() < end); ++round) {
        for (int dy = 0; dy < 8; ++dy)
            for (int dx = 0; dx < 8; ++dx)
                g_minimap.updateTile(first.translated(dx, dy), (dx + dy + round) % 2 ? ground : nullptr);
        ASSERT_TRUE(g_minimap.loadQvmm("/m.qvmm"));
        ASSERT_TRUE(g_minimap.loadImage("/red.png", first, 1.0f));
        // Cleaning drops blocks while the reader may still hold one, and the next round has to
        // make them again.
        if (round % 3 == 0)
            g_minimap.clean();
    }
    stop = true;
    // The counters are final only after the join, and the reader must be told to stop first or the
    // join would never return.
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(reads.load(), 0);
    EXPECT_TRUE(takeLogged().empty());
}
