// The light map drawn by the real painter over a known map frame: each
// tile's centre pixel is the frame's colour times the light, / 255.
#include <GL/glew.h>

#include <memory>
#include <string>
#include <vector>

#include "glsession.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/framebuffer.h"
#include "graphics/lightview.h"
#include "graphics/painter.h"

namespace {

// Odd: the centre pixel of a tile samples its texel's centre, unfiltered.
constexpr int Tile = 9;
const Size Cells(6, 5);
const Size Frame(Cells.width() * Tile, Cells.height() * Tile);

// The frame's colour of a tile, each channel apart.
uint8_t frameColour(int x, int y, int channel) { return uint8_t(40 + 37 * x + 23 * y + 61 * channel); }

class LightMapGL : public testing::Test
{
protected:
    void SetUp() override
    {
        GL_TEST_SETUP();
        g_drawPool.setAtlasLayerFactory([](bool, int, int) { return std::unique_ptr<FrameBuffer>(); });
        g_drawPool.init(0);
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, when the pool was never
        // initialised.
        if (!gltest::haveGL())
            return;
        g_drawPool.terminate();
        g_drawPool.setAtlasLayerFactory({});
    }
    // The map frame: one colour a tile, with the scissor so nothing blends.
    static void paintFrame()
    {
        glEnable(GL_SCISSOR_TEST);
        for (int y = 0; y < Cells.height(); ++y)
            for (int x = 0; x < Cells.width(); ++x) {
                // glScissor counts from the bottom edge, map rows from the top: with a frame 45
                // pixels high, row 0 starts at 45 - 9 = 36 and row 4 at 0.
                glScissor(x * Tile, Frame.height() - (y + 1) * Tile, Tile, Tile);
                glClearColor(frameColour(x, y, 0) / 255.0f, frameColour(x, y, 1) / 255.0f,
                             frameColour(x, y, 2) / 255.0f, 1.0f);
                glClear(GL_COLOR_BUFFER_BIT);
            }
        glDisable(GL_SCISSOR_TEST);
        g_painter->resetState();
    }
};

} // namespace

// Draws the lights over a painted frame and compares the result with computeLightMap run on the
// same sources. The expected light comes from that function, so the test judges how the map is
// drawn and blended, not how the light is computed.
TEST_F(LightMapGL, EachTileIsItsColourTimesItsLight)
{
    GL_TEST_SETUP();
    gltest::Target target(Frame);
    paintFrame();

    auto lights = std::make_shared<LightView>();
    lights->resize(Cells, Tile);
    lights->setGlobalLight(Light{60, 215});
    const Rect whole(0, 0, Frame.width(), Frame.height());
    g_drawPool.preDraw(DrawPoolType::LIGHT, [&] {
        lights->clearSources();
        lights->addLightSource(Point(13, 13), Light{3, 215});
        lights->addLightSource(Point(40, 30), Light{2, 180});
        // Points are in pixels, 9 to a tile: this one and the next source both fall in tile (0,
        // 4), the first two sources in (1, 1) and (4, 3).
        lights->markShade(Point(4, 40));
        lights->addLightSource(Point(2, 42), Light{4, 35});
        lights->draw(whole, whole);
    });
    g_drawPool.drawPool(DrawPoolType::LIGHT);
    const std::vector<uint8_t> drawn = target.readAll();

    std::vector<uint8_t> light(size_t(Cells.area()) * 4);
    computeLightMap(Cells, Tile, lights->getGlobalColor().rgba(), lights->getSources(), lights->getCellSourceStart(),
                    light.data());
    int lit = 0;
    for (int y = 0; y < Cells.height(); ++y)
        for (int x = 0; x < Cells.width(); ++x) {
            // For tile (1, 2) the centre is pixel (13, 22), so the byte offset is (22 * 54 + 13) *
            // 4 = 4804, and its light is at (2 * 6 + 1) * 4 = 52.
            const size_t pixel = size_t((y * Tile + Tile / 2) * Frame.width() + x * Tile + Tile / 2) * 4;
            const size_t cell = size_t(y * Cells.width() + x) * 4;
            if (light[cell] != light[0])
                ++lit;
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(drawn[pixel + size_t(c)], frameColour(x, y, c) * light[cell + size_t(c)] / 255.0, 1.0)
                    << "tile " << x << "," << y << " channel " << c;
        }
    // Had the light been the same everywhere, the comparison above could pass without showing that
    // the sources reach the picture.
    EXPECT_GT(lit, 3) << "the sources light some tiles above the ambient";
}
