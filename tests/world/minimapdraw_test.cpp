// The minimap's blocks on the screen: their pictures from the colour cube,
// the squares under points and the points of squares, and the rectangles a
// draw records for the blocks it shows.
#include <gtest/gtest.h>

#include "graphics/image.h"
#include "graphics/texture.h"
#include "minimapkit.h"

namespace {

// The seen flag and speed 10 stay the same throughout, so tests that use this vary the colour
// alone.
MinimapTile coloured(uint8_t color) { return {MinimapTileWasSeen, color, 10}; }

uint32_t pixelAt(const MinimapBlock& block, int x, int y)
{
    // Red goes into the lowest byte whatever the machine's byte order. Alpha is widened before the
    // shift because 255 << 24 does not fit a signed int.
    const uint8_t* p = block.getImage()->getPixel(x, y);
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}

constexpr uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }

} // namespace

TEST(MinimapBlocks, AnUncolouredBlockHasNoTexture)
{
    MinimapBlock block;
    // A new block starts out stale, so its first update builds the picture even if nothing was
    // coloured.
    EXPECT_TRUE(block.mustUpdate());
    block.updateTile(5, 9, MinimapTile::cleared());
    block.update();
    EXPECT_FALSE(block.mustUpdate());
    // Cleared squares have colour 255, which does not count as a colour. The image is still built,
    // but a block with nothing else in it gets no texture, and a draw can pass it over.
    EXPECT_FALSE(block.getTexture());
    ASSERT_TRUE(block.getImage());
    EXPECT_EQ(pixelAt(block, 5, 9), rgba(0, 0, 0, 255));
}

TEST(MinimapBlocks, PixelsFollowTheColourCube)
{
    // Squares spread over the block, none on its diagonal, so a swapped x
    // and y shows.
    struct Case
    {
        int x, y;
        uint8_t color;
        uint32_t pixel;
    };
    // A colour is red * 36 + green * 6 + blue with steps 0 to 5, each step worth 51. So 40 = 1 *
    // 36 + 0 * 6 + 4 gives (51, 0, 204), and 129 = 3 * 36 + 3 * 6 + 3 gives 153 three times.
    // Colours 0 and 216 to 254 come out fully transparent, while 255 is opaque black.
    const Case cases[] = {
        {3, 50, 1, rgba(0, 0, 51, 255)},     {60, 2, 40, rgba(51, 0, 204, 255)}, {17, 33, 215, rgba(255, 255, 255, 255)},
        {40, 7, 0, rgba(0, 0, 0, 0)},        {8, 61, 216, rgba(0, 0, 0, 0)},     {62, 63, 254, rgba(0, 0, 0, 0)},
        {0, 1, 129, rgba(153, 153, 153, 255)}, {63, 0, 255, rgba(0, 0, 0, 255)},
    };
    MinimapBlock block;
    for (const Case& c : cases)
        block.updateTile(c.x, c.y, coloured(c.color));
    block.update();
    ASSERT_TRUE(block.getTexture());
    EXPECT_EQ(block.getTexture()->getSize(), Size(64, 64));
    EXPECT_TRUE(block.getTexture()->hasFlag(Texture::BUILD_MIPMAPS));
    EXPECT_FALSE(block.getTexture()->hasFlag(Texture::COMPRESS));
    for (const Case& c : cases)
        EXPECT_EQ(pixelAt(block, c.x, c.y), c.pixel) << int(c.color);
    int black = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            black += pixelAt(block, x, y) == rgba(0, 0, 0, 255);
    // Eight squares were set, but the one with 255 is black like the untouched ones, so seven
    // differ.
    EXPECT_EQ(black, 4096 - 7) << "every square without a colour is opaque black";
}

TEST(MinimapBlocks, OnlyAChangedColourMakesThePictureStale)
{
    MinimapBlock block;
    block.updateTile(1, 2, coloured(40));
    block.update();
    const auto first = block.getTexture();
    // Flags and speed change here but the colour does not. The picture shows colours only, so the
    // block stays fresh and update keeps the same texture.
    block.updateTile(1, 2, MinimapTile{MinimapTileWasSeen | MinimapTileNotWalkable, 40, 30});
    EXPECT_FALSE(block.mustUpdate());
    block.update();
    EXPECT_EQ(block.getTexture(), first);
    block.updateTile(1, 2, coloured(41));
    EXPECT_TRUE(block.mustUpdate());
    block.update();
    EXPECT_NE(block.getTexture(), first);
    // Unlike a new block, a cleaned one is not stale: its texture is gone and there is nothing to
    // draw until a colour arrives.
    block.clean();
    EXPECT_FALSE(block.getTexture());
    EXPECT_FALSE(block.mustUpdate());
    EXPECT_EQ(block.getTile(1, 2), MinimapTile{});
}

namespace {

class MinimapGeometry : public minimapkit::Minimaps
{
};

} // namespace

TEST_F(MinimapGeometry, PointsAndSquaresRoundTripAtEveryScale)
{
    // The odd sizes and the negative left edge bring in squares that do not fit the rectangle
    // evenly. In the 1 x 1 rectangle both corners fall on the same square, so the loops below have
    // nothing to visit.
    const Rect screens[] = {Rect(0, 0, 100, 100), Rect(10, 20, 101, 51), Rect(-5, 7, 64, 200), Rect(3, 3, 1, 1)};
    const Position centres[] = {{1000, 1000, 7}, {3, 2, 0}, {0, 65535, 7}, {130, 61, 15}};
    for (const float scale : {1.0f, 2.0f, 4.0f, 8.0f}) {
        for (const Rect& screen : screens) {
            for (const Position& centre : centres) {
                const Position topLeft = g_minimap.getTilePosition(screen.topLeft(), screen, centre, scale);
                const Position bottomRight = g_minimap.getTilePosition(screen.bottomRight(), screen, centre, scale);
                // The border squares are left out because they may be cut by the rectangle's edge,
                // and their middle point can then lie outside it.
                for (int y = topLeft.y + 1; y < bottomRight.y; ++y) {
                    for (int x = topLeft.x + 1; x < bottomRight.x; ++x) {
                        const Position p(x, y, centre.z);
                        const Point point = g_minimap.getTilePoint(p, screen, centre, scale);
                        ASSERT_EQ(g_minimap.getTilePosition(point, screen, centre, scale), p)
                            << "scale " << scale << " centre " << centre.toString() << " point " << point.x << ","
                            << point.y;
                    }
                }
            }
        }
    }
}

TEST_F(MinimapGeometry, HandComputedRows)
{
    // 100 x 100 at scale 2: 50 squares a side from 976; no overhang.
    const Rect a(0, 0, 100, 100);
    const Position ca(1000, 1000, 7);
    // Square 1000 is 24 squares after 976, so it starts at pixel 48, and half the scale leads to
    // its middle, 49.
    EXPECT_EQ(g_minimap.getTilePoint(ca, a, ca, 2.0f), Point(49, 49));
    EXPECT_EQ(g_minimap.getTilePosition(Point(49, 49), a, ca, 2.0f), ca);
    EXPECT_EQ(g_minimap.getTilePosition(Point(0, 0), a, ca, 2.0f), Position(976, 976, 7));
    // A sprite of 32 at scale 2 is 64 pixels wide, laid around the middle point: 49 - 32 + 1 = 18
    // up to 81.
    EXPECT_EQ(g_minimap.getTileRect(ca, a, ca, 2.0f), Rect(Point(18, 18), Point(81, 81)));
    // 101 x 51 at (10, 20), scale 3: squares -13..19 and -6..10; the map
    // overhangs by -2 horizontally (offset -1), none vertically.
    const Rect b(10, 20, 101, 51);
    const Position cb(3, 2, 0);
    // Across, 13 squares * 3 + 1 for the middle + 1 for the offset + 10 for the left edge make 51.
    // Down, 6 * 3 + 1 + 20 make 39.
    EXPECT_EQ(g_minimap.getTilePoint({0, 0, 0}, b, cb, 3.0f), Point(51, 39));
    EXPECT_EQ(g_minimap.getTilePosition(Point(51, 39), b, cb, 3.0f), Position(0, 0, 0));
    // With the offset, square -13 covers pixels 11 to 13. Pixel 10 before it still counts as that
    // column and not as -14.
    EXPECT_EQ(g_minimap.getTilePosition(Point(10, 20), b, cb, 3.0f), Position(-13, -6, 0));
    EXPECT_EQ(g_minimap.getTileRect({0, 0, 0}, b, cb, 3.0f), Rect(Point(4, -8), Point(99, 87)));
    // Another floor, and an empty rectangle.
    EXPECT_EQ(g_minimap.getTilePoint({0, 0, 1}, b, cb, 3.0f), Point(-1, -1));
    EXPECT_EQ(g_minimap.getTileRect({0, 0, 1}, b, cb, 3.0f), Rect(Point(0, 0), Point(-1, -1)));
    // The right edge lies left of the left edge, so the width is zero although the height is not.
    // That is enough to get the invalid position and the point (-1, -1).
    const Rect empty(Point(5, 5), Point(4, 9));
    EXPECT_EQ(g_minimap.getTilePosition(Point(5, 5), empty, cb, 3.0f), Position());
    EXPECT_EQ(g_minimap.getTilePoint(cb, empty, cb, 3.0f), Point(-1, -1));
    // The sprite size of the configuration sizes the rectangle.
    g_gameConfig.setSpriteSize(64);
    EXPECT_EQ(g_minimap.getTileRect(ca, a, ca, 2.0f), Rect(Point(-14, -14), Point(113, 113)));
    g_gameConfig.setSpriteSize(32);
}

TEST_F(MinimapGeometry, ADrawRecordsTheFillAndTheColouredBlocksInRows)
{
    // getBlock makes the block if it is missing, and the tile is then written straight to the
    // block. One coloured square is enough for the block to get a texture and be drawn.
    const auto colour = [](int x, int y, int z) { g_minimap.getBlock({x, y, uint8_t(z)})->updateTile(5, 6, coloured(40)); };
    colour(0, 0, 7);
    colour(64, 64, 7);
    colour(128, 0, 7);
    colour(192, 0, 7); // right of the rectangle
    colour(64, 0, 8);  // another floor
    // Blocks without a colour have no texture.
    g_minimap.getBlock({64, 0, 7})->updateTile(0, 0, MinimapTile::cleared());
    g_minimap.getBlock({0, 64, 7})->updateTile(0, 0, MinimapTile::cleared());

    DrawPool& pool = *g_drawPool.getCurrentPool();
    // This differs from the draw's own rectangle, so a clip that was left in place or reset would
    // be noticed.
    const Rect before(Point(1, 2), Point(300, 400));
    pool.setClipRect(before);
    const Rect screen(0, 0, 100, 100);
    const Color fill(10, 20, 30, 255);
    g_minimap.draw(screen, {100, 100, 7}, 1.0f, fill);
    EXPECT_EQ(pool.getCurrentState().clipRect, before) << "the clip rectangle is restored";
    const Rect src(0, 0, 64, 64);
    const uint32_t white = Color::white.rgba();
    // The view is 100 squares wide from 100 - 49 = 51, so block column 0 starts at pixel -51,
    // column 64 at 13 and column 128 at 77. The fill comes first so that the blocks lie over it,
    // and the blocks go row by row: both of row 0 before (64, 64).
    EXPECT_EQ(minimapkit::drawn(takeAdded()),
              (std::vector<minimapkit::Drawn>{
                  {"ADD_FILLED", screen, Rect(0, 0, -1, -1), screen, fill.rgba(), 1.0f},
                  {"ADD_RECT", Rect(Point(-51, -51), Point(12, 12)), src, screen, white, 1.0f},
                  {"ADD_RECT", Rect(Point(77, -51), Point(140, 12)), src, screen, white, 1.0f},
                  {"ADD_RECT", Rect(Point(13, 13), Point(76, 76)), src, screen, white, 1.0f},
              }));

    // A centre near the origin: the first column's remainder is negative,
    // so block (0, 0) starts 28 pixels in at scale 2.
    g_minimap.draw(screen, {10, 10, 7}, 2.0f, fill);
    // The view has 50 squares from 10 - 24 = -14. The next blocks would start at (64 + 14) * 2 =
    // 156, beyond the rectangle, so only one is drawn.
    const auto rects = take("ADD_RECT");
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].dest, Rect(Point(28, 28), Point(155, 155)));

    // Blocks of one pixel or less, and an invalid centre, draw the fill only.
    g_minimap.draw(screen, {100, 100, 7}, 1.0f / 64, fill);
    g_minimap.draw(screen, Position(), 1.0f, fill);
    // take has to drop the fills of these two draws as well, or the last check would find them.
    EXPECT_EQ(take("ADD_RECT").size(), 0u);
    // An empty rectangle draws nothing.
    g_minimap.draw(Rect(Point(5, 5), Point(4, 4)), {100, 100, 7}, 1.0f, fill);
    EXPECT_TRUE(takeAdded().empty());
}
