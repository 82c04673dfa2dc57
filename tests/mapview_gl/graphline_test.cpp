// A graph's line drawn by the GL painter through the interface pool and read
// back, against Pillow's polyline through the same points
// (tests/mapview_gl/polyline.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/core/dispatcher.h"
#include "glsession.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/framebuffer.h"
#include "lua/luainterface.h"
#include "mapview/uigraph.h"
#include "support/support.h"
#include "support/paths.h"

namespace {

// The frame's size, shared by the pool, the script's arguments and the pixel indexing in the test,
// so all three change together.
constexpr int W = 140, H = 100;

// Draws one widget through the interface pool and reads the pool's own frame buffer, whose alpha
// tells where the widget painted.
class GraphLine : public testing::Test
{
protected:
    void SetUp() override
    {
        GL_TEST_SETUP();
        g_lua.init();
        g_lua.registerClass<UIWidget>("UIWidget");
        g_lua.registerClass<UIGraph, UIWidget>("UIGraph");
        g_drawPool.setAtlasLayerFactory([](bool, int, int) { return std::unique_ptr<FrameBuffer>(); });
        g_drawPool.init(0);
        ready = true;
    }
    void TearDown() override
    {
        if (!ready)
            return;
        // Queued events run while the pools and Lua still exist.
        g_dispatcher.poll();
        g_drawPool.terminate();
        g_drawPool.setAtlasLayerFactory({});
        g_lua.terminate();
    }
    // The interface pool's picture of one frame of the widget.
    static std::vector<uint8_t> frame(const UIWidgetPtr& widget)
    {
        DrawPool& pool = *g_drawPool.get(DrawPoolType::FOREGROUND_UI);
        pool.resize({W, H});
        // With damage tracking off and a repaint requested, the whole frame is drawn, not just
        // what changed since an earlier one.
        pool.setTrackDamage(false);
        pool.repaint();
        g_drawPool.preDraw(DrawPoolType::FOREGROUND_UI,
                           [&] { widget->draw(Rect(0, 0, W, H), DrawPoolType::FOREGROUND_UI); }, {}, Rect(0, 0, W, H),
                           Rect(), Color::alpha);
        g_drawPool.drawPool(DrawPoolType::FOREGROUND_UI);
        const FrameBufferPtr& fb = pool.getPoolFrameBuffer();
        // Binding would otherwise clear the picture just drawn. The setting is put back after the
        // read, so later frames start clean again.
        fb->setClearOnBind(false);
        fb->bind();
        std::vector<uint8_t> pixels = gltest::readBound({W, H});
        fb->release();
        fb->setClearOnBind(true);
        return pixels;
    }

    bool ready = false;
};

} // namespace

// Checks the line in both directions: nothing drawn lies far from Pillow's line, and the line is
// about as wide and passes through its points.
TEST_F(GraphLine, AWideLineFollowsPillowsPolyline)
{
    GL_TEST_SETUP();
    auto graph = std::make_shared<UIGraph>();
    // Labels and info are turned off so that their pixels are not taken for the line's.
    graph->setShowLabels(false);
    graph->setShowInfo(false);
    graph->setRect(Rect(5, 5, 121, 81));
    graph->createGraph();
    // Must equal the "3" passed to the script below, which draws the reference at that width.
    graph->setLineWidth(1, 3);
    graph->setLineColor(1, Color(255, 255, 255, 255));
    // Steep rises and falls give sharp joints, and the two equal values at the end give a level
    // segment.
    for (int v : {10, 70, 30, 90, 20, 60, 60})
        graph->addValue(1, v);
    const std::vector<uint8_t> pixels = frame(graph);
    // Taken after the frame, so these are the positions the line was drawn through. Graph 1 is at
    // index 0.
    const std::vector<Point>& points = graph->getGraphs()[0].points;
    ASSERT_EQ(points.size(), 7u);

    std::vector<std::string> argv{"/usr/bin/python3", dvtest::sourceDir() + "/tests/mapview_gl/polyline.py",
                                  std::to_string(W), std::to_string(H), "3"};
    for (const Point& p : points)
        argv.push_back(std::to_string(p.x) + "," + std::to_string(p.y));
    const dvtest::CommandResult done = dvtest::runProgram(argv);
    ASSERT_TRUE(done.ok()) << done.err;
    const std::vector<std::string> pillow = dvtest::lines(done.out);
    ASSERT_EQ(pillow.size(), size_t(H));

    // Any alpha counts, even a faint smoothed edge. For (10, 2) the byte is (2 * 140 + 10) * 4 + 3
    // = 1163.
    auto lit = [&](int x, int y) { return pixels[size_t(y * W + x) * 4 + 3] > 0; };
    // Looks for a reference pixel in the 5 x 5 block around the point, ignoring places outside the
    // frame, so edges may differ by up to two pixels each way.
    auto nearPillow = [&](int x, int y) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const int px = x + dx, py = y + dy;
                if (px >= 0 && py >= 0 && px < W && py < H && pillow[size_t(py)][size_t(px)] == '#')
                    return true;
            }
        return false;
    };
    int drawn = 0, stray = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (lit(x, y)) {
                ++drawn;
                if (!nearPillow(x, y)) {
                    ++stray;
                    ADD_FAILURE() << "pixel " << x << "," << y << " is far from the polyline";
                }
            }
    int reference = 0;
    for (const std::string& row : pillow)
        reference += int(std::count(row.begin(), row.end(), '#'));
    // As wide as Pillow's: the pixels the line covers at least half (a
    // 1-px line covers under half of them).
    int strong = 0;
    // Starts at 3 and steps by 4 to visit just the alpha bytes.
    for (size_t i = 3; i < pixels.size(); i += 4)
        strong += pixels[i] >= 128;
    // Together these keep the ratio between 3/4 and 4/3 in whole numbers: with a reference of 600,
    // strong must lie from 451 to 799.
    EXPECT_GT(strong * 4, reference * 3) << strong << " of " << reference;
    EXPECT_LT(strong * 3, reference * 4) << strong << " of " << reference;
    // An empty picture has no stray pixels either, so something must have been drawn.
    EXPECT_GT(drawn, 0);
    EXPECT_EQ(stray, 0);
    // The stray check cannot notice a missing piece of line, so each point must be covered too.
    // Points past the right or bottom edge are left out, as lit() has no pixel for them.
    for (const Point& p : points)
        if (p.x < W && p.y < H)
            EXPECT_TRUE(lit(p.x, p.y)) << "point " << p.x << "," << p.y << " not covered";
    graph->destroy();
}
