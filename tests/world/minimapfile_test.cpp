// The minimap's files against tests/world/qvmm.py, a reader and writer of
// the QVMM layout on Python's struct and zlib: loading its files, its reading
// of our saves, the round trip, and the broken files; and the colour import
// from PNG files written by PIL, with the quantisation done in Python.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "base/resources/resourcemanager.h"
#include "minimapkit.h"

using nlohmann::json;

namespace {

class QvmmFiles : public minimapkit::Minimaps
{
protected:
    // A block record of the write recipe.
    static json record(int x, int y, int z, json tiles) { return {{"x", x}, {"y", y}, {"z", z}, {"tiles", tiles}}; }
    // The square of a record's tile index.
    static Position square(int x, int y, int z, int index) { return {x + index % 64, y + index / 64, uint8_t(z)}; }
    // Flags, colour and speed in the order the recipes use after the index, so that a stored
    // square can be compared with a recipe row directly.
    static json tileOf(const MinimapTile& t) { return {t.flags, t.color, t.speed}; }
};

// Each row is an index in the block, then flags, colour and speed. Indices run along x first: 0,
// 65 and 4095 are the squares (0, 0), (1, 1) and (63, 63), so both ends of the block are covered.
const json FirstTiles = json::array({{0, 1, 40, 15}, {65, 5, 255, 16}, {4095, 7, 210, 25}});
// Index 100 is square (36, 1). Index 2000 is (16, 31); it has a colour but no seen bit, and must
// still survive loading and saving.
const json SecondTiles = json::array({{100, 3, 1, 10}, {2000, 0, 215, 255}});
const json ThirdTiles = json::array({{7, 1, 0, 1}});

} // namespace

TEST_F(QvmmFiles, APythonFileLoadsIntoItsTiles)
{
    // Besides an ordinary block, the file holds the first block of floor 0 and the last block of
    // floor 15, the two ends of what the tables can hold.
    writeQvmm("a.qvmm", {{"records", {record(64, 128, 7, FirstTiles), record(0, 0, 0, SecondTiles),
                                      record(65472, 65472, 15, ThirdTiles)}}});
    ASSERT_TRUE(g_minimap.loadQvmm("/a.qvmm"));
    EXPECT_TRUE(takeLogged().empty());
    struct Block
    {
        int x, y, z;
        // A reference is enough because the rows live as long as the program.
        const json& tiles;
    };
    for (const Block& b : {Block{64, 128, 7, FirstTiles}, {0, 0, 0, SecondTiles}, {65472, 65472, 15, ThirdTiles}}) {
        const Position first(b.x, b.y, uint8_t(b.z));
        ASSERT_TRUE(g_minimap.hasBlock(first)) << first.toString();
        const MinimapBlockPtr block = g_minimap.getBlock(first);
        EXPECT_TRUE(block->wasSeen());
        // A loaded block has to be stale, or its colours would not reach the picture on the next
        // update.
        EXPECT_TRUE(block->mustUpdate());
        int stored = 0;
        // Counting the squares that differ from the default catches stray writes, which the check
        // of the listed squares alone would miss. It works because no row in the tables equals the
        // default tile.
        for (int i = 0; i < MinimapBlock::TILES; ++i) {
            const MinimapTile tile = g_minimap.getTile(square(b.x, b.y, b.z, i));
            if (tile != MinimapTile{})
                ++stored;
        }
        EXPECT_EQ(stored, int(b.tiles.size())) << first.toString();
        for (const json& t : b.tiles)
            EXPECT_EQ(tileOf(g_minimap.getTile(square(b.x, b.y, b.z, t[0]))), json({t[1], t[2], t[3]}))
                << first.toString() << " index " << t[0];
    }
    EXPECT_FALSE(g_minimap.hasBlock({64, 128, 6}));
    EXPECT_EQ(g_minimap.getTile({64, 128, 6}), MinimapTile{});
}

TEST_F(QvmmFiles, OurSaveReadsInPythonAsTheSameBlocksWithoutImportedOnes)
{
    writeQvmm("a.qvmm", {{"records", {record(64, 128, 7, FirstTiles), record(0, 0, 0, SecondTiles)}}});
    ASSERT_TRUE(g_minimap.loadQvmm("/a.qvmm"));
    // A block only an image import made is not worth saving.
    dvtest::sh("/usr/bin/python3 -c \"from PIL import Image; Image.new('RGBA', (2, 2), (255, 0, 0, 255)).save('" +
               (dir / "red.png").string() + "')\"");
    // The import gives colours without the seen bit, and a block without a seen square is left out
    // of the save. The two blocks expected below show it.
    ASSERT_TRUE(g_minimap.loadImage("/red.png", {640, 640, 7}, 1.0f));
    ASSERT_TRUE(g_minimap.hasBlock({640, 640, 7}));
    // The save hands back no result here, so a failure would be noticed only in the log.
    g_minimap.saveQvmm("/saved.qvmm");
    EXPECT_TRUE(takeLogged().empty());

    // The results come in the order of the names: our save first, then the file written by Python.
    const json files = readQvmm({"saved.qvmm", "a.qvmm"});
    ASSERT_EQ(files.size(), 2u);
    const json& saved = files[0];
    EXPECT_EQ(saved["signature"], "QVMM");
    EXPECT_EQ(saved["start"], 22);
    EXPECT_EQ(saved["version"], 1);
    EXPECT_EQ(saved["flags"], 0);
    EXPECT_EQ(saved["description"], "QVMM 1.0");
    EXPECT_TRUE(saved["end"]);
    EXPECT_EQ(saved["trailing"], 0);
    const json& written = files[1];
    ASSERT_EQ(saved["blocks"].size(), 2u);
    // Floor 0 first; the compressed bytes are zlib's at level 3, as Python makes them.
    EXPECT_EQ(saved["blocks"][0], written["blocks"][1]);
    // The indices are crossed because the recipe listed floor 7 before floor 0, while the save
    // goes up by floor.
    EXPECT_EQ(saved["blocks"][1], written["blocks"][0]);
}

TEST_F(QvmmFiles, SaveLoadSaveReproducesEverySeenBlock)
{
    json records = json::array();
    // Block columns go in steps of 37, rows in steps of 11, and each record has its own floor from
    // 0 to 11. The squares i and 4000 - i get values that depend on i, so exchanged blocks or rows
    // would not compare equal.
    for (int i = 0; i < 12; ++i)
        records.push_back(record(64 * (i * 37 % 1024), 64 * (i * 11), i % 16,
                                 json::array({{i, 1, i * 17 % 216, i + 1}, {4000 - i, 5, 255, 100}})));
    writeQvmm("a.qvmm", {{"records", records}});
    ASSERT_TRUE(g_minimap.loadQvmm("/a.qvmm"));
    g_minimap.saveQvmm("/first.qvmm");
    // Without this the second load would write over blocks that are still there, and a block lost
    // in the first save would go unnoticed. The first record lies at (0, 0, 0), which is why that
    // block is checked next.
    g_minimap.clean();
    EXPECT_FALSE(g_minimap.hasBlock({0, 0, 0}));
    ASSERT_TRUE(g_minimap.loadQvmm("/first.qvmm"));
    g_minimap.saveQvmm("/second.qvmm");
    EXPECT_TRUE(takeLogged().empty());

    // Blocks are compared by floor, row and column, so the order in which a file lists them does
    // not matter.
    const auto sorted = [](json blocks) {
        std::sort(blocks.begin(), blocks.end(), [](const json& a, const json& b) {
            return std::tuple(a["z"], a["y"], a["x"]) < std::tuple(b["z"], b["y"], b["x"]);
        });
        return blocks;
    };
    const json files = readQvmm({"first.qvmm", "second.qvmm", "a.qvmm"});
    ASSERT_EQ(files.size(), 3u);
    const json first = sorted(files[0]["blocks"]);
    EXPECT_EQ(first.size(), records.size());
    EXPECT_EQ(first, sorted(files[1]["blocks"]));
    EXPECT_EQ(first, sorted(files[2]["blocks"]));
}

TEST_F(QvmmFiles, BrokenFilesKeepTheBlocksReadBeforeTheFault)
{
    // The faulty record, where there is one, sits between these two at x 64. The squares of this
    // one show what was read before the fault, those of the other whether reading went on.
    const json before = record(0, 0, 7, FirstTiles);
    const json after = record(128, 0, 7, SecondTiles);
    // Data is given in hexadecimal, two digits a byte. In the same way, 12287 * 2 digits make a
    // block one byte short of 4096 squares * 3 bytes = 12288.
    const std::string zeros12305(12305 * 2, '0');
    struct Case
    {
        const char* what;
        json recipe;
        bool result;
        const char* message; // the error logged, empty for none
        bool keepsBefore, readsAfter;
    };
    // The faults fall into three groups. A bad header fails and loads nothing. A record with a
    // floor out of range or unusable data ends the loading there, quietly and with success, so the
    // record after it is not read. A file that runs out before its end record fails, but keeps the
    // blocks read up to then.
    const Case cases[] = {
        {"version 2", {{"version", 2}, {"records", {before}}}, false,
         "Failed to load QVMM minimap: QVMM version not supported", false, false},
        {"wrong signature", {{"signature", "QVMN"}, {"records", {before}}}, false,
         "Failed to load QVMM minimap: invalid QVMM file", false, false},
        {"floor 16 ends the loading", {{"records", {before, record(0, 0, 16, ThirdTiles), after}}}, true, "", true,
         false},
        {"truncated in the second record", {{"records", {before, after}}, {"truncate", -15}}, false,
         "", true, false},
        {"corrupt zlib data", {{"records", {before, {{"x", 64}, {"y", 0}, {"z", 7}, {"data", "789c0102030405"}}, after}}},
         true, "", true, false},
        {"inflates to 12287 bytes",
         {{"records", {before, {{"x", 64}, {"y", 0}, {"z", 7}, {"inflated", std::string(12287 * 2, 'a')}}, after}}},
         true, "", true, false},
        {"announces 12305 bytes", {{"records", {before, {{"x", 64}, {"y", 0}, {"z", 7}, {"data", zeros12305}}, after}}},
         true, "", true, false},
        {"no end record", {{"records", {before, after}}, {"end", false}}, false, "", true, true},
        {"start past the end", {{"start", 4000}, {"end", false}, {"truncate", 30}}, false, "", false, false},
    };
    json recipes;
    // The index goes into the file name, so each file can be found again, and one run of the
    // script writes them together.
    for (size_t i = 0; i < std::size(cases); ++i)
        recipes["bad" + std::to_string(i) + ".qvmm"] = cases[i].recipe;
    writeQvmm(recipes);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        // The minimap is shared by the cases, so blocks kept from the previous file would
        // otherwise pass for this one's.
        g_minimap.clean();
        EXPECT_EQ(g_minimap.loadQvmm("/bad" + std::to_string(i) + ".qvmm"), c.result);
        const auto lines = takeLogged();
        // An empty message together with a failed load does not mean silence: exactly one line is
        // expected, of which only the beginning is checked because the rest may vary.
        if (*c.message) {
            EXPECT_EQ(lines, std::vector<std::string>{c.message});
        } else if (c.result) {
            EXPECT_TRUE(lines.empty());
        } else {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_TRUE(lines[0].starts_with("Failed to load QVMM minimap: ")) << lines[0];
        }
        // These are indices 65 and 0 of the first table. The square checked in the later block is
        // index 100 of the second, at (128 + 36, 1).
        EXPECT_EQ(g_minimap.getTile({1, 1, 7}), (c.keepsBefore ? MinimapTile{5, 255, 16} : MinimapTile{}));
        EXPECT_EQ(g_minimap.getTile({0, 0, 7}), (c.keepsBefore ? MinimapTile{1, 40, 15} : MinimapTile{}));
        EXPECT_EQ(g_minimap.getTile({128 + 100 % 64, 100 / 64, 7}), (c.readsAfter ? MinimapTile{3, 1, 10} : MinimapTile{}));
        EXPECT_FALSE(g_minimap.hasBlock({64, 0, 7})) << "a broken record makes no block";
    }
}

TEST_F(QvmmFiles, AMissingFileAndAnUnwritableOneAreLogged)
{
    EXPECT_FALSE(g_minimap.loadQvmm("/none.qvmm"));
    // Taking the lines also empties the log, so the save below is judged by its own line alone.
    auto lines = takeLogged();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("Failed to load QVMM minimap: unable to open file")) << lines[0];
    EXPECT_NE(lines[0].find("none.qvmm"), std::string::npos) << lines[0];

    g_minimap.saveQvmm("/no/such/folder/m.qvmm");
    lines = takeLogged();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("Failed to save QVMM minimap: ")) << lines[0];
}

namespace {

// Pixels of a PNG written by PIL, and the squares an import should change:
// Python quantises each channel as the client does (float arithmetic,
// rounded to single precision step by step) and skips the key colour
// #3300cc and transparent pixels.
const char* ImportScript = R"py(
import struct, sys
from PIL import Image
path = sys.argv[1]
def f32(v): return struct.unpack('f', struct.pack('f', v))[0]
pixels = [(255, 0, 0, 255), (0x33, 0x00, 0xcc, 255), (10, 200, 90, 0), (51, 102, 153, 255),
          (0, 0, 0, 255), (255, 255, 255, 128), (100, 180, 220, 255), (250, 60, 5, 255),
          (52, 1, 205, 255), (204, 51, 0, 255), (1, 2, 3, 255), (153, 153, 153, 1)]
w, h = 4, 3
image = Image.new('RGBA', (w, h))
image.putdata(pixels)
image.save(path)
key = ((0x33 // 51) * 6 + 0 // 51) * 6 + 0xcc // 51
for n, given in enumerate(sys.argv[2:]):
    factor = f32(float(given))
    if factor <= f32(0.01): factor = 1.0
    for i in range(h):
        for j in range(w):
            r, g, b, a = pixels[i * w + j]
            q = [int(f32(f32(f32(c / 255.0) * factor) * 255.0)) & 0xFF for c in (r, g, b)]
            v = (q[0] // 51 * 6 + q[1] // 51) * 6 + q[2] // 51
            if v != key and a != 0:
                print(n, j, i, v)
)py";

} // namespace

TEST_F(QvmmFiles, AnImportColoursNeverSeenSquaresOnly)
{
    // Squares left of x 64 and right of it: the picture spans two blocks.
    const Position topLeft(62, 30, 7);
    // One square the game has shown already.
    writeQvmm("seen.qvmm", {{"records", {record(0, 0, 7, json::array({{31 * 64 + 63, 1, 12, 11}}))}}});
    // Factors up to 0.01 count as 1, so the first three must give the same colours. At 3, a
    // channel of 100 becomes about 300, of which only the low byte, about 44, is kept, so it falls
    // to step 0 instead of stopping at 255.
    const std::vector<float> factors{1.0f, 0.01f, 0.0f, 0.5f, 0.7f, 3.0f};
    std::vector<std::string> argv{"/usr/bin/python3", "-c", ImportScript, (dir / "p.png").string()};
    // The default format writes the shortest text that reads back as the same float, so Python
    // calculates with exactly the factor passed to loadImage.
    for (const float factor : factors)
        argv.push_back(fmt::format("{}", factor));
    const auto done = dvtest::runProgram(argv);
    ASSERT_TRUE(done.ok()) << done.err;
    // One map for each factor, from column and row of the picture to the colour. A pixel missing
    // from the map must leave its square alone: it was transparent or came out as the key colour,
    // 1 * 36 + 0 * 6 + 4 = 40. At factor 1 the pixel (52, 1, 205) is skipped too, because it falls
    // on the same steps.
    std::vector<std::map<std::pair<int, int>, int>> expected(factors.size());
    for (const std::string& line : dvtest::lines(done.out)) {
        size_t n;
        int j, i, v;
        ASSERT_EQ(std::sscanf(line.c_str(), "%zu %d %d %d", &n, &j, &i, &v), 4) << line;
        // The number is used as an index next, so a stray line of output must stop the test here.
        ASSERT_LT(n, factors.size());
        expected[n][{j, i}] = v;
    }
    for (size_t n = 0; n < factors.size(); ++n) {
        SCOPED_TRACE(factors[n]);
        // If the script printed nothing for a factor, the loop below would expect only untouched
        // squares and could pass without an import.
        ASSERT_FALSE(expected[n].empty());
        g_minimap.clean();
        // The seen square has to be there before the import, since that is what the import must
        // respect.
        ASSERT_TRUE(g_minimap.loadQvmm("/seen.qvmm"));
        ASSERT_TRUE(g_minimap.loadImage("/p.png", topLeft, factors[n]));
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 4; ++j) {
                const Position p = topLeft.translated(j, i);
                const auto it = expected[n].find({j, i});
                // This is pixel (1, 1) of the picture, white with alpha 128. At factor 1 it would
                // give colour 215, so keeping 12 shows that the seen bit protected the square.
                if (p == Position(63, 31, 7))
                    EXPECT_EQ(g_minimap.getTile(p), (MinimapTile{1, 12, 11})) << "the seen square keeps its colour";
                else if (it == expected[n].end())
                    EXPECT_EQ(g_minimap.getTile(p), MinimapTile{}) << j << "," << i;
                else
                    EXPECT_EQ(g_minimap.getTile(p), (MinimapTile{0, uint8_t(it->second), 10})) << j << "," << i;
            }
        }
        // This block exists through the import alone: its picture has to be rebuilt, yet it does
        // not count as seen.
        EXPECT_TRUE(g_minimap.getBlock({64, 30, 7})->mustUpdate());
        EXPECT_FALSE(g_minimap.getBlock({64, 30, 7})->wasSeen());
    }
    EXPECT_TRUE(takeLogged().empty());
}

TEST_F(QvmmFiles, AnImportOfAMissingOrBrokenPictureIsLogged)
{
    EXPECT_FALSE(g_minimap.loadImage("/missing", {0, 0, 7}, 1.0f));
    dvtest::writeFile(dir / "broken.png", "not a picture");
    EXPECT_FALSE(g_minimap.loadImage("/broken.png", {0, 0, 7}, 1.0f));
    const auto lines = takeLogged();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].starts_with("Failed to load QVMM minimap: unable to open file")) << lines[0];
    // The name was given without an extension, and the log shows that .png was added before the
    // file was opened.
    EXPECT_NE(lines[0].find("missing.png"), std::string::npos) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("Failed to load QVMM minimap: ")) << lines[1];
    // Neither failure may leave an empty block behind at the place of the import.
    EXPECT_FALSE(g_minimap.hasBlock({0, 0, 7}));
}
