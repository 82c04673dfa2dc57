// The map widget's drawSelf called from Lua, replayed by the real painter and
// read back: the black frame and the transparent hole for the interface pool
// (260 is that pool in 8 bits), nothing at all for a pool past it, and GL
// blending on again afterwards.
#include <GL/glew.h>

#include <memory>
#include <string>
#include <vector>

#include "bindings/registration.h"
#include "graphics/drawpool.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/framebuffer.h"
#include "graphics/painter.h"
#include "session.h"

namespace {

constexpr int W = 40, H = 30;

// An RGBA texture bound as the frame buffer, filled with one colour.
class ReadTarget
{
public:
    ReadTarget()
    {
        glGenTextures(1, &m_texture);
        glBindTexture(GL_TEXTURE_2D, m_texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, W, H, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &m_frameBuffer);
        FrameBuffer::bindName(m_frameBuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        g_painter->resetState();
        g_painter->setResolution(Size(W, H));
        g_painter->setAlphaWriting(true);
        g_painter->refreshState();
        glDisable(GL_SCISSOR_TEST);
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        g_painter->refreshState();
    }
    ~ReadTarget()
    {
        FrameBuffer::bindName(0);
        glDeleteFramebuffers(1, &m_frameBuffer);
        glDeleteTextures(1, &m_texture);
        g_painter->resetState();
        g_painter->setResolution(g_window.getSize());
    }
    // "r,g,b,a" of the pixel at (x, y), top row 0.
    std::string at(int x, int y) const
    {
        uint8_t p[4] = {};
        glFinish();
        glReadPixels(x, H - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," +
               std::to_string(p[3]);
    }

private:
    unsigned int m_frameBuffer = 0;
    unsigned int m_texture = 0;
};

class MapDrawSelf : public BindingGLTest
{
protected:
    void SetUp() override
    {
        BindingGLTest::SetUp();
        if (!bindgl::haveDisplay())
            return;
        bindings::registerGameWidgets();
        g_drawPool.setAtlasLayerFactory([](bool, int, int) { return std::unique_ptr<FrameBuffer>(); });
        g_drawPool.init(0);
        // Without the aspect ratio the map fills the widget less its 1-pixel frame.
        run("m = UIMap.create() m:setKeepAspectRatio(false) m:setRect({x = 0, y = 0, width = 32, height = 24})");
        bindgl::pumpFor(0);
    }
    void TearDown() override
    {
        if (bindgl::haveDisplay()) {
            run("m:destroy() m = nil");
            g_drawPool.terminate();
            g_drawPool.setAtlasLayerFactory({});
        }
        BindingGLTest::TearDown();
    }
    // Records the chunk into the light pool (a pool without a frame buffer
    // of its own) and replays it onto a red target.
    void drawInto(const ReadTarget&, const std::string& code)
    {
        g_drawPool.get(DrawPoolType::LIGHT)->repaint();
        g_drawPool.preDraw(DrawPoolType::LIGHT, [&] { run(code); });
        g_drawPool.drawPool(DrawPoolType::LIGHT);
    }
};

} // namespace

TEST_F(MapDrawSelf, TheInterfacePoolGetsTheFrameAndTheHole)
{
    REQUIRE_DISPLAY();
    const ReadTarget target;
    drawInto(target, "m:drawSelf(260)");
    // Corner: the frame; inside: cleared through, blending off; outside the widget: untouched.
    EXPECT_EQ(target.at(0, 0), "0,0,0,255");
    EXPECT_EQ(target.at(31, 23), "0,0,0,255");
    EXPECT_EQ(target.at(12, 12), "0,0,0,0");
    EXPECT_EQ(target.at(38, 28), "255,0,0,255");
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(takeLog().find("no draw pool"), std::string::npos);
}

TEST_F(MapDrawSelf, APoolPastTheInterfacePoolDrawsNothing)
{
    REQUIRE_DISPLAY();
    const ReadTarget target;
    drawInto(target, "m:drawSelf(7) m:drawSelf(5)");
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {12, 12}, {38, 28}})
        EXPECT_EQ(target.at(x, y), "255,0,0,255") << x << "," << y;
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    const std::string log = takeLog();
    EXPECT_NE(log.find("UIMap:drawSelf: no draw pool 7"), std::string::npos) << log;
    EXPECT_NE(log.find("UIMap:drawSelf: no draw pool 5"), std::string::npos) << log;
}
