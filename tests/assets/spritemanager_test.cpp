// Legacy sprite files and VXB files written by tools/make-assets.py, read
// through g_sprites and compared with the images the script decodes itself.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <sstream>
#include <thread>

#include "assetkit.h"
#include "assets/assetsgame.h"
#include "assets/spriteappearances.h"
#include "assets/spritemanager.h"
#include "graphics/image.h"
#include "lua/luainterface.h"

namespace {

using assetkit::makeAssets;

// What the generator says of one sprite id. The defaults stand for an id without an image: not
// present, not marked, no bytes.
struct Expected
{
    bool present = false;
    // Compared with the image's hasTransparentPixel().
    bool marked = false;
    std::string rgba;
};

// "id mark hex" / "id -" lines of the generator.
std::map<uint32_t, Expected> parseExpected(const std::string& out)
{
    std::map<uint32_t, Expected> all;
    for (const std::string& line : dvtest::lines(out)) {
        std::istringstream in(line);
        uint32_t id;
        std::string mark, hex;
        in >> id >> mark >> hex;
        // For a line such as "2 -" reading hex fails and leaves it empty, and the defaults of
        // Expected are stored. The id still gets an entry, so its absence is tested too.
        Expected e;
        if (mark != "-") {
            e.present = true;
            e.marked = mark == "1";
            // Two digits make one byte: "ff00" gives 0xFF and 0x00. The bound i + 1 leaves out a
            // lone last digit. The cast to char keeps the bit pattern of bytes above 127.
            for (size_t i = 0; i + 1 < hex.size(); i += 2)
                e.rgba.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
        }
        all[id] = e;
    }
    return all;
}

// Makes pixels comparable with the generator's bytes. Callers write EXPECT_TRUE(a == b), so that a
// mismatch does not print thousands of binary bytes.
std::string bytesOf(const ImagePtr& image)
{
    return std::string(image->getPixels().begin(), image->getPixels().end());
}

std::atomic<bool> asyncOn{false}; // the application flips it on its own thread
// Reads the flag at the moment of the call. A test therefore sets asyncOn first and calls
// loadSpr() or reloadFileHandles() after it.
bool asyncProbe() { return asyncOn; }

class Sprites : public ::testing::Test
{
protected:
    // The game info, the Lua state and the probe are globals shared by the tests of this process,
    // so they are put in a known state here before a test changes features, sprite size or
    // protocol.
    void SetUp() override
    {
        standInGameInfo().reset();
        assets::setAsyncTextureProbe(asyncProbe);
        asyncOn = false;
        g_lua.init();
        // The script's g_sprites table records the load callbacks in one string, in the order they
        // arrive. A test can thus see which kind of file was announced, under which name, and that
        // nothing else was.
        g_lua.runBuffer("events = '' g_sprites = {"
                        " onLoadSpr = function(f) events = events .. 'spr:' .. f .. ';' end,"
                        " onLoadVXBSpr = function(f) events = events .. 'vxb:' .. f .. ';' end }",
                        "sprites test");
    }
    void TearDown() override
    {
        // The global manager is ended first, while Lua and the probe are still in place. What a
        // test loaded must not reach the next one.
        g_sprites.terminate();
        g_lua.terminate();
        assets::setAsyncTextureProbe(nullptr);
        standInGameInfo().reset();
    }

    std::string events()
    {
        // getGlobal() leaves the string on the Lua stack and popString() takes it off, so the
        // stack is as before.
        g_lua.getGlobal("events");
        return g_lua.popString();
    }

    // Writes name from its JSON description; the images the script expects.
    std::map<uint32_t, Expected> spr(const std::string& name, const std::string& desc)
    {
        return parseExpected(makeAssets({"spr", resources.path(name), "-"}, desc));
    }

    // Asks for each id in the map, the ones without an image included. The ASSERT ends this helper
    // but not the calling test, which goes on with its next line.
    void expectImages(const std::map<uint32_t, Expected>& expected)
    {
        for (const auto& [id, want] : expected) {
            bool isLoading = false;
            const ImagePtr image = g_sprites.getSpriteImage(id, isLoading);
            // Separates the two reasons for a null image: false here means that the id has none,
            // true would mean that the handle was busy.
            EXPECT_FALSE(isLoading);
            ASSERT_EQ(bool(image), want.present) << "id " << id;
            if (!image)
                continue;
            EXPECT_TRUE(bytesOf(image) == want.rgba) << "id " << id;
            EXPECT_EQ(image->hasTransparentPixel(), want.marked) << "id " << id;
        }
    }

    // As a member it is built before SetUp() and destroyed after TearDown(), so the files outlive
    // the manager's use of them.
    assetkit::Resources resources;
};

// 32 x 32, 3-byte pixels, 16-bit count: every rule of the runs.
const char* SMALL_SPR = R"({"count": 9, "signature": 305419896, "sprites": {
  "1": {"runs": [{"clear": 0, "pixels": 1024}]},
  "3": {"runs": [{"clear": 4, "pixels": 1020}]},
  "4": {"runs": [{"clear": 5, "pixels": 1019}]},
  "5": {"runs": [{"clear": 0, "pixels": 1020}]},
  "6": {"runs": [{"clear": 10, "pixels": 1000}, {"clear": 100, "pixels": 3}]},
  "7": {"runs": [{"clear": 1, "pixels": 20}, {"clear": 0, "pixels": 30}], "trim": 2},
  "8": {"runs": []},
  "9": {"runs": [{"clear": 0, "pixels": 1000}, {"clear": 2, "pixels": 40}]}
}})";

// The sprites have 1024 pixels. 3 and 4 fill them exactly behind 4 and 5 clear ones; 5 stops 4
// short. 9 adds up to 1000 + 2 + 40 = 1042, so its last run crosses the end. In 6 the second run
// would start at 10 + 1000 + 100 = 1110, wholly outside. 8 is present but has no runs.
TEST_F(Sprites, LegacyFileWithShortHeaderAndThreeBytePixels)
{
    const auto expected = spr("things.spr", SMALL_SPR);
    ASSERT_TRUE(g_sprites.loadSpr("/things"));
    EXPECT_TRUE(g_sprites.isLoaded());
    EXPECT_EQ(g_sprites.getSprSignature(), 305419896u);
    EXPECT_EQ(g_sprites.getSpritesCount(), 9u);
    // The ".spr" is added by the loader and the leading slash is kept. There is no "vxb:" entry,
    // as no such file exists.
    EXPECT_EQ(events(), "spr:/things.spr;");
    ASSERT_EQ(expected.size(), 11u); // ids 0 to 10: 0, 2 and 10 have none
    expectImages(expected);
}

TEST_F(Sprites, LegacyFileWithLongHeaderAndFourBytePixels)
{
    // These three settings mirror "u32", "alpha" and "size" in the JSON and have to be made before
    // loadSpr(). If they disagreed with the file, its header and runs would be read with the wrong
    // widths.
    standInGameInfo().setFeature(assets::FeatureSpritesU32, true);
    standInGameInfo().setFeature(assets::FeatureSpritesAlphaChannel, true);
    standInGameInfo().setSpriteSize(64);
    const auto expected = spr("alpha.spr", R"({"u32": true, "alpha": true, "size": 64, "count": 3, "sprites": {
      "1": {"runs": [{"clear": 0, "pixels": 4095}, {"clear": 0, "pixels": 1, "alpha": 128}]},
      "3": {"runs": [{"clear": 3, "pixels": 4093, "alpha": 255}]}
    }})");
    ASSERT_TRUE(g_sprites.loadSpr("alpha"));
    EXPECT_EQ(g_sprites.getSpritesCount(), 3u);
    expectImages(expected);
    // Sprite 1 covers all 64 x 64 = 4096 pixels, 4095 and then 1 with alpha 128, so it has no
    // clear pixel. Sprite 3 has three clear pixels and stays unmarked.
    EXPECT_TRUE(expected.at(1).marked); // partial alpha alone marks it
    EXPECT_FALSE(expected.at(3).marked);
}

// The run claims 5000 pixels but holds 4096. The next run has to start at 4096, skip 10 and set
// pixel 4106; with 5000 taken it would land on 5010. The sprite is 128 x 128 = 16384 pixels, so
// both places would be inside it.
TEST_F(Sprites, ColouredCountAbove4096ConsumesOnly4096Pixels)
{
    standInGameInfo().setSpriteSize(128);
    const auto expected = spr("long.spr", R"({"size": 128, "count": 1, "sprites": {
      "1": {"runs": [{"clear": 0, "pixels": 4096, "count": 5000}, {"clear": 10, "pixels": 1}]}}})");
    ASSERT_TRUE(g_sprites.loadSpr("long"));
    expectImages(expected);
    // Pixel 4106 is the second run's one pixel.
    EXPECT_EQ(uint8_t(expected.at(1).rgba[4106 * 4 + 3]), 255);
    // Pixel 4100 lies in the skipped 10. These two lines look at the generator's output, to show
    // that the compared image really contains the case.
    EXPECT_EQ(uint8_t(expected.at(1).rgba[4100 * 4 + 3]), 0);
}

TEST_F(Sprites, MissingFilesAndBrokenHeaders)
{
    assetkit::LogCapture log;
    // An absent file is a plain false with no error logged, unlike the broken one below.
    EXPECT_FALSE(g_sprites.loadSpr("nothing"));
    EXPECT_TRUE(log.errors().empty());
    EXPECT_FALSE(g_sprites.isLoaded());

    // Five bytes end inside the header: the signature takes four and leaves one for the 16-bit
    // count.
    dvtest::writeFile(resources.dir() / "short.spr", std::string("\x01\x02\x03\x04\x05", 5));
    EXPECT_FALSE(g_sprites.loadSpr("short"));
    EXPECT_FALSE(g_sprites.isLoaded());
    EXPECT_TRUE(log.contains("Failed to load sprites from 'short.spr': "));
    EXPECT_TRUE(log.contains("read failed"));
    bool isLoading = false;
    EXPECT_FALSE(g_sprites.getSpriteImage(1, isLoading));
}

TEST_F(Sprites, UnloadKeepsLoadedAndDropsHandles)
{
    spr("things.spr", SMALL_SPR);
    ASSERT_TRUE(g_sprites.loadSpr("things"));
    g_sprites.unload();
    // isLoaded() stays true after unload() although count and signature are 0 and images are gone,
    // so it does not tell whether a sprite can be had.
    EXPECT_TRUE(g_sprites.isLoaded());
    EXPECT_EQ(g_sprites.getSpritesCount(), 0u);
    EXPECT_EQ(g_sprites.getSprSignature(), 0u);
    bool isLoading = false;
    EXPECT_FALSE(g_sprites.getSpriteImage(1, isLoading));
    EXPECT_FALSE(isLoading);
}

TEST_F(Sprites, NewProtocolsGoToTheSheets)
{
    spr("things.spr", SMALL_SPR);
    ASSERT_TRUE(g_sprites.loadSpr("things"));
    // The source is chosen at each request, not at load time: the same open file is passed over at
    // 1281 and serves again at 1280 with no reload between. The feature brings it back even at
    // 1281.
    standInGameInfo().setProtocolVersion(1281);
    bool isLoading = false;
    EXPECT_FALSE(g_sprites.getSpriteImage(1, isLoading)); // no sheets registered
    standInGameInfo().setFeature(assets::FeatureLoadSprInsteadOfSheets, true);
    EXPECT_TRUE(g_sprites.getSpriteImage(1, isLoading));
    standInGameInfo().setFeature(assets::FeatureLoadSprInsteadOfSheets, false);
    standInGameInfo().setProtocolVersion(1280);
    EXPECT_TRUE(g_sprites.getSpriteImage(1, isLoading));
}

// The "name width height hex" lines of the VXB generator.
std::map<std::string, std::string> vxbPictures(const std::string& out)
{
    // Keyed by the entry name as printed, not by sprite id. Width and height are read just to get
    // past them to the pixels.
    std::map<std::string, std::string> pictures;
    for (const std::string& line : dvtest::lines(out)) {
        std::istringstream in(line);
        std::string name, hex;
        int w, h;
        in >> name >> w >> h >> hex;
        std::string bytes;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
        pictures[name] = bytes;
    }
    return pictures;
}

TEST_F(Sprites, VxbComesBeforeSprAndServesPngs)
{
    // VXB needs a sprite size of at least 64; at 32 the load is refused, as VxbRefusals shows.
    standInGameInfo().setSpriteSize(64);
    spr("both.spr", SMALL_SPR);
    const auto pictures = vxbPictures(makeAssets({"vxb", resources.path("both.vxb"), "-"}, R"({"entries": [
        {"name": "1.png", "width": 64, "height": 64, "seed": 1},
        {"name": "12.png", "width": 64, "height": 128, "seed": 2},
        {"name": " +7", "width": 3, "height": 5, "seed": 3},
        {"name": "12b", "width": 2, "height": 2, "seed": 4}], "sprites": 20})"));
    // The number at the start of an entry's name is its id, read as std::stoi does: "1.png" is 1,
    // " +7" is 7, and "12.png" and "12b" are both 12.
    ASSERT_TRUE(g_sprites.loadSpr("both"));
    EXPECT_EQ(events(), "vxb:both.vxb;");
    // The count comes from "sprites" in the description, not from the four entries. Id 2 is below
    // it and still has no image.
    EXPECT_EQ(g_sprites.getSpritesCount(), 20u);
    EXPECT_EQ(g_sprites.getSprSignature(), 0u);
    bool isLoading = false;
    const ImagePtr one = g_sprites.getSpriteImage(1, isLoading);
    ASSERT_TRUE(one);
    EXPECT_TRUE(bytesOf(one) == pictures.at("1.png"));
    const ImagePtr twelve = g_sprites.getSpriteImage(12, isLoading); // the later "12b" replaced "12.png"
    ASSERT_TRUE(twelve);
    EXPECT_EQ(twelve->getSize(), Size(2, 2));
    EXPECT_TRUE(bytesOf(twelve) == pictures.at("12b"));
    const ImagePtr seven = g_sprites.getSpriteImage(7, isLoading);
    ASSERT_TRUE(seven);
    EXPECT_EQ(seven->getSize(), Size(3, 5));
    EXPECT_FALSE(g_sprites.getSpriteImage(2, isLoading));
}

TEST_F(Sprites, VxbRefusals)
{
    // Each desc below is the open start of a JSON object. With this text and a closing brace it
    // becomes a whole one: {"version": 1, "entries": [...]}.
    const std::string oneEntry = R"("entries": [{"name": "1.png", "width": 4, "height": 4}])";
    struct Case { const char* desc; int spriteSize; const char* text; };
    const Case cases[] = {
        {"{\"version\": 1, ", 32, "Change your sprite size to 64x64 or larger for VXB support 'bad.vxb'"},
        {"{\"version\": 2, ", 64, "Invalid VXB file version - bad.vxb"},
        {"{\"sprites\": 0, ", 64, "Failed to load sprites from 'bad.vxb' - no sprites"},
        {"{\"entry_count\": 400000000, ", 64, "Failed to load sprites from 'bad.vxb': VXB index of 400000000 entries"},
    };
    for (const Case& c : cases) {
        standInGameInfo().setSpriteSize(uint8_t(c.spriteSize));
        makeAssets({"vxb", resources.path("bad.vxb"), "-"}, c.desc + oneEntry + "}");
        // A new capture per case, so a message from the case before cannot satisfy the check.
        assetkit::LogCapture log;
        EXPECT_FALSE(g_sprites.loadSpr("bad")) << c.text;
        EXPECT_FALSE(g_sprites.isLoaded());
        EXPECT_TRUE(log.contains(c.text)) << c.text;
    }
    // The first two names fail in std::stoi: no digits, then a number too large for int. The last
    // two point outside the file. 4294967295 is the largest 32-bit value, so offset plus size
    // summed in 32 bits would wrap to a small number and look valid.
    const std::vector<std::pair<std::string, std::string>> entries{
        {R"({"name": "x.png", "width": 4, "height": 4})", "invalid stoi argument"},
        {R"({"name": "99999999999", "width": 4, "height": 4})", "stoi argument out of range"},
        {R"({"name": "1", "width": 4, "height": 4, "offset": 100000})", "VXB sprite 1 lies outside the file"},
        {R"({"name": "1", "width": 4, "height": 4, "size": 4294967295})", "VXB sprite 1 lies outside the file"},
    };
    standInGameInfo().setSpriteSize(64);
    for (const auto& [entry, text] : entries) {
        makeAssets({"vxb", resources.path("bad.vxb"), "-"}, R"({"entries": [)" + entry + "]}");
        assetkit::LogCapture log;
        EXPECT_FALSE(g_sprites.loadSpr("bad")) << text;
        EXPECT_TRUE(log.contains("Failed to load sprites from 'bad.vxb': " + text)) << text;
    }
}

// Two threads through one handle: each round one reads, and the other either
// reads after it or is told the handle is busy; never a silent miss.
TEST_F(Sprites, TwoThreadsOnOneHandle)
{
    const auto expected = spr("things.spr", SMALL_SPR);
    ASSERT_TRUE(g_sprites.loadSpr("things"));
    // Counts rounds in which a thread was told that the handle is busy. That depends on
    // scheduling, so rounds repeat until three are seen or five seconds pass, and one is enough to
    // pass.
    int collisions = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int round = 0; collisions < 3 && std::chrono::steady_clock::now() < until; ++round) {
        std::atomic<int> ready{0};
        ImagePtr images[2];
        bool loading[2] = {false, false};
        auto ask = [&](int i) {
            // Both threads wait here until the other has arrived. Without it the first would often
            // be done before the second starts, and they would never meet.
            ready.fetch_add(1);
            while (ready.load() < 2) {}
            images[i] = g_sprites.getSpriteImage(1, loading[i]);
        };
        std::thread a(ask, 0), b(ask, 1);
        a.join();
        b.join();
        for (int i = 0; i < 2; ++i) {
            // Exactly one of the two must hold. No image with loading false would be the silent
            // miss; an image with loading true would contradict itself. The plain arrays can be
            // read here because join() has ordered the writes before it.
            ASSERT_NE(bool(images[i]), loading[i]);
            if (images[i]) {
                ASSERT_TRUE(bytesOf(images[i]) == expected.at(1).rgba);
            }
        }
        collisions += loading[0] || loading[1];
    }
    EXPECT_GE(collisions, 1);
}

TEST_F(Sprites, AsyncHandlesAndReloadsDuringReads)
{
    const auto expected = spr("things.spr", SMALL_SPR);
    // Set before loadSpr(), so that the first handles are already opened in async mode.
    asyncOn = true;
    ASSERT_TRUE(g_sprites.loadSpr("things"));
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0}, read{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&] {
            while (!stop.load()) {
                bool isLoading = false;
                // A null image is no failure here, since the sprites may be unloaded at that
                // moment. What is judged is that an image, once given, has the right bytes.
                if (const ImagePtr image = g_sprites.getSpriteImage(9, isLoading)) {
                    wrong += bytesOf(image) != expected.at(9).rgba;
                    ++read;
                }
            }
        });
    // Three steps in turn: unload, switch the mode and reopen the handles, load again. Thirty
    // passes give ten of each, and the last, i = 29, is a load.
    for (int i = 0; i < 30; ++i) {
        if (i % 3 == 0)
            g_sprites.unload();
        else if (i % 3 == 1)
            asyncOn = !asyncOn.load(), g_sprites.reloadFileHandles();
        else
            ASSERT_TRUE(g_sprites.loadSpr("things"));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The readers loop until this is set, so it has to come before the joins.
    stop = true;
    for (auto& r : readers)
        r.join();
    EXPECT_EQ(wrong.load(), 0);
    // Without this the test would also pass if no reader had ever received an image.
    EXPECT_GT(read.load(), 0);
}

} // namespace
