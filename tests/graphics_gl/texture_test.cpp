/*
 * Uploads images through Texture and reads pixels, mipmap levels, parameters and names back from
 * GL to compare them with known values. The reference pixels come from a Pillow script, so the
 * project's decoder is not checked against itself. The two reading helpers bind a texture directly
 * and afterwards rebind the one the painter has on record. One test shuts g_graphics down and must
 * start it again, because the other tests depend on it.
 */
#include <GL/glew.h>

#include <fstream>
#include <sstream>

#include "base/core/dispatcher.h"
#include "glsession.h"
#include "graphics/coordsbuffer.h"
#include "graphics/graphics.h"
#include "graphics/image.h"
#include "graphics/painter.h"
#include "graphics/texture.h"
#include "support/paths.h"

namespace {

// Returns one mipmap level as bytes. The format and channel count must agree, as the buffer is
// sized from the count: a 4x4 level with 4 channels takes 64 bytes. The dimensions are asked of GL
// and not of the Texture, so an upload of the wrong size gives a vector of the wrong length.
std::vector<uint8_t> texImage(const Texture& texture, GLenum format, int channels, int level = 0)
{
    texture.bind();
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
    std::vector<uint8_t> out(size_t(w * h * channels));
    glGetTexImage(GL_TEXTURE_2D, level, format, GL_UNSIGNED_BYTE, out.data());
    // The painter did not see the bind above; without this line its record of the bound texture
    // would be wrong.
    glBindTexture(GL_TEXTURE_2D, g_painter->getTextureId());
    return out;
}

GLint texParameter(const Texture& texture, GLenum name)
{
    texture.bind();
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    glBindTexture(GL_TEXTURE_2D, g_painter->getTextureId());
    return value;
}

// Pillow writes each layout; our decoder's RGBA and our own 1- to 4-channel
// images read back from GL as Pillow decoded them.
TEST(TextureGL, UploadsEqualPillowBytes)
{
    GL_TEST_SETUP();
    const auto dir = gltest::tempDir() / "pngs";
    // Starts as a failure, so a run that never sets it cannot pass the check.
    int status = -1;
    gltest::run(dvtest::sourceDir() + "/tools/texture-pngs.py " + dir.string(), &status);
    ASSERT_EQ(status, 0);
    std::ifstream manifest(dir / "manifest.txt");
    int cases = 0;
    // Each manifest entry holds name, mode, width and height. The mode is read to get past it, and
    // the loop ends when no further pair can be read.
    for (std::string name, mode; manifest >> name >> mode;) {
        int width = 0, height = 0;
        manifest >> width >> height;
        SCOPED_TRACE(name);
        ++cases;
        const auto png = gltest::readRawRgba(dir / (name + ".png"));
        const auto rgba = gltest::readRawRgba(dir / (name + ".rgba"));
        const auto raw = gltest::readRawRgba(dir / (name + ".raw"));

        auto decoded = Image::fromPNGData(png.data(), png.size());
        ASSERT_NE(decoded, nullptr);
        Texture fromFile(decoded);
        fromFile.upload();
        EXPECT_FALSE(fromFile.hasPendingImage());
        EXPECT_EQ(texImage(fromFile, GL_RGBA, 4), rgba);

        // The channel count follows from the file size: 24 raw bytes for a 4x2 picture make 3
        // channels, which selects GL_RGB below.
        const int channels = int(raw.size()) / (width * height);
        Texture fromBytes(std::make_shared<Image>(Size(width, height), channels, raw.data()));
        fromBytes.upload();
        // Slot 0 is a filler so that the channel count can serve as the index.
        const GLenum formats[] = {0, GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGB, GL_RGBA};
        EXPECT_EQ(texImage(fromBytes, formats[channels], channels), raw);
        // Drawn, grey samples as grey and a second channel as alpha.
        gltest::Target target({width, height});
        // Overwrite stores the texture's colour and alpha unblended, so the target can be compared
        // byte for byte. Normal mode is restored straight after the draw.
        g_painter->setCompositionMode(CompositionMode::Overwrite);
        g_painter->setTexture(fromBytes.getId(), fromBytes.getTransformMatrixId());
        CoordsBuffer quad;
        quad.addRect(Rect(0, 0, width, height), Rect(0, 0, width, height));
        g_painter->drawCoords(quad, GL_TRIANGLES);
        g_painter->setCompositionMode(CompositionMode::Normal);
        EXPECT_EQ(target.readAll(), rgba);
    }
    // An empty or shortened manifest would otherwise pass with few or no comparisons.
    EXPECT_EQ(cases, 8);
}

TEST(TextureGL, BuiltMipmapLevels)
{
    GL_TEST_SETUP();
    auto image = std::make_shared<Image>(Size(16, 4));
    Texture texture(image, true);
    texture.upload();
    int levels = 0;
    texture.bind();
    // GL reports width 0 for a level that does not exist. Levels 0 to 4 are 16, 8, 4, 2 and 1
    // wide; the query of level 5 ends the loop with the counter at 6, hence the minus one.
    for (GLint w = 1; w > 0; ++levels)
        glGetTexLevelParameteriv(GL_TEXTURE_2D, levels, GL_TEXTURE_WIDTH, &w);
    EXPECT_EQ(levels - 1, 5) << "floor(log2 16) + 1 levels";
    EXPECT_TRUE(texture.hasFlag(Texture::BUILD_MIPMAPS));
}

TEST(TextureGL, FiltersAndWrap)
{
    GL_TEST_SETUP();
    // Flags to apply and the GL parameters they must lead to. Mipmaps alter only the minifying
    // filter, since GL has no mipmapped magnifying filter.
    struct Case
    {
        bool smooth, repeat, gpuMipmaps;
        GLint min, mag, wrap;
    } cases[] = {
        {false, false, false, GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE},
        {true, false, false, GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE},
        {false, true, false, GL_NEAREST, GL_NEAREST, GL_REPEAT},
        {true, true, true, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, GL_REPEAT},
        {false, false, true, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.smooth << c.repeat << c.gpuMipmaps);
        Texture texture(std::make_shared<Image>(Size(8, 8)));
        texture.setSmooth(c.smooth); // before the upload: only the flag
        texture.upload();
        texture.setRepeat(c.repeat);
        if (c.gpuMipmaps)
            texture.buildHardwareMipmaps();
        EXPECT_EQ(texParameter(texture, GL_TEXTURE_MIN_FILTER), c.min);
        EXPECT_EQ(texParameter(texture, GL_TEXTURE_MAG_FILTER), c.mag);
        EXPECT_EQ(texParameter(texture, GL_TEXTURE_WRAP_S), c.wrap);
        EXPECT_EQ(texParameter(texture, GL_TEXTURE_WRAP_T), c.wrap);
    }
    Texture cached(std::make_shared<Image>(Size(8, 8)));
    cached.upload();
    cached.setSmooth(true);
    cached.enableAtlasCache();
    // The atlas cache forces nearest filtering in GL while the smooth flag stays set, so the flag
    // does not tell which filter is in effect.
    EXPECT_EQ(texParameter(cached, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(texParameter(cached, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_TRUE(cached.isSmooth());
    EXPECT_TRUE(cached.hasFlag(Texture::ATLAS_CACHE));
}

TEST(TextureGL, OversizeIsRefusedWithTheMessage)
{
    GL_TEST_SETUP();
    const int max = g_graphics.getMaxTextureSize();
    Texture texture;
    // One texel over the limit is the smallest refused width. The size stays invalid, and the same
    // object accepts the limit itself afterwards.
    EXPECT_FALSE(texture.setupSize({max + 1, 16}));
    EXPECT_EQ(texture.getSize(), Size(-1, -1));
    EXPECT_EQ(gltest::countLog("Loading texture with size " + std::to_string(max + 1) + "x16 failed, the maximum size "
                               "allowed by the graphics card is " + std::to_string(max) + "x" + std::to_string(max) +
                               ", to prevent crashes the texture will be displayed as a blank texture"),
              1);
    EXPECT_TRUE(texture.setupSize({max, 16}));
}

TEST(TextureGL, DeletionPostedWhileInitialisedOnly)
{
    GL_TEST_SETUP();
    auto early = std::make_shared<Texture>(Size(4, 4));
    // The name is copied first because the object is gone when GL is asked about it.
    const GLuint earlyName = early->getId();
    ASSERT_TRUE(glIsTexture(earlyName));
    early.reset();
    EXPECT_FALSE(glIsTexture(earlyName));

    auto late = std::make_shared<Texture>(Size(4, 4));
    const GLuint lateName = late->getId();
    g_graphics.terminate();
    late.reset();
    // Had the destructor queued a deletion, this poll would run it and the name would vanish.
    g_renderDispatcher.poll();
    EXPECT_TRUE(glIsTexture(lateName)) << "nothing posted after terminate";
    // Nobody else will free this name now, so the test does. Graphics are then started again for
    // the tests that follow.
    glDeleteTextures(1, &lateName);
    g_graphics.init();
}

TEST(TextureGL, PainterSetTextureTakesNameAndMatrix)
{
    GL_TEST_SETUP();
    auto texture = std::make_shared<Texture>(Size(4, 4));
    g_painter->setTexture(texture);
    EXPECT_EQ(g_painter->getTextureId(), texture->getId());
    // A null texture is a valid argument and sets the painter's texture to 0.
    g_painter->setTexture(TexturePtr());
    EXPECT_EQ(g_painter->getTextureId(), 0u);
}

} // namespace
