// The map widget's zoom and rectangles: its values when new, the zoom steps
// with their Lua event, the visible dimension asked of the view, the map and
// frame-buffer rectangles fitted into the padding rectangle, and the range
// check at its edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "markup/qvml.h"

#include "uimapkit.h"

namespace {

using uimapkit::MapWidgets;

TEST_F(MapWidgets, ANewWidgetTakesItsViewsDimensionAndJoinsTheMap)
{
    std::shared_ptr<UIMap> map = makeMap();
    EXPECT_TRUE(map->isDraggable());
    EXPECT_EQ(map->getVisibleDimension(), Size(15, 11));
    EXPECT_EQ(map->getZoom(), 11);
    EXPECT_FLOAT_EQ(map->getAspectRatio(), 15.0f / 11.0f);
    EXPECT_EQ(map->getMapRect(), Rect(0, 0, 1, 1));
    EXPECT_TRUE(map->getFramebufferRect().isEmpty());
    EXPECT_EQ(map->getMaxZoomIn(), 3);
    EXPECT_EQ(map->getMaxZoomOut(), 513);
    EXPECT_TRUE(map->isKeepAspectRatioEnabled());
    EXPECT_FALSE(map->isLimitVisibleRangeEnabled());

    const MapViewBasePtr view = map->getMapView();
    const auto listed = [&] {
        const auto& views = g_map.getMapViews();
        return std::count(views.begin(), views.end(), view);
    };
    EXPECT_EQ(listed(), 1);
    map.reset();
    EXPECT_EQ(listed(), 0) << "the widget's view left the map with it";
}

TEST_F(MapWidgets, ZoomStepsRaiseTheirEventAndSetZoomClampsSilently)
{
    // Big zooms need a view not bound to the aware range.
    g_map.setAwareRange({255, 255, 255, 255});
    const std::shared_ptr<UIMap> map = makeMap();
    watchZoom(*map);
    struct Row
    {
        int start;
        const char* op;
        bool result;
        int zoom;
        const char* events;
    } const rows[] = {
        {4, "in", true, 3, "3 4"},
        {3, "in", false, 3, ""},
        {11, "in", true, 9, "9 11"},
        {5, "in", true, 3, "3 5"},
        {511, "out", true, 513, "513 511"},
        {512, "out", true, 513, "513 512"},
        {513, "out", false, 513, ""},
        {11, "out", true, 13, "13 11"},
        {11, "set 1000", false, 513, ""},
        {11, "set 0", false, 3, ""},
        {11, "set 7", false, 7, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.start << " " << row.op);
        map->setZoom(row.start);
        ASSERT_EQ(map->getZoom(), row.start);
        takeZooms();
        const std::string op = row.op;
        bool result;
        if (op == "in")
            result = map->zoomIn();
        else if (op == "out")
            result = map->zoomOut();
        else
            result = map->setZoom(std::stoi(op.substr(4)));
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(map->getZoom(), row.zoom);
        EXPECT_EQ(takeZooms(), row.events);
    }

    // A lower limit leaves the zoom where it was until the next step.
    map->setZoom(3);
    map->setMaxZoomIn(5);
    EXPECT_EQ(map->getZoom(), 3);
    EXPECT_FALSE(map->zoomIn());
}

TEST_F(MapWidgets, AnEvenZoomAsksTheViewForTheNextOddRows)
{
    const std::shared_ptr<UIMap> map = makeMap();
    map->setZoom(10);
    // trunc(10 x 15 / 11) = 13 columns, 10 rows made 11.
    EXPECT_EQ(map->getVisibleDimension(), Size(13, 11));
    map->setZoom(8);
    EXPECT_EQ(map->getVisibleDimension(), Size(11, 9));
}

TEST_F(MapWidgets, TheMapRectangleFitsThePaddingLessItsBorder)
{
    struct Row
    {
        Rect widget;
        float density;
        bool keepAspect;
        Rect mapRect;
        Rect framebuffer;
        Size dimension;
    } const rows[] = {
        // 400 x 300 inside; 15 x 11 tiles fit 400 x 293, centred.
        {Rect(0, 0, 402, 302), 1.0f, true, Rect(1, 4, 400, 293), Rect(1, 4, 400, 293), Size(15, 11)},
        // Wide: the height holds, the width follows the aspect ratio.
        {Rect(10, 20, 502, 202), 1.0f, true, Rect(125, 21, 272, 200), Rect(125, 21, 272, 200), Size(15, 11)},
        {Rect(0, 0, 402, 302), 1.5f, true, Rect(1, 4, 400, 293), Rect(Point(1, 6), Point(600, 444)), Size(15, 11)},
        // Without the aspect ratio the whole inside is the map and the
        // columns follow its shape: trunc(11 x 200 / 400) = 5.
        {Rect(0, 0, 202, 402), 1.0f, false, Rect(1, 1, 200, 400), Rect(1, 1, 200, 400), Size(5, 11)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "widget " << row.widget << " density " << row.density << " keep "
                                        << row.keepAspect);
        window.setDisplayDensity(row.density);
        const std::shared_ptr<UIMap> map = makeMap();
        map->setKeepAspectRatio(row.keepAspect);
        placeWidget(*map, row.widget);
        EXPECT_EQ(map->getMapRect(), row.mapRect);
        EXPECT_EQ(map->getFramebufferRect(), row.framebuffer);
        EXPECT_EQ(map->getVisibleDimension(), row.dimension);

        // The view is handed the frame-buffer rectangle.
        map->updateMapViewRect();
        EXPECT_EQ(map->getMapView()->getRect(), row.framebuffer);
    }
}

TEST_F(MapWidgets, ALimitedVisibleRangeKeepsTheAspectRatioOfTheTiles)
{
    const std::shared_ptr<UIMap> map = makeMap(Rect(0, 0, 202, 402));
    map->setKeepAspectRatio(false);
    EXPECT_EQ(map->getVisibleDimension(), Size(5, 11));
    map->setLimitVisibleRange(true);
    EXPECT_EQ(map->getVisibleDimension(), Size(15, 11));
    // Keeping the aspect ratio again takes the view's, and fits the rectangle to it.
    map->setLimitVisibleRange(false);
    map->setKeepAspectRatio(true);
    EXPECT_FLOAT_EQ(map->getAspectRatio(), 5.0f / 11.0f);
    EXPECT_EQ(map->getMapRect().size(), Size(181, 400));
}

TEST_F(MapWidgets, TheRangeCheckReachesTheAwareRangeOnTheCamerasFloor)
{
    const std::shared_ptr<UIMap> map = makeMap();
    const Position camera(100, 100, 7);
    map->setCameraPosition(camera);
    // 15 x 11 tiles: aware range 8, 6, 9, 7 around the camera.
    struct Row
    {
        int dx, dy, dz;
        bool in;
    } const rows[] = {
        {0, 0, 0, true},   {-7, 0, 0, true},  {-8, 0, 0, false}, {7, 0, 0, true},   {8, 0, 0, false},
        {0, -5, 0, true},  {0, -6, 0, false}, {0, 5, 0, true},   {0, 6, 0, false},  {-7, 5, 0, true},
        {0, 0, -1, false}, {0, 0, 1, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(map->isInRange(Position(camera.x + row.dx, camera.y + row.dy, uint8_t(camera.z + row.dz))), row.in)
            << row.dx << "," << row.dy << "," << row.dz;
}

TEST_F(MapWidgets, ARangeOfNothingWrapsToEverythingOnTheFloor)
{
    // Aware range 0: the differences 0 - 1 and 1 - 2 are 65535 as unsigned 16-bit values.
    const std::shared_ptr<UIMap> map = makeMap();
    g_map.setAwareRange({0, 0, 0, 0});
    map->setLimitVisibleDimension(false);
    map->setVisibleDimension(Size(3, 3));
    ASSERT_EQ(map->getMapView()->getDrawInfo().awareRange.left, 0);
    const Position camera(100, 100, 7);
    map->setCameraPosition(camera);
    EXPECT_TRUE(map->isInRange(camera));
    EXPECT_TRUE(map->isInRange(Position(0, 0, 7)));
    EXPECT_TRUE(map->isInRange(Position(30000, 200, 7)));
    EXPECT_FALSE(map->isInRange(Position(100, 100, 8)));
}

} // namespace

namespace {

TEST_F(MapWidgets, TheDrawLightsStyleKeySwitchesTheViewsLights)
{
    g_map.setLight(Light{0, 215});
    const std::shared_ptr<UIMap> map = makeMap();
    for (const bool lights : {false, true, false}) {
        std::istringstream in(std::string("draw-lights: ") + (lights ? "true" : "false") + "\n");
        map->setStyleFromNode(QVMLDocument::parse(in, "/styles/map.qvml"));
        EXPECT_EQ(map->isDrawingLights(), lights);
    }
    g_map.setLight(Light{});
}

} // namespace

namespace {

TEST_F(MapWidgets, ASizeWithoutAreaLeavesTheAspectRatioAsItWas)
{
    const std::shared_ptr<UIMap> map = makeMap(Rect(0, 0, 402, 302));
    for (const Size& size : {Size(0, 0), Size(5, 0), Size(-3, -3)}) {
        SCOPED_TRACE(testing::Message() << size);
        map->setVisibleDimension(size);
        EXPECT_FLOAT_EQ(map->getAspectRatio(), 15.0f / 11.0f);
        EXPECT_EQ(map->getVisibleDimension(), Size(15, 11)) << "the view refused it";
        EXPECT_EQ(map->getMapRect(), Rect(1, 4, 400, 293));
    }
    // The viewport edge clears the view's dimension until the next update.
    map->setDrawViewportEdge(true);
    map->setKeepAspectRatio(true);
    EXPECT_FLOAT_EQ(map->getAspectRatio(), 15.0f / 11.0f);
    EXPECT_TRUE(map->zoomIn());
    EXPECT_EQ(map->getVisibleDimension(), Size(13, 9));
    takeErrors();
}

} // namespace
