/*
 * Follows a TrueType font from import through its atlas upload to a shut-down and restart of the
 * graphics. The atlas image is taken before the upload and compared with the pixels read back from
 * GL.
 */
#include <GL/glew.h>

#include <filesystem>
#include <vector>

#include "glsession.h"
#include "graphics/bitmapfont.h"
#include "graphics/fontmanager.h"
#include "graphics/graphics.h"
#include "graphics/image.h"
#include "graphics/texture.h"
#include "graphics/ttfloader.h"

namespace {

// The image a texture keeps until its upload.
struct TexturePeek : Texture
{
    // Naming the member through the derived class gives access to it, yet the pointer applies to
    // any Texture, so no cast is needed.
    static ImagePtr image(const Texture& texture) { return texture.*(&TexturePeek::m_image); }
};

std::vector<uint8_t> readLevel0(const Texture& texture)
{
    std::vector<uint8_t> out(size_t(texture.getWidth()) * texture.getHeight() * 4);
    // The texture stays bound on return, and the filter query in the test below reads from that
    // binding.
    texture.bind();
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

// Graphics start-up starts the font manager; the atlas reaches the card
// unchanged, filtered linearly, at its first upload.
TEST(TTFFont, StartedWithGraphicsAndUploadedWhole)
{
    GL_TEST_SETUP();
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", gltest::tempDir() / "Sans.ttf",
                               std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(TTFLoader::isInitialized());
    // The name carries the size, the stroke width and the stroke colour as rrggbbaa; without a
    // stroke it ends after the size, as "Sans_12" does.
    ASSERT_EQ(g_fonts.importTTFFont("Sans", 16, 1, Color::black), "Sans_16_s1_000000ff");
    const BitmapFontPtr font = g_fonts.getFont("Sans_16_s1_000000ff");
    const TexturePtr& texture = font->getTexture();
    // Held by its own pointer, so the pixels are still there to compare once the texture has been
    // uploaded.
    const ImagePtr atlas = TexturePeek::image(*texture);
    ASSERT_TRUE(atlas);
    EXPECT_EQ(texture->getId(), 0u) << "no GL work before the first bind";
    texture->upload();
    ASSERT_NE(texture->getId(), 0u);
    EXPECT_EQ(texture->getSize(), atlas->getSize());
    EXPECT_EQ(readLevel0(*texture), atlas->getPixels());
    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR);

    // Graphics shut-down clears the fonts and stops the loader; start-up
    // starts it again.
    g_graphics.terminate();
    EXPECT_FALSE(TTFLoader::isInitialized());
    EXPECT_TRUE(g_fonts.getFonts().empty());
    EXPECT_EQ(font->getName(), "Sans_16_s1_000000ff") << "a holder keeps its font";
    // Later tests share g_graphics, so it has to be running again when this one ends.
    g_graphics.init();
    EXPECT_TRUE(TTFLoader::isInitialized());
    EXPECT_EQ(g_fonts.importTTFFont("Sans", 12), "Sans_12");
    g_fonts.clearFonts();
}

} // namespace
