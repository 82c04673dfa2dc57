// Map frames against tools/mapframe.py, a separate transcription of the
// placement rules in Python: scenes of one-square things without elevation,
// with rows for the walking queue, fades, the shadow, see-through roofs and
// the crosshair.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <mutex>
#include <optional>

#include "graphics/drawpoolmanager.h"
#include "graphics/drawtrace.h"
#include "mapviewkit.h"
#include "support/support.h"

using namespace mapviewkit;

namespace {

std::mutex g_mutex;
std::vector<std::string> g_lines;

void record(const DrawTraceRecord& r)
{
    const std::string event = r.event;
    if (event != "ADD_RECT" && event != "ADD_FILLED" && event != "FLUSH")
        return;
    const DrawPool* pool = g_drawPool.getCurrentPool();
    std::lock_guard lock(g_mutex);
    if (event == "FLUSH")
        g_lines.emplace_back("flush");
    else
        g_lines.push_back(fmt::format("{} {},{} {}x{} {:g} {}", event == "ADD_FILLED" ? "fill" : "rect", r.rect.left(),
                                      r.rect.top(), r.rect.width(), r.rect.height(), pool->getCurrentState().opacity,
                                      pool->getDrawOrder()));
}

struct Square
{
    Position at;
    bool walker;
    std::string things; // g: ground, i: item, bottom up
};

struct Scene
{
    const char* name;
    Plx::FloorViewMode mode;
    std::vector<Position> cameras; // looked at in turn, the last one drawn
    int64_t drawnAt;               // ms after the first look
    std::vector<Square> squares;
    float shadow = 0;
    bool crosshair = false;
};

} // namespace

class FrameModel : public ViewWorld
{
protected:
    void SetUp() override
    {
        ViewWorld::SetUp();
        g_gameConfig.setMapMaxZ(15);
        g_gameConfig.setMapSeaFloor(7);
        g_gameConfig.setMapTransparentFloorViewRange(2);
        for (const uint16_t id : {Ground, Plain})
            picture(id, ThingCategoryItem, 32, 32);
        dvtest::sh("convert -size 32x32 xc:yellow " + dvtest::quote((dir / "crosshair.png").string()));
        drawtrace::hook.store(record);
    }
    void TearDown() override
    {
        drawtrace::hook.store(nullptr);
        ViewWorld::TearDown();
    }

    // The frame the view records and the scene the model reads.
    std::pair<std::vector<std::string>, std::string> run(const Scene& scene)
    {
        const auto walker = creature(900);
        for (const Square& s : scene.squares) {
            const TilePtr tile = g_map.getOrCreateTile(s.at);
            for (const char c : s.things)
                g_map.addThing(item(c == 'g' ? Ground : Plain), s.at);
            if (s.walker)
                tile->addWalkingCreature(walker);
        }
        auto view = makeView();
        view->setFloorViewMode(scene.mode);
        view->setFloorFading(500);
        view->setShadowFloorIntensity(scene.shadow);
        if (scene.crosshair) {
            view->setCrosshairTexture("/crosshair.png");
            window.setMouse(Point(300, 200));
        } else
            window.setMouse(Point(-10, -10));
        at(0);
        for (const Position& camera : scene.cameras) {
            view->setCameraPosition(camera);
            view->updateRect(Rect(0, 0, 576, 448));
            view->preLoad();
        }
        at(scene.drawnAt);

        select(DrawPoolType::MAP);
        {
            std::lock_guard lock(g_mutex);
            g_lines.clear();
        }
        view->drawFloor();
        std::vector<std::string> lines;
        {
            std::lock_guard lock(g_mutex);
            lines = std::exchange(g_lines, {});
        }

        const Position& c = scene.cameras.back();
        std::string text = fmt::format("camera {} {} {}\nview {} {} {} {} {}\nfloors {} {}\nmode {}\nshadow {}\nrange 2\n",
                                       c.x, c.y, c.z, view->getDrawDimension().width(),
                                       view->getDrawDimension().height(), view->getVirtualCenterOffset().x,
                                       view->getVirtualCenterOffset().y, view->getTileSize(),
                                       view->getCachedFirstVisibleFloor(), view->lastVisibleFloor(), int(scene.mode),
                                       scene.shadow);
        for (int z = 0; z <= 15; ++z)
            if (view->getFadeLevel(uint8_t(z)) != 1.0f)
                text += fmt::format("fade {} {}\n", z, view->getFadeLevel(uint8_t(z)));
        if (scene.crosshair && view->getHoverPosition().isValid())
            text += fmt::format("hover {} {} {}\n", view->getHoverPosition().x, view->getHoverPosition().y,
                                view->getHoverPosition().z);
        for (const Square& s : scene.squares)
            text += fmt::format("tile {} {} {} {} {}\n", s.at.x, s.at.y, s.at.z, s.walker ? 1 : 0,
                                fmt::join(std::vector<char>(s.things.begin(), s.things.end()), " "));

        for (const TilePtr& tile : g_map.getTiles(-1))
            g_map.cleanTile(tile->getPosition());
        return {lines, text};
    }
};

TEST_F(FrameModel, FramesMatchThePythonModel)
{
    const Position camera(100, 100, 7);
    const std::vector<Square> floors = {
        {camera, false, "gi"},     {{99, 100, 7}, false, "g"},  {{101, 101, 7}, false, "gii"},
        {{96, 97, 7}, false, "g"}, {{104, 97, 6}, false, "gi"}, {{105, 104, 6}, false, "i"},
        {{97, 96, 5}, false, "g"},
    };
    const std::vector<Square> roofed = {
        {camera, false, "g"},          {{102, 100, 7}, false, "g"}, {{102, 100, 6}, false, "g"},
        {{104, 103, 6}, false, "gi"},  {{99, 102, 7}, false, "gi"}, {{101, 101, 6}, false, "i"},
        {{98, 103, 6}, false, "g"},    {{105, 99, 5}, false, "i"},
    };
    // The camera's square under a roof too.
    std::vector<Square> underRoof = roofed;
    underRoof.push_back({{100, 100, 6}, false, "g"});
    const std::vector<Scene> scenes = {
        {"floors and diagonals", Plx::NORMAL, {camera}, 0, floors},
        {"walking queue", Plx::NORMAL, {camera}, 0,
         {{camera, false, "g"}, {{95, 99, 7}, false, "g"}, {{96, 98, 7}, true, "gi"}, {{97, 97, 7}, true, "g"},
          {{98, 96, 7}, false, "g"}, {{103, 102, 7}, false, "g"}, {{104, 101, 7}, true, ""},
          {{104, 103, 6}, false, "i"}, {{105, 102, 6}, true, ""}}},
        {"fading out half-way", Plx::FADE, {camera, {102, 100, 7}}, 250, roofed},
        {"faded out", Plx::FADE, {camera, {102, 100, 7}}, 500, roofed},
        {"fading in", Plx::FADE, {{102, 100, 7}, camera}, 100, roofed},
        {"shadow under the camera", Plx::NORMAL, {{100, 100, 6}}, 0,
         {{{100, 100, 6}, false, "g"}, {{99, 99, 7}, false, "gi"}, {{103, 101, 7}, false, "g"}}, 0.5f},
        {"no shadow on the sea floor", Plx::NORMAL, {camera}, 0, floors, 0.5f},
        {"see-through roofs", Plx::ALWAYS_WITH_TRANSPARENCY, {camera}, 0, underRoof},
        {"crosshair", Plx::NORMAL, {camera}, 0, floors, 0, true},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        const auto [mine, text] = run(scene);
        const auto file = dir / "scene.txt";
        dvtest::writeFile(file, text);
        const dvtest::CommandResult model =
            dvtest::runProgram({"python3", DV_SOURCE_DIR "/tools/mapframe.py", file.string()});
        ASSERT_TRUE(model.ok()) << model.err;
        EXPECT_EQ(mine, dvtest::lines(model.out)) << text;
        EXPECT_GT(mine.size(), 2u);
    }
}
