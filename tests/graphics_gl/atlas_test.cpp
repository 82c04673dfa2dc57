#include <GL/glew.h>

#include "glsession.h"
#include "graphics/framebuffer.h"
#include "graphics/image.h"
#include "graphics/painter.h"
#include "graphics/texture.h"
#include "graphics/textureatlas.h"
#include "markup/configmanager.h"
#include "support/files.h"

namespace {

std::shared_ptr<Texture> uploaded(const gltest::Pattern& pattern, bool smooth)
{
    auto texture = std::make_shared<Texture>(std::make_shared<Image>(pattern.size, 4, pattern.rgba.data()));
    texture->setSmooth(smooth);
    texture->upload();
    return texture;
}

// A layer texture's pixels, top row first (layers are stored bottom-up).
std::vector<uint8_t> layerPixels(const Texture& layer)
{
    const Size size = layer.getSize();
    std::vector<uint8_t> bottomUp(size_t(size.area() * 4)), out(bottomUp.size());
    layer.bind();
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glBindTexture(GL_TEXTURE_2D, g_painter->getTextureId());
    const size_t row = size_t(size.width() * 4);
    for (int y = 0; y < size.height(); ++y)
        std::copy_n(&bottomUp[size_t(size.height() - 1 - y) * row], row, &out[size_t(y) * row]);
    return out;
}

std::string at(int x, int y) { return " -geometry +" + std::to_string(x) + "+" + std::to_string(y) + " -composite"; }

// Flushed layers equal ImageMagick's composition of the sources at their
// regions; a smooth source also repeats its edge 2 pixels out, as
// ImageMagick's edge virtual pixels do.
TEST(AtlasGL, FlushedLayersEqualImageMagick)
{
    GL_TEST_SETUP();
    const auto a = gltest::makePattern("a", {8, 8}), b = gltest::makePattern("bb", {12, 9});
    const auto c = gltest::makePattern("ccc", {10, 10});
    auto ta = uploaded(a, false), tb = uploaded(b, false), tc = uploaded(c, true);
    TextureAtlas atlas(1, 64, true);
    atlas.addTexture(ta);
    atlas.addTexture(tb);
    atlas.addTexture(tc);
    EXPECT_EQ(ta->getAtlasRegion(1), nullptr) << "ready only after flush";
    atlas.flush();
    const AtlasRegion* ra = ta->getAtlasRegion(1);
    const AtlasRegion* rb = tb->getAtlasRegion(1);
    const AtlasRegion* rc = tc->getAtlasRegion(1);
    ASSERT_TRUE(ra && rb && rc);
    ASSERT_EQ(ra->atlasTexture, rb->atlasTexture);
    ASSERT_NE(ra->atlasTexture, rc->atlasTexture);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));

    const std::string base = "-size 64x64 xc:none ";
    const auto wantNearest = gltest::magick(base + a.png + at(ra->x, ra->y) + " " + b.png + at(rb->x, rb->y), "");
    EXPECT_EQ(layerPixels(*ra->atlasTexture), wantNearest);
    const auto wantLinear = gltest::magick(
        base + "\\( " + c.png +
            " -virtual-pixel edge -filter point -define distort:viewport=14x14-2-2 -distort SRT 0 +repage \\)" +
            at(rc->x - 2, rc->y - 2),
        "");
    EXPECT_EQ(layerPixels(*rc->atlasTexture), wantLinear);

    // A removed texture stops drawing through its region at once.
    atlas.removeTexture(ta->getId(), false);
    EXPECT_EQ(ta->getAtlasRegion(1), nullptr);
}

// A texture removed before its region was drawn never gets a ready region:
// the flush skips it, though the region still carries its name.
TEST(AtlasGL, RemovedBeforeFlushNeverBecomesReady)
{
    GL_TEST_SETUP();
    const auto a = gltest::makePattern("early", {8, 8});
    auto texture = uploaded(a, false);
    TextureAtlas atlas(1, 64, true);
    atlas.addTexture(texture);
    atlas.removeTexture(texture->getId(), false);
    atlas.flush();
    EXPECT_EQ(texture->getAtlasRegion(1), nullptr);
    EXPECT_NE(atlas.getStats().find("nearest:layers=1 textures=0 free=3 inactive=1"), std::string::npos)
        << atlas.getStats();
}

// Regions hold 16-bit coordinates: a configured maximum up to 65535 still
// gives layers of at most 16384.
TEST(AtlasGL, ConfiguredSizeIsCappedAt16384)
{
    GL_TEST_SETUP();
    dvtest::writeFile(gltest::tempDir() / "config.ini", "[graphics]\nmaxAtlasSize=65535\n");
    g_configs.loadPublicConfig("/config.ini");
    ASSERT_EQ(g_configs.getPublicConfig().graphics.maxAtlasSize, 65535);
    TextureAtlas atlas(0, 60000, false, [](bool, int, int) { return std::unique_ptr<FrameBuffer>(); });
    EXPECT_EQ(atlas.getWidth(), 16384);
    EXPECT_EQ(atlas.getHeight(), 16384);
}

} // namespace
