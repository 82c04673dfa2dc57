// A frame recorded into the draw pools and replayed by the real painter,
// read back with glReadPixels, against ImageMagick's drawing of the same
// rectangles and textures.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "glsession.h"
#include "base/window/platformwindow.h"
#include "graphics/drawpool.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/framebuffer.h"
#include "graphics/image.h"
#include "graphics/painter.h"
#include "graphics/paintershaderprogram.h"
#include "graphics/shadersources.h"
#include "graphics/texture.h"
#include "graphics/textureatlas.h"
#include "markup/configmanager.h"
#include "support/files.h"

namespace {

constexpr int W = 48, H = 40;

std::string rect(int l, int t, int r, int b) // ImageMagick's corners are inclusive
{
    return " -draw 'rectangle " + std::to_string(l) + "," + std::to_string(t) + " " + std::to_string(r) + "," +
           std::to_string(b) + "'";
}

// ImageMagick's AE, the pixels that differ, with the first of them, so that
// a failure on another machine shows what was drawn: empty when equal.
std::string pixelDifference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want)
{
    if (got.size() != want.size())
        return "read back " + std::to_string(got.size()) + " bytes, ImageMagick gave " + std::to_string(want.size());
    int differing = 0;
    std::string first;
    const auto rgba = [](const uint8_t* p) {
        return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," +
               std::to_string(p[3]);
    };
    for (size_t i = 0; i + 4 <= got.size(); i += 4) {
        if (std::equal(&got[i], &got[i] + 4, &want[i]))
            continue;
        if (differing++ == 0)
            first = " differ; the first frameAt (" + std::to_string(i / 4 % W) + ", " + std::to_string(i / 4 / W) +
                    "): drawn " + rgba(&got[i]) + ", ImageMagick " + rgba(&want[i]);
    }
    return differing ? std::to_string(differing) + " pixels" + first : std::string();
}

class PoolFrame : public testing::Test
{
protected:
    void SetUp() override
    {
        GL_TEST_SETUP();
        // No atlas layers: textures are bound as they are.
        g_drawPool.setAtlasLayerFactory([](bool, int, int) { return std::unique_ptr<FrameBuffer>(); });
        g_drawPool.init(0);
    }
    void TearDown() override
    {
        if (!gltest::haveGL())
            return;
        g_drawPool.terminate();
        g_drawPool.setAtlasLayerFactory({});
    }
};

TEST_F(PoolFrame, FilledBoundingAndRepeatedRectsMatchImageMagick)
{
    GL_TEST_SETUP();
    // A 4x4 checker of 2x2 cells, opaque.
    std::vector<uint8_t> checker(4 * 4 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            uint8_t* p = &checker[size_t(y * 4 + x) * 4];
            const bool light = ((x / 2) + (y / 2)) % 2 == 0;
            p[0] = light ? 240 : 20, p[1] = light ? 200 : 60, p[2] = light ? 40 : 180, p[3] = 255;
        }
    const auto ppm = gltest::tempDir() / "poolchecker.ppm";
    gltest::writePpm(ppm, checker, Size(4, 4));
    auto texture = std::make_shared<Texture>(std::make_shared<Image>(Size(4, 4), 4, checker.data()));
    texture->upload();

    gltest::Target target({W, H});
    target.fill(0, 0, 0, 255);
    struct Sprite { int x, y; };
    const Sprite sprites[] = {{30, 4}, {34, 4}, {30, 8}, {40, 30}}; // one texture: one merged draw
    g_drawPool.preDraw(DrawPoolType::LIGHT, [&] {
        g_drawPool.addFilledRect(Rect(2, 3, 10, 6), Color(255, 0, 0, 255));
        g_drawPool.addBoundingRect(Rect(14, 2, 12, 9), Color(0, 255, 0, 255), 2);
        for (const Sprite& s : sprites)
            g_drawPool.addTexturedRect(Rect(s.x, s.y, 4, 4), texture, Rect(0, 0, 4, 4));
        // A size-only change is drawn, not dropped as a repeat.
        g_drawPool.addFilledRect(Rect(2, 20, 6, 6), Color(0, 0, 255, 255));
        g_drawPool.addFilledRect(Rect(2, 20, 9, 9), Color(0, 0, 255, 255));
    });
    g_drawPool.drawPool(DrawPoolType::LIGHT);
    const auto got = target.readAll();

    std::string ops = "-fill 'rgb(255,0,0)'" + rect(2, 3, 11, 8) + " -fill 'rgb(0,255,0)'" + rect(14, 2, 25, 10) +
                      " -fill black" + rect(16, 4, 23, 8) + " -fill 'rgb(0,0,255)'" + rect(2, 20, 10, 28);
    for (const Sprite& s : sprites)
        ops += " " + ppm.string() + " -geometry +" + std::to_string(s.x) + "+" + std::to_string(s.y) + " -composite";
    const auto want = gltest::magick("-size " + std::to_string(W) + "x" + std::to_string(H) + " xc:black", ops + " -alpha on");
    EXPECT_EQ(pixelDifference(got, want), "");
}

std::string frameAt(int x, int y) { return " -geometry +" + std::to_string(x) + "+" + std::to_string(y) + " -composite"; }

std::shared_ptr<Texture> uploaded(const gltest::Pattern& pattern)
{
    auto texture = std::make_shared<Texture>(std::make_shared<Image>(pattern.size, 4, pattern.rgba.data()));
    texture->upload();
    return texture;
}

// One frame of the pool recorded, then drawn into a transparent frame buffer
// (a real one, so nested passes and atlas layers restore it) and read back.
std::vector<uint8_t> drawFrame(DrawPoolType type, const std::function<void()>& record)
{
    FrameBuffer canvas;
    canvas.resize({W, H});
    // Making the canvas binds its texture behind the painter's shadow binding.
    g_painter->refreshState();
    g_drawPool.preDraw(type, record);
    canvas.bind();
    g_drawPool.drawPool(type);
    auto got = gltest::readBound({W, H});
    canvas.release();
    return got;
}

std::string canvas() { return "-size " + std::to_string(W) + "x" + std::to_string(H) + " xc:none"; }

// A program of the pool state: the painter's textured program with the colours
// inverted, which ImageMagick's -negate draws the same.
PainterShaderProgramPtr negateProgram()
{
    auto program = std::make_shared<PainterShaderProgram>();
    program->addShaderFromSourceCode(GL_VERTEX_SHADER, std::string(ShaderSources::vertexMainTextured) +
                                                           ShaderSources::vertexPosition);
    program->addShaderFromSourceCode(GL_FRAGMENT_SHADER, std::string(ShaderSources::fragmentMain) + R"(
varying mediump vec2 v_TexCoord;
uniform lowp vec4 u_Color;
uniform sampler2D u_Tex0;
lowp vec4 calculatePixel()
{
    lowp vec4 c = texture2D(u_Tex0, v_TexCoord);
    return vec4(1.0 - c.rgb, c.a) * u_Color;
}
)");
    EXPECT_TRUE(program->link());
    return program;
}

// A shader program in the recorded state draws exactly the draws it was set
// for: once for the next draw only, or until it is reset.
// The colour `over` blended onto the opaque `under` as the painter's normal
// composition does, per channel.
int blended(int over, int alpha, int under) { return int(std::lround((over * alpha + under * (255 - alpha)) / 255.0)); }

// Fills drawn straight onto the window, as the creature information pool
// draws the health bars over the map: recorded before any textured quad,
// drawn into the window's back buffer with alpha writing off, read back.
TEST_F(PoolFrame, FilledRectsOnTheWindowBeforeAnyTexturedQuadShowTheirColours)
{
    GL_TEST_SETUP();
    const Size size = g_window.getSize();
    FrameBuffer::bindName(0);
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

TEST_F(PoolFrame, ShaderProgramsDrawTheirDraws)
{
    GL_TEST_SETUP();
    const auto pattern = gltest::makePattern("shaded", {6, 5});
    const auto texture = uploaded(pattern);
    const auto negate = negateProgram();
    DrawPool& pool = *g_drawPool.get(DrawPoolType::LIGHT);
    struct Row
    {
        const char* name;
        bool once;
        bool negated[3]; // each of the three sprites
    } rows[] = {
        {"once: the next draw only", true, {true, false, false}},
        {"until reset", false, {true, true, false}},
    };
    const Point spots[3] = {{3, 4}, {20, 4}, {30, 20}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto got = drawFrame(DrawPoolType::LIGHT, [&] {
            pool.setShaderProgram(negate, row.once);
            g_drawPool.addTexturedRect(Rect(spots[0], Size(6, 5)), texture, Rect(0, 0, 6, 5));
            g_drawPool.addTexturedRect(Rect(spots[1], Size(6, 5)), texture, Rect(0, 0, 6, 5));
            pool.resetShaderProgram();
            g_drawPool.addTexturedRect(Rect(spots[2], Size(6, 5)), texture, Rect(0, 0, 6, 5));
        });
        std::string ops;
        for (int i = 0; i < 3; ++i)
            ops += " \\( " + pattern.png + (row.negated[i] ? " -negate" : "") + " \\)" + frameAt(spots[i].x, spots[i].y);
        const auto want = gltest::magick(canvas(), ops);

        EXPECT_EQ(pixelDifference(got, want), "");
    }
}

// Frame-buffer passes inside passes: each drawn into its own buffer and
// composited with its flip, as ImageMagick's -flop (1) and -flip (2) do.
TEST_F(PoolFrame, NestedFrameBuffersWithFlipsMatchImageMagick)
{
    GL_TEST_SETUP();
    const auto pattern = gltest::makePattern("nested", {16, 12});
    const auto texture = uploaded(pattern);
    DrawPool& pool = *g_drawPool.get(DrawPoolType::LIGHT);
    const std::string flips[3] = {"", "-flop", "-flip"};
    const std::pair<int, int> rows[] = {{0, 0}, {1, 2}, {2, 1}, {0, 1}, {2, 2}}; // outer, inner
    for (const auto& [outer, inner] : rows) {
        SCOPED_TRACE(std::to_string(outer) + " around " + std::to_string(inner));
        const auto got = drawFrame(DrawPoolType::LIGHT, [&] {
            g_drawPool.addFilledRect(Rect(0, 0, 4, 4), Color(255, 255, 0, 255)); // before the passes
            pool.bindFrameBuffer({16, 12});
            g_drawPool.addTexturedRect(Rect(0, 0, 16, 12), texture, Rect(0, 0, 16, 12));
            pool.bindFrameBuffer({6, 4});
            EXPECT_EQ(pool.getFrameBufferDepth(), 1);
            g_drawPool.addFilledRect(Rect(0, 0, 6, 4), Color(0, 0, 255, 255));
            g_drawPool.addFilledRect(Rect(0, 0, 3, 2), Color(0, 255, 0, 255));
            pool.releaseFrameBuffer(Rect(2, 3, 6, 4), FlipDirection(inner));
            pool.releaseFrameBuffer(Rect(20, 10, 16, 12), FlipDirection(outer));
            EXPECT_EQ(pool.getFrameBufferDepth(), -1);
            g_drawPool.addFilledRect(Rect(40, 30, 4, 4), Color(255, 0, 255, 255)); // after them
        });
        const std::string innerImage =
            " \\( -size 6x4 xc:blue -fill lime" + rect(0, 0, 2, 1) + " " + flips[inner] + " \\)";
        const std::string outerImage = " \\( " + pattern.png + innerImage + frameAt(2, 3) + " " + flips[outer] + " \\)";
        const std::string ops = " -fill yellow" + rect(0, 0, 3, 3) + outerImage + frameAt(20, 10) + " -fill magenta" +
                                rect(40, 30, 43, 33);
        EXPECT_EQ(pixelDifference(got, gltest::magick(canvas(), ops)), "");
    }
    EXPECT_EQ(pool.getFrameBufferCount(), 2u) << "frame buffers 0 and 1, reused by every frame";
}

// The interface pool keeps its frame buffer between frames and draws again
// only where a frame changed (the moved, recoloured, added or removed draws,
// old and new places): after each frame the frame buffer equals
// ImageMagick's drawing of that frame from nothing.
TEST_F(PoolFrame, InterfaceFramesDrawOnlyTheirDamage)
{
    GL_TEST_SETUP();
    const auto pattern = gltest::makePattern("damage", {8, 6});
    const auto texture = uploaded(pattern);
    DrawPool& pool = *g_drawPool.get(DrawPoolType::FOREGROUND_UI);
    pool.resize({W, H});
    struct Fill
    {
        Rect rect;
        Color color;
        const char* name;
    };
    struct Frame
    {
        const char* what;
        std::vector<Fill> before; // under the sprite
        Point sprite;
        std::vector<Fill> after; // over it
        bool whole;
        Rect damage; // drawn again (with a pixel around each draw)
        Point moved{0, 0}; // the sprite drawn through a translation
    };
    const Fill a{Rect(2, 3, 10, 6), Color(255, 0, 0, 255), "red"};
    const Fill b{Rect(26, 16, 8, 8), Color(0, 0, 255, 255), "blue"};
    const Fill b2{Rect(26, 16, 8, 8), Color(255, 255, 0, 255), "yellow"};
    const Fill c{Rect(5, 25, 6, 6), Color(0, 255, 0, 255), "lime"};
    const Fill d{Rect(40, 2, 5, 5), Color(255, 0, 255, 255), "magenta"};
    Rect none(0, 0, -1, -1);
    const auto grown = [](const Rect& r) { return Rect(r.left() - 1, r.top() - 1, r.width() + 2, r.height() + 2); };
    const Frame frames[] = {
        {"the first frame", {a}, {20, 4}, {b, c}, true, none},
        {"the sprite moves under blue", {a}, {22, 14}, {b, c}, false,
         grown(Rect(20, 4, 8, 6)) | grown(Rect(22, 14, 8, 6))},
        {"blue turns yellow", {a}, {22, 14}, {b2, c}, false, grown(b.rect)},
        {"magenta is added last", {a}, {22, 14}, {b2, c, d}, false, grown(d.rect)},
        {"red is removed", {}, {22, 14}, {b2, c, d}, false, grown(a.rect)},
        {"the sprite is translated", {}, {22, 14}, {b2, c, d}, false,
         grown(Rect(22, 14, 8, 6)) | grown(Rect(25, 16, 8, 6)), {3, 2}},
        {"and translated further", {}, {22, 14}, {b2, c, d}, false,
         grown(Rect(25, 16, 8, 6)) | grown(Rect(17, 19, 8, 6)), {-5, 5}},
    };
    for (const Frame& frame : frames) {
        SCOPED_TRACE(frame.what);
        g_drawPool.preDraw(DrawPoolType::FOREGROUND_UI, [&] {
            for (const Fill& f : frame.before)
                g_drawPool.addFilledRect(f.rect, f.color);
            pool.pushTransformMatrix();
            if (frame.moved != Point(0, 0))
                pool.translate(float(frame.moved.x), float(frame.moved.y));
            g_drawPool.addTexturedRect(Rect(frame.sprite, Size(8, 6)), texture, Rect(0, 0, 8, 6));
            pool.popTransformMatrix();
            for (const Fill& f : frame.after)
                g_drawPool.addFilledRect(f.rect, f.color);
        }, {}, Rect(0, 0, W, H), Rect(), Color::alpha);
        ASSERT_TRUE(pool.hasFrame());
        g_drawPool.drawPool(DrawPoolType::FOREGROUND_UI);
        EXPECT_EQ(pool.getDrawnDamage().whole, frame.whole);
        if (!frame.whole)
            EXPECT_EQ(pool.getDrawnDamage().rect, frame.damage);

        const FrameBufferPtr& fb = pool.getPoolFrameBuffer();
        fb->setClearOnBind(false);
        fb->bind();
        const auto got = gltest::readBound({W, H});
        fb->release();
        fb->setClearOnBind(true);
        std::string ops;
        const auto fill = [&ops](const Fill& f) {
            ops += std::string(" -fill ") + f.name +
                   rect(f.rect.left(), f.rect.top(), f.rect.right(), f.rect.bottom());
        };
        for (const Fill& f : frame.before)
            fill(f);
        ops += " " + pattern.png + frameAt(frame.sprite.x + frame.moved.x, frame.sprite.y + frame.moved.y);
        for (const Fill& f : frame.after)
            fill(f);
        EXPECT_EQ(pixelDifference(got, gltest::magick(canvas(), ops)), "");
    }
}

// Textures of the pool's atlas: drawn from their own texture until the atlas
// has copied them, then from the layer with their region's offset, all of
// them in one draw; both frames equal ImageMagick's drawing.
class PoolAtlasFrame : public PoolFrame
{
protected:
    void SetUp() override
    {
        GL_TEST_SETUP();
        // Small real layers (the default map layer is 8192 squared).
        m_saved = g_configs.getPublicConfig().graphics;
        writeAtlasSizes(2048, 256, 256);
        g_drawPool.setAtlasLayerFactory({});
        g_drawPool.init(0);
    }
    void TearDown() override
    {
        PoolFrame::TearDown();
        if (!gltest::haveGL())
            return;
        writeAtlasSizes(m_saved.maxAtlasSize, m_saved.mapAtlasSize, m_saved.foregroundAtlasSize);
    }

private:
    static void writeAtlasSizes(int max, int map, int foreground)
    {
        dvtest::writeFile(gltest::tempDir() / "config.ini", "[graphics]\nmaxAtlasSize=" + std::to_string(max) +
                                                                "\nmapAtlasSize=" + std::to_string(map) +
                                                                "\nforegroundAtlasSize=" + std::to_string(foreground) + "\n");
        g_configs.loadPublicConfig("/config.ini");
    }
    PublicConfig::Graphics m_saved;
};

TEST_F(PoolAtlasFrame, RedirectedDrawsMatchImageMagick)
{
    GL_TEST_SETUP();
    const auto a = gltest::makePattern("atlas-a", {8, 8}), b = gltest::makePattern("atlas-b", {12, 9});
    const auto ta = uploaded(a), tb = uploaded(b);
    ta->enableAtlasCache();
    tb->enableAtlasCache();
    DrawPool& pool = *g_drawPool.get(DrawPoolType::CREATURE_OVERLAY);
    const auto atlas = pool.getAtlas();
    ASSERT_TRUE(atlas);
    ASSERT_EQ(atlas->getWidth(), 256);
    // Parts of each texture as well as the whole: the source moves with the region.
    const auto record = [&] {
        g_drawPool.addTexturedRect(Rect(1, 1, 8, 8), ta, Rect(0, 0, 8, 8));
        g_drawPool.addTexturedRect(Rect(12, 2, 12, 9), tb, Rect(0, 0, 12, 9));
        g_drawPool.addTexturedRect(Rect(30, 20, 5, 4), tb, Rect(7, 5, 5, 4));
        g_drawPool.addTexturedRect(Rect(40, 30, 3, 6), ta, Rect(2, 1, 3, 6));
    };
    const std::string want = " " + a.png + frameAt(1, 1) + " " + b.png + frameAt(12, 2) + " \\( " + b.png +
                             " -crop 5x4+7+5 +repage \\)" + frameAt(30, 20) + " \\( " + a.png +
                             " -crop 3x6+2+1 +repage \\)" + frameAt(40, 30);
    const auto drawnTextures = [&] {
        std::vector<uint32_t> names;
        for (const DrawObject& o : pool.getDrawnObjects())
            if (o.coords)
                names.push_back(o.state.texture ? o.state.texture->getId() : o.state.textureId);
        return names;
    };

    EXPECT_EQ(pixelDifference(drawFrame(DrawPoolType::CREATURE_OVERLAY, record), gltest::magick(canvas(), want)), "");
    EXPECT_EQ(drawnTextures(), (std::vector<uint32_t>{ta->getId(), tb->getId()}))
        << "not in the atlas yet: each texture by itself (grouped by state)";
    const AtlasRegion* ra = ta->getAtlasRegion(1);
    const AtlasRegion* rb = tb->getAtlasRegion(1);
    ASSERT_TRUE(ra && rb) << "copied frameAt the end of the pool's drawing";
    ASSERT_EQ(ra->atlasTexture, rb->atlasTexture);
    EXPECT_NE(std::pair(ra->x, ra->y), std::pair(rb->x, rb->y));

    EXPECT_EQ(pixelDifference(drawFrame(DrawPoolType::CREATURE_OVERLAY, record), gltest::magick(canvas(), want)), "");
    EXPECT_EQ(drawnTextures(), std::vector<uint32_t>{ra->atlasTexture->getId()}) << "one draw from the layer";
}

} // namespace
