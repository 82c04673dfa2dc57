/*
 * Pins down, byte by byte, what the image operations do to a pixel buffer. Most tests build a tiny
 * picture from literal RGBA bytes, apply one or more operations and compare the whole buffer, so a
 * stray write shows up as well as a wrong result. PNG data is produced in memory where decoding is
 * the subject. The QR code test goes further and has external programs enlarge and read the
 * picture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>

#include "base/stdext/exception.h"
#include "graphics/image.h"
#include "graphics/png.h"
#include "support/support.h"

using namespace dvtest;
namespace fs = std::filesystem;

namespace {

// Rows run from the top, four bytes a pixel in the order red, green, blue, alpha. The count is
// checked because the image gets only a pointer and has to take w * h * 4 bytes from it.
ImagePtr imageOf(int w, int h, std::vector<uint8_t> px)
{
    EXPECT_EQ(px.size(), size_t(w) * h * 4);
    return std::make_shared<Image>(Size(w, h), 4, px.data());
}

std::vector<uint8_t> bytesOf(const ImagePtr& image)
{
    return image->getPixels();
}

std::string encode(const ImagePtr& image)
{
    std::ostringstream out;
    savePNG(out, uint32_t(image->getWidth()), uint32_t(image->getHeight()), image->getPixelData());
    return out.str();
}

TEST(Image, ConstructionZeroFillsOrCopies)
{
    Image empty(Size(3, 2));
    EXPECT_EQ(empty.getPixels(), std::vector<uint8_t>(24, 0));
    // All 24 bytes are zero and the mark is still unset: construction does not count them,
    // decoding a PNG does.
    EXPECT_FALSE(empty.hasTransparentPixel());
    EXPECT_TRUE(empty.getFrames().empty());

    std::vector<uint8_t> px(12);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = uint8_t(i + 1);
    Image copy(Size(1, 3), 4, px.data());
    EXPECT_EQ(copy.getPixels(), px);
    // One pixel a row, so row 2 starts at byte 8, which holds 9.
    EXPECT_EQ(copy.getPixel(0, 2)[0], 9);
    EXPECT_EQ(copy.getPixel(1, 0), nullptr);

    // 65536 * 65536 is 2^32 pixels, which wraps to 0 in 32 bits, so the size has to be rejected
    // rather than wrapped. A side of zero is allowed.
    EXPECT_THROW(Image(Size(-1, 4)), stdext::exception);
    EXPECT_THROW(Image(Size(65536, 65536)), stdext::exception);
    EXPECT_NO_THROW(Image(Size(0, 5)));
}

TEST(Image, SetPixelForms)
{
    Image image(Size(2, 2));
    const uint8_t raw[4] = {1, 2, 3, 4};
    image.setPixel(0, 0, raw);
    // A packed colour has red in its lowest byte: 0x80FF2010 is stored as 10 20 FF 80.
    image.setPixel(1, 0, 0x80FF2010u);
    image.setPixel(0, 1, Color(uint8_t(9), uint8_t(8), uint8_t(7), uint8_t(6)));
    // Unchecked, x = 2 in a row of two would hit index 2, the pixel (0, 1) written just before,
    // and the comparison below would show it.
    image.setPixel(2, 0, 0xFFFFFFFFu); // outside: ignored
    image.setPixel(0, -1, 0xFFFFFFFFu);
    EXPECT_EQ(image.getPixels(), (std::vector<uint8_t>{1, 2, 3, 4, 0x10, 0x20, 0xFF, 0x80, 9, 8, 7, 6, 0, 0, 0, 0}));
}

TEST(Image, TransparentPixelMarkCountsZeroBytes)
{
    struct Case { std::vector<uint8_t> px; bool mark; };
    // The mark needs four zero bytes anywhere in the picture, not a pixel with alpha 0. In the
    // third row an opaque black pixel gives three and the next pixel's red the fourth.
    const Case table[] = {
        {{1, 1, 1, 1, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1, 1}, false}, // three zero bytes in all
        {{1, 1, 1, 1, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1, 0}, true},  // a fourth one, an alpha byte
        {{0, 0, 0, 255, 0, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}, true}, // colour bytes count as well
        {{255, 255, 255, 255, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3}, false},
    };
    for (const Case& c : table) {
        const std::string png = encode(imageOf(2, 2, c.px));
        ImagePtr image = Image::fromPNGData(reinterpret_cast<const uint8_t*>(png.data()), png.size());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->getPixels(), c.px);
        EXPECT_EQ(image->hasTransparentPixel(), c.mark);
        EXPECT_FALSE(image->isAnimated());
    }
    EXPECT_EQ(Image::fromPNGData(nullptr, 0), nullptr);
}

TEST(Image, MaskAndOverwrite)
{
    // An opaque red, an all-zero pixel, a red one step short of opaque, and an unrelated colour.
    const std::vector<uint8_t> px = {255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 254, 1, 2, 3, 4};
    auto image = imageOf(2, 2, px);
    image->overwriteMask(Color::red);
    // Only a match in all four bytes becomes white; the red with alpha 254 is cleared like the
    // rest.
    EXPECT_EQ(bytesOf(image), (std::vector<uint8_t>{255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    image = imageOf(2, 2, px);
    image->overwriteMask(Color(uint8_t(7), uint8_t(7), uint8_t(7), uint8_t(7))); // matches nothing
    EXPECT_EQ(bytesOf(image), std::vector<uint8_t>(16, 0));

    image = imageOf(2, 2, px);
    image->overwrite(Color(uint8_t(10), uint8_t(20), uint8_t(30), uint8_t(40)));
    // The all-zero pixel is left alone; the others take the new colour whole, alpha included,
    // whatever their own alpha was.
    EXPECT_EQ(bytesOf(image), (std::vector<uint8_t>{10, 20, 30, 40, 0, 0, 0, 0, 10, 20, 30, 40, 10, 20, 30, 40}));
}

TEST(Image, BlitSkipsTransparentPixelsAndPasteCopiesAll)
{
    const std::vector<uint8_t> base(3 * 3 * 4, 5);
    // The first pixel has colour but alpha 0, which is what tells blit and paste apart.
    const auto stamp = imageOf(2, 1, {1, 2, 3, 0, 4, 5, 6, 7});

    auto image = imageOf(3, 3, base);
    image->blit(Point(1, 2), stamp);
    std::vector<uint8_t> expected = base;
    // The stamp covers (1, 2) and (2, 2). Its first pixel is skipped and its second lands at byte
    // (2 * 3 + 2) * 4 = 32.
    std::memcpy(&expected[(2 * 3 + 2) * 4], (const uint8_t[]){4, 5, 6, 7}, 4);
    EXPECT_EQ(bytesOf(image), expected);

    image->blit(Point(0, 0), nullptr);
    image->blit(Point(0, 0), std::make_shared<Image>(Size(0, 0)));
    // Without clipping the second pixel, at x = 3, would wrap to the start of the next row.
    image->blit(Point(2, 0), imageOf(2, 1, {9, 9, 9, 9, 8, 8, 8, 8})); // partly outside: clipped
    std::memcpy(&expected[2 * 4], (const uint8_t[]){9, 9, 9, 9}, 4);
    EXPECT_EQ(bytesOf(image), expected);

    image = imageOf(3, 3, base);
    image->paste(stamp);
    expected = base;
    std::memcpy(&expected[0], (const uint8_t[]){1, 2, 3, 0, 4, 5, 6, 7}, 8);
    EXPECT_EQ(bytesOf(image), expected);
    image->paste(nullptr);
    EXPECT_EQ(bytesOf(image), expected);
}

TEST(Image, RowAndChannelOperations)
{
    // With an odd number of rows the middle one stays in place. The three operations run on the
    // same image, so each expected buffer includes the earlier ones.
    auto image = imageOf(1, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    image->flipVertically();
    EXPECT_EQ(bytesOf(image), (std::vector<uint8_t>{9, 10, 11, 12, 5, 6, 7, 8, 1, 2, 3, 4}));
    image->reverseChannels();
    EXPECT_EQ(bytesOf(image), (std::vector<uint8_t>{11, 10, 9, 12, 7, 6, 5, 8, 3, 2, 1, 4}));
    image->setOpaque();
    EXPECT_EQ(bytesOf(image), (std::vector<uint8_t>{11, 10, 9, 255, 7, 6, 5, 255, 3, 2, 1, 255}));
    // An even number of rows, two pixels wide: rows swap, but the pixels within a row keep their
    // order.
    auto even = imageOf(2, 2, {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4});
    even->flipVertically();
    EXPECT_EQ(bytesOf(even), (std::vector<uint8_t>{3, 3, 3, 3, 4, 4, 4, 4, 1, 1, 1, 1, 2, 2, 2, 2}));
}

TEST(Image, NextMipmapTable)
{
    struct Case
    {
        const char* what;
        int w, h;
        std::vector<uint8_t> px;
        bool result;
        int nw, nh;
        std::vector<uint8_t> out;
    };
    std::vector<uint8_t> four(4 * 4 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 4; ++c)
                four[(y * 4 + x) * 4 + c] = uint8_t(c == 3 ? 200 + x + y : 10 * x + 40 * y + c);
    // The plain mean of a 2x2 block, i / 2 giving the row and i % 2 the column, with the remainder
    // dropped. For the first red value: (0 + 10 + 40 + 50) / 4 = 25.
    auto avg4 = [&](int x, int y, int c) {
        int s = 0;
        for (int i = 0; i < 4; ++i)
            s += four[((2 * y + i / 2) * 4 + 2 * x + i % 2) * 4 + c];
        return uint8_t(s / 4);
    };
    std::vector<uint8_t> fourOut;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            for (int c = 0; c < 4; ++c)
                fourOut.push_back(avg4(x, y, c));
    // Pixels with alpha below 16 are left out of the averages. In the "some used" row two pixels
    // count: red is (10 + 50) / 2 = 30, while alpha is still divided by four, (16 + 100) / 4 = 29.
    // The false rows are those with nothing smaller to make, and they keep their pixels.
    const Case table[] = {
        {"1x1", 1, 1, {1, 2, 3, 4}, false, 1, 1, {1, 2, 3, 4}},
        {"empty", 0, 0, {}, false, 0, 0, {}},
        {"4x4 averages", 4, 4, four, true, 2, 2, fourOut},
        {"2x1 keeps 255", 2, 1, {1, 2, 3, 4, 5, 6, 7, 8}, true, 1, 1, {255, 255, 255, 255}},
        {"1x4 keeps 255", 1, 4, std::vector<uint8_t>(16, 9), true, 1, 2, std::vector<uint8_t>(8, 255)},
        {"alpha below 16 unused", 2, 2, {10, 10, 10, 15, 20, 20, 20, 15, 30, 30, 30, 15, 40, 40, 40, 15}, true, 1, 1, {0, 0, 0, 0}},
        {"some used, alpha by four", 2, 2, {10, 20, 30, 16, 50, 60, 70, 100, 99, 99, 99, 0, 1, 1, 1, 15}, true, 1, 1, {30, 40, 50, 29}},
        {"odd width drops the last column", 3, 2, {0, 0, 0, 255, 4, 4, 4, 255, 200, 200, 200, 255, 8, 8, 8, 255, 12, 12, 12, 255, 200, 200, 200, 255}, true, 1, 1, {6, 6, 6, 255}},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        Image image(Size(c.w, c.h), 4, c.px.empty() ? nullptr : c.px.data());
        EXPECT_EQ(image.nextMipmap(), c.result);
        EXPECT_EQ(image.getSize(), Size(c.nw, c.nh));
        EXPECT_EQ(image.getPixels(), c.out);
    }
}

TEST(Image, QRCodeDecodesWithZbar)
{
    const TempDir dir("qr");
    // The second text holds multi-byte UTF-8, so it shows that the bytes pass through unchanged.
    const std::string texts[] = {"https://dornavel.example/login?x=1&y=2", "Grüße, 世界 — ünïcode"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        ImagePtr qr = Image::fromQRCode(text, 4);
        ASSERT_NE(qr, nullptr);
        ASSERT_EQ(qr->getWidth(), qr->getHeight());
        // One pixel a module, with a border of 4 on both sides: 25 modules give a width of 33, and
        // 33 - 8 - 21 = 4.
        EXPECT_EQ((qr->getWidth() - 8 - 21) % 4, 0); // sizes are 21 + 4k modules
        EXPECT_EQ(std::memcmp(qr->getPixel(0, 0), (const uint8_t[]){255, 255, 255, 255}, 4), 0); // border
        EXPECT_EQ(std::memcmp(qr->getPixel(4, 4), (const uint8_t[]){0, 0, 0, 255}, 4), 0);       // finder corner
        writeFile(dir / "qr.png", encode(qr));
        // Single-pixel modules are too fine for the reader; -scale by a whole factor repeats
        // pixels and keeps the edges hard.
        const CommandResult scaled = run("convert " + quote(dir / "qr.png") + " -scale 400% " + quote(dir / "big.png"));
        ASSERT_TRUE(scaled.ok()) << scaled.err;
        const CommandResult zbar = run("zbarimg -q --raw " + quote(dir / "big.png"));
        ASSERT_TRUE(zbar.ok()) << zbar.err;
        std::string decoded = zbar.out;
        // zbarimg ends its result with a newline that is not part of the text.
        while (!decoded.empty() && decoded.back() == '\n')
            decoded.pop_back();
        EXPECT_EQ(decoded, text);
    }

    // A QR code holds at most 2953 bytes of such text.
    EXPECT_EQ(Image::fromQRCode(std::string(4000, 'x'), 2), nullptr); // above the capacity of any version
}

} // namespace
