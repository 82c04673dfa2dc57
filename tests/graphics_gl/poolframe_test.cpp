// A frame recorded into the draw pools and replayed by the real painter,
// read back with glReadPixels, against ImageMagick's drawing of the same
// rectangles and textures.
#include <GL/glew.h>

#include <memory>

#include "glsession.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/image.h"
#include "graphics/texture.h"

namespace {

constexpr int W = 48, H = 40;

std::string rect(int l, int t, int r, int b) // ImageMagick's corners are inclusive
{
    return " -draw 'rectangle " + std::to_string(l) + "," + std::to_string(t) + " " + std::to_string(r) + "," +
           std::to_string(b) + "'";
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
    ASSERT_EQ(want.size(), got.size());
    int differing = 0; // ImageMagick's AE
    for (size_t i = 0; i < got.size(); i += 4)
        differing += !std::equal(&got[i], &got[i] + 4, &want[i]);
    EXPECT_EQ(differing, 0);
}

} // namespace
