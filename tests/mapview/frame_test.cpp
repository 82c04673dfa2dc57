// What a view records for a frame: floors from the deepest up with a flush
// each, the walking queue, fades, the shadow under the camera, see-through
// upper floors, the crosshair, and the texts of the foreground pass.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>
#include <mutex>

#include "graphics/drawpoolmanager.h"
#include "graphics/drawtrace.h"
#include "mapviewkit.h"
#include "support/support.h"

using namespace mapviewkit;

namespace {

// Guards g_records and g_states together; the hook, take and frame each lock it before touching
// either list.
std::mutex g_recordsMutex;
std::vector<DrawTraceRecord> g_records;
// Runs parallel to g_records: entry i belongs to record i, so the two are filled, swapped out and
// cleared together.
std::vector<std::pair<float, int>> g_states; // opacity and draw order at each record

// Trace hook that keeps rectangles, fills and flushes and drops other events. Opacity and draw
// order are read from the current pool at this moment, because the record does not supply them and
// later drawing may change them.
void collectFrame(const DrawTraceRecord& r)
{
    const std::string event = r.event;
    if (event != "ADD_RECT" && event != "ADD_FILLED" && event != "FLUSH")
        return;
    const DrawPool* pool = g_drawPool.getCurrentPool();
    std::lock_guard lock(g_recordsMutex);
    g_records.push_back(r);
    // Without a current pool the pair is (-1, -1); an entry is still added, so the indexes stay in
    // step.
    g_states.emplace_back(pool ? pool->getCurrentState().opacity : -1.0f, pool ? pool->getDrawOrder() : -1);
}

} // namespace

// Fixture that turns a drawn frame into text lines. look prepares the view for a camera, and frame
// draws and returns what the hook collected. The floor limits and pictures are set up before the
// view is made.
class Frame : public ViewWorld
{
protected:
    void SetUp() override
    {
        ViewWorld::SetUp();
        g_gameConfig.setMapMaxZ(15);
        g_gameConfig.setMapSeaFloor(7);
        for (const uint16_t id : {Ground, Plain, FullGround})
            picture(id, ThingCategoryItem, 32, 32);
        drawtrace::hook.store(collectFrame);
        view = makeView();
    }
    void TearDown() override
    {
        // The hook is unset before the view goes, so nothing that happens during the tear-down is
        // recorded.
        drawtrace::hook.store(nullptr);
        view.reset();
        ViewWorld::TearDown();
    }
    // Empties both lists and returns the records; frame calls it just to throw away what was
    // recorded earlier.
    static std::vector<DrawTraceRecord> take()
    {
        std::lock_guard lock(g_recordsMutex);
        g_states.clear();
        return std::exchange(g_records, {});
    }
    // Camera, destination and preLoad come in this order, and a frame is drawn only afterwards.
    // 576x448 is the 18x14 squares of the draw area at 32 pixels each.
    void look(const Position& camera)
    {
        view->setCameraPosition(camera);
        view->updateRect(Rect(0, 0, 576, 448));
        view->preLoad();
    }
    // One frame of the map pool, a line a command: "rect x,y wxh opacity
    // order", "fill ..." or "flush". Grounds have draw order 0, common items 2.
    std::vector<std::string> frame()
    {
        select(DrawPoolType::MAP);
        take();
        view->drawFloor();
        std::vector<DrawTraceRecord> records;
        std::vector<std::pair<float, int>> states;
        {
            // Both lists are swapped out under one lock, so the indexes used below stay matched.
            std::lock_guard lock(g_recordsMutex);
            records = std::exchange(g_records, {});
            states = std::exchange(g_states, {});
        }
        std::vector<std::string> out;
        for (size_t i = 0; i < records.size(); ++i) {
            const DrawTraceRecord& r = records[i];
            const std::string event = r.event;
            // A flush is written without numbers, as its rectangle and state are of no interest to
            // the tests.
            if (event == "FLUSH") {
                out.push_back("flush");
                continue;
            }
            const std::string name = event == "ADD_FILLED" ? "fill" : "rect";
            out.push_back(fmt::format("{} {},{} {}x{} {:g} {}", name, r.rect.left(), r.rect.top(), r.rect.width(),
                                      r.rect.height(), states[i].first, states[i].second));
        }
        return out;
    }

    std::shared_ptr<TestView> view;
    const Position camera{100, 100, 7};
};

TEST_F(Frame, FloorsFromTheDeepestUpEachFlushed)
{
    place(camera, {item(Ground), item(Plain)});
    place({106, 104, 6}, {item(FullGround)});
    look(camera);
    // The camera's square is 8 right and 6 down, at (256, 192). A floor up is shown one square
    // further up and left: (106 - 93) * 32 = 416 and (104 - 95) * 32 = 288.
    EXPECT_EQ(frame(), (std::vector<std::string>{"rect 256,192 32x32 1 0", "rect 256,192 32x32 1 2", "flush",
                                                 "rect 416,288 32x32 1 0", "flush"}));
}

TEST_F(Frame, TilesBeforeAWalkerWaitAndAreDrawnFromTheLast)
{
    // One diagonal: (95, 99), (96, 98), (97, 97); walkers cross the last two.
    const std::vector<Position> diagonal = {{95, 99, 7}, {96, 98, 7}, {97, 97, 7}};
    place(camera, {item(Ground)});
    for (const Position& p : diagonal)
        place(p, {item(Ground)});
    const auto walker = creature(900);
    // The same creature is listed as walking on both squares, so the queue is met twice on one
    // diagonal.
    for (const Position& p : {diagonal[1], diagonal[2]})
        g_map.getTile(p)->addWalkingCreature(walker);
    look(camera);

    std::vector<std::string> grounds;
    // Flushes are left out, as this test is about the order of the squares alone.
    for (const std::string& line : frame())
        if (line.starts_with("rect"))
            grounds.push_back(line);
    // Tile points: (x - 92) * 32, (y - 94) * 32.
    EXPECT_EQ(grounds, (std::vector<std::string>{"rect 160,96 32x32 1 0", "rect 128,128 32x32 1 0",
                                                 "rect 96,160 32x32 1 0", "rect 256,192 32x32 1 0"}));

    // A walker over the floor's last tile: what waits is drawn after the loop.
    for (const TilePtr& tile : g_map.getTiles(-1))
        g_map.cleanTile(tile->getPosition());
    place({108, 107, 7}, {item(Ground)});
    place({109, 106, 7}, {item(Ground)});
    // This square holds a walker and no ground, so it adds no rectangle of its own. It lies on the
    // same diagonal as the two grounds, as x + y is 215 for all three.
    g_map.getOrCreateTile({110, 105, 7})->addWalkingCreature(walker);
    g_map.getTile({109, 106, 7})->addWalkingCreature(walker);
    // The map changed while the camera stayed, so the update is requested explicitly before
    // preLoad gathers the tiles again.
    view->requestVisibleTilesUpdate();
    view->preLoad();
    grounds.clear();
    for (const std::string& line : frame())
        if (line.starts_with("rect"))
            grounds.push_back(line);
    EXPECT_EQ(grounds, (std::vector<std::string>{"rect 544,384 32x32 1 0", "rect 512,416 32x32 1 0"}));
}

TEST_F(Frame, AFloorFadedToNothingEndsTheFrame)
{
    view->setFloorViewMode(Plx::FADE);
    view->setFloorFading(500);
    place(camera, {item(Ground)});
    place({102, 100, 7}, {item(Ground)});
    place({102, 100, 6}, {item(Ground)});
    look(camera);
    // The first look, from open ground, gives the fade a fully visible state to start from; the
    // second puts the camera under the square at z 6.
    look({102, 100, 7}); // under the roof: the floors above fade out
    at(250);
    ASSERT_FLOAT_EQ(view->getFadeLevel(6), 0.5f);
    // Halfway through 500 ms the roof has opacity 1 - 250 / 500 = 0.5. The camera is now at x 102,
    // so the old camera square moves left to (100 - 94) * 32 = 192.
    const std::vector<std::string> half = {
        "rect 192,192 32x32 1 0", "rect 256,192 32x32 1 0", "flush", "rect 224,160 32x32 0.5 0", "flush"};
    EXPECT_EQ(frame(), half);
    at(500);
    // At 500 ms the roof floor leaves neither a rectangle nor a flush behind.
    EXPECT_EQ(frame(), (std::vector<std::string>{"rect 192,192 32x32 1 0", "rect 256,192 32x32 1 0", "flush"}));
}

TEST_F(Frame, TheFloorUnderTheCameraIsShadowed)
{
    struct Case
    {
        int cameraZ;
        float intensity;
        std::vector<std::string> expected;
    };
    // From z 6, the square (99, 99, 7) is shown one square down and right, at (256, 192). The
    // shadow covers the whole draw area after that floor's ground and before its flush, so the
    // camera's own floor stays unshaded. Intensity 0 records no fill.
    const std::vector<Case> cases = {
        {6, 0.5f, {"rect 256,192 32x32 1 0", "fill 0,0 576x448 0.5 4", "flush", "rect 256,192 32x32 1 2", "flush"}},
        {6, 0.0f, {"rect 256,192 32x32 1 0", "flush", "rect 256,192 32x32 1 2", "flush"}},
        // On the sea floor no deeper floor is drawn.
        {7, 0.5f, {"rect 256,192 32x32 1 0", "flush"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cameraZ);
        // This name hides the at(...) call that sets the clock in other tests, within this loop.
        const Position at(100, 100, uint8_t(c.cameraZ));
        if (c.cameraZ == 6) {
            place({99, 99, 7}, {item(Ground)});
            place(at, {item(Plain)});
        } else
            place(at, {item(Ground)});
        view->setShadowFloorIntensity(c.intensity);
        // The first two rows look from the same position, so the remembered camera is reset before
        // each look.
        view->resetLastCamera();
        look(at);
        EXPECT_EQ(frame(), c.expected);
        // The map outlives a row, so its tiles are cleaned before the next row places its own.
        for (const TilePtr& tile : g_map.getTiles(-1))
            g_map.cleanTile(tile->getPosition());
    }
}

TEST_F(Frame, RoofsNearTheCameraAreAlmostSeeThrough)
{
    g_gameConfig.setMapTransparentFloorViewRange(2);
    view->setFloorViewMode(Plx::ALWAYS_WITH_TRANSPARENCY);
    place(camera, {item(Ground)});
    // The camera's projection one floor up is (101, 101, 6).
    place({100, 100, 6}, {item(Ground)}); // the roof over the camera
    place({101, 101, 6}, {item(Plain)});
    place({103, 99, 6}, {item(Plain)});
    place({104, 101, 6}, {item(Plain)});
    look(camera);
    // Floor 6 does not count as visible here, so its rectangles below come from the transparency
    // mode alone.
    ASSERT_EQ(view->getCachedFirstVisibleFloor(), 7);
    // Counted from (101, 101), the square at x 103 is 2 away, still within the range, and gets
    // 0.16; the one at x 104 is 3 away and gets 0.7.
    EXPECT_EQ(frame(), (std::vector<std::string>{"rect 256,192 32x32 1 0", "flush", "rect 224,160 32x32 0.16 0",
                                                 "rect 256,192 32x32 0.16 2", "rect 320,128 32x32 0.16 2",
                                                 "rect 352,192 32x32 0.7 2", "flush"}));

    // Other modes draw the roof's floor only when it is visible.
    view->setFloorViewMode(Plx::ALWAYS);
    // preLoad runs again after the mode change, before the next frame is drawn with it.
    view->preLoad();
    EXPECT_EQ(frame(), (std::vector<std::string>{"rect 256,192 32x32 1 0", "flush", "rect 224,160 32x32 1 0",
                                                 "rect 256,192 32x32 1 2", "rect 320,128 32x32 1 2",
                                                 "rect 352,192 32x32 1 2", "flush"}));
}

TEST_F(Frame, TheCrosshairMarksTheHoveredSquare)
{
    // The picture is made with the convert command line tool, which has to be installed for this
    // test.
    dvtest::sh("convert -size 32x32 xc:yellow " + dvtest::quote((dir / "crosshair.png").string()));
    place(camera, {item(Ground)});
    view->setDrawHighlightTarget(true);
    // The mouse is placed before look, and the hovered square is checked right after it.
    window.setMouse(Point(300, 200));
    look(camera);
    ASSERT_EQ(view->getHoverPosition(), Position(100, 99, 7));
    EXPECT_EQ(frame(), (std::vector<std::string>{"rect 256,192 32x32 1 0", "flush"})) << "no crosshair texture";

    view->setCrosshairTexture("/crosshair.png");
    const std::vector<std::string> lines = frame();
    ASSERT_EQ(lines.size(), 3u);
    // The hovered square is at (100 - 92) * 32 = 256 and (99 - 94) * 32 = 160; the crosshair is
    // recorded after the floor's flush.
    EXPECT_EQ(lines[2], "rect 256,160 32x32 1 0");
    view->setCrosshairTexture("");
    EXPECT_EQ(frame().size(), 2u);

    // The mouse leaves the map: the highlight goes.
    view->selectTile(camera);
    ASSERT_TRUE(view->getSelectedTile());
    window.setMouse(Point(900, 200));
    // Drawn for its effect only: the pass finds the mouse at x 900, right of the 576 pixel wide
    // destination, and drops both selection and hover position.
    frame();
    EXPECT_FALSE(view->getSelectedTile());
    EXPECT_FALSE(view->getHoverPosition().isValid());
}
