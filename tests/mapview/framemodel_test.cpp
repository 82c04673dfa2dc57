// Map frames against tools/mapframe.py, a separate transcription of the
// placement rules in Python: scenes of one- and two-square things without
// elevation, with rows for the walking queue, fades, the shadow, see-through
// roofs, the crosshair and the view's edges.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <mutex>
#include <optional>

#include "graphics/drawpoolmanager.h"
#include "graphics/drawtrace.h"
#include "mapviewkit.h"
#include "support/support.h"
#include "support/paths.h"

using namespace mapviewkit;

namespace {

// Two-square things after the kit's items: a ground and a common item.
constexpr uint16_t LargeGround = LastItem + 1;
// The highest item id in these tests; SetUp passes it to loadThings, and its record has to follow
// that of LargeGround.
constexpr uint16_t LargeItem = LastItem + 2;

// Guards g_lines, which the hook fills and run clears and takes.
std::mutex g_mutex;
std::vector<std::string> g_lines;

// Trace hook that writes each rectangle, fill or flush as a line of text straight away, while the
// pool still has the opacity and draw order it was drawn with. The format has to match the model's
// output to the character, as the lines are compared as strings.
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

// One square of a scene. It is used twice: to fill the map, and to write the tile row that the
// model reads.
struct Square
{
    Position at;
    bool walker;
    std::string things; // g: ground, i: item, bottom up; G, I two squares a side
};

// One row of the tests. Several cameras let a fade start, as in a move from open ground to a
// square under a roof; shadow and crosshair are off unless a row sets them.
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

// Fixture whose run draws a scene through the real view and describes the same scene as text, so
// that the model can work out the frame on its own.
class FrameModel : public ViewWorld
{
protected:
    void SetUp() override
    {
        ViewWorld::SetUp();
        g_gameConfig.setMapMaxZ(15);
        g_gameConfig.setMapSeaFloor(7);
        // The scene text states this range as a literal 2, so the two have to be changed together.
        g_gameConfig.setMapTransparentFloorViewRange(2);
        std::string records = Records;
        // The new records go in just before the first one that begins with a category. Their order
        // gives the ids: the one with the ground attribute becomes LargeGround, the next
        // LargeItem.
        records.insert(records.find("{\"category\""), R"({"attrs": [["ground", 150]], "groups": [{"width": 2, "height": 2}]},
                                                         {"groups": [{"width": 2, "height": 2}]},)");
        ASSERT_TRUE(loadThings({LargeItem, 1, 1, 1}, records));
        for (const uint16_t id : {Ground, Plain})
            picture(id, ThingCategoryItem, 32, 32);
        // Two squares a side at 32 pixels make 64x64 pictures.
        for (const uint16_t id : {LargeGround, LargeItem})
            picture(id, ThingCategoryItem, 64, 64);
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
        // One creature serves all walking squares of the scene; the model is told of it only as a
        // 0 or 1 per square.
        const auto walker = creature(900);
        for (const Square& s : scene.squares) {
            // The tile is created even when things is empty, so a square can hold nothing but a
            // walker.
            const TilePtr tile = g_map.getOrCreateTile(s.at);
            // Letters are added from left to right, so the string's order is the stacking order,
            // bottom up.
            for (const char c : s.things)
                g_map.addThing(item(c == 'g' ? Ground : c == 'i' ? Plain : c == 'G' ? LargeGround : LargeItem), s.at);
            if (s.walker)
                tile->addWalkingCreature(walker);
        }
        // Each scene gets its own view, made after the squares are placed, so cameras and fades of
        // an earlier scene cannot leak into it.
        auto view = makeView();
        view->setFloorViewMode(scene.mode);
        view->setFloorFading(500);
        view->setShadowFloorIntensity(scene.shadow);
        if (scene.crosshair) {
            view->setCrosshairTexture("/crosshair.png");
            // With a crosshair the mouse is over the map; otherwise it is put outside at (-10,
            // -10), so no square is hovered.
            window.setMouse(Point(300, 200));
        } else
            window.setMouse(Point(-10, -10));
        // The clock starts at 0 before the first look and stays there for all cameras; only then
        // does it jump to drawnAt, which makes the fade's age equal to drawnAt.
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
            // Whatever was recorded while preparing the view is not part of the frame and is
            // dropped.
            g_lines.clear();
        }
        view->drawFloor();
        std::vector<std::string> lines;
        {
            std::lock_guard lock(g_mutex);
            lines = std::exchange(g_lines, {});
        }

        const Position& c = scene.cameras.back();
        // Size, centre offset, tile size and floor range are taken from the view and given to the
        // model. The comparison therefore covers where and in what order things are drawn, not how
        // these values are derived.
        std::string text = fmt::format("camera {} {} {}\nview {} {} {} {} {}\nfloors {} {}\nmode {}\nshadow {}\nrange 2\n",
                                       c.x, c.y, c.z, view->getDrawDimension().width(),
                                       view->getDrawDimension().height(), view->getVirtualCenterOffset().x,
                                       view->getVirtualCenterOffset().y, view->getTileSize(),
                                       view->getCachedFirstVisibleFloor(), view->lastVisibleFloor(), int(scene.mode),
                                       scene.shadow);
        // Only floors with a level other than 1 get a row, and the levels are read at the same
        // clock time as the frame.
        for (int z = 0; z <= 15; ++z)
            if (view->getFadeLevel(uint8_t(z)) != 1.0f)
                text += fmt::format("fade {} {}\n", z, view->getFadeLevel(uint8_t(z)));
        if (scene.crosshair && view->getHoverPosition().isValid())
            text += fmt::format("hover {} {} {}\n", view->getHoverPosition().x, view->getHoverPosition().y,
                                view->getHoverPosition().z);
        // A gi square without a walker at the camera becomes "tile 100 100 7 0 g i"; a square
        // without things ends after the walker flag.
        for (const Square& s : scene.squares)
            text += fmt::format("tile {} {} {} {} {}\n", s.at.x, s.at.y, s.at.z, s.walker ? 1 : 0,
                                fmt::join(std::vector<char>(s.things.begin(), s.things.end()), " "));

        // The map is shared by all scenes of a test, so it is emptied once the text has been
        // written.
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
    // The square (102, 100) exists on z 7 and z 6, so a camera there stands under a roof, while
    // the one at (100, 100) does not. The fade scenes move between these two.
    const std::vector<Square> roofed = {
        {camera, false, "g"},          {{102, 100, 7}, false, "g"}, {{102, 100, 6}, false, "g"},
        {{104, 103, 6}, false, "gi"},  {{99, 102, 7}, false, "gi"}, {{101, 101, 6}, false, "i"},
        {{98, 103, 6}, false, "g"},    {{105, 99, 5}, false, "i"},
    };
    // The camera's square under a roof too.
    std::vector<Square> underRoof = roofed;
    underRoof.push_back({{100, 100, 6}, false, "g"});
    // With a fade of 500 ms, drawing at 250 is half-way through, at 500 the fade is complete, and
    // at 100 a fifth of it has passed.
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
        // The model runs as a separate process and returns the frame on its standard output.
        const dvtest::CommandResult model =
            dvtest::runProgram({"python3", dvtest::sourceDir() + "/tools/mapframe.py", file.string()});
        ASSERT_TRUE(model.ok()) << model.err;
        // Lines are compared one by one in order, flushes included; on a mismatch the scene text
        // is printed, so the model can be run again by hand.
        EXPECT_EQ(mine, dvtest::lines(model.out)) << text;
        // More than two lines are required, so a scene that draws next to nothing cannot pass
        // merely because both sides agree.
        EXPECT_GT(mine.size(), 2u);
    }
}

TEST_F(FrameModel, TwoSquareThingsMatchThePythonModel)
{
    // The camera's floor shows x 92 to 109 and y 94 to 107, the cache takes
    // the row below it (108) too; a floor up all of it one square down-right.
    const Position camera(100, 100, 7);
    // The squares sit on the corners, in the extra row 108, and one step outside at x 110 and y
    // 109. On z 6 those last two coordinates still belong to the shifted area, so the same numbers
    // are inside there and outside on z 7.
    const std::vector<Square> edges = {
        {camera, false, "G"},           {{101, 100, 7}, false, "gI"},  {{92, 94, 7}, false, "G"},
        {{109, 94, 7}, false, "I"},     {{92, 108, 7}, false, "G"},    {{100, 108, 7}, false, "gI"},
        {{109, 108, 7}, false, "I"},    {{110, 100, 7}, false, "G"},   {{100, 109, 7}, false, "G"},
        {{101, 109, 6}, false, "I"},    {{110, 105, 6}, false, "G"},   {{98, 101, 6}, false, "gI"},
    };
    // Three diagonals, with x + y of 194, 207 and 216, have walkers among two-square things. The
    // second reaches into the extra row, and the third ends in a square that holds only a walker.
    const std::vector<Square> walkers = {
        {camera, false, "g"},          {{95, 99, 7}, false, "G"},  {{96, 98, 7}, true, "gI"},
        {{97, 97, 7}, true, "G"},      {{98, 96, 7}, false, "i"},  {{99, 108, 7}, false, "G"},
        {{100, 107, 7}, true, "I"},    {{101, 106, 7}, false, "g"}, {{108, 108, 7}, false, "I"},
        {{109, 107, 7}, true, ""},
    };
    std::vector<Square> roofed = edges;
    // The first addition is directly over the camera. The second is 3 squares from the camera's
    // projection (101, 101, 6), just past the range of 2, so both degrees of transparency occur.
    roofed.push_back({{100, 100, 6}, false, "G"});
    roofed.push_back({{104, 98, 6}, false, "I"});
    const std::vector<Scene> scenes = {
        {"edge rows and columns", Plx::NORMAL, {camera}, 0, edges},
        {"walking queue", Plx::NORMAL, {camera}, 0, walkers},
        {"see-through roofs", Plx::ALWAYS_WITH_TRANSPARENCY, {camera}, 0, roofed},
        {"shadow under the camera", Plx::NORMAL, {{100, 100, 6}}, 0,
         {{{100, 100, 6}, false, "G"}, {{99, 99, 7}, false, "gI"}, {{110, 108, 7}, false, "G"}}, 0.5f},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        const auto [mine, text] = run(scene);
        const auto file = dir / "scene.txt";
        dvtest::writeFile(file, text);
        const dvtest::CommandResult model =
            dvtest::runProgram({"python3", dvtest::sourceDir() + "/tools/mapframe.py", file.string()});
        ASSERT_TRUE(model.ok()) << model.err;
        EXPECT_EQ(mine, dvtest::lines(model.out)) << text;
        // Some of it two squares a side.
        EXPECT_TRUE(std::any_of(mine.begin(), mine.end(), [](const std::string& l) { return l.find(" 64x64 ") != l.npos; }));
    }
}
