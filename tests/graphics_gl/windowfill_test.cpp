// Filled rectangles drawn straight onto the window, as the creature
// information pool draws the health bars over the map: recorded into that
// pool before any textured quad, drawn by the draw pool manager into the
// window's back buffer with alpha writing off, and read back.
#include <GL/glew.h>

#include <cmath>
#include <string>

#include "glsession.h"
#include "base/window/platformwindow.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/framebuffer.h"
#include "graphics/painter.h"

namespace {

class WindowFill : public testing::Test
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
        if (!gltest::haveGL())
            return;
        g_drawPool.terminate();
        g_drawPool.setAtlasLayerFactory({});
        g_painter->resetState();
    }
};

// The colour `over` blended onto the opaque `under` as the painter's normal
// composition does, per channel.
int blended(int over, int alpha, int under) { return int(std::lround((over * alpha + under * (255 - alpha)) / 255.0)); }

TEST_F(WindowFill, FilledRectsBeforeAnyTexturedQuadShowTheirColours)
{
    GL_TEST_SETUP();
    const Size size = g_window.getSize();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    g_painter->resetState();
    g_painter->setResolution(size);
    g_painter->setAlphaWriting(false); // the window's frame as the application draws it
    const Color ground(60, 126, 50);
    glClearColor(ground.rF(), ground.gF(), ground.bF(), 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    // The bar frame, the fills of full and low health, the mana bar, white,
    // and a translucent fill; each a bar's size, inside whole 64-pixel tiles.
    const Color colours[] = {Color::black, Color(0, 188, 0), Color(191, 10, 10), Color(0, 0, 255), Color::white,
                             Color(255, 152, 84, 128)};
    const auto place = [](int i) { return Rect(10 + 40 * i, 100, 31, 4); };
    g_drawPool.preDraw(DrawPoolType::CREATURE_OVERLAY, [&] {
        for (int i = 0; i < int(std::size(colours)); ++i)
            g_drawPool.addFilledRect(place(i), colours[i]);
    });
    g_drawPool.drawPool(DrawPoolType::CREATURE_OVERLAY);
    glFinish();

    for (int i = 0; i < int(std::size(colours)); ++i) {
        const Color& c = colours[i];
        const Rect r = place(i);
        uint8_t pixel[4] = {};
        glReadPixels(r.left() + 15, size.height() - 1 - (r.top() + 1), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        const std::string what = "colour " + std::to_string(i);
        EXPECT_NEAR(pixel[0], blended(c.r(), c.a(), ground.r()), 1) << what;
        EXPECT_NEAR(pixel[1], blended(c.g(), c.a(), ground.g()), 1) << what;
        EXPECT_NEAR(pixel[2], blended(c.b(), c.a(), ground.b()), 1) << what;
    }
}

} // namespace
