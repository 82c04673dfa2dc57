// Text drawn while a thread records a pool lands in that pool.
#include <gtest/gtest.h>

#include <algorithm>

#include "fontfixture.h"
#include "graphics/drawpoolmanager.h"
#include "poolrecorders.h"

using namespace fonttest;

namespace {

// Connects the global pool manager to a recording painter and recording frame buffers, and makes a
// font to draw with. The manager outlives the fixture, so what SetUp installs has to be taken out
// again.
class PoolText : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DrawPool::setFrameBufferFactory([this] { return std::make_shared<RecordingFrameBuffer>(log, 0); });
        g_drawPool.setPainterTarget(&painter);
        // The factory gives null, so no frame buffer is supplied for an atlas layer.
        g_drawPool.setAtlasLayerFactory([](bool, int, int) { return std::unique_ptr<FrameBuffer>(); });
        g_drawPool.init(0);
        fonts.make("synthetic", "pooltext", "--spacing 1 0");
        font = FontFolder::load("pooltext");
    }
    void TearDown() override
    {
        // Comes first, while the painter, the log and the factories still exist. The frame buffers
        // refer to log and the factory captures this fixture, so neither may be used once the
        // members are destroyed.
        g_drawPool.terminate();
        g_drawPool.setPainterTarget(nullptr);
        g_drawPool.setAtlasLayerFactory({});
        DrawPool::setFrameBufferFactory({});
    }

    RecordingPainter painter;
    std::vector<std::string> log;
    FontFolder fonts;
    BitmapFontPtr font;
};

// The first test finds the text's draw call among the recorded ones by this color.
const Color red(0xff0000ffu);
constexpr int LEFT_TOP = 5; // Fw::AlignLeft | Fw::AlignTop

TEST_F(PoolText, TextDrawnWhileRecordingGoesIntoThatPool)
{
    const Rect screen(10, 20, 100, 40);
    EXPECT_EQ(TextDrawTarget::current(), nullptr) << "nothing records on this thread yet";
    g_drawPool.get(DrawPoolType::FOREGROUND_UI)->resize(Size(200, 100));
    g_drawPool.preDraw(DrawPoolType::FOREGROUND_UI, [&] {
        EXPECT_NE(TextDrawTarget::current(), nullptr);
        font->drawText("AB", screen, red, LEFT_TOP);
    });
    EXPECT_EQ(TextDrawTarget::current(), nullptr) << "the selection ends with the frame";
    g_drawPool.draw();

    std::vector<Point> positions;
    Size box;
    // The expected rectangles come from the font's own layout functions, so the test checks the
    // way into the pool and out to the painter, not the layout itself.
    font->computeGlyphPositions("AB", LEFT_TOP, positions, &box);
    const auto expected = font->getDrawTextCoords("AB", box, LEFT_TOP, screen, positions);
    ASSERT_EQ(expected.size(), 2u);
    const auto call = std::find_if(painter.calls.begin(), painter.calls.end(),
                                   [](const PainterCall& c) { return c.color == red.rgba(); });
    ASSERT_NE(call, painter.calls.end()) << "the glyphs reached the painter";
    // Two glyphs, each of two triangles with three vertices, make 12. Without merging, the call
    // found would hold fewer.
    EXPECT_EQ(call->vertices, 12) << "two glyph rectangles of one texture merged";
    // The bounds start inverted, so the first vertex replaces all four. vertexData holds x and y
    // in turn, hence the step of two.
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
    for (std::size_t i = 0; i + 1 < call->vertexData.size(); i += 2) {
        left = std::min(left, call->vertexData[i]), right = std::max(right, call->vertexData[i]);
        top = std::min(top, call->vertexData[i + 1]), bottom = std::max(bottom, call->vertexData[i + 1]);
    }
    const Rect united = expected[0].first.united(expected[1].first);
    EXPECT_EQ(left, float(united.left()));
    EXPECT_EQ(top, float(united.top()));
    // right() and bottom() name the last pixel inside, while vertices lie on the outer edge:
    // pixels 10 to 14 end at 15.
    EXPECT_EQ(right, float(united.right() + 1));
    EXPECT_EQ(bottom, float(united.bottom() + 1));
}

TEST_F(PoolText, AnInstalledRecorderStaysAcrossSelections)
{
    // Declaring the recorder is enough to make it the current target. Selecting a pool and
    // dropping the selection must both leave it in place, so the text below reaches the recorder.
    RecordingTarget recorder;
    DrawPoolManager::setCurrentType(DrawPoolType::FOREGROUND_UI);
    EXPECT_EQ(TextDrawTarget::current(), &recorder);
    DrawPoolManager::resetCurrentType();
    EXPECT_EQ(TextDrawTarget::current(), &recorder);
    font->drawText("A", Rect(0, 0, 50, 20), red, LEFT_TOP);
    EXPECT_EQ(recorder.rects.size(), 1u);
}

} // namespace
