// The map widget's pools recorded headless through g_drawPool.preDraw: none
// before the map's first description, the map pool's clear colour by floor,
// the light pass from a fresh light view, the foreground texts for the
// frame-buffer rectangle, the interface hole drawn with blending off, and
// the default cursor given back when the mouse leaves the map.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "../graphics/fontfixture.h"
#include "../graphics/lightkit.h"
#include "graphics/fontmanager.h"
#include "graphics/mouse.h"
#include "support/support.h"
#include "uimapkit.h"
#include "world/tiles/tile.h"
#include "support/paths.h"

using namespace mapviewkit;

namespace {

// The map pool's preparations seen by the draw trace: destination, source, clear colour.
struct Prepared
{
    Rect dest, src;
    Color color;
};

// The trace hook and takePrepared both hold this lock, so a preparation recorded on another thread
// cannot corrupt the list while a test empties it.
std::mutex g_preparedMutex;
std::vector<Prepared> g_prepared;

// The hook is called for each traced event, so anything but the map pool's preparation is dropped
// before the lock is taken.
void collectPrepared(const DrawTraceRecord& r)
{
    if (std::string(r.event) != "PREDRAW_MAP")
        return;
    const std::lock_guard lock(g_preparedMutex);
    g_prepared.push_back({r.rect, r.srcRect, r.color});
}

// One entry per call of the blend switch, in call order; the hole test reads the last entry right
// after it runs an action.
std::vector<std::string> g_blending;

// Writes the channels as "r,g,b,a", so a failed comparison prints readable numbers: the sea colour
// gives "39,76,165,255".
std::string text(const Color& c)
{
    return std::to_string(c.r()) + "," + std::to_string(c.g()) + "," + std::to_string(c.b()) + "," +
           std::to_string(c.a());
}

// Fixture with one placed widget looking at the camera square. Description, world light, trace
// lists and backends are global state, so SetUp and TearDown put them into a known condition
// around each test.
class MapWidgetDraw : public uimapkit::MapWidgets
{
protected:
    void SetUp() override
    {
        MapWidgets::SetUp();
        drawtrace::hook.store(collectPrepared);
        g_prepared.clear();
        g_blending.clear();
        // With a recorder in place of the real switch, the pool's actions can be run without a GL
        // context and still leave a trace.
        UIMap::setBlendSwitch([](bool on) { g_blending.push_back(on ? "blend on" : "blend off"); });
        LightView::setTextureBackend(&textures);
        g_map.setCentralPosition(camera);
        // Without its one-pixel border this leaves 480 x 352, which is exactly 15 x 11 squares of
        // 32 pixels, so the view is not scaled and pixel steps map to whole squares.
        map = makeMap(Rect(0, 0, 482, 354));
        map->setCameraPosition(camera);
        map->updateMapViewRect();
    }
    void TearDown() override
    {
        // The widget goes first, while the light textures and the world it uses are still in
        // place.
        map.reset();
        UIMap::setBlendSwitch(nullptr);
        LightView::setTextureBackend(nullptr);
        g_map.setDescriptionReady(false);
        g_map.setLight(Light{});
        MapWidgets::TearDown();
    }
    // Asks every map-side pool for a repaint, draws the type, and answers
    // which pools committed a frame (dropping those frames).
    std::string drawn(DrawPoolType type)
    {
        // All four are asked, not just the one drawn, so a pool that draw() records as a side
        // effect shows up in the answer too.
        for (DrawPoolType t : {DrawPoolType::MAP, DrawPoolType::CREATURE_OVERLAY, DrawPoolType::LIGHT,
                               DrawPoolType::FOREGROUND_MAP})
            g_drawPool.get(t)->repaint();
        map->draw(type);
        std::string pools;
        // The digits are pool numbers in ascending order, whatever order the pools were recorded
        // in. The interface pool is not looked at, so an empty answer for it means only that no
        // map-side pool committed.
        for (int t = 0; t < 4; ++t) {
            DrawPool* pool = g_drawPool.get(DrawPoolType(t));
            if (pool->hasFrame()) {
                pools += std::to_string(t);
                pool->takeFrame();
            }
            // The requests of pools not drawn are dropped too.
            DrawPoolManager::setCurrentType(DrawPoolType(t));
            // This must come after the check above: releasing a pool with a pending request may
            // commit a frame, which would otherwise be counted as drawn.
            pool->release();
            if (pool->hasFrame())
                pool->takeFrame();
            DrawPoolManager::resetCurrentType();
        }
        return pools;
    }
    std::vector<Prepared> takePrepared()
    {
        const std::lock_guard lock(g_preparedMutex);
        // Hands over the list and leaves it empty in one locked step, so each call returns just
        // the preparations since the previous one.
        return std::exchange(g_prepared, {});
    }

    const Position camera{100, 100, 7};
    // LightView is given a plain pointer to this object, so it has to live until TearDown clears
    // the backend.
    lightkit::RecordingLightTextures textures;
    std::shared_ptr<UIMap> map;
};

TEST_F(MapWidgetDraw, NothingIsRecordedBeforeTheFirstDescription)
{
    for (DrawPoolType type : {DrawPoolType::MAP, DrawPoolType::LIGHT, DrawPoolType::FOREGROUND_MAP})
        EXPECT_EQ(drawn(type), "") << "pool " << int(type);
    EXPECT_TRUE(takePrepared().empty());

    g_map.setDescriptionReady(true);
    EXPECT_EQ(drawn(DrawPoolType::MAP), "01") << "the map pool, then the empty creature pool";
    EXPECT_EQ(drawn(DrawPoolType::LIGHT), "2");
    EXPECT_EQ(drawn(DrawPoolType::FOREGROUND_MAP), "3");
    // The creature pool is recorded along with the map pool, as "01" above shows; asking for it
    // alone commits nothing.
    EXPECT_EQ(drawn(DrawPoolType::CREATURE_OVERLAY), "");
    EXPECT_EQ(drawn(DrawPoolType::FOREGROUND_UI), "");
}

TEST_F(MapWidgetDraw, TheMapPoolClearsToTheSeaOnTheSeaFloorElseBlack)
{
    g_map.setDescriptionReady(true);
    struct Row
    {
        // The colour depends on the camera floor being equal to the configured sea floor, not on
        // the number 7: 5 with 5 gives the sea, while 6 and 8 against 7, one floor to either side,
        // give black.
        uint8_t z, seaFloor;
        Color clear;
    } const rows[] = {
        {7, 7, Color(uint8_t(39), uint8_t(76), uint8_t(165), uint8_t(255))},
        {6, 7, Color::black},
        {8, 7, Color::black},
        {5, 5, Color(uint8_t(39), uint8_t(76), uint8_t(165), uint8_t(255))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "floor " << int(row.z) << " sea " << int(row.seaFloor));
        g_gameConfig.setMapSeaFloor(row.seaFloor);
        map->setCameraPosition(Position(100, 100, row.z));
        map->updateMapViewRect();
        // Throws away earlier preparations, so the count of one below belongs to this row's draw
        // alone.
        takePrepared();
        drawn(DrawPoolType::MAP);
        const std::vector<Prepared> prepared = takePrepared();
        ASSERT_EQ(prepared.size(), 1u);
        EXPECT_EQ(text(prepared[0].color), text(row.clear));
        EXPECT_EQ(prepared[0].dest, map->getMapView()->getDrawInfo().rect);
        EXPECT_EQ(prepared[0].src, map->getMapView()->getDrawInfo().srcRect);
        // Two empty rectangles would also compare equal, so the destination must be a real one.
        EXPECT_TRUE(prepared[0].dest.isValid());
    }
    // The configuration is global and outlives this test.
    g_gameConfig.setMapSeaFloor(7);
}

TEST_F(MapWidgetDraw, TheLightPassStartsFromAnEmptyLightView)
{
    g_map.setDescriptionReady(true);
    g_map.setLight(Light{0, 215});
    for (const uint16_t id : {Ground, Lamp})
        picture(id, ThingCategoryItem, 32, 32);
    place(camera, {item(Ground), item(Lamp)});
    map->setDrawLights(true);
    // The view has to collect its visible tiles first, or the light pass would not find the lamp.
    map->getMapView()->preLoad();
    ASSERT_TRUE(map->isDrawingLights());

    LightView& lights = *map->getMapView()->getLightView();
    // A source left over from another frame, far from the lamp.
    lights.addLightSource(Point(3, 3), Light{200, 100});
    // Shows that the leftover is really there and that preLoad added no source: the lamp becomes
    // one only during the light pass.
    ASSERT_EQ(lights.getSources().size(), 1u);
    EXPECT_EQ(drawn(DrawPoolType::LIGHT), "2");
    ASSERT_EQ(lights.getSources().size(), 1u) << "only the lamp";
    EXPECT_EQ(lights.getSources()[0].color, 100);
    // The count alone would not do: a pass that kept the leftover and missed the lamp would also
    // end with one source. The position tells them apart.
    EXPECT_NE(lights.getSources()[0].pos, Point(3, 3));
}

TEST_F(MapWidgetDraw, TheForegroundIsDrawnForTheFrameBufferRectangle)
{
    const auto made = dvtest::run("/usr/bin/python3 " + dvtest::quote(dvtest::sourceDir() + "/tools/make-bitmap-font.py") +
                                  " synthetic " + dvtest::quote(dir.string()) + " viewtext");
    ASSERT_TRUE(made.ok()) << made.err;
    ASSERT_TRUE(g_fonts.importFont("/viewtext.qvfont"));
    g_map.setDescriptionReady(true);
    // The frame buffer is half again as big as the widget's rectangle.
    window.setDisplayDensity(1.5f);
    placeWidget(*map, Rect(0, 0, 402, 302));
    map->updateMapViewRect();
    // If both rectangles were the same, the test would pass whichever one the widget handed on.
    ASSERT_NE(map->getFramebufferRect(), map->getMapRect());

    const TilePtr tile = place({98, 97, 7}, {item(Ground)});
    tile->setText("here", Color::white);
    g_dispatcher.poll();
    for (int i = 0; i < 3; ++i)
        g_mapTextDispatcher.poll();
    map->getMapView()->addForegroundTile(tile);

    // Copies the vertex floats out of every recorded buffer, so the result stays usable after the
    // target is gone. Colours are ignored; only the geometry is compared.
    const auto glyphs = [](const fonttest::RecordingTarget& target) {
        std::vector<std::vector<float>> out;
        for (const auto& [coords, color] : target.buffers)
            out.emplace_back(coords->getVertexArray(), coords->getVertexArray() + coords->getVertices().size());
        return out;
    };
    std::vector<std::vector<float>> mine, expected;
    {
        fonttest::RecordingTarget target;
        EXPECT_EQ(drawn(DrawPoolType::FOREGROUND_MAP), "3");
        mine = glyphs(target);
    }
    {
        fonttest::RecordingTarget target;
        select(DrawPoolType::FOREGROUND_MAP);
        // The reference recording: the view is called directly with the rectangle the widget is
        // expected to choose. Each recording has its own target, so the two do not mix.
        map->getMapView()->drawForeground(map->getFramebufferRect());
        DrawPoolManager::resetCurrentType();
        expected = glyphs(target);
    }
    // Two empty recordings would match, so this makes sure that the text was drawn at all.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(mine, expected);
    map->clearTiles();
    EXPECT_TRUE(map->getMapView()->getForegroundTiles().empty());
    g_map.cleanTexts();
    g_dispatcher.poll();
    g_fonts.clearFonts();
}

// Under ordinary alpha blending a fill of 0,0,0,0 changes nothing; with blending off it overwrites
// the pixels, which makes the hole. The switches must therefore enclose the fill, and blending
// must be on again for whatever is drawn next.
TEST_F(MapWidgetDraw, TheHoleIsClearedWithBlendingOffInsideABlackFrame)
{
    DrawPool& pool = select(DrawPoolType::FOREGROUND_UI);
    map->drawSelf(DrawPoolType::FOREGROUND_UI);
    // Replayed in order: actions run, fills and frames noted with their colour and extent.
    std::vector<std::string> order;
    for (int drawOrder = 0; drawOrder < DrawPool::DRAW_ORDERS; ++drawOrder)
        for (const DrawObject& object : pool.getObjects(drawOrder)) {
            // An action is noted by the switch state it leaves behind and has no vertices to
            // measure, so it skips the extent code.
            if (object.action) {
                object.action();
                order.push_back(g_blending.back());
                continue;
            }
            const float* v = object.coords->getVertexArray();
            // The extent starts at the first vertex and grows over the rest; x and y alternate in
            // the array, hence the step of two.
            float x0 = v[0], y0 = v[1], x1 = v[0], y1 = v[1];
            for (size_t i = 0; i < object.coords->getVertices().size(); i += 2) {
                x0 = std::min(x0, v[i]), x1 = std::max(x1, v[i]);
                y0 = std::min(y0, v[i + 1]), y1 = std::max(y1, v[i + 1]);
            }
            order.push_back(text(object.state.color) + " " + std::to_string(int(x0)) + "," + std::to_string(int(y0)) +
                            "-" + std::to_string(int(x1)) + "," + std::to_string(int(y1)));
        }
    pool.release();
    pool.takeFrame();
    DrawPoolManager::resetCurrentType();

    const Rect& r = map->getMapRect();
    ASSERT_EQ(r, Rect(1, 1, 480, 352)) << "482 x 354 less the border: 15 x 11 tiles fit it";
    // right() and bottom() name the last pixel inside, while vertices lie on the outer edge, so
    // one is added. For this map the hole runs 1,1-481,353 and the outline 0,0-482,354, the
    // widget's full size.
    const std::vector<std::string> expected = {
        // The outline one pixel outside the map.
        "0,0,0,255 " + std::to_string(r.left() - 1) + "," + std::to_string(r.top() - 1) + "-" +
            std::to_string(r.right() + 2) + "," + std::to_string(r.bottom() + 2),
        "blend off",
        "0,0,0,0 " + std::to_string(r.left()) + "," + std::to_string(r.top()) + "-" + std::to_string(r.right() + 1) +
            "," + std::to_string(r.bottom() + 1),
        "blend on",
    };
    EXPECT_EQ(order, expected);
}

TEST_F(MapWidgetDraw, LeavingTheMapRestoresTheDefaultCursorOnlyWithCursorAnimations)
{
    struct Row
    {
        const char* name;
        // Loaded in this order, and the number in "set N" is the place in the list counted from
        // one: "default" is second here, hence "set 2".
        std::vector<std::string> cursors;
        bool animations;
        bool pushed;
        std::vector<std::string> calls;
    } const rows[] = {
        {"animations on", {"pointer", "default"}, true, false, {"set 2"}},
        {"animations off", {"pointer", "default"}, false, false, {}},
        {"a cursor pushed", {"pointer", "default"}, true, true, {}},
        {"no default cursor", {"pointer"}, true, false, {"restore"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        loadCursors(row.cursors);
        map->setCursorAnimations(row.animations);
        if (row.pushed)
            ASSERT_TRUE(g_mouse.pushCursor("pointer"));
        // Loading and pushing cursors may reach the window too; only calls caused by the hover
        // change should be compared.
        window.calls.clear();

        // Hover ends.
        map->onHoverChange(false);
        EXPECT_EQ(window.calls, row.calls) << "hover ends";
        window.calls.clear();

        // The mouse moves off the map while the widget is hovered.
        map->setState(Fw::HoverState, true);
        // Entering the hover state can itself touch the cursor, so its calls are dropped before
        // the move.
        window.calls.clear();
        // The point lies far outside the 482 x 354 widget, and the move is reported as not
        // handled.
        EXPECT_FALSE(map->onMouseMove(Point(2000, 2000), Point(1, 1)));
        EXPECT_EQ(window.calls, row.calls) << "off the map";
        map->setState(Fw::HoverState, false);
        if (row.pushed)
            g_mouse.popCursor("pointer");
    }

    // Not hovered: moving off the map changes no cursor.
    loadCursors({"default"});
    map->setCursorAnimations(true);
    window.calls.clear();
    EXPECT_FALSE(map->onMouseMove(Point(2000, 2000), Point(1, 1)));
    EXPECT_TRUE(window.calls.empty());
}

TEST_F(MapWidgetDraw, AMoveOverTheMapUpdatesTheCursorOncePerSquare)
{
    // Ground on the camera square and on its neighbours to the west and east, so the walk cursor
    // applies on both squares the mouse visits.
    for (int x = 99; x <= 101; ++x)
        place(Position(x, 100, 7), {item(Ground)});
    map->getMapView()->preLoad();
    loadCursors({"default", "walk"});
    map->setState(Fw::HoverState, true);
    window.calls.clear();
    const Rect& rect = map->getMapView()->getRect();
    const Point middle = rect.center();
    const Position under = map->getPosition(middle);
    ASSERT_EQ(under, camera);

    map->onMouseMove(middle, Point(1, 1));
    EXPECT_EQ(window.calls, std::vector<std::string>{"set 2"}) << "the walk cursor over the ground";
    EXPECT_EQ(map->getMapView()->getHoverPosition(), under);
    window.calls.clear();
    // Within the same square: the cursor is left alone.
    map->onMouseMove(middle + Point(1, 0), Point(1, 0));
    EXPECT_TRUE(window.calls.empty());
    // The next square east.
    map->onMouseMove(middle + Point(32, 0), Point(31, 0));
    // The cursor is set again although it is the same one: a change of square triggers the update,
    // not a change of cursor. At 32 pixels a square, the move goes from x 100 to 101.
    EXPECT_EQ(window.calls, std::vector<std::string>{"set 2"});
    EXPECT_EQ(map->getMapView()->getHoverPosition(), Position(101, 100, 7));
    // Not hovered: no cursor follows the mouse.
    map->setState(Fw::HoverState, false);
    window.calls.clear();
    // This goes back to square 100, a real change of square, so the silence comes from the missing
    // hover state and not from the once-per-square rule.
    map->onMouseMove(middle, Point(-32, 0));
    EXPECT_TRUE(window.calls.empty());
}

} // namespace
