// The minimap widget: zoom and camera with their Lua events, floors, the
// squares on the screen, children pinned to map positions (before the first
// drawing too, and across the anchor layout that adding a child makes), a
// style's own layout winning, the hooked point of a minimap that is gone,
// and the source each drawing records for the satellite data of
// tests/world/chunks.py and the widget's flags.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "../ui/drawtest.h"
#include "base/resources/resourcemanager.h"
#include "mapview/uiminimap.h"
#include "mapview/uipositionanchor.h"
#include "markup/qvml.h"
#include "support/support.h"
#include "ui/uiverticallayout.h"
#include "world/gameconfig.h"
#include "world/minimap/minimap.h"
#include "world/minimap/satellitemap.h"
#include "support/paths.h"

namespace {

dvtest::TempDir* g_chunkDir = nullptr;

class Minimaps : public DrawTest
{
protected:
    static void SetUpTestSuite()
    {
        g_chunkDir = new dvtest::TempDir("minimapchunks");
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
        DrawTest::SetUp();
        g_lua.registerClass<UIMinimap, UIWidget>("UIMinimap");
        g_resources.init("test_mapview");
        ASSERT_TRUE(g_resources.addSearchPath(dir.string()));
        g_gameConfig.setMapMaxZ(15);
        g_minimap.init();
        minimap = std::make_shared<UIMinimap>();
        minimap->setId("minimap");
        root->addChild(minimap);
        expose("minimap", minimap);
        run(R"(
            function minimap:onZoomChange(z, old) table.insert(calls, 'zoom ' .. z .. ' ' .. old) end
            function minimap:onCameraPositionChange(p, old)
                local function text(q) return q and (q.x .. ',' .. q.y .. ',' .. q.z) or 'nil' end
                table.insert(calls, 'camera ' .. text(p) .. ' ' .. text(old))
            end
        )");
    }
    void TearDown() override
    {
        if (!minimap->isDestroyed())
            minimap->destroy();
        minimap.reset();
        g_satelliteMap.clear();
        g_minimap.clean();
        g_resources.terminate();
        DrawTest::TearDown();
    }
    UIWidgetPtr child(const std::string& id, const Size& size)
    {
        UIWidgetPtr w = make(id, minimap);
        w->resize(size.width(), size.height());
        return w;
    }
    // A chunk file of the fixtures under a name in a folder of the search path.
    void place(const std::string& name, const std::string& chunk)
    {
        std::filesystem::create_directories(dir.path() / "sat");
        std::filesystem::copy_file(*g_chunkDir / chunk, dir.path() / "sat" / name);
    }

    dvtest::TempDir dir{"minimap"};
    std::shared_ptr<UIMinimap> minimap;
};

} // namespace

TEST_F(Minimaps, ANewMinimapHoldsItsDefaults)
{
    auto fresh = std::make_shared<UIMinimap>();
    EXPECT_EQ(fresh->getCameraPosition(), Position(65535, 65535, 255));
    EXPECT_EQ(fresh->getZoom(), 0);
    EXPECT_EQ(fresh->getMinZoom(), -5);
    EXPECT_EQ(fresh->getMaxZoom(), 5);
    EXPECT_EQ(fresh->getScale(), 1.0f);
    EXPECT_FALSE(fresh->isSatelliteMode());
    EXPECT_FALSE(fresh->isUseStaticMinimap());
    EXPECT_EQ(fresh->getFloorSeparatorOpacity(), 1.0f);
}

TEST_F(Minimaps, WithoutACameraItOnlyFillsAndPlacesNothing)
{
    // A seen block that a minimap with a camera there would draw.
    g_minimap.getBlock(Position(1000, 1000, 7))->updateTile(10, 10, MinimapTile::seen(40, true, true, 100));
    for (const Position& p : {Position(1000, 1000, 7), Position(0, 0, 0), Position(65534, 65534, 15)})
        EXPECT_EQ(minimap->getTilePoint(p), Point(-1, -1)) << "no rectangle yet";
    minimap->setRect(Rect(10, 20, 120, 90));
    minimap->setColor(Color(0, 128, 0, 255));
    for (int z = 0; z <= 15; ++z)
        EXPECT_EQ(minimap->getTilePoint(Position(1000, 1000, uint8_t(z))), Point(-1, -1)) << z;
    EXPECT_TRUE(minimap->getTileRect(Position(1000, 1000, 7)).isEmpty());

    ASSERT_FALSE(minimap->getLayout());
    const std::vector<Drawn> drawn = recordObjects(minimap);
    EXPECT_FALSE(minimap->getLayout()) << "drawing changes nothing of the widget";
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].dest, minimap->getPaddingRect());
    EXPECT_EQ(drawn[0].color, Color(0, 128, 0, 255).rgba());
    EXPECT_EQ(drawn[0].tex, nullptr);

    // With the camera on the block, the block's picture follows the fill.
    minimap->setCameraPosition(Position(1000, 1000, 7));
    EXPECT_EQ(recordObjects(minimap).size(), 2u);
}

TEST_F(Minimaps, ZoomStaysWithinItsLimits)
{
    EXPECT_TRUE(minimap->setZoom(0));
    EXPECT_EQ(callCount(), 0) << "the current zoom raises nothing";
    EXPECT_FALSE(minimap->setZoom(6));
    EXPECT_FALSE(minimap->setZoom(-6));
    EXPECT_TRUE(minimap->setZoom(-2));
    EXPECT_EQ(minimap->getScale(), 0.25f);
    EXPECT_TRUE(minimap->setZoom(3));
    EXPECT_EQ(minimap->getScale(), 8.0f);
    EXPECT_TRUE(minimap->setZoom(5));
    EXPECT_FALSE(minimap->zoomIn());
    EXPECT_EQ(minimap->getZoom(), 5);
    EXPECT_TRUE(minimap->zoomOut());
    EXPECT_EQ(calls(), "zoom -2 0\nzoom 3 -2\nzoom 5 3\nzoom 4 5");

    // The limits move without moving the zoom.
    minimap->setMixZoom(6);
    EXPECT_EQ(minimap->getZoom(), 4);
    EXPECT_FALSE(minimap->zoomOut());
    // At the ends of the byte a step does not wrap around.
    minimap->setMixZoom(-128);
    minimap->setMaxZoom(127);
    EXPECT_TRUE(minimap->setZoom(127));
    EXPECT_FALSE(minimap->zoomIn());
    EXPECT_EQ(minimap->getZoom(), 127);
    EXPECT_TRUE(minimap->setZoom(-128));
    EXPECT_FALSE(minimap->zoomOut());
    EXPECT_EQ(minimap->getZoom(), -128);
    EXPECT_GT(minimap->getScale(), 0.0f);
}

TEST_F(Minimaps, CameraAndFloorsRaiseTheirEventWithLuaPositions)
{
    EXPECT_FALSE(minimap->floorUp()) << "no camera floor to leave";
    minimap->setCameraPosition(Position(100, 200, 1));
    minimap->setCameraPosition(Position(100, 200, 1));
    EXPECT_TRUE(minimap->floorUp());
    EXPECT_EQ(minimap->getCameraPosition(), Position(100, 200, 0));
    EXPECT_FALSE(minimap->floorUp());
    minimap->setCameraPosition(Position(100, 200, 15));
    EXPECT_FALSE(minimap->floorDown());
    EXPECT_TRUE(minimap->floorUp());
    EXPECT_EQ(calls(), "camera 100,200,1 nil\n"
                       "camera 100,200,0 100,200,1\n"
                       "camera 100,200,15 100,200,0\n"
                       "camera 100,200,14 100,200,15");
}

TEST_F(Minimaps, SettingsAreStoredAndClamped)
{
    minimap->setFloorSeparatorOpacity(2.0f);
    EXPECT_EQ(minimap->getFloorSeparatorOpacity(), 1.0f);
    minimap->setFloorSeparatorOpacity(-0.5f);
    EXPECT_EQ(minimap->getFloorSeparatorOpacity(), 0.0f);
    minimap->setFloorSeparatorOpacity(0.25f);
    EXPECT_EQ(minimap->getFloorSeparatorOpacity(), 0.25f);
    takeRepaint();
    minimap->setSatelliteMode(true);
    EXPECT_TRUE(minimap->isSatelliteMode());
    EXPECT_TRUE(takeRepaint());
    minimap->setSatelliteMode(true);
    EXPECT_FALSE(takeRepaint()) << "unchanged";
    minimap->setUseStaticMinimap(true);
    EXPECT_TRUE(minimap->isUseStaticMinimap());
    EXPECT_TRUE(takeRepaint());
}

TEST_F(Minimaps, APinnedChildMovesWithZoomAndCamera)
{
    minimap->setRect(Rect(0, 0, 200, 200));
    minimap->setCameraPosition(Position(1000, 1000, 7));
    // Anchored to the minimap the usual way before any position anchor:
    // the anchor layout that adding a child made keeps its anchors.
    const UIWidgetPtr corner = child("corner", Size(5, 5));
    corner->setMarginLeft(7);
    corner->addAnchor(Fw::AnchorTop, "parent", Fw::AnchorTop);
    corner->addAnchor(Fw::AnchorLeft, "parent", Fw::AnchorLeft);
    poll();
    EXPECT_EQ(corner->getRect().topLeft(), Point(7, 0));

    // Pinned before the widget was ever drawn.
    const UIWidgetPtr flag = child("flag", Size(10, 10));
    minimap->centerInPosition(flag, Position(1005, 1000, 7));
    // Scale 1 on 200 px: the camera square's left edge at 99 - 15; the
    // flag's centre on the square's centre (104, 99).
    EXPECT_EQ(flag->getRect(), Rect(Point(100, 95), Point(109, 104)));

    minimap->setZoom(1); // 2 px a square, 64 px a sprite
    EXPECT_EQ(flag->getRect(), Rect(Point(105, 95), Point(114, 104)));
    minimap->setCameraPosition(Position(1010, 1000, 7));
    EXPECT_EQ(flag->getRect(), Rect(Point(85, 95), Point(94, 104)));

    minimap->setRect(Rect(10, 10, 200, 200));
    poll();
    EXPECT_EQ(corner->getRect().topLeft(), Point(17, 10));
    EXPECT_EQ(flag->getRect().topLeft(), Point(95, 105));

    // Drawing changes nothing of the widget.
    const UILayoutPtr layout = minimap->getLayout();
    recordObjects(minimap);
    EXPECT_EQ(minimap->getLayout(), layout);
}

TEST_F(Minimaps, EveryEdgeOnThePositionAndOffTheFloorAtZero)
{
    minimap->setRect(Rect(0, 0, 200, 200));
    minimap->setCameraPosition(Position(1000, 1000, 7));
    const UIWidgetPtr mark = child("mark", Size(3, 3));
    minimap->fillPosition(mark, Position(1000, 1001, 7));
    EXPECT_EQ(mark->getRect(), Rect(Point(84, 85), Point(115, 116))) << "the square's 32 px rectangle";
    // The square under a point, on the camera's floor.
    EXPECT_EQ(minimap->getTilePosition(Point(104, 99)), Position(1005, 1000, 7));
    EXPECT_EQ(minimap->getTilePosition(Point(0, 199)), Position(901, 1100, 7));
    EXPECT_EQ(minimap->getTilePoint(Position(1005, 1000, 7)), Point(104, 99));
    minimap->fillPosition(mark, Position(1000, 1001, 6));
    EXPECT_EQ(mark->getRect(), Rect(Point(0, 0), Point(0, 0)));

    // The hooked edge picks the edge of the square.
    minimap->anchorPosition(mark, Fw::AnchorLeft, Position(1000, 1000, 7), Fw::AnchorLeft);
    minimap->anchorPosition(mark, Fw::AnchorTop, Position(1000, 1000, 7), Fw::AnchorTop);
    minimap->anchorPosition(mark, Fw::AnchorRight, Position(1000, 1000, 7), Fw::AnchorHorizontalCenter);
    minimap->anchorPosition(mark, Fw::AnchorBottom, Position(1000, 1000, 7), Fw::AnchorVerticalCenter);
    EXPECT_EQ(mark->getRect(), Rect(Point(84, 84), Point(99, 99)));
    // A null widget is ignored.
    minimap->anchorPosition(nullptr, Fw::AnchorLeft, Position(1000, 1000, 7), Fw::AnchorLeft);
}

TEST_F(Minimaps, AStyleLayoutWinsAndZoomKeysFollowTheBaseKeys)
{
    std::istringstream in("Minimap < UIWidget\n  id: styled\n  max-zoom: 7\n  zoom: 6\n  min-zoom: -9\n"
                          "Stacked < UIWidget\n  layout: verticalBox\n  zoom: 9\n  max-zoom: 9\n");
    const auto doc = QVMLDocument::parse(in, "minimap.qvui");
    minimap->applyStyle(doc->children().at(0));
    EXPECT_EQ(minimap->getId(), "styled");
    EXPECT_EQ(minimap->getZoom(), 6);
    EXPECT_EQ(minimap->getMaxZoom(), 7);
    EXPECT_EQ(minimap->getMinZoom(), -9);
    EXPECT_TRUE(std::dynamic_pointer_cast<UIMapAnchorLayout>(minimap->getLayout())) << "made before the base keys";

    minimap->applyStyle(doc->children().at(1));
    EXPECT_EQ(minimap->getZoom(), 6) << "9 was above the maximum when it was read";
    EXPECT_EQ(minimap->getMaxZoom(), 9);
    ASSERT_TRUE(std::dynamic_pointer_cast<UIVerticalLayout>(minimap->getLayout()));
    minimap->setRect(Rect(0, 0, 200, 200));
    minimap->setCameraPosition(Position(1000, 1000, 7));
    const UIWidgetPtr flag = child("flag", Size(10, 10));
    const Rect placed = flag->getRect();
    minimap->centerInPosition(flag, Position(1000, 1000, 7));
    EXPECT_EQ(flag->getRect(), placed);
    EXPECT_TRUE(std::dynamic_pointer_cast<UIVerticalLayout>(minimap->getLayout()));
}

TEST_F(Minimaps, AMinimapThatIsGoneHooksAtZero)
{
    minimap->setRect(Rect(0, 0, 200, 200));
    minimap->setCameraPosition(Position(1000, 1000, 7));
    UIPositionAnchor anchor(Fw::AnchorLeft, Position(1000, 1000, 7), Fw::AnchorLeft);
    const UIWidgetPtr widget = minimap;
    EXPECT_EQ(anchor.getHookedWidget(nullptr, widget), widget);
    EXPECT_EQ(anchor.getHookedPoint(widget, widget), 84);

    // Not held by any shared pointer (as during its teardown): no owner to lock.
    UIMinimap unowned;
    const UIWidgetPtr alias(UIWidgetPtr(), &unowned);
    EXPECT_EQ(anchor.getHookedPoint(alias, alias), 0);
    // A plain widget is no minimap.
    const UIWidgetPtr plain = make("plain");
    EXPECT_EQ(anchor.getHookedPoint(plain, plain), 0);

    minimap->destroy();
    EXPECT_EQ(anchor.getHookedPoint(widget, widget), 0);
}

TEST_F(Minimaps, EachDrawingPicksItsSource)
{
    // Camera square (1024, 1024) at the centre (99, 99) of 200 x 200, scale 1:
    // the satellite chunk lies at (99, 99), the minimap chunk at (35, 35).
    place("satellite-32-32-32-7.bmp.lzma", "im24.chunk");
    place("minimap-32-30-30-7.bmp.lzma", "im32.chunk");
    place("minimap-32-30-30-5.bmp.lzma", "im32.chunk");
    const Rect satellite(Point(99, 99), Point(610, 610)), chunk(Point(35, 35), Point(546, 546));
    minimap->setRect(Rect(0, 0, 200, 200));
    minimap->setColor(Color(0, 128, 0, 255));
    const uint32_t sea = Color(39, 76, 165, 255).rgba(), black = Color(0, 0, 0, 255).rgba();
    const uint32_t own = Color(0, 128, 0, 255).rgba();

    struct Case
    {
        bool satelliteMode, staticMinimap;
        uint8_t floor;
        uint32_t fill;
        Rect picture; // empty: none
    };
    const Case cases[] = {
        {false, false, 7, own, {}},
        {true, false, 7, sea, satellite},
        {false, true, 7, sea, chunk},
        {true, true, 7, sea, satellite},
        // Satellite chunks of floor 7 serve the floors above it.
        {true, false, 5, black, satellite},
        {true, true, 5, black, satellite},
        // Below floor 7 there are none: the minimap chunks of the floor, else the minimap.
        {true, true, 9, own, {}},
        {true, false, 8, own, {}},
        {false, true, 6, own, {}},
        {false, true, 5, black, chunk},
    };
    ASSERT_EQ(g_satelliteMap.loadDirectory("/sat"), 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.satelliteMode << c.staticMinimap << " floor " << int(c.floor));
        minimap->setSatelliteMode(c.satelliteMode);
        minimap->setUseStaticMinimap(c.staticMinimap);
        minimap->setCameraPosition(Position(1024, 1024, c.floor));
        const std::vector<Drawn> drawn = recordObjects(minimap);
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(drawn[0].dest, Rect(0, 0, 200, 200));
        EXPECT_EQ(drawn[0].color, c.fill);
        std::vector<Rect> pictures;
        for (size_t i = 1; i < drawn.size(); ++i)
            pictures.push_back(drawn[i].dest);
        EXPECT_EQ(pictures, c.picture.isEmpty() ? std::vector<Rect>{} : std::vector<Rect>{c.picture});
    }

    // No satellite data at all: the minimap whatever the flags.
    g_satelliteMap.clear();
    minimap->setCameraPosition(Position(1024, 1024, 7));
    const std::vector<Drawn> drawn = recordObjects(minimap);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].color, own);
}
