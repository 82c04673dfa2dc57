/*
 * Checks how textures are packed into atlas layers and how a texture finds its region there,
 * without any GL context. Textures get made-up GL names and the layer factories return no frame
 * buffer, so only the bookkeeping runs: free space, reuse of removed regions, layer growth and the
 * statistics text. Further tests cover texture ids, hashes and flags. The last part changes
 * smoothing on another thread and polls the main dispatcher to see the atlas callback run; that
 * callback is shared by the whole process, so the test clears it at the end.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "graphics/atlaspacker.h"
#include "graphics/framebuffer.h"
#include "graphics/textureatlas.h"
#include "graphics/texture.h"
#include "base/core/stats.h"
#include "graphics/image.h"
#include "graphics/atlasregion.h"

namespace {

// A texture that already has a GL name, without GL.
class NamedTexture : public Texture
{
public:
    NamedTexture(uint32_t name, const Size& size, bool smooth = false)
    {
        setupSize(size);
        setFlag(SMOOTH, smooth);
        assignId(name);
    }
};

std::shared_ptr<Texture> named(uint32_t name, int w, int h, bool smooth = false)
{
    return std::make_shared<NamedTexture>(name, Size(w, h), smooth);
}

// A null frame buffer is enough for these tests: the atlas still counts the layer and packs into
// it.
TextureAtlas::LayerFactory noLayers()
{
    return [](bool, int, int) { return std::unique_ptr<FrameBuffer>(); };
}

TEST(AtlasPacker, SmoothTextureTakesPaddedCornerAndSplits)
{
    TextureAtlas atlas(1, 2048, true, noLayers());
    auto texture = named(7, 32, 32, true);
    atlas.addTexture(texture);
    // Not ready before flush: nothing draws through it yet.
    EXPECT_EQ(texture->getAtlasRegion(1), nullptr);
    // The first layer is 1024 x 1024, not the atlas side.
    const std::set<FreeRegion> want = {{36, 0, 988, 36, 0}, {0, 36, 36, 988, 0}, {36, 36, 988, 988, 0}};
    // Padding adds 4 to each side of a smooth texture, so 32 x 32 takes 36 x 36 in the corner.
    // What is left is a strip to the right, 1024 - 36 = 988 wide, a strip below, and the 988 x 988
    // square between them.
    EXPECT_EQ(atlas.getPacker(true).freeRegions(), want);
    EXPECT_EQ(atlas.getStats(),
              "size=2048x2048 cached=1 | nearest:layers=0 textures=0 free=0 inactive=0 | linear:layers=1 textures=1 "
              "free=3 inactive=0");
}

TEST(AtlasPacker, RegionOffsetIsInsideThePadding)
{
    AtlasPacker packer;
    packer.addLayer(0, 2048, 2048);
    const auto place = packer.place(36, 36);
    ASSERT_TRUE(place);
    // place() returns the whole free region it chose, not the 36 x 36 piece cut from it. A caller
    // takes the position and layer from the result and keeps its own width and height.
    EXPECT_EQ(*place, (FreeRegion{0, 0, 2048, 2048, 0}));
}

TEST(AtlasPacker, Fits)
{
    // The area limit is 0.35 * 2048 * 2048 = 1468006.4 pixels: 1211 squared is 1466521 and passes,
    // 1212 squared is 1468944 and does not.
    struct Case
    {
        int w, h;
        bool smooth, fits;
    } cases[] = {
        {7, 20, false, false},    // under 8 pixels
        {8, 8, false, true},      {4, 20, true, true}, // padding lifts it to 8
        {1211, 1211, false, true}, {1212, 1212, false, false}, // 35 % of 2048 x 2048
        {2049, 8, false, false},  {0, 8, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextureAtlas::fits(2048, 2048, c.w, c.h, c.smooth), c.fits) << c.w << "x" << c.h;
}

TEST(TextureAtlas, SameSizeReusesARemovedRegion)
{
    TextureAtlas atlas(0, 512, false, noLayers());
    auto first = named(1, 32, 16);
    atlas.addTexture(first);
    ASSERT_NE(atlas.findRegion(1), nullptr);
    // The position is copied out now because the name 1 can no longer be looked up after the
    // removal.
    const int x = atlas.findRegion(1)->x, y = atlas.findRegion(1)->y;
    const auto freeBefore = atlas.getPacker(false).freeCount();
    // Removal does not give the space back to the packer. The region is kept as inactive, which is
    // why the free count stays the same when a texture of equal size takes it over.
    atlas.removeTexture(1, false);
    EXPECT_NE(atlas.getStats().find("inactive=1"), std::string::npos);
    auto second = named(2, 32, 16);
    atlas.addTexture(second);
    EXPECT_EQ(atlas.getPacker(false).freeCount(), freeBefore) << "no new space taken";
    EXPECT_NE(atlas.getStats().find("nearest:layers=1 textures=1 free=" + std::to_string(freeBefore) + " inactive=0"),
              std::string::npos)
        << atlas.getStats();
    const AtlasRegion* reused = atlas.findRegion(2);
    ASSERT_NE(reused, nullptr);
    EXPECT_EQ(reused->x, x);
    EXPECT_EQ(reused->y, y);
    EXPECT_EQ(reused->textureId.load(), 2u);
    EXPECT_EQ(atlas.findRegion(1), nullptr);
    // Same area as before but with the sides swapped, and the old region is in use by texture 2.
    // The cache then holds textures 2 and 3.
    auto other = named(3, 16, 32);
    atlas.addTexture(other);
    ASSERT_NE(atlas.findRegion(3), nullptr);
    EXPECT_FALSE(atlas.findRegion(3)->x == x && atlas.findRegion(3)->y == y) << "another size gets new space";
    EXPECT_NE(atlas.getStats().find("cached=2"), std::string::npos);
}

TEST(TextureAtlas, FullLayerAddsOne)
{
    // Unsmoothed textures get no padding, so four of 32 x 32 fill the 64 x 64 layer exactly and
    // the fifth needs another one.
    TextureAtlas atlas(1, 64, true, noLayers());
    std::vector<std::shared_ptr<Texture>> textures;
    for (uint32_t i = 1; i <= 4; ++i) {
        textures.push_back(named(i, 32, 32));
        atlas.addTexture(textures.back());
    }
    // The space at the end of the search text matters: without it, layers=10 would match too.
    EXPECT_NE(atlas.getStats().find("nearest:layers=1 "), std::string::npos) << atlas.getStats();
    textures.push_back(named(5, 32, 32));
    atlas.addTexture(textures.back());
    EXPECT_NE(atlas.getStats().find("nearest:layers=2 textures=5"), std::string::npos) << atlas.getStats();
}

TEST(TextureAtlas, NoLayerBeforeTheFirstTexture)
{
    int made = 0;
    TextureAtlas atlas(0, 8192, true, [&made](bool, int, int) {
        ++made;
        return std::unique_ptr<FrameBuffer>();
    });
    EXPECT_EQ(atlas.getStats(),
              "size=8192x8192 cached=0 | nearest:layers=0 textures=0 free=0 inactive=0 | linear:layers=0 textures=0 "
              "free=0 inactive=0");
    // Flushing an empty atlas must not make a layer either; the count checked below covers both
    // this call and the refused texture.
    atlas.flush();
    auto refused = named(1, 7, 20);
    atlas.addTexture(refused);
    EXPECT_EQ(made, 0) << "a refused texture makes no layer";
}

// Layers start at 1024 (or the atlas side) and each new one doubles, up to
// the side; a texture larger than the next size gets a layer it fits in.
TEST(TextureAtlas, LayersGrowToTheAtlasSide)
{
    struct Case
    {
        int atlas;
        std::vector<std::pair<int, int>> textures; // side, count
        // With sides of 1000, the first texture fills the 1024 layer, and the next opens a 2048
        // layer with room for four. In the 2048 atlas, 1 + 4 + 4 textures therefore need three
        // layers, the last one held at the atlas side instead of doubling to 4096.
        std::vector<int> sides;                    // of the layers made, in order
    } cases[] = {
        {8192, {{8, 1}}, {1024}},
        {512, {{8, 1}}, {512}},
        {8192, {{1000, 1}, {1000, 1}, {1000, 1}}, {1024, 2048}}, // the second layer holds two
        {8192, {{1500, 1}}, {2048}},
        {8192, {{2048, 1}}, {2048}},
        {2048, {{1000, 1}, {1000, 4}, {1000, 4}}, {1024, 2048, 2048}},
        {8192, {{1024, 1}, {2048, 1}, {4096, 1}, {4096, 1}}, {1024, 2048, 4096, 8192}},
    };
    for (const Case& c : cases) {
        std::vector<int> sides;
        TextureAtlas atlas(1, c.atlas, true, [&sides](bool smooth, int w, int h) {
            EXPECT_FALSE(smooth);
            EXPECT_EQ(w, h);
            sides.push_back(w);
            return std::unique_ptr<FrameBuffer>();
        });
        std::vector<std::shared_ptr<Texture>> textures;
        uint32_t name = 1;
        for (const auto& [side, count] : c.textures)
            for (int i = 0; i < count; ++i) {
                // The name is advanced here, so name - 1 below is the texture just added.
                textures.push_back(named(name++, side, side));
                atlas.addTexture(textures.back());
                ASSERT_NE(atlas.findRegion(name - 1), nullptr) << side;
            }
        EXPECT_EQ(sides, c.sides) << c.atlas;
        // This has to stop the test on a mismatch, since the loops below use the expected list as
        // the table of layer sides.
        ASSERT_EQ(atlas.getLayerCount(0), c.sides.size());
        for (size_t i = 0; i < c.sides.size(); ++i)
            EXPECT_EQ(atlas.getLayerSide(0, i), c.sides[i]);
        // Every region lies inside its own layer.
        for (const auto& t : textures) {
            const AtlasRegion* r = atlas.findRegion(t->getId());
            EXPECT_LE(r->x + r->width, c.sides[r->layer]);
            EXPECT_LE(r->y + r->height, c.sides[r->layer]);
        }
    }
}

// Random sizes: padded rectangles never overlap and stay inside their layers.
TEST(AtlasPacker, RandomPlacementsNeverOverlap)
{
    constexpr int SIDE = 1024;
    AtlasPacker packer;
    int layers = 1;
    packer.addLayer(0, SIDE, SIDE);
    // A fixed seed makes each run place the same rectangles, so a failing pair can be found again.
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> side(8, 132);
    std::vector<FreeRegion> placed;
    for (int i = 0; i < 2000; ++i) {
        const int w = side(random), h = side(random);
        std::optional<FreeRegion> place;
        // A side is at most 132, so a fresh 1024 layer has room and the loop ends after adding
        // one.
        while (!(place = packer.place(w, h)))
            packer.addLayer(layers++, SIDE, SIDE);
        placed.push_back({place->x, place->y, w, h, place->layer});
    }
    for (size_t i = 0; i < placed.size(); ++i) {
        const FreeRegion& a = placed[i];
        ASSERT_TRUE(a.x >= 0 && a.y >= 0 && a.x + a.width <= SIDE && a.y + a.height <= SIDE);
        for (size_t j = i + 1; j < placed.size(); ++j) {
            const FreeRegion& b = placed[j];
            if (a.layer != b.layer)
                continue;
            // Right and bottom edges are exclusive: rectangles that only touch, such as x 0 to 36
            // and x 36 to 72, count as apart.
            const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                               b.y + b.height <= a.y;
            ASSERT_TRUE(apart) << i << " and " << j;
        }
    }
    // The free space left plus what was placed is exactly the layers.
    long long used = 0, free = 0;
    for (const FreeRegion& r : placed)
        used += r.area();
    for (const FreeRegion& r : packer.freeRegions())
        free += r.area();
    EXPECT_EQ(used + free, (long long)layers * SIDE * SIDE);
}

TEST(Texture, IdsAndHashes)
{
    // Ids come from a counter shared by the whole process. The absolute first value can be
    // expected only if no texture was created before this test; the step of one between a and b is
    // checked regardless.
    const bool first = g_stats.counter(Stats::TexturesCreated) == 0;
    Texture a, b;
    if (first)
        EXPECT_EQ(a.getUniqueId(), 65535u);
    EXPECT_EQ(b.getUniqueId(), a.getUniqueId() + 1);
    EXPECT_NE(a.getHash(), b.getHash());
    // A GL name equal to a pending texture's id still hashes apart.
    NamedTexture uploaded(a.getUniqueId(), {4, 4});
    EXPECT_NE(uploaded.getHash(), a.getHash());
}

TEST(Texture, RegionMustStillNameTheTextureAndBeReady)
{
    auto texture = named(11, 16, 16);
    AtlasRegion region;
    // The texture holds on to a plain pointer, and each lookup compares the region's textureId and
    // ready flag again. That is how a region given to another texture stops being used without the
    // first texture being told.
    region.textureId = 11;
    texture->setAtlasRegion(0, &region);
    EXPECT_EQ(texture->getAtlasRegion(0), nullptr) << "not drawn yet";
    region.ready = true;
    EXPECT_EQ(texture->getAtlasRegion(0), &region);
    region.textureId = 12; // handed to another texture
    EXPECT_EQ(texture->getAtlasRegion(0), nullptr);
    EXPECT_EQ(texture->getAtlasRegion(1), nullptr);
}

TEST(Texture, UpsideDownOnceAndSmoothWithoutName)
{
    Texture texture(std::make_shared<Image>(Size(3, 5)));
    const uint16_t before = texture.getTransformMatrixId();
    texture.setUpsideDown();
    const uint16_t flipped = texture.getTransformMatrixId();
    EXPECT_NE(flipped, before);
    texture.setUpsideDown();
    // A second call leaves the matrix id as it was, so the flip is set once and not toggled back.
    EXPECT_EQ(texture.getTransformMatrixId(), flipped);
    texture.setSmooth(true); // no GL name: only the flag
    EXPECT_TRUE(texture.isSmooth());
    EXPECT_TRUE(texture.hasPendingImage());
}

} // namespace

#include <thread>

#include "base/core/dispatcher.h"
#include "base/core/thread.h"

namespace {

struct Drop
{
    uint32_t name;
    bool smooth;
    bool onMainThread;
};
// Global because the drop callback is installed for all textures at once, not for one object.
std::vector<Drop> g_drops;

// The atlases live on the main thread: a smoothing change made elsewhere
// reaches them through the main thread's dispatcher.
TEST(Texture, AtlasDropOfSmoothingChangeRunsOnTheMainThread)
{
    Texture::setAtlasDrop([](uint32_t name, bool smooth) { g_drops.push_back({name, smooth, isMainThread()}); });
    g_drops.clear();
    auto texture = named(21, 16, 16);
    texture->enableAtlasCache();
    // The thread is joined before the list is looked at, so an empty list means the drop was
    // queued and not merely late. Only poll() on this thread runs it.
    std::thread([&] { texture->setSmooth(true); }).join();
    EXPECT_TRUE(g_drops.empty());
    g_renderDispatcher.poll();
    ASSERT_EQ(g_drops.size(), 1u);
    EXPECT_EQ(g_drops[0].name, 21u);
    EXPECT_FALSE(g_drops[0].smooth) << "the region of the old filtering";
    EXPECT_TRUE(g_drops[0].onMainThread);
    EXPECT_TRUE(texture->isSmooth());

    // Before graphics start-up a destroyed texture posts nothing.
    texture.reset();
    g_renderDispatcher.poll();
    EXPECT_EQ(g_drops.size(), 1u);
    // The callback would otherwise stay installed for tests that run later in the same process.
    Texture::setAtlasDrop(nullptr);
}

} // namespace
