/*
 * Checks the painter's remembered state against what GL really holds. The painter keeps the
 * texture, program, clip and resolution it was last given and skips some calls that would repeat
 * them, so the tests change GL or the painter, draw into a Target, and then query GL or read the
 * pixels. The painter is shared by the whole session, so tests put back the program and
 * composition mode they set.
 */
#include <GL/glew.h>

#include <functional>
#include <vector>

#include "glsession.h"
#include "graphics/coordsbuffer.h"
#include "graphics/painter.h"
#include "graphics/texture.h"
#include "graphics/texturematrices.h"

namespace {

TEST(PainterState, ProjectionMapsTheTargetCorners)
{
    GL_TEST_SETUP();
    gltest::Target target({800, 600});
    const Matrix3& p = g_painter->getProjectionMatrix();
    // Column-major: clip = M * (x, y, 1).
    const auto map = [&](float x, float y) {
        // For 800x600 the factors are 2 / 800 and -2 / 600 with offsets -1 and 1, so y is flipped:
        // (800, 600) gives 800 * 2 / 800 - 1 = 1 and 600 * -2 / 600 + 1 = -1.
        return std::pair{p[0] * x + p[3] * y + p[6], p[1] * x + p[4] * y + p[7]};
    };
    EXPECT_EQ(map(0, 0), (std::pair{-1.0f, 1.0f}));
    EXPECT_EQ(map(800, 600), (std::pair{1.0f, -1.0f}));
    // The same size ignores a new projection.
    g_painter->setResolution({800, 600}, Matrix3(2, 0, 0, 0, 2, 0, 0, 0, 1));
    EXPECT_EQ(g_painter->getProjectionMatrix(), p);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 800);
    EXPECT_EQ(viewport[3], 600);
}

TEST(PainterState, EmptyAndUntexturableDrawsBindNothing)
{
    GL_TEST_SETUP();
    gltest::Target target({4, 4});
    g_painter->setTexture(0, 0);
    // Starting from program 0 makes a bound program visible: a draw that is not dropped would
    // leave its own id here.
    ShaderProgram::release();
    CoordsBuffer empty;
    g_painter->drawCoords(empty, GL_TRIANGLES);
    EXPECT_EQ(ShaderProgram::getCurrentProgramId(), 0u);
    CoordsBuffer textured;
    Rect r(0, 0, 4, 4);
    textured.addRect(r, r);
    g_painter->drawCoords(textured, GL_TRIANGLES);
    EXPECT_EQ(ShaderProgram::getCurrentProgramId(), 0u) << "textured draw without a texture is dropped";
}

TEST(PainterState, CustomProgramDrawsUntexturedWithAttributeOneOff)
{
    GL_TEST_SETUP();
    gltest::Target target({4, 4});
    PainterShaderProgram* custom = g_painter->getAlphaMaskProgram().get();
    g_painter->setShaderProgram(custom);
    CoordsBuffer solid;
    // Without source rectangles there are no texture coordinates to feed attribute 1, so this draw
    // runs with its array disabled.
    solid.addRect(Rect(0, 0, 4, 4));
    g_painter->drawCoords(solid, GL_TRIANGLES);
    EXPECT_EQ(g_painter->getDrawProgram(), custom);
    EXPECT_EQ(ShaderProgram::getCurrentProgramId(), custom->getProgramId());
    GLint enabled = 0;
    glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 1) << "switched back on after the draw";
    g_painter->setShaderProgram(nullptr);
}

TEST(PainterState, SetTextureRules)
{
    GL_TEST_SETUP();
    GLuint names[2];
    glGenTextures(2, names);
    const uint16_t small = g_textureMatrices.getTextureMatrixId({2, 2}, false);
    const uint16_t large = g_textureMatrices.getTextureMatrixId({64, 64}, false);
    g_painter->setTexture(names[0], small);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), names[0]);
    // Same id, other matrix: nothing changes, the matrix included.
    g_painter->setTexture(names[0], large);
    // Id 0 keeps the GL binding.
    g_painter->setTexture(0, large);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), names[0]);
    EXPECT_EQ(g_painter->getTextureId(), 0u);

    // The matrix of the first setTexture reaches the program: a 2x2 texel
    // rectangle covers the whole 2x2 texture.
    gltest::Target target({2, 2});
    // Red and green on top, blue and white below: four different texels, so a flip in either
    // direction would change the result. With the 64x64 matrix the rectangle would cover only 2 /
    // 64 of the texture each way.
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    gltest::GLTexture texture(2, 2, texels);
    g_painter->setTexture(texture.name, texture.matrixId);
    g_painter->setCompositionMode(CompositionMode::Overwrite);
    CoordsBuffer buffer;
    buffer.addRect(Rect(0, 0, 2, 2), Rect(0, 0, 2, 2));
    g_painter->drawCoords(buffer, GL_TRIANGLES);
    g_painter->setCompositionMode(CompositionMode::Normal);
    EXPECT_EQ(target.readAll(), std::vector<uint8_t>(texels, texels + 16));
    glDeleteTextures(2, names);
}

// Texture work (a new texture, new pixels, filters) binds the texture it works
// on; the painter's own texture must still be the one a draw samples after it.
TEST(PainterState, TextureWorkLeavesThePaintersTextureBound)
{
    GL_TEST_SETUP();
    gltest::Target target({2, 2});
    std::vector<uint8_t> red(16);
    for (size_t i = 0; i < red.size(); i += 4)
        red[i] = red[i + 3] = 255;
    gltest::GLTexture texture(2, 2, red.data());
    g_painter->setCompositionMode(CompositionMode::Overwrite);
    CoordsBuffer buffer;
    buffer.addRect(Rect(0, 0, 2, 2), Rect(0, 0, 2, 2));
    const std::vector<std::function<void(Texture&)>> work = {
        [](Texture&) {},
        [](Texture& other) { other.updatePixels(std::vector<uint8_t>(16, 0).data()); },
        [](Texture& other) { other.setSmooth(!other.isSmooth()); },
        [](Texture& other) { other.setRepeat(true); },
        [](Texture& other) { other.buildHardwareMipmaps(); },
    };
    // The first row does no work, so it tests the creation of a texture alone.
    for (size_t row = 0; row < work.size(); ++row) {
        // Blue first, so that a dropped draw shows up instead of leaving the red of the row
        // before.
        target.fill(0, 0, 255, 255);
        g_painter->setTexture(texture.name, texture.matrixId);
        Texture other(Size(2, 2)); // a new GL texture, its pixels undefined
        work[row](other);
        // setTexture ignores an id the painter already holds, so this call does not repair a
        // binding that the work above left on the other texture; the draw would then sample the
        // wrong pixels.
        g_painter->setTexture(texture.name, texture.matrixId);
        g_painter->drawCoords(buffer, GL_TRIANGLES);
        EXPECT_EQ(target.readAll(), red) << "row " << row;
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(GLuint(bound), texture.name) << "row " << row;
    }
    g_painter->setCompositionMode(CompositionMode::Normal);
}

TEST(PainterState, RefreshStateReappliesEverything)
{
    GL_TEST_SETUP();
    gltest::Target target({100, 50});
    Rect clip;
    clip.setCoords(1, 2, 3, 4);
    g_painter->setClipRect(clip);
    g_painter->setCompositionMode(CompositionMode::Multiply);
    // These raw calls go unseen by the painter. refreshState has to write its remembered clip,
    // blend factors and viewport again without relying on them having changed.
    glDisable(GL_SCISSOR_TEST);
    glBlendFunc(GL_ONE, GL_ONE);
    glViewport(0, 0, 1, 1);
    g_painter->refreshState();
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    GLint value = 0, viewport[4] = {};
    glGetIntegerv(GL_BLEND_SRC_RGB, &value);
    EXPECT_EQ(value, GL_DST_COLOR);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 100);
    // Dropping the clip switches the scissor test off, and the mode returns to Normal for the
    // tests that follow.
    g_painter->resetState();
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(g_painter->getCompositionMode(), CompositionMode::Normal);
}

} // namespace
