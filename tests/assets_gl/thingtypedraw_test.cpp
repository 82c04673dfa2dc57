// One thing type drawn by ThingType::draw through a draw pool, replayed by
// the GL painter (Mesa) and read back: equal to ImageMagick's composite of
// the sprite PNGs it was built from.
#include <gtest/gtest.h>

#include "assetkit.h"
#include "assets/assetsgame.h"
#include "assets/spritemanager.h"
#include "assets/thingtypemanager.h"
#include "base/core/dispatcher.h"
#include "glsession.h"
#include "graphics/drawpoolmanager.h"
#include "lua/luainterface.h"

namespace {

// Four opaque 64 x 64 sprites, one a tile of a 2 x 2 item.
const char* SPRITES = R"({"pngs": "%DIR%/png", "entries": [
  {"name": "1.png", "width": 64, "height": 64, "seed": 1, "colors": [[200, 10, 10, 255], [10, 200, 10, 255]]},
  {"name": "2.png", "width": 64, "height": 64, "seed": 2, "colors": [[20, 30, 240, 255], [250, 250, 250, 255]]},
  {"name": "3.png", "width": 64, "height": 64, "seed": 3, "colors": [[0, 0, 0, 255], [128, 64, 32, 255]]},
  {"name": "4.png", "width": 64, "height": 64, "seed": 4, "colors": [[90, 180, 45, 255], [255, 255, 0, 255]]}]})";

TEST(ThingTypeGL, DrawnTypeReadsBackAsItsComposite)
{
    GL_TEST_SETUP();
    const std::string dir = gltest::tempDir().string();
    std::string sprites = SPRITES;
    sprites.replace(sprites.find("%DIR%"), 5, dir);
    standInGameInfo().reset();
    standInGameInfo().setClientVersion(1098);
    standInGameInfo().setProtocolVersion(1098);
    standInGameInfo().setSpriteSize(64);
    g_lua.init();
    g_things.init();
    assetkit::makeAssets({"vxb", dir + "/sprites.vxb", "-"}, sprites);
    assetkit::makeAssets({"things", dir + "/things.dat", "-"},
                         R"({"version": 1098, "header": [1, 100, 0, 0, 0],
                             "records": [{"groups": [{"width": 2, "height": 2, "sprites": [1, 2, 3, 4]}]}]})");
    ASSERT_TRUE(g_sprites.loadSpr("/sprites"));
    ASSERT_TRUE(g_things.loadDat("/things"));
    g_drawPool.init(64);
    // Straight from the type's texture: the atlas copy draws into frame buffers of its own.
    g_drawPool.get(DrawPoolType::FOREGROUND_MAP)->setAtlas(nullptr);

    // Tile (0, 0) is the bottom-right one: dest (70, 70) puts the item at (6, 6).
    gltest::Target target(Size(140, 140));
    g_drawPool.preDraw(DrawPoolType::FOREGROUND_MAP, [] {
        g_things.getThingType(100, ThingCategoryItem)->draw(Point(70, 70), 0, 0, 0, 0, 0);
    });
    g_drawPool.drawPool(DrawPoolType::FOREGROUND_MAP);
    const std::vector<uint8_t> got = target.readAll();

    const std::string want = dvtest::sh("convert -size 140x140 xc:none " + dir + "/png/1.png -geometry +70+70 -composite "
                                        + dir + "/png/2.png -geometry +6+70 -composite " + dir
                                        + "/png/3.png -geometry +70+6 -composite " + dir
                                        + "/png/4.png -geometry +6+6 -composite -depth 8 rgba:-");
    ASSERT_EQ(got.size(), want.size());
    size_t differing = 0;
    for (size_t i = 0; i < got.size(); ++i)
        differing += got[i] != uint8_t(want[i]);
    EXPECT_EQ(differing, 0u);

    g_drawPool.terminate();
    g_dispatcher.poll();
    g_things.terminate();
    g_sprites.terminate();
    g_lua.terminate();
    standInGameInfo().reset();
}

} // namespace
