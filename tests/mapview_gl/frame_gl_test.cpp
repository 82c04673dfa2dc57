// Map frames drawn by the GL painter into the map pool's frame buffer and
// read back, against tools/mapframe.py composing the same frame with Pillow
// from the PNGs make-assets.py writes: exact where everything drawn is
// opaque, within 2 where something was blended in (see-through roofs, the
// shadow, a floor fading, pixels clear in part).
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <optional>
#include <sstream>

#include "assets/thingtypemanager.h"
#include "base/core/clock.h"
#include "base/core/gameinfo.h"
#include "glsession.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/framebuffer.h"
#include "graphics/texturemanager.h"
#include "lua/luainterface.h"
#include "mapview/mapview.h"
#include "markup/qvml.h"
#include "support/support.h"
#include "ui/uiwidget.h"
#include "world/attached/attachedeffect.h"
#include "world/creatures/creature.h"
#include "world/gameconfig.h"
#include "world/things/item.h"
#include "world/map/map.h"
#include "world/tiles/tile.h"
#include "support/paths.h"

namespace {

// Items 100 (ground), 101 (common item), 102 (a ground two squares a side),
// 103 (a common item two squares a side).
const char* THINGS = R"({"version": 1098, "header": [4660, 103, 0, 0, 0], "records": [
  {"attrs": [["ground", 150]]}, {},
  {"attrs": [["ground", 150]], "groups": [{"width": 2, "height": 2, "exact": 64}]},
  {"groups": [{"width": 2, "height": 2, "exact": 64}]}]})";

// Opaque noise for grounds; items see-through in places and half so in others.
const char* PICTURES = R"({"entries": [
  {"name": "g.png", "width": 32, "height": 32, "seed": 3,
   "colors": [[200, 40, 30, 255], [20, 180, 60, 255], [30, 60, 220, 255], [240, 240, 240, 255]]},
  {"name": "i.png", "width": 32, "height": 32, "seed": 4,
   "colors": [[250, 220, 10, 255], [0, 0, 0, 0], [10, 200, 230, 128], [130, 20, 160, 255]]},
  {"name": "G.png", "width": 64, "height": 64, "seed": 5,
   "colors": [[90, 60, 20, 255], [160, 130, 80, 255], [60, 110, 40, 255]]},
  {"name": "I.png", "width": 64, "height": 64, "seed": 6,
   "colors": [[255, 120, 0, 255], [0, 0, 0, 0], [0, 0, 0, 0], [200, 200, 255, 64]]}]})";

// Opens up the last visible floor the view has cached, which draw() must pass to the model along
// with the first.
class FrameView : public MapView
{
public:
    uint8_t lastVisibleFloor() const { return m_cachedLastVisibleFloor; }
};

// The things are added in string order. A square without a ground letter, such as "i", is a tile
// holding just an item.
struct Square
{
    Position at;
    std::string things; // g, i, G, I bottom up
};

// The scenes are written as plain brace lists, so the order of the fields is part of their
// meaning: a new field belongs at the end, with a default.
struct Scene
{
    const char* name;
    Plx::FloorViewMode mode;
    Position camera;
    std::vector<Square> squares;
    // Zero means no shadow, and it also decides whether the test demands that most of the frame is
    // exact.
    float shadow = 0;
    // Looked at first and left for the camera 250 ms before the frame, the
    // floors fading over 500 ms.
    std::optional<Position> before;
};

// Sets up real assets, map and pools on a hand-driven clock. draw() then fills the map with a
// scene, renders it and returns both the pixels and the text from which the model composes the
// same frame.
class MapFrameGL : public testing::Test
{
protected:
    void SetUp() override
    {
        GL_TEST_SETUP();
        dir = gltest::tempDir();
        // The manual clock must be installed before at(0), which updates g_clock from it.
        g_clock.setSource(&clock);
        at(0);
        standInGameInfo().reset();
        standInGameInfo().setClientVersion(1098);
        standInGameInfo().setProtocolVersion(1098);
        g_lua.init();
        // Each base class is registered before the classes that name it: AttachableObject, then
        // Thing, then Item.
        g_lua.registerClass<AttachableObject>("AttachableObject");
        g_lua.registerClass<Thing, AttachableObject>("Thing");
        g_lua.registerClass<Tile, AttachableObject>("Tile");
        g_lua.registerClass<AttachedEffect>("AttachedEffect");
        g_lua.registerClass<UIWidget>("UIWidget");
        g_lua.registerClass<Item, Thing>("Item");
        g_things.init();
        // The tool writes frame.dat into the temporary directory, and loadDat then finds it by the
        // name "/frame", without extension.
        dvtest::makeAssets({"things", (dir / "frame.dat").string(), "-"}, THINGS);
        ASSERT_TRUE(g_things.loadDat("/frame"));
        // Inserting at index 1 puts the "pngs" entry right after the opening brace. It names the
        // directory where the PNGs go, the same files that the item types and the model read.
        dvtest::makeAssets({"vxb", (dir / "frame.vxb").string(), "-"},
                           std::string(PICTURES).insert(1, "\"pngs\": \"" + dir.string() + "\", "));
        // These pairs must agree with the letters draw() turns into ids and with the names in
        // PICTURES, or the model would compose other pictures than GL draws.
        for (const auto& [id, kind] : {std::pair{100, "g"}, {101, "i"}, {102, "G"}, {103, "I"}}) {
            std::istringstream in(fmt::format("image: /{}.png\n", kind));
            // Each type takes its picture from a PNG through its markup; no sprite file is loaded
            // in this fixture.
            g_things.getThingType(uint16_t(id), ThingCategoryItem)->unserializeQvml(QVMLDocument::parse(in, "frame.qvml"));
        }
        // The model composes by the same settings. The view range of 2 is repeated as "range 2" in
        // draw()'s text, and the floor limit of 15 in its fade loop, so a change here has to be
        // made there too.
        g_gameConfig.setSpriteSize(32);
        g_gameConfig.setMapMaxZ(15);
        g_gameConfig.setMapSeaFloor(7);
        g_gameConfig.setMapTransparentFloorViewRange(2);
        g_map.setAwareRange({8, 6, 9, 7});
        g_drawPool.setAtlasLayerFactory([](bool, int, int) { return std::unique_ptr<FrameBuffer>(); });
        g_drawPool.init(32);
        pool = g_drawPool.get(DrawPoolType::MAP);
        // Straight from the types' textures: the atlas copies through frame buffers of its own.
        pool->setAtlas(nullptr);
        // Set as the last step, so TearDown takes down just a set-up that ran to its end.
        ready = true;
    }
    void TearDown() override
    {
        if (!ready)
            return;
        // The tiles, and the items on them, leave the global map while the item types still exist;
        // the pools, textures, types and Lua follow.
        for (const TilePtr& tile : g_map.getTiles(-1))
            g_map.cleanTile(tile->getPosition());
        g_drawPool.terminate();
        g_drawPool.setAtlasLayerFactory({});
        g_textures.clearCache();
        g_things.terminate();
        g_lua.terminate();
        standInGameInfo().reset();
        // The clock is a member of the fixture and dies with it, so the global clock has to let go
        // of it here.
        g_clock.setSource(nullptr);
    }
    // Setting the manual clock is not enough: g_clock must be updated before the code under test
    // sees the new time.
    void at(int64_t ms)
    {
        clock.setMillis(ms);
        g_clock.update();
    }

    // The map pool's frame buffer after the scene's frame, RGB top row first,
    // and the scene as the model reads it.
    std::pair<std::vector<uint8_t>, std::string> draw(const Scene& scene)
    {
        // The squares go into the global map and stay there after the return, so the caller must
        // clean it before drawing another scene.
        for (const Square& s : scene.squares) {
            g_map.getOrCreateTile(s.at);
            for (const char c : s.things) {
                auto item = std::make_shared<Item>();
                // Any letter other than g, i and G becomes item 103, so a typing mistake in a
                // scene would turn into a large item.
                item->setId(uint16_t(c == 'g' ? 100 : c == 'i' ? 101 : c == 'G' ? 102 : 103));
                g_map.addThing(item, s.at);
            }
        }
        // A new view for each scene, so no fade or cached floor is carried over from the one
        // before.
        auto view = std::make_shared<FrameView>();
        view->setFloorViewMode(scene.mode);
        view->setShadowFloorIntensity(scene.shadow);
        view->setFloorFading(500);
        at(0);
        // Both cameras are visited at time 0. With a first camera given, the move to the second
        // starts the fade; without one, the same camera is simply visited twice.
        for (const Position& camera : {scene.before.value_or(scene.camera), scene.camera}) {
            view->setCameraPosition(camera);
            view->updateRect(Rect(0, 0, 576, 448));
            view->preLoad();
        }
        // 250 ms into a fade of 500 ms gives a level of 250 / 500 = 0.5, which the test looks for
        // in the text.
        at(scene.before ? 250 : 0);

        // The frame is drawn into the pool's frame buffer and never composited, so the pixels are
        // read before any scaling to a screen. What no thing covers stays black.
        g_drawPool.preDraw(DrawPoolType::MAP, [&] { view->drawFloor(); }, [&] { view->registerEvents(); },
                           view->getRect(), view->getDrawInfo().srcRect, Color::black);
        g_drawPool.drawObjects(*pool);
        const Size size = pool->getPoolFrameBuffer()->getSize();
        // 18 x 14 squares of 32 pixels. The test turns indices back into coordinates with this
        // width, so another size would make its messages wrong.
        EXPECT_EQ(size, Size(576, 448));
        std::vector<uint8_t> rgba(size_t(size.area()) * 4);
        // glReadPixels takes its pixels from the bound frame buffer, so the pool's is bound for
        // the read and released afterwards.
        FrameBuffer::bindName(pool->getPoolFrameBuffer()->getId());
        glFinish();
        glReadPixels(0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        FrameBuffer::bindName(0);
        // GL's rows run bottom up.
        std::vector<uint8_t> rgb;
        // Starts at the last GL row, the top of the picture: its first pixel sits at byte 447 *
        // 576 * 4 = 1029888. Three of the four bytes are kept, leaving alpha out.
        for (int y = size.height() - 1; y >= 0; --y)
            for (int x = 0; x < size.width(); ++x)
                rgb.insert(rgb.end(), rgba.begin() + (y * size.width() + x) * 4,
                           rgba.begin() + (y * size.width() + x) * 4 + 3);

        const Position& c = scene.camera;
        // The dimensions, offset and floor range come from the view itself, so the comparison
        // covers how those floors are drawn, not whether the view chose the right ones.
        std::string text = fmt::format("camera {} {} {}\nview {} {} {} {} {}\nfloors {} {}\nmode {}\nshadow {}\nrange 2\n",
                                       c.x, c.y, c.z, view->getDrawDimension().width(),
                                       view->getDrawDimension().height(), view->getVirtualCenterOffset().x,
                                       view->getVirtualCenterOffset().y, view->getTileSize(),
                                       view->getCachedFirstVisibleFloor(), view->lastVisibleFloor(),
                                       int(scene.mode), scene.shadow);
        // Just the floors in the middle of a fade or hidden by one get a line. A level of one half
        // is printed as "0.5", the form the test searches for.
        for (int z = 0; z <= 15; ++z)
            if (view->getFadeLevel(uint8_t(z)) != 1.0f)
                text += fmt::format("fade {} {}\n", z, view->getFadeLevel(uint8_t(z)));
        for (const char* kind : {"g", "i", "G", "I"})
            text += fmt::format("picture {} {}\n", kind, (dir / (std::string(kind) + ".png")).string());
        // A square {100, 100, 7} with "gi" becomes "tile 100 100 7 0 g i", keeping the bottom-up
        // order.
        for (const Square& s : scene.squares)
            text += fmt::format("tile {} {} {} 0 {}\n", s.at.x, s.at.y, s.at.z,
                                fmt::join(std::vector<char>(s.things.begin(), s.things.end()), " "));
        return {rgb, text};
    }

    ManualClock clock;
    std::filesystem::path dir;
    DrawPool* pool = nullptr;
    bool ready = false;
};

} // namespace

// Each scene is drawn once by GL and once by the model, and the two pictures are compared channel
// by channel, with the tolerance chosen per pixel.
TEST_F(MapFrameGL, TheFrameBufferHoldsWhatTheModelComposes)
{
    const Position camera(100, 100, 7);
    const std::vector<Square> floors = {
        {camera, "gi"},          {{99, 100, 7}, "g"},  {{101, 101, 7}, "gi"}, {{91, 92, 7}, "g"},
        {{109, 106, 7}, "gi"},   {{104, 97, 6}, "gi"}, {{105, 104, 6}, "i"},  {{97, 96, 5}, "g"},
        {{100, 99, 7}, "i"},
    };
    // The roof over the camera, its squares near and far from the camera's projection.
    const std::vector<Square> roofed = {
        {camera, "g"},          {{102, 100, 7}, "gi"}, {{100, 100, 6}, "g"}, {{101, 101, 6}, "gi"},
        {{104, 103, 6}, "gi"},  {{98, 103, 6}, "g"},   {{106, 99, 6}, "i"},  {{99, 102, 7}, "g"},
    };
    // Two-square things: in the row below the view, in the column left of it and
    // within, over one-square ones.
    const std::vector<Square> large = {
        {camera, "G"},         {{101, 100, 7}, "gI"}, {{95, 101, 7}, "G"},  {{99, 107, 7}, "G"},
        {{103, 107, 7}, "gI"}, {{108, 103, 7}, "I"},  {{97, 100, 7}, "gi"}, {{98, 101, 6}, "I"},
    };
    // A roof over the second camera's square and none over the first's.
    const std::vector<Square> fading = {
        {camera, "g"},         {{102, 100, 7}, "gi"}, {{102, 100, 6}, "g"}, {{104, 103, 6}, "gi"},
        {{99, 102, 7}, "gi"},  {{101, 101, 6}, "i"},  {{98, 103, 6}, "g"},  {{105, 99, 5}, "i"},
    };
    // Each scene sets its own mode, camera and squares; one adds a shadow and the last adds an
    // earlier camera. Each holds at least one i or I, whose half-clear pixels guarantee some
    // blending.
    const std::vector<Scene> scenes = {
        {"floors and diagonals", Plx::NORMAL, camera, floors},
        {"see-through roofs", Plx::ALWAYS_WITH_TRANSPARENCY, camera, roofed},
        {"shadow under the camera", Plx::NORMAL, {100, 100, 6},
         {{{100, 100, 6}, "g"}, {{99, 99, 7}, "gi"}, {{103, 101, 7}, "g"}, {{96, 95, 7}, "i"}}, 0.5f},
        {"two squares a side", Plx::NORMAL, camera, large},
        // Under the roof: the floors above fade out.
        {"fading out half-way", Plx::FADE, {102, 100, 7}, fading, 0, camera},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        const auto [got, text] = draw(scene);
        // Makes sure the frame was taken in the middle of the fade; otherwise a scene that never
        // faded could still match the model.
        if (scene.before) {
            EXPECT_NE(text.find("fade 6 0.5\n"), std::string::npos) << text;
        }
        // Cleaned as soon as the pixels are read and before the assertions below, which can leave
        // the test early.
        for (const TilePtr& tile : g_map.getTiles(-1))
            g_map.cleanTile(tile->getPosition());
        dvtest::writeFile(dir / "frame.txt", text);
        const std::filesystem::path composed = dir / "frame.rgba";
        const dvtest::CommandResult model = dvtest::runProgram(
            {"/usr/bin/python3", dvtest::sourceDir() + "/tools/mapframe.py", (dir / "frame.txt").string(), "--compose", composed.string()});
        ASSERT_TRUE(model.ok()) << model.err;
        const std::vector<uint8_t> rgba = gltest::readRawRgba(composed);
        // The model's alpha marks the pixels a blend made.
        std::vector<uint8_t> want;
        std::vector<bool> tolerant;
        // Of each four bytes, three go to want and the fourth becomes one flag, so the flag for
        // channel i of want is tolerant[i / 3].
        for (size_t i = 0; i < rgba.size(); ++i)
            if (i % 4 != 3)
                want.push_back(rgba[i]);
            else
                tolerant.push_back(rgba[i] != 255);
        // The loop below indexes want and tolerant by positions in got, so the sizes must match
        // first.
        ASSERT_EQ(got.size(), want.size());
        // The worst difference where all was opaque and where something was not.
        int worst[2] = {0, 0};
        size_t at[2] = {0, 0};
        size_t painted = 0, blended = 0;
        // Both counters count channels, not pixels: a blended pixel adds 3 to blended, and a pixel
        // adds to painted once for each channel that is not zero.
        for (size_t i = 0; i < got.size(); ++i) {
            painted += want[i] != 0;
            const int kind = tolerant[i / 3] ? 1 : 0;
            blended += size_t(kind);
            if (std::abs(int(got[i]) - int(want[i])) > worst[kind]) {
                worst[kind] = std::abs(int(got[i]) - int(want[i]));
                at[kind] = i;
            }
        }
        // Opaque pixels must match exactly, blended ones within 2. The index gives the place: 1733
        // is pixel 577, so x 1, y 1, channel 2.
        for (const int kind : {0, 1})
            EXPECT_LE(worst[kind], kind == 0 ? 0 : 2)
                << "pixel " << at[kind] / 3 % 576 << "," << at[kind] / 3 / 576 << " channel " << at[kind] % 3 << ": "
                << int(got[at[kind]]) << " for " << int(want[at[kind]]) << "\n"
                << text;
        // 3 * 32 * 32 is 3072 channels, what one full square of opaque ground gives, so the scene
        // must show more than a single square. Two all-black pictures would otherwise match.
        EXPECT_GT(painted, 3u * 32 * 32) << "the scene painted something";
        // Without a blended pixel the tolerant half of the comparison would check nothing.
        EXPECT_GT(blended, 0u) << "every scene blends something";
        // The shadow scene is excused, as a shadow blends over the floor below and may leave less
        // than half of the frame exact.
        if (scene.shadow == 0) {
            EXPECT_GT(got.size() - blended, got.size() / 2) << "and most of it is exact";
        }
    }
}
