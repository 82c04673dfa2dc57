// The map pool's frame buffer composited by the GL painter: through a map
// shader that writes its four uniforms into a float frame buffer, and, by
// anti-aliasing mode, sampled as Pillow resizes the same checker.
#include <GL/glew.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/core/gameinfo.h"
#include "glsession.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/framebuffer.h"
#include "graphics/image.h"
#include "graphics/painter.h"
#include "graphics/shadermanager.h"
#include "graphics/texture.h"
#include "mapview/mapview.h"
#include "support/command.h"
#include "world/gameconfig.h"
#include "world/map/map.h"

namespace {

// Three pixels: (zoom, walk x, walk y), (centre x, centre y), (global x, global y).
const char* UniformShader = R"(
uniform float u_MapZoom;
uniform vec2 u_WalkOffset;
uniform vec2 u_MapCenterCoord;
uniform vec2 u_MapGlobalCoord;
void main()
{
    if (gl_FragCoord.x < 1.0)
        gl_FragColor = vec4(u_MapZoom, u_WalkOffset, 1.0);
    else if (gl_FragCoord.x < 2.0)
        gl_FragColor = vec4(u_MapCenterCoord, 0.0, 1.0);
    else
        gl_FragColor = vec4(u_MapGlobalCoord, 0.0, 1.0);
}
)";

// An RGBA32F frame buffer bound for drawing, the painter sized to it.
class FloatTarget
{
public:
    // Leaves its own frame buffer bound until the destructor, so whatever composite() draws while
    // the object lives lands here. Nothing samples the texture, it is only rendered to and read
    // back, so it needs no filter settings.
    explicit FloatTarget(const Size& size) : m_size(size)
    {
        glGenTextures(1, &m_texture);
        glBindTexture(GL_TEXTURE_2D, m_texture);
        // Float storage keeps uniform values that are negative or above 1; a normalized 8-bit
        // format would clamp them to 0..1 and the comparison would lose them.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, size.width(), size.height(), 0, GL_RGBA, GL_FLOAT, nullptr);
        glGenFramebuffers(1, &m_frameBuffer);
        FrameBuffer::bindName(m_frameBuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        // Cleared to zero, so a pixel the shader never reaches reads back as zeros and not as
        // leftover memory.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        g_painter->resetState();
        g_painter->setResolution(size);
        g_painter->refreshState();
    }
    // Binds frame buffer 0 before deleting, so the name being deleted is no longer the bound one,
    // then drops the resolution and state the constructor gave the painter.
    ~FloatTarget()
    {
        FrameBuffer::bindName(0);
        glDeleteFramebuffers(1, &m_frameBuffer);
        glDeleteTextures(1, &m_texture);
        g_painter->resetState();
    }
    // The bottom row, 4 floats a pixel.
    std::vector<float> readRow() const
    {
        std::vector<float> out(size_t(m_size.width()) * 4);
        glFinish();
        // Reads from the frame buffer that is bound, so call it before another one is bound. A
        // pixel is 16 bytes, which keeps rows free of padding: 3 pixels give exactly 12 floats.
        glReadPixels(0, 0, m_size.width(), 1, GL_RGBA, GL_FLOAT, out.data());
        return out;
    }

private:
    Size m_size;
    unsigned int m_frameBuffer = 0, m_texture = 0;
};

// A test records a frame with record(), then makes its target, then calls composite(). The order
// matters because record() draws into the pool's own frame buffer, while composite() draws into
// whichever one is bound at that moment.
class MapComposite : public testing::Test
{
protected:
    void SetUp() override
    {
        GL_TEST_SETUP();
        standInGameInfo().reset();
        g_gameConfig.setSpriteSize(32);
        g_map.setAwareRange({8, 6, 9, 7});
        // The factory returns null for an atlas layer, and the map pool's atlas is removed once
        // init has created the pools, so no atlas frame buffers take part in these tests.
        g_drawPool.setAtlasLayerFactory([](bool, int, int) { return std::unique_ptr<FrameBuffer>(); });
        g_drawPool.init(32);
        g_drawPool.get(DrawPoolType::MAP)->setAtlas(nullptr);
        g_shaders.init();
        view = std::make_shared<MapView>();
        pool = g_drawPool.get(DrawPoolType::MAP);
    }
    void TearDown() override
    {
        // gtest calls TearDown even when SetUp ended early, and without GL none of the managers
        // below were set up.
        if (!gltest::haveGL())
            return;
        // The view goes first, ahead of the shaders and the pools it works with.
        view.reset();
        g_shaders.terminate();
        g_drawPool.terminate();
        g_drawPool.setAtlasLayerFactory({});
    }
    // Records a frame of the map pool and draws its objects into the pool's
    // frame buffer; the composite is left to the test's own target.
    void record(const std::function<void()>& draw, const Rect& dest, const Rect& src)
    {
        // The second callback lets the view register its hooks for this frame; composite() runs
        // them later. dest is the rectangle on the target and src the part of the pool's frame
        // buffer shown there.
        g_drawPool.preDraw(DrawPoolType::MAP, draw, [this] { view->registerEvents(); }, dest, src);
        g_drawPool.drawObjects(*pool);
    }
    // Needs a recorded frame and a bound target. The draw has to sit between the two hooks, which
    // is where the view's shader set-up applies.
    void composite()
    {
        pool->runBeforeComposite();
        pool->getPoolFrameBuffer()->draw();
        pool->runAfterComposite();
    }

    std::shared_ptr<MapView> view;
    DrawPool* pool = nullptr;
};

} // namespace

// Runs a real composite with a shader that paints its uniforms as colours, and compares them with
// computeMapShaderUniforms fed from the same view. It checks that the right inputs reach the
// shader, not the formula itself.
TEST_F(MapComposite, TheShaderGetsTheUniformsOfTheFrame)
{
    GL_TEST_SETUP();
    g_shaders.createFragmentShaderFromCode("uniforms", UniformShader);
    g_shaders.setupMapShader("uniforms");
    ASSERT_TRUE(g_shaders.getShader("uniforms"));
    // The camera is placed before setShader because the expected values take (100, 100, 7) as the
    // position where the shader was set.
    view->setCameraPosition(Position(100, 100, 7));
    view->setShader("uniforms", 0, 0);
    ASSERT_EQ(view->getShader(), g_shaders.getShader("uniforms"));
    // The frame recorded three squares east and a floor up of where the shader was set.
    view->setCameraPosition(Position(103, 100, 6));
    // One target pixel for each branch of the shader: the fragment centres lie at x = 0.5, 1.5 and
    // 2.5, so the tests against 1.0 and 2.0 pick a different branch each time.
    view->updateRect(Rect(0, 0, 3, 1));
    // Nothing is drawn into the map, since the shader ignores the picture and writes just its
    // uniforms.
    record([] {}, Rect(0, 0, 3, 1), view->getDrawInfo().srcRect);

    FloatTarget target(Size(3, 1));
    composite();
    const std::vector<float> got = target.readRow();

    MapShaderFrame frame;
    frame.camera = Position(103, 100, 6);
    frame.src = view->getDrawInfo().srcRect;
    frame.rectDimension = view->getRectDimension();
    frame.drawDimension = view->getDrawDimension();
    frame.virtualCenterOffset = view->getVirtualCenterOffset();
    frame.tileSize = view->getTileSize();
    frame.zoom = 1.0f;
    const MapShaderUniforms u = computeMapShaderUniforms(frame, Position(100, 100, 7));
    // Red, green and blue of each pixel: the map frame buffer writes no alpha.
    const std::vector<float> want = {u.zoom,          u.walkOffset.x, u.walkOffset.y, u.centerCoord.x, u.centerCoord.y,
                                     0,               u.globalCoord.x, u.globalCoord.y, 0};
    std::vector<float> rgb;
    for (size_t i = 0; i < got.size(); ++i)
        if (i % 4 != 3)
            rgb.push_back(got[i]);
    // Exact equality works for floats here because the shader copies the values without arithmetic
    // and the target stores 32-bit floats.
    EXPECT_EQ(rgb, want);
    // The cleared target is zero as well, so the move of three squares must give a non-zero offset
    // for the comparison to prove anything.
    EXPECT_NE(u.walkOffset.x, 0.0f);
}

TEST_F(MapComposite, AntiAliasingSamplesAsPillowResizes)
{
    GL_TEST_SETUP();
    view->setVisibleDimension(Size(3, 3)); // a 192 x 192 frame buffer
    // The enlargement is 512 / 192, or 8/3. Not being a whole number, it makes the result depend
    // on exactly where each sample falls.
    const Size frameSize(192, 192), screen(512, 512);
    std::vector<uint8_t> checker(size_t(frameSize.area()) * 4);
    for (int y = 0; y < frameSize.height(); ++y)
        for (int x = 0; x < frameSize.width(); ++x) {
            uint8_t* p = &checker[size_t(y * frameSize.width() + x) * 4];
            // Cells of 3 x 3 pixels: at (4, 1) the sum is 1 + 0, odd, so the pixel is off. Blue
            // holds x itself, at most 191, which reveals a horizontal shift the repeating cells
            // could hide.
            const bool on = (x / 3 + y / 3) % 2 == 0;
            p[0] = on ? 250 : 10;
            p[1] = on ? 40 : 200;
            p[2] = uint8_t(x);
            p[3] = 255;
        }
    auto texture = std::make_shared<Texture>(std::make_shared<Image>(frameSize, 4, checker.data()));
    texture->upload();
    const std::filesystem::path in = gltest::tempDir() / "checker.ppm";
    // A PPM has no alpha channel; the script's convert('RGBA') puts back the 255 that the checker
    // has everywhere.
    gltest::writePpm(in, checker, frameSize);

    for (const auto& [mode, filter] : {std::pair{Plx::ANTIALIASING_DISABLED, "NEAREST"},
                                       std::pair{Plx::ANTIALIASING_ENABLED, "BILINEAR"}}) {
        SCOPED_TRACE(filter);
        view->setAntiAliasingMode(mode);
        // The checker is copied one to one, so the frame buffer must keep its size in both modes.
        ASSERT_EQ(pool->getPoolFrameBuffer()->getSize(), frameSize);
        // Source and destination are equal here, so the only resampling happens in composite(),
        // from 192 to 512 pixels.
        record([&] { g_drawPool.addTexturedRect(Rect(Point(0, 0), frameSize), texture, Rect(Point(0, 0), frameSize)); },
               Rect(Point(0, 0), screen), Rect(Point(0, 0), frameSize));
        gltest::Target target(screen);
        composite();
        const std::vector<uint8_t> got = target.readAll();

        const std::filesystem::path out = gltest::tempDir() / (std::string(filter) + ".rgba");
        const dvtest::CommandResult pillow = dvtest::runProgram(
            {"/usr/bin/python3", "-c",
             "import sys\nfrom PIL import Image\n"
             "im = Image.open(sys.argv[1]).convert('RGBA')\n"
             "open(sys.argv[2], 'wb').write(im.resize((512, 512), getattr(Image, sys.argv[3])).tobytes())\n",
             in.string(), out.string(), filter});
        ASSERT_TRUE(pillow.ok()) << pillow.err;
        const std::vector<uint8_t> want = gltest::readRawRgba(out);
        ASSERT_EQ(got.size(), want.size());
        int worst = 0;
        size_t at = 0;
        // Keeps the first index with the largest difference and skips alpha, which the map's
        // composite does not write.
        for (size_t i = 0; i < got.size(); ++i)
            if (i % 4 != 3 && std::abs(int(got[i]) - int(want[i])) > worst) {
                worst = std::abs(int(got[i]) - int(want[i]));
                at = i;
            }
        // The index converts back to a place: 1030 is pixel 257, so x 257, y 0, channel 2. The
        // tolerance of 2 leaves room for GL's filter precision and rounding to differ from
        // Pillow's.
        EXPECT_LE(worst, 2) << "pixel " << at / 4 % 512 << "," << at / 4 / 512 << " channel " << at % 4;
    }
}
