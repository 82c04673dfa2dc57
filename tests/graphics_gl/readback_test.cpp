/*
 * Draws solid, textured and line shapes through g_painter into a Target, then compares the bytes
 * read back, or GL's own state, with values worked out here or with ImageMagick's picture. The
 * helpers build a CoordsBuffer and set just the colour or the texture. Composition mode, opacity,
 * clip rectangle and shader program are whatever g_painter holds at that moment, so a test sets
 * them before it draws, and several put them back afterwards. Pixels come back as four bytes each,
 * with the top row first.
 */
#include <GL/glew.h>

#include <cmath>

#include "glsession.h"
#include "graphics/coordsbuffer.h"
#include "graphics/painter.h"

using gltest::GLTexture;
using gltest::Target;

namespace {

// Takes inclusive corners, unlike Rect(x, y, width, height): rect(3, 2, 6, 5) is 4 by 4 pixels,
// and rect(0, 0, 0, 0) is one pixel, not an empty rectangle.
Rect rect(int l, int t, int r, int b)
{
    Rect out;
    out.setCoords(l, t, r, b);
    return out;
}

// The colour stays set on g_painter after the draw, so a later drawTexture is tinted by it unless
// the colour is set again.
void drawSolid(const Rect& dest, const Color& color)
{
    CoordsBuffer buffer;
    buffer.addRect(dest);
    g_painter->setColor(color);
    g_painter->drawCoords(buffer, GL_TRIANGLES);
}

// Sets no colour, so the texels are multiplied by the one in force. A dest larger than src
// stretches the texels.
void drawTexture(const GLTexture& texture, const Rect& dest, const Rect& src)
{
    CoordsBuffer buffer;
    buffer.addRect(dest, src);
    g_painter->setTexture(texture.name, texture.matrixId);
    g_painter->drawCoords(buffer, GL_TRIANGLES);
}

// Looks at the first pixel of got only, so callers read a single-pixel rectangle. The ASSERT keeps
// the loop from indexing a short read, but it leaves just this helper and the calling test runs
// on.
void expectNear(const std::vector<uint8_t>& got, const std::array<int, 4>& want, int tolerance, const char* what)
{
    ASSERT_GE(got.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(int(got[i]), want[i], tolerance) << what << " channel " << i;
}

TEST(Readback, OnePixelAtOriginIsTheTopLeftPixel)
{
    GL_TEST_SETUP();
    Target target({16, 8});
    drawSolid(rect(0, 0, 0, 0), Color(255, 0, 0, 255));
    const auto pixels = target.readAll();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            // Row-major, four bytes a pixel: x = 3, y = 2 starts at byte (2 * 16 + 3) * 4 = 140.
            const uint8_t* p = &pixels[size_t((y * 16 + x) * 4)];
            const bool lit = x == 0 && y == 0;
            EXPECT_EQ(p[0], lit ? 255 : 0) << x << "," << y;
            EXPECT_EQ(p[3], lit ? 255 : 0) << x << "," << y;
        }
}

// ImageMagick makes a 4x4 pattern; we draw it 1:1 and 2x (nearest) and
// compare with ImageMagick's own point-filtered resize composited there.
TEST(Readback, ImageMagickCheckerOneToOneAndDoubled)
{
    GL_TEST_SETUP();
    const auto dir = gltest::tempDir();
    const std::string png = (dir / "checker.png").string(), raw = (dir / "checker.rgba").string();
    int status = -1;
    // +append joins four colours into a row and -append stacks the four rows. The second convert
    // dumps the same PNG as raw bytes, so the texture and ImageMagick's reference start from
    // identical texels.
    gltest::run("convert \\( xc:red xc:lime xc:blue xc:white +append \\) \\( xc:black xc:yellow xc:cyan xc:magenta "
                "+append \\) \\( xc:gray50 xc:orange xc:navy xc:teal +append \\) \\( xc:white xc:red xc:black "
                "xc:lime +append \\) -append -alpha on " + png + " && convert " + png + " -depth 8 rgba:" + raw,
                &status);
    ASSERT_EQ(status, 0) << "convert failed";
    const auto texels = gltest::readRawRgba(raw);
    // 4 x 4 texels of 4 bytes; the texture upload below relies on this size.
    ASSERT_EQ(texels.size(), 64u);

    Target target({40, 30});
    GLTexture texture(4, 4, texels.data());
    // White leaves the texels unchanged when they are multiplied by the colour.
    g_painter->setColor(Color::white);
    drawTexture(texture, rect(3, 2, 6, 5), rect(0, 0, 3, 3));
    // 8 x 8 pixels from 4 x 4 texels, so each texel must fill exactly a 2 x 2 block, as the 200%
    // point resize does.
    drawTexture(texture, rect(20, 10, 27, 17), rect(0, 0, 3, 3));
    const std::string got = (dir / "got.ppm").string(), want = (dir / "want.png").string();
    gltest::writePpm(got, target.readAll(), {40, 30});
    gltest::run("convert -size 40x30 xc:black " + png + " -geometry +3+2 -composite \\( " + png +
                    " -filter point -resize 200% \\) -geometry +20+10 -composite -alpha off " + want,
                &status);
    ASSERT_EQ(status, 0);
    // compare prints its metric on stderr, hence the redirection. Its exit status is nonzero for
    // differing images, so the printed text is checked instead; an error message would not equal
    // "0" either.
    const std::string ae = gltest::run("compare -metric AE " + want + " " + got + " null: 2>&1", &status);
    EXPECT_EQ(ae, "0") << "pixels differing from ImageMagick's";
}

// Overwrite with alpha writing on: the target holds exactly what the fragment gives.
TEST(Readback, TexelTimesColourAndAlphaTimesOpacity)
{
    GL_TEST_SETUP();
    Target target({4, 4});
    const uint8_t texel[4] = {200, 100, 50, 240};
    GLTexture texture(1, 1, texel);
    g_painter->setCompositionMode(CompositionMode::Overwrite);
    g_painter->setColor(Color(128, 255, 64, 200));
    g_painter->setOpacity(0.5f);
    drawTexture(texture, rect(0, 0, 3, 3), rect(0, 0, 0, 0));
    // Opacity enters the alpha only: red is 200 * 128 / 255 = 100, blue 50 * 64 / 255 = 13, alpha
    // 240 * 200 / 255 * 0.5 = 94.
    const float cr = 128 / 255.0f, cg = 1.0f, cb = 64 / 255.0f, ca = 200 / 255.0f;
    expectNear(target.read(rect(1, 1, 1, 1)),
               {int(std::lround(200 * cr)), int(std::lround(100 * cg)), int(std::lround(50 * cb)),
                int(std::lround(240 * ca * 0.5f))},
               1, "textured");
    g_painter->setOpacity(1.0f);
}

TEST(Readback, AlphaMaskThreshold)
{
    GL_TEST_SETUP();
    Target target({8, 4});
    const uint8_t texels[8] = {255, 255, 255, 2, 10, 20, 30, 3}; // 2/255 is under 0.01, 3/255 above
    GLTexture texture(2, 1, texels);
    g_painter->setCompositionMode(CompositionMode::Overwrite);
    g_painter->setShaderProgram(g_painter->getAlphaMaskProgram().get());
    g_painter->setColor(Color(0, 200, 100, 255));
    drawTexture(texture, rect(0, 0, 7, 3), rect(0, 0, 1, 0));
    g_painter->setShaderProgram(nullptr);
    // The two texels are stretched over eight columns, so x = 1 falls in the first and x = 6 in
    // the second. The colour expected there is the painter's, not the texel's 10, 20, 30.
    expectNear(target.read(rect(1, 1, 1, 1)), {0, 0, 0, 0}, 0, "alpha 2/255");
    expectNear(target.read(rect(6, 1, 6, 1)), {0, 200, 100, 255}, 0, "alpha 3/255");
}

// The GL blend equation (GL_FUNC_ADD) for each mode's factors, computed here.
TEST(Readback, CompositionModesFollowTheBlendTable)
{
    GL_TEST_SETUP();
    using F = std::array<float, 4>;
    const F src = {0.8f, 0.4f, 0.2f, 0.6f}, dst = {0.2f, 0.6f, 1.0f, 0.5f};
    // Colour channels call their factors with the channel index, alpha calls its own with no
    // argument. For Normal, red is 0.8 * 0.6 + 0.2 * 0.4 = 0.56, or 143, while alpha is 0.6 + 0.5,
    // clamped to 255.
    const auto blend = [&](auto srcFactor, auto dstFactor, auto srcAlphaFactor, auto dstAlphaFactor) {
        std::array<int, 4> out{};
        for (int i = 0; i < 4; ++i) {
            const float s = i < 3 ? srcFactor(i) : srcAlphaFactor(), d = i < 3 ? dstFactor(i) : dstAlphaFactor();
            out[i] = int(std::lround(std::clamp(src[i] * s + dst[i] * d, 0.0f, 1.0f) * 255));
        }
        return out;
    };
    // The variadic parameters let one lambda serve both calls, with a channel index and without.
    const auto one = [](auto...) { return 1.0f; };
    const auto zero = [](auto...) { return 0.0f; };
    const auto srcA = [&](auto...) { return src[3]; };
    const auto oneMinusSrcA = [&](auto...) { return 1 - src[3]; };
    const auto dstA = [&](auto...) { return dst[3]; };
    const auto oneMinusDstA = [&](auto...) { return 1 - dst[3]; };
    // The default index 3 makes the argument-free alpha call use the alpha component.
    const auto dstC = [&](int i = 3) { return dst[i]; };
    const auto srcC = [&](int i = 3) { return src[i]; };
    const auto oneMinusSrcC = [&](int i = 3) { return 1 - src[i]; };
    const std::vector<std::pair<CompositionMode, std::array<int, 4>>> table = {
        {CompositionMode::Normal, blend(srcA, oneMinusSrcA, one, one)},
        {CompositionMode::Multiply, blend(dstC, oneMinusSrcA, dstC, oneMinusSrcA)},
        {CompositionMode::Addition, blend(oneMinusSrcC, oneMinusSrcC, oneMinusSrcC, oneMinusSrcC)},
        {CompositionMode::Overwrite, blend(one, zero, one, zero)},
        {CompositionMode::UnderDestination, blend(oneMinusDstA, dstA, oneMinusDstA, dstA)},
        {CompositionMode::ModulateDestination, blend(zero, srcC, zero, srcC)},
    };
    // 0.5 becomes 128, not 127.5, so the stored destination alpha is slightly off the float used
    // in blend; the tolerance of 1 absorbs this.
    const auto byte = [](float v) { return uint8_t(std::lround(v * 255)); };
    Target target({4, 4});
    const Color color(src[0], src[1], src[2], src[3]);
    for (const auto& [mode, want] : table) {
        SCOPED_TRACE(int(mode));
        // Refilled for each mode, since the result depends on the destination and the previous
        // blend has overwritten it.
        target.fill(byte(dst[0]), byte(dst[1]), byte(dst[2]), byte(dst[3]));
        g_painter->setCompositionMode(mode);
        drawSolid(rect(0, 0, 3, 3), color);
        expectNear(target.read(rect(2, 2, 2, 2)), want, 1, "blended");
    }
    // An unknown mode keeps the blending in force (here Modulate).
    target.fill(byte(dst[0]), byte(dst[1]), byte(dst[2]), byte(dst[3]));
    g_painter->setCompositionMode(static_cast<CompositionMode>(6));
    drawSolid(rect(0, 0, 3, 3), color);
    expectNear(target.read(rect(2, 2, 2, 2)), table.back().second, 1, "mode 6");
    g_painter->setCompositionMode(CompositionMode::Normal);
    GLint srcRgb = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &srcRgb);
    EXPECT_EQ(srcRgb, GL_SRC_ALPHA) << "back to Normal re-applies it";
}

TEST(Readback, ClipRectGivesTheScissorBoxAndNothingOutsideChanges)
{
    GL_TEST_SETUP();
    Target target({800, 600});
    g_painter->setClipRect(rect(10, 20, 109, 69));
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    // GL measures the box from the bottom edge: 600 - 20 - 50 = 530.
    EXPECT_EQ((std::array<GLint, 4>{box[0], box[1], box[2], box[3]}), (std::array<GLint, 4>{10, 530, 100, 50}));
    // Covers the whole target, so a missing scissor would show up as blue outside the clip
    // rectangle.
    drawSolid(rect(0, 0, 799, 599), Color(0, 0, 255, 255));
    // An empty Rect turns clipping off, and the box must return to the full target.
    g_painter->setClipRect(Rect());
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ((std::array<GLint, 4>{box[0], box[1], box[2], box[3]}), (std::array<GLint, 4>{0, 0, 800, 600}));

    const auto pixels = target.readAll();
    int wrong = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const bool inside = x >= 10 && x <= 109 && y >= 20 && y <= 69;
            // Tests the blue byte and counts mismatches, giving one result instead of 480000
            // separate expectations.
            wrong += pixels[size_t((y * 800 + x) * 4 + 2)] != (inside ? 255 : 0);
        }
    EXPECT_EQ(wrong, 0);
}

TEST(Readback, ClearRectKeepsTheClipRect)
{
    GL_TEST_SETUP();
    Target target({8, 8});
    target.fill(255, 255, 255, 255);
    g_painter->setClipRect(rect(0, 0, 3, 3));
    // Lies wholly outside the clip rectangle, so the pixels are cleared only if the clip does not
    // limit clearRect; the clip must nevertheless be in force again afterwards.
    g_painter->clearRect(rect(4, 4, 5, 5));
    EXPECT_EQ(g_painter->getClipRect(), rect(0, 0, 3, 3));
    g_painter->setClipRect(Rect());
    expectNear(target.read(rect(4, 4, 4, 4)), {0, 0, 0, 0}, 0, "cleared");
    expectNear(target.read(rect(6, 6, 6, 6)), {255, 255, 255, 255}, 0, "kept");
}

// Rows of 15 bytes: drawn exactly only because unpacking is byte-aligned.
TEST(Readback, RgbTextureOfOddWidthDrawsExactly)
{
    GL_TEST_SETUP();
    std::vector<uint8_t> rgb(5 * 3 * 3);
    // Multiplying by an odd number modulo 256 gives 45 different bytes, so a row read from a
    // shifted position cannot match by chance.
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = uint8_t(i * 37 + 11);
    Target target({5, 3});
    // With GL's default alignment of 4, the second row would be read from byte 16 instead of 15.
    GLTexture texture(5, 3, rgb.data(), GL_RGB);
    g_painter->setCompositionMode(CompositionMode::Overwrite);
    drawTexture(texture, rect(0, 0, 4, 2), rect(0, 0, 4, 2));
    g_painter->setCompositionMode(CompositionMode::Normal);
    const auto pixels = target.readAll();
    for (size_t p = 0; p < 15; ++p) {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(pixels[p * 4 + size_t(c)], rgb[p * 3 + size_t(c)]) << "pixel " << p;
        // An RGB texture has no alpha of its own and samples as opaque.
        EXPECT_EQ(pixels[p * 4 + 3], 255);
    }
}

TEST(Readback, LineIgnoresOpacityAndLeavesSmoothingOff)
{
    GL_TEST_SETUP();
    Target target({16, 16});
    g_painter->setCompositionMode(CompositionMode::Overwrite);
    g_painter->setOpacity(0.25f);
    g_painter->setColor(Color(255, 0, 0, 255));
    // Two x, y points along y = 8.5, the centre of pixel row 8, spanning the full width.
    const float points[] = {0.0f, 8.5f, 16.0f, 8.5f};
    g_painter->drawLine(points, 2, 3);
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 3.0f);
    EXPECT_FALSE(glIsEnabled(GL_LINE_SMOOTH));
    const auto pixel = target.read(rect(8, 8, 8, 8));
    EXPECT_EQ(pixel[0], 255);
    // Applying the 0.25 opacity would give about 64 here.
    EXPECT_EQ(pixel[3], 255) << "no opacity factor";
    g_painter->setOpacity(1.0f);
    g_painter->setCompositionMode(CompositionMode::Normal);
}

} // namespace
