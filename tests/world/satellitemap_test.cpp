// The satellite map: chunk files made by tests/world/chunks.py (bitmaps of
// ImageMagick and of Python, compressed by xz) decoded to the pixels
// ImageMagick reads from them; the refused files and their messages; the
// name rules and the index of a folder; and the order and places of the
// chunks a draw records.
#include <gtest/gtest.h>

#include <lzma.h>

#include <filesystem>

#include "graphics/image.h"
#include "graphics/texture.h"
#include "minimapkit.h"
#include "world/minimap/satellitemap.h"
#include "support/paths.h"

namespace {


// The fixture files, made once for the whole suite.
dvtest::TempDir* g_chunkDir = nullptr;

class Satellite : public minimapkit::Minimaps
{
protected:
    static void SetUpTestSuite()
    {
        g_chunkDir = new dvtest::TempDir("chunks");
        const auto done =
            dvtest::runProgram({"/usr/bin/python3", dvtest::sourceDir() + "/tests/world/chunks.py", g_chunkDir->string()});
        ASSERT_TRUE(done.ok()) << done.err;
    }
    static void TearDownTestSuite()
    {
        delete g_chunkDir;
        g_chunkDir = nullptr;
    }
    void SetUp() override
    {
        minimapkit::Minimaps::SetUp();
        ASSERT_TRUE(g_resources.addSearchPath(g_chunkDir->string()));
    }
    void TearDown() override
    {
        g_satelliteMap.clear();
        minimapkit::Minimaps::TearDown();
    }
    static std::string fixture(const std::string& name) { return dvtest::readFile(*g_chunkDir / name); }
    // A chunk file of the fixtures copied under a name into a folder of the test.
    void place(const std::string& folder, const std::string& name, const std::string& chunk)
    {
        std::filesystem::create_directories(dir / folder);
        std::filesystem::copy_file(*g_chunkDir / chunk, dir / folder / name);
    }
    static std::string pixels(const Image& image)
    {
        return std::string(reinterpret_cast<const char*>(image.getPixelData()), image.getPixels().size());
    }
};

} // namespace

TEST_F(Satellite, ChunksDecodeToThePixelsImageMagickReads)
{
    struct Case
    {
        const char* name;
        int width, height, bitsPerPixel, compression; // the bitmap header, to check the fixture
        bool chunk;                                    // compressed, else the plain bitmap
    };
    const Case cases[] = {
        {"im24", 512, 512, 24, 0, true},        {"im32", 512, 512, 32, 3, true},
        {"py24top", 512, -512, 24, 0, true},    {"py32masks", 512, 512, 32, 3, true},
        {"py24small", 3, -2, 24, 0, false},     {"py32plain", 5, 3, 32, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bmp = fixture(std::string(c.name) + ".bmp");
        ASSERT_GE(bmp.size(), 54u);
        int32_t width, height;
        uint16_t bits;
        uint32_t compression;
        std::memcpy(&width, bmp.data() + 18, 4);
        std::memcpy(&height, bmp.data() + 22, 4);
        std::memcpy(&bits, bmp.data() + 28, 2);
        std::memcpy(&compression, bmp.data() + 30, 4);
        ASSERT_EQ(std::tuple(width, height, int(bits), int(compression)),
                  std::tuple(c.width, c.height, c.bitsPerPixel, c.compression));

        const std::string bitmap =
            c.chunk ? SatelliteMap::decompressChunk(fixture(std::string(c.name) + ".chunk")) : bmp;
        EXPECT_EQ(bitmap, bmp);
        const auto image = SatelliteMap::decodeBitmap(bitmap);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->getSize(), Size(c.width, std::abs(c.height)));
        EXPECT_TRUE(pixels(*image) == fixture(std::string(c.name) + ".rgba")) << "pixels differ from ImageMagick's";
    }
    const auto texture = g_satelliteMap.loadChunkTexture({"/im32.chunk", nullptr, false});
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->getSize(), Size(512, 512));
    EXPECT_FALSE(texture->hasFlag(Texture::BUILD_MIPMAPS));
    EXPECT_FALSE(texture->hasFlag(Texture::COMPRESS));
    EXPECT_TRUE(takeLogged().empty());
}

TEST_F(Satellite, RefusedChunksAreLoggedAndGiveNoTexture)
{
    struct Case
    {
        const char* file;
        std::string message; // empty: none
    };
    const Case cases[] = {
        {"/dict128.chunk", fmt::format("SatelliteMap: LZMA decompression error ({})", int(LZMA_MEMLIMIT_ERROR))},
        {"/comp1.chunk", "SatelliteMap: unsupported BMP compression 1"},
        {"/bf24.chunk", "SatelliteMap: BI_BITFIELDS only supported for 32-bpp"},
        {"/short.chunk", ""},
        {"/truncated.chunk", ""},
        {"/broken.chunk", fmt::format("SatelliteMap: LZMA decompression error ({})", int(LZMA_DATA_ERROR))},
        {"/huge.chunk", "SatelliteMap: decompressed size exceeds limit, aborting 'chunk'"},
        {"/small256.chunk", "SatelliteMap: chunk '/small256.chunk' has unexpected size 256x256 (expected 512x512), skipping"},
    };
    ASSERT_EQ(fixture("short.chunk").size(), 45u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_FALSE(g_satelliteMap.loadChunkTexture({c.file, nullptr, false}));
        const auto lines = takeLogged();
        if (c.message.empty())
            EXPECT_TRUE(lines.empty());
        else
            EXPECT_EQ(lines, std::vector<std::string>{c.message});
    }
    EXPECT_FALSE(g_satelliteMap.loadChunkTexture({"/none.chunk", nullptr, false}));
    const auto lines = takeLogged();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("SatelliteMap: cannot read '/none.chunk': unable to open file")) << lines[0];
}

TEST_F(Satellite, NameRules)
{
    struct Case
    {
        const char* name;
        bool accepted;
        ChunkKey key;
        bool satellite;
    };
    const Case cases[] = {
        {"satellite-16-1000-1000-7-a.bmp.lzma", true, {16, 1000, 1000, 7}, true},
        {"minimap-64-0-3-15.bmp.lzma", true, {64, 0, 3, 15}, false},
        {"satellite-32--4-+5-0-x.bmp.lzma", true, {32, -4, 5, 0}, true},
        {"satellite-32- 4-5-0.bmp.lzma", true, {32, 4, 5, 0}, true},
        {"satellite-32-1-2-3.png", false, {}, false},
        {"satellite-48-1000-1000-7-a.bmp.lzma", false, {}, false},
        {"satellite-16-1000-1000-16-a.bmp.lzma", false, {}, false},
        {"satellite-16-1000-1000--1.bmp.lzma", false, {}, false},
        {"surface-16-1-1-7.bmp.lzma", false, {}, false},
        {"Satellite-16-1-1-7.bmp.lzma", false, {}, false},
        {"satellitexxxxxxx-16-1-1-7.bmp.lzma", false, {}, false},
        {"satellite-16-1-1.bmp.lzma", false, {}, false},
        {"satellite-16-99999999999-1-7.bmp.lzma", false, {}, false},
        {".bmp.lzma", false, {}, false},
    };
    for (const Case& c : cases) {
        ChunkKey key{1, 2, 3, 4};
        bool satellite = !c.satellite;
        EXPECT_EQ(SatelliteMap::parseChunkName(c.name, key, satellite), c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_EQ(key, c.key) << c.name;
            EXPECT_EQ(satellite, c.satellite) << c.name;
        }
    }
}

TEST_F(Satellite, AFolderIsIndexedByFloorOnce)
{
    place("sat", "satellite-16-1000-1000-7-a.bmp.lzma", "im24.chunk");
    place("sat", "satellite-48-1000-1000-7-a.bmp.lzma", "im24.chunk");
    place("sat", "satellite-16-1000-1000-16-a.bmp.lzma", "im24.chunk");
    place("sat", "satellite-32-10-10-8.bmp.lzma", "im24.chunk");
    place("sat", "minimap-64-0-0-9.bmp.lzma", "im24.chunk");
    place("sat", "notes.txt", "im24.chunk");
    EXPECT_EQ(g_satelliteMap.loadFloors("/sat", 0, 7), 1);
    EXPECT_EQ(g_satelliteMap.loadFloors("/sat", 0, 7), 0);
    const ChunkKey key{16, 1000, 1000, 7};
    ASSERT_TRUE(g_satelliteMap.getSatelliteFloors().contains(716));
    EXPECT_EQ(g_satelliteMap.getSatelliteFloors().at(716), std::vector<ChunkKey>{key});
    EXPECT_EQ(g_satelliteMap.getSatelliteChunks().at(key).path, "/sat/satellite-16-1000-1000-7-a.bmp.lzma");
    EXPECT_TRUE(g_satelliteMap.hasChunksForFloor(7));
    EXPECT_FALSE(g_satelliteMap.hasChunksForFloor(8));
    EXPECT_TRUE(g_satelliteMap.hasChunksForView(3));

    EXPECT_EQ(g_satelliteMap.loadFloors("/sat", 8, 15), 2);
    EXPECT_TRUE(g_satelliteMap.hasChunksForFloor(8));
    EXPECT_FALSE(g_satelliteMap.hasChunksForView(8)) << "floors below 7 never count for the view";
    EXPECT_TRUE(g_satelliteMap.hasMinimapChunksForFloor(9));
    EXPECT_FALSE(g_satelliteMap.hasMinimapChunksForFloor(8));
    EXPECT_EQ(g_satelliteMap.getSatelliteChunks().size(), 2u);
    EXPECT_EQ(g_satelliteMap.getMinimapChunks().size(), 1u);

    // Another folder replaces the index; loadDirectory starts over.
    place("other", "satellite-64-0-0-6.bmp.lzma", "im24.chunk");
    EXPECT_EQ(g_satelliteMap.loadFloors("/other", 0, 15), 1);
    EXPECT_FALSE(g_satelliteMap.hasChunksForFloor(7));
    EXPECT_EQ(g_satelliteMap.loadDirectory("/sat"), 3);
    EXPECT_EQ(g_satelliteMap.loadDirectory("/sat"), 3);
    g_satelliteMap.clear();
    EXPECT_FALSE(g_satelliteMap.hasChunksForView(0));
    EXPECT_TRUE(takeLogged().empty());
}

TEST_F(Satellite, LevelsOfDetail)
{
    struct Case
    {
        float scale;
        int lod;
        std::vector<int> levels;
    };
    for (const Case& c : {Case{2.0f, 16, {32, 16}}, {4.0f, 16, {32, 16}}, {1.5f, 32, {64, 32}}, {1.0f, 32, {64, 32}},
                          {0.5f, 64, {64}}, {0.99f, 64, {64}}}) {
        EXPECT_EQ(SatelliteMap::chooseLod(c.scale), c.lod) << c.scale;
        EXPECT_EQ(SatelliteMap::levelList(c.scale), c.levels) << c.scale;
    }
}

TEST_F(Satellite, DrawsCoarseUnderFineAndDeeperFloorsFirst)
{
    // Camera square (1024, 1024) at the centre (99, 99) of a 200 x 200 rectangle.
    place("sat", "satellite-16-31-31-7.bmp.lzma", "im24.chunk");  // left (992-1024)*2+99 = 35
    place("sat", "satellite-32-32-32-7.bmp.lzma", "im24.chunk");  // 99
    place("sat", "satellite-64-0-0-7.bmp.lzma", "im24.chunk");    // at scale 0.5: (0-1024)/2+99 = -413
    place("sat", "satellite-16-40-31-7.bmp.lzma", "short.chunk"); // 611: off the rectangle, never read
    place("sat", "satellite-32-30-30-6.bmp.lzma", "im24.chunk");
    ASSERT_EQ(g_satelliteMap.loadDirectory("/sat"), 5);

    const Rect screen(0, 0, 200, 200);
    const Rect src(0, 0, 512, 512);
    const uint32_t white = Color::white.rgba();
    const Color half(1.0f, 1.0f, 1.0f, 0.5f);
    g_satelliteMap.draw(screen, {1024, 1024, 7}, 2.0f, half, 0.5f);
    Color sea(39, 76, 165, 255);
    sea.setAlpha(0.5f);
    EXPECT_EQ(minimapkit::drawn(takeAdded()), (std::vector<minimapkit::Drawn>{
                                       {"ADD_FILLED", screen, Rect(0, 0, -1, -1), screen, sea.rgba(), 1.0f},
                                       {"ADD_RECT", Rect(Point(99, 99), Point(1122, 1122)), src, screen, white, 1.0f},
                                       {"ADD_RECT", Rect(Point(35, 35), Point(546, 546)), src, screen, white, 1.0f},
                                   }));

    g_satelliteMap.draw(screen, {1024, 1024, 7}, 0.5f, Color::white, 0.5f);
    auto rects = take("ADD_RECT");
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].dest, Rect(Point(-413, -413), Point(98, 98)));

    // From floor 6: floor 7 first at the lower-floor opacity, then floor 6.
    g_satelliteMap.draw(screen, {1024, 1024, 6}, 1.0f, Color::white, 0.25f);
    const auto all = takeAdded();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].color, Color::black) << "black away from the sea floor";
    EXPECT_EQ(all[1].dest, Rect(Point(-925, -925), Point(98, 98))); // floor 7, lod 64
    EXPECT_EQ(all[2].dest, Rect(Point(99, 99), Point(610, 610)));   // floor 7, lod 32
    EXPECT_EQ(all[3].dest, Rect(Point(35, 35), Point(546, 546)));   // floor 6, lod 32
    EXPECT_FLOAT_EQ(all[1].opacity, 0.25f);
    EXPECT_FLOAT_EQ(all[2].opacity, 0.25f);
    EXPECT_FLOAT_EQ(all[3].opacity, 1.0f);
    EXPECT_FLOAT_EQ(g_drawPool.getCurrentPool()->getCurrentState().opacity, 1.0f);
    g_satelliteMap.draw(screen, {1024, 1024, 6}, 1.0f, Color::white, 0.0f);
    rects = take("ADD_RECT");
    ASSERT_EQ(rects.size(), 1u) << "no lower floor at opacity 0";

    // Under the surface floors only the background.
    g_satelliteMap.draw(screen, {1024, 1024, 8}, 1.0f, Color::white, 1.0f);
    EXPECT_EQ(take("ADD_FILLED").size(), 1u);
    g_satelliteMap.draw(screen, {1024, 1024, 8}, 1.0f, Color::white, 1.0f);
    EXPECT_EQ(take("ADD_RECT").size(), 0u);
    EXPECT_TRUE(takeLogged().empty()) << "the chunk off the rectangle was never read";
}

TEST_F(Satellite, AFailedChunkIsLoggedOnceAndNeverRetried)
{
    place("sat", "satellite-32-32-32-7.bmp.lzma", "small256.chunk");
    place("sat", "minimap-32-32-32-9.bmp.lzma", "comp1.chunk");
    place("sat", "minimap-32-30-30-9.bmp.lzma", "im32.chunk");
    ASSERT_EQ(g_satelliteMap.loadDirectory("/sat"), 3);
    const Rect screen(0, 0, 200, 200);
    for (int frame = 0; frame < 3; ++frame) {
        g_satelliteMap.draw(screen, {1024, 1024, 7}, 1.0f, Color::white, 1.0f);
        g_satelliteMap.drawMinimapChunks(screen, {1024, 1024, 9}, 1.0f, Color::white);
    }
    EXPECT_EQ(takeLogged(),
              (std::vector<std::string>{
                  "SatelliteMap: chunk '/sat/satellite-32-32-32-7.bmp.lzma' has unexpected size 256x256 (expected "
                  "512x512), skipping",
                  "SatelliteMap: failed to load chunk '/sat/satellite-32-32-32-7.bmp.lzma'",
                  "SatelliteMap: unsupported BMP compression 1",
                  "SatelliteMap: failed to load minimap chunk '/sat/minimap-32-32-32-9.bmp.lzma'",
              }));
    const auto rects = take("ADD_RECT");
    ASSERT_EQ(rects.size(), 3u) << "the good minimap chunk, every frame";
    EXPECT_EQ(rects[0].dest, Rect(Point(35, 35), Point(546, 546)));
    EXPECT_TRUE(g_satelliteMap.getSatelliteChunks().begin()->second.failed);
}
