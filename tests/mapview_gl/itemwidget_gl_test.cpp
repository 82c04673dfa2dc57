// An item widget drawn by the GL painter through the interface pool and read
// back: a 2 x 2 item of four different sprites in its padding rectangle,
// plain and mirrored both ways, against Pillow's composite of the sprites;
// the count text over it is never mirrored.
#include <gtest/gtest.h>

#include <sstream>

#include "assets/spritemanager.h"
#include "assets/thingtypemanager.h"
#include "base/core/dispatcher.h"
#include "base/core/gameinfo.h"
#include "glsession.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/fontmanager.h"
#include "graphics/texturemanager.h"
#include "lua/luainterface.h"
#include "mapview/uiitem.h"
#include "support/support.h"
#include "world/gameconfig.h"
#include "world/things/item.h"
#include "support/paths.h"

namespace {

// Four opaque sprites of seeded colours.
const char* SPRITES = R"({"count": 4, "sprites": {"1": {"runs": [{"pixels": 1024}]},
  "2": {"runs": [{"pixels": 1024}]}, "3": {"runs": [{"pixels": 1024}]}, "4": {"runs": [{"pixels": 1024}]}}})";

// The item's picture from its sprites: sprite (w, h) of the 2 x 2 grid is
// number h * 2 + w + 1 and sits w and h cells left and up from the
// bottom-right one; then mirrored by ImageOps. One hex line per flip.
const char* COMPOSITE = R"(
import sys
from PIL import Image, ImageOps
sprites = [Image.frombytes('RGBA', (32, 32), bytes.fromhex(h)) for h in sys.argv[1:5]]
item = Image.new('RGBA', (64, 64))
for h in range(2):
    for w in range(2):
        item.paste(sprites[h * 2 + w], ((1 - w) * 32, (1 - h) * 32))
for picture in (item, ImageOps.mirror(item), ImageOps.flip(item)):
    print(picture.tobytes().hex())
)";

class ItemWidgetGL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GL_TEST_SETUP();
        const std::string dir = gltest::tempDir().string();
        standInGameInfo().reset();
        standInGameInfo().setClientVersion(1098);
        standInGameInfo().setProtocolVersion(1098);
        g_lua.init();
        g_lua.registerClass<UIWidget>("UIWidget");
        g_lua.registerClass<UIItem, UIWidget>("UIItem");
        g_things.init();
        std::istringstream decoded(dvtest::makeAssets({"spr", dir + "/items.spr", "-"}, SPRITES));
        for (std::string line; std::getline(decoded, line);) {
            std::istringstream words(line);
            int id = 0;
            std::string mark, hex;
            if (words >> id >> mark >> hex && id >= 1 && id <= 4)
                spriteHex[size_t(id - 1)] = hex;
        }
        dvtest::makeAssets({"things", dir + "/items.dat", "-"},
                           R"({"version": 1098, "header": [4660, 100, 0, 0, 0], "records": [
                               {"groups": [{"width": 2, "height": 2, "exact": 64, "sprites": [1, 2, 3, 4]}]}]})");
        ASSERT_TRUE(g_sprites.loadSpr("/items"));
        ASSERT_TRUE(g_things.loadDat("/items"));
        g_drawPool.init(32);
        DrawPool& ui = *g_drawPool.get(DrawPoolType::FOREGROUND_UI);
        // Straight from the type's texture: the atlas copy draws into frame buffers of its own.
        ui.setAtlas(nullptr);
        ui.setTrackDamage(false);
        ready = true;
    }
    void TearDown() override
    {
        if (!ready)
            return;
        widget.reset();
        g_gameConfig.setFontName(GameFont::ItemCount, "");
        g_gameConfig.terminate();
        g_fonts.clearFonts();
        g_drawPool.terminate();
        g_textures.clearCache();
        g_dispatcher.poll();
        g_things.terminate();
        g_sprites.terminate();
        g_lua.terminate();
        standInGameInfo().reset();
    }
    // The target's pixels after one frame of the interface pool.
    std::vector<uint8_t> frame()
    {
        const Size size(96, 96);
        gltest::Target target(size);
        target.fill(0, 0, 0, 0);
        DrawPool& ui = *g_drawPool.get(DrawPoolType::FOREGROUND_UI);
        ui.resize(size);
        ui.repaint();
        g_drawPool.preDraw(
            DrawPoolType::FOREGROUND_UI, [this] { widget->draw(widget->getRect(), DrawPoolType::FOREGROUND_UI); }, {},
            Rect(Point(0, 0), size), Rect(), Color::alpha);
        g_drawPool.drawPool(DrawPoolType::FOREGROUND_UI);
        return target.readAll();
    }
    // The colours of the 64 x 64 padding rectangle at (16, 16) of a 96 x 96
    // frame (the interface's composite leaves the screen's alpha alone).
    static std::vector<uint8_t> padding(const std::vector<uint8_t>& frame)
    {
        std::vector<uint8_t> out;
        for (int y = 16; y < 80; ++y)
            for (int x = 16; x < 80; ++x)
                out.insert(out.end(), frame.begin() + (y * 96 + x) * 4, frame.begin() + (y * 96 + x) * 4 + 3);
        return out;
    }
    static std::vector<uint8_t> rgb(const std::vector<uint8_t>& rgba)
    {
        std::vector<uint8_t> out;
        for (size_t i = 0; i + 3 < rgba.size(); i += 4)
            out.insert(out.end(), rgba.begin() + i, rgba.begin() + i + 3);
        return out;
    }
    static std::vector<uint8_t> bytes(const std::string& hex)
    {
        std::vector<uint8_t> out;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
        return out;
    }
    static size_t differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
    {
        size_t n = a.size() == b.size() ? 0 : std::max(a.size(), b.size());
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            n += a[i] != b[i];
        return n;
    }
    void makeWidget()
    {
        widget = std::make_shared<UIItem>();
        widget->setRect(Rect(8, 8, 80, 80));
        widget->setPadding(8);
        widget->setItemId(100);
    }

    bool ready = false;
    std::array<std::string, 4> spriteHex;
    std::shared_ptr<UIItem> widget;
};

TEST_F(ItemWidgetGL, TheItemIsItsSpritesScaledAndMirroredIntoThePaddingRectangle)
{
    const dvtest::CommandResult made = dvtest::runProgram(
        {"/usr/bin/python3", "-c", COMPOSITE, spriteHex[0], spriteHex[1], spriteHex[2], spriteHex[3]});
    ASSERT_TRUE(made.ok()) << made.err;
    const std::vector<std::string> pictures = dvtest::lines(made.out);
    ASSERT_EQ(pictures.size(), 3u);
    makeWidget();
    for (uint8_t flip = 0; flip < 3; ++flip) {
        SCOPED_TRACE(int(flip));
        widget->setFlipDirection(flip);
        const std::vector<uint8_t> got = frame();
        EXPECT_EQ(differing(padding(got), rgb(bytes(pictures[flip]))), 0u);
        // Nothing around the padding rectangle.
        std::vector<uint8_t> outside = got;
        for (int y = 16; y < 80; ++y)
            std::fill(outside.begin() + (y * 96 + 16) * 4, outside.begin() + (y * 96 + 80) * 4, 0);
        EXPECT_EQ(differing(outside, std::vector<uint8_t>(outside.size(), 0)), 0u);
    }
    // The three pictures differ: the sprites are not symmetric.
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_NE(pictures[0], pictures[2]);
}

TEST_F(ItemWidgetGL, TheCountIsNeverMirrored)
{
    const dvtest::CommandResult font =
        dvtest::run("/usr/bin/python3 " + dvtest::quote(dvtest::sourceDir() + "/tools/make-bitmap-font.py") + " synthetic " +
                    dvtest::quote(gltest::tempDir().string()) + " countfont --spacing 1 0");
    ASSERT_TRUE(font.ok()) << font.err;
    ASSERT_TRUE(g_fonts.importFont("/countfont"));
    g_gameConfig.setFontName(GameFont::ItemCount, "countfont");
    g_gameConfig.loadFonts();
    makeWidget();
    // The text inside the item's square: each frame paints all of it.
    widget->setRect(Rect(16, 16, 64, 64));
    widget->setPadding(0);
    widget->setDisplayCount(1234);
    // The pixels the text covers, as a mask of the frame.
    std::vector<std::vector<bool>> masks;
    for (uint8_t flip = 0; flip < 3; ++flip) {
        widget->setFlipDirection(flip);
        widget->setShowCount(false);
        const std::vector<uint8_t> bare = frame();
        widget->setShowCount(true);
        const std::vector<uint8_t> counted = frame();
        std::vector<bool> mask(96 * 96);
        for (size_t p = 0; p < mask.size(); ++p)
            mask[p] = !std::equal(bare.begin() + p * 4, bare.begin() + p * 4 + 4, counted.begin() + p * 4);
        masks.push_back(mask);
    }
    EXPECT_GT(std::count(masks[0].begin(), masks[0].end(), true), 20) << "the text was drawn";
    // Bottom-right: nothing of it in the widget's top-left quarter.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            EXPECT_FALSE(masks[0][size_t(y * 96 + x)]) << x << "," << y;
    EXPECT_EQ(masks[1], masks[0]);
    EXPECT_EQ(masks[2], masks[0]);
}

} // namespace
