// The interface's "gameMapPanel" drawn by the client's draw hooks and the
// draw pools in a GL context of the test display, read back: inside the map
// rectangle the frame of tools/mapframe.py (a checker of two grounds) as
// Pillow scales it, a one-pixel black frame around it, and the
// interface's own colour outside.
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "app/client.h"
#include "assets/spritemanager.h"
#include "assets/thingtypemanager.h"
#include "base/core/dispatcher.h"
#include "base/core/gameinfo.h"
#include "game/game.h"
#include "glsession.h"
#include "graphics/drawpoolmanager.h"
#include "base/window/platformwindow.h"
#include "graphics/graphics.h"
#include "graphics/texturemanager.h"
#include "lua/luainterface.h"
#include "mapview/uimap.h"
#include "support/support.h"
#include "ui/uimanager.h"
#include "world/gameconfig.h"
#include "world/things/item.h"
#include "world/map/map.h"
#include "world/tiles/tile.h"
#include "support/paths.h"

namespace {

// Two opaque sprites of seeded colours.
const char* SPRITES = R"({"count": 2, "sprites": {"1": {"runs": [{"pixels": 1024}]},
  "2": {"runs": [{"pixels": 1024}]}}})";

// The expected map: the model's rectangles painted into a frame buffer of
// the draw dimension over the clear colour, each ground the sprite of its
// square's checker field, then the view's source rectangle scaled to the map
// rectangle as the frame buffer's linear filter does. Prints the map's RGB bytes in hex.
const char* EXPECTED = R"(
import sys
from PIL import Image
model, cx, cy, ox, oy, w, h, sx, sy, sw, sh, dw, dh, clear, even, odd = sys.argv[1:]
cx, cy, ox, oy, w, h, sx, sy, sw, sh, dw, dh = map(int, (cx, cy, ox, oy, w, h, sx, sy, sw, sh, dw, dh))
sprites = [Image.frombytes('RGBA', (32, 32), bytes.fromhex(c)).convert('RGB') for c in (even, odd)]
frame = Image.new('RGB', (w, h), tuple(bytes.fromhex(clear)))
for line in open(model):
    words = line.split()
    if not words or words[0] != 'rect':
        continue
    x, y = map(int, words[1].split(','))
    size = int(words[2].split('x')[0])
    tx, ty = x // size - ox + cx, y // size - oy + cy
    frame.paste(sprites[(tx + ty) % 2], (x, y))
shown = frame.resize((dw, dh), Image.BILINEAR, box=(sx, sy, sx + sw, sy + sh))
print(shown.tobytes().hex())
)";

// Starts the parts a map view needs around a small made-up asset set of two grounds, and takes
// them down again. The globals are shared with other tests, so whatever SetUp changes in them has
// to be undone in TearDown.
class GameMapPanelGL : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GL_TEST_SETUP();
        dir = gltest::tempDir().string();
        standInGameInfo().reset();
        standInGameInfo().setClientVersion(1098);
        standInGameInfo().setProtocolVersion(1098);
        g_lua.init();
        g_gameConfig.setLastSupportedVersion(1340);
        g_game.setClientVersion(1098);
        g_game.setProtocolVersion(1098);
        // Each base class is registered before the classes that name it as their base, here
        // UIWidget before UIMap and AttachableObject before Thing and Tile.
        g_lua.registerClass<UIWidget>("UIWidget");
        g_lua.registerClass<UIMap, UIWidget>("UIMap");
        g_lua.registerClass<AttachableObject>("AttachableObject");
        g_lua.registerClass<Thing, AttachableObject>("Thing");
        g_lua.registerClass<Item, Thing>("Item");
        g_lua.registerClass<Tile, AttachableObject>("Tile");
        g_things.init();
        // makeAssets writes the sprite file and returns its decoded content as text, so the
        // expected picture uses the same colours the client loads.
        std::istringstream decoded(dvtest::makeAssets({"spr", dir + "/grounds.spr", "-"}, SPRITES));
        for (std::string line; std::getline(decoded, line);) {
            std::istringstream words(line);
            int id = 0;
            std::string mark, hex;
            // A usable line holds an id, a word and the pixels in hex. Sprite 1 goes to index 0
            // and sprite 2 to index 1; lines of another form are passed over.
            if (words >> id >> mark >> hex && id >= 1 && id <= 2)
                spriteHex[size_t(id - 1)] = hex;
        }
        // The first two records become the things 100 and 101 that placeGrounds uses, showing
        // sprite 1 and sprite 2.
        dvtest::makeAssets({"things", dir + "/grounds.dat", "-"},
                           R"({"version": 1098, "features": [], "header": [4660, 101, 1, 1, 1], "records": [
                               {"attrs": [["ground", 150]], "groups": [{"sprites": [1]}]},
                               {"attrs": [["ground", 150]], "groups": [{"sprites": [2]}]},
                               {"category": 1}, {"category": 2}, {"category": 3}]})");
        ASSERT_TRUE(g_sprites.loadSpr("/grounds"));
        ASSERT_TRUE(g_things.loadDat("/grounds"));
        // Matches the sprites above, whose 1024 pixels are 32 x 32; the draw pools are started
        // with the same size.
        g_gameConfig.setSpriteSize(32);
        g_drawPool.init(32);
        for (const DrawPoolType type : {DrawPoolType::MAP, DrawPoolType::FOREGROUND_UI}) {
            g_drawPool.get(type)->setAtlas(nullptr);
            g_drawPool.get(type)->setTrackDamage(false);
        }
        // 8 squares left, 6 up, 9 right and 7 down of the camera, the same span placeGrounds
        // fills.
        g_map.setAwareRange({8, 6, 9, 7});
        g_map.setCentralPosition(camera);
        g_ui.init();
        // The screen is the window's: frame buffers give the painter back its size.
        screen = g_window.getSize();
        // Graphics, root widget and interface pool take one common size, so a pixel read back at
        // x, y is the interface's point x, y.
        g_graphics.resize(screen);
        g_ui.resize(screen);
        g_drawPool.get(DrawPoolType::FOREGROUND_UI)->resize(screen);
        g_dispatcher.poll();
        // Set last: an ASSERT that fails above returns from SetUp early, and TearDown then does
        // nothing.
        ready = true;
    }
    void TearDown() override
    {
        if (!ready)
            return;
        // The test starts a game, so it is ended first, while the map, the widgets and Lua still
        // exist.
        if (g_game.isOnline())
            g_game.processDisconnect();
        g_client.preLoad();
        map.reset();
        // g_map is global, so the grounds placed by the test are removed tile by tile and do not
        // appear in another test's map.
        for (const TilePtr& tile : g_map.getTiles(-1))
            g_map.cleanTile(tile->getPosition());
        g_map.setDescriptionReady(false);
        g_drawPool.terminate();
        // Both queues are drained before g_ui ends, so work still waiting in them runs while the
        // widgets and Lua are there.
        g_renderDispatcher.poll();
        g_dispatcher.poll();
        g_ui.terminate();
        g_dispatcher.poll();
        g_textures.clearCache();
        g_things.terminate();
        g_sprites.terminate();
        g_gameConfig.terminate();
        // Comes after the widgets, things and sprites, whose classes were registered with this
        // state.
        g_lua.terminate();
        g_game.setProtocolVersion(0);
        g_game.setClientVersion(0);
        standInGameInfo().reset();
    }
    // A checker of the two grounds over every square the view may show.
    void placeGrounds()
    {
        // From the camera at 100,100 this covers x 92 to 109 and y 94 to 107, 18 by 14 squares.
        // The scene text in the test lists the same span and must change with it.
        for (int x = camera.x - 8; x <= camera.x + 9; ++x)
            for (int y = camera.y - 6; y <= camera.y + 7; ++y) {
                const Position at(x, y, camera.z);
                g_map.getOrCreateTile(at);
                auto ground = std::make_shared<Item>();
                // The parity of x + y picks the ground: 100,100 is even and gets 100, while
                // 101,100 is odd and gets 101. The expected picture uses the same rule.
                ground->setId((x + y) % 2 == 0 ? 100 : 101);
                g_map.addThing(ground, at);
            }
    }
    // One pass as the application runs it, then the drawing loop's draw into
    // a target of the screen's size; the screen's pixels, top row first.
    std::vector<uint8_t> frame()
    {
        g_client.preLoad();
        // Pools 0 to 4 are asked to repaint because the test calls frame() twice on an unchanged
        // scene and needs a full picture from the second call.
        for (int t = 0; t < 5; ++t)
            g_drawPool.get(DrawPoolType(t))->repaint();
        g_client.draw(DrawPoolType::FOREGROUND_MAP);
        g_client.draw(DrawPoolType::MAP);
        g_ui.render(DrawPoolType::FOREGROUND_UI);
        // The pools are filled first and then drawn into this target, which must be alive until
        // its pixels are read.
        gltest::Target target(screen);
        target.fill(0, 0, 0, 255);
        g_drawPool.draw();
        return target.readAll();
    }
    static std::array<int, 3> pixel(const std::vector<uint8_t>& rgba, const Size& size, int x, int y)
    {
        // Four bytes a pixel, row after row: with a width of 800, the pixel 3,2 starts at (2 * 800
        // + 3) * 4 = 6412. The alpha byte is left out of the result.
        const size_t at = (size_t(y) * size_t(size.width()) + size_t(x)) * 4;
        return {rgba[at], rgba[at + 1], rgba[at + 2]};
    }
    static bool near(const std::array<int, 3>& a, const std::array<int, 3>& b)
    {
        // Allows a difference of 2 in each channel for rounding in the scaling: 40 against 42 is
        // near, 40 against 43 is not. The values are ints, so the subtraction cannot wrap.
        for (int c = 0; c < 3; ++c)
            if (std::abs(a[c] - b[c]) > 2)
                return false;
        return true;
    }
    static std::string text(const std::array<int, 3>& c)
    {
        return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
    }

    bool ready = false;
    std::string dir;
    std::array<std::string, 2> spriteHex;
    const Position camera{100, 100, 7};
    Size screen;
    // Kept in the fixture and not in the test, so that TearDown can let go of it before g_ui and
    // g_lua end, even after a failed assertion.
    std::shared_ptr<UIMap> map;
};

// Draws the scene through the client, has two Python steps compute the map's pixels from the
// view's own geometry, then compares the whole screen in three regions: map, frame and interface.
TEST_F(GameMapPanelGL, TheMapShowsThroughTheInterfaceInsideABlackFrame)
{
    const std::array<int, 3> interface{40, 120, 60};
    g_ui.getRootWidget()->setBackgroundColor(Color(uint8_t(interface[0]), uint8_t(interface[1]),
                                                   uint8_t(interface[2]), uint8_t(255)));
    placeGrounds();
    g_map.setDescriptionReady(true);
    g_game.processGameStart();
    map = std::make_shared<UIMap>();
    map->setId("gameMapPanel");
    g_ui.getRootWidget()->addChild(map);
    // 7 x 7 squares shown twice their size: 448 x 448 inside a one-pixel border.
    map->setVisibleDimension(Size(7, 7));
    map->setZoom(7);
    // One pixel off each side of 450 leaves 448 at 21,31. Spread over 7 squares that is 64 pixels
    // each, twice the 32-pixel sprite.
    map->setRect(Rect(20, 30, 450, 450));
    g_dispatcher.poll();
    map->setCameraPosition(camera);
    ASSERT_EQ(map->getMapRect(), Rect(21, 31, 448, 448));
    // The frame has to lie wholly on the screen, since the comparison below visits screen pixels
    // only and would not miss a part that is cut off.
    ASSERT_LE(map->getMapRect().right() + 2, screen.width());
    ASSERT_LE(map->getMapRect().bottom() + 2, screen.height());

    // The first pass of pool 0 finds the widget; the view's frame buffer
    // follows its geometry on the drawing loop.
    g_client.draw(DrawPoolType::MAP);
    ASSERT_EQ(g_client.getMapWidget(), map);
    g_renderDispatcher.poll();
    // This first picture is dropped. Texture work and the drawing loop's queue are polled after
    // it, and the second picture is the one compared.
    frame();
    g_textures.poll();
    g_renderDispatcher.poll();
    const std::vector<uint8_t> shot = frame();

    const MapView& view = *map->getMapView();
    // Read after the last frame, so the expected picture is cut out with the geometry the shot was
    // drawn with.
    const Rect src = view.getDrawInfo().srcRect;
    const Rect& r = map->getMapRect();
    ASSERT_EQ(view.getDrawInfo().rect, map->getFramebufferRect());

    // The model's frame of this scene.
    std::ostringstream scene;
    // The cast keeps z a number in the text even where its type is a byte, which a stream would
    // print as a character.
    scene << "camera " << camera.x << " " << camera.y << " " << int(camera.z) << "\n";
    scene << "view " << view.getDrawDimension().width() << " " << view.getDrawDimension().height() << " "
          << view.getVirtualCenterOffset().x << " " << view.getVirtualCenterOffset().y << " " << view.getTileSize()
          << "\nfloors 7 7\n";
    // One line for each square that placeGrounds filled; a square missing here would be a hole in
    // the model and not in the client's picture.
    for (int x = camera.x - 8; x <= camera.x + 9; ++x)
        for (int y = camera.y - 6; y <= camera.y + 7; ++y)
            scene << "tile " << x << " " << y << " 7 0 g\n";
    dvtest::writeFile(dir + "/scene.txt", scene.str());
    const dvtest::CommandResult model =
        dvtest::runProgram({"/usr/bin/python3", dvtest::sourceDir() + "/tools/mapframe.py", dir + "/scene.txt"});
    ASSERT_TRUE(model.ok()) << model.err;
    dvtest::writeFile(dir + "/model.txt", model.out);

    // The checker's sprites: ground 100 on the even squares.
    const std::string& even = spriteHex[0];
    const std::string& odd = spriteHex[1];
    // The arguments must keep the order and number in which EXPECTED unpacks them. The frame's
    // size is passed in pixels, squares times tile size. In the script, a rectangle that starts at
    // the centre offset times the tile size is the camera's square 100,100, whose even sum selects
    // the first sprite.
    const dvtest::CommandResult expected = dvtest::runProgram(
        {"/usr/bin/python3", "-c", EXPECTED, dir + "/model.txt", std::to_string(camera.x), std::to_string(camera.y),
         std::to_string(view.getVirtualCenterOffset().x), std::to_string(view.getVirtualCenterOffset().y),
         std::to_string(view.getDrawDimension().width() * view.getTileSize()),
         std::to_string(view.getDrawDimension().height() * view.getTileSize()), std::to_string(src.left()),
         std::to_string(src.top()), std::to_string(src.width()), std::to_string(src.height()),
         std::to_string(r.width()), std::to_string(r.height()), "274ca5", even, odd});
    ASSERT_TRUE(expected.ok()) << expected.err;
    std::vector<uint8_t> want;
    const std::string hex = dvtest::lines(expected.out).at(0);
    // Two hex digits make one byte, so "27" becomes 39.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        want.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    // Three bytes a pixel: 448 * 448 * 3 = 602112. An ASSERT, because the loop below indexes want
    // without further checks.
    ASSERT_EQ(want.size(), size_t(r.width()) * size_t(r.height()) * 3);

    int wrongInside = 0, wrongFrame = 0, wrongOutside = 0;
    std::string firstWrong;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x) {
            const std::array<int, 3> got = pixel(shot, screen, x, y);
            std::array<int, 3> should;
            int* counter;
            // The map is tested before the frame, because the rectangle expanded by one pixel
            // contains the map as well.
            if (r.contains(Point(x, y))) {
                // The position is taken relative to the map's corner: screen pixel 22,31 is the
                // second of the first row and starts at byte 3.
                const size_t at = (size_t(y - r.top()) * size_t(r.width()) + size_t(x - r.left())) * 3;
                should = {want[at], want[at + 1], want[at + 2]};
                counter = &wrongInside;
            } else if (r.expanded(1).contains(Point(x, y))) {
                should = {0, 0, 0};
                counter = &wrongFrame;
            } else {
                should = interface;
                counter = &wrongOutside;
            }
            if (!near(got, should)) {
                // Keeps the first mismatch in reading order, over all three regions, so the pixel
                // printed with one count may belong to another region.
                if (firstWrong.empty())
                    firstWrong = std::to_string(x) + "," + std::to_string(y) + ": " + text(got) + " not " +
                                 text(should);
                ++*counter;
            }
        }
    EXPECT_EQ(wrongInside, 0) << firstWrong;
    EXPECT_EQ(wrongFrame, 0) << firstWrong;
    EXPECT_EQ(wrongOutside, 0) << firstWrong;
    // The two grounds differ: the checker is in the picture.
    EXPECT_NE(even, odd);
}

} // namespace
