/*
 * Holds pixels as packed rows without padding, bpp bytes to a pixel, and edits them in memory.
 * Images come from raw bytes, a PNG or a QR code. The mask, blit, paste, mipmap and opacity
 * operations need four channels and leave other depths unchanged. Colours are handled as 32-bit
 * values whose lowest byte is the pixel's first byte, and getPixel is the bounds check behind the
 * setPixel overloads.
 */
#include "graphics/image.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include <qrcodegen/qrcodegen.hpp>

#include "base/log/logger.h"
#include "base/stdext/exception.h"
#include "graphics/png.h"

namespace {

uint32_t loadPacked(const uint8_t* p)
{
    // Built by shifts, so the result does not depend on the host's byte order: bytes 1, 2, 3, 4
    // give 0x04030201.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void storePacked(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

} // namespace

Image::Image(const Size& size, int bpp, const uint8_t* pixels) : m_size(size), m_bpp(bpp)
{
    // Multiplied in 64 bits: 50000x50000x4 is 10,000,000,000, which an int could not hold for the
    // limit test. A zero side passes and gives an empty image.
    const int64_t bytes = int64_t(size.width()) * size.height() * bpp;
    if (size.width() < 0 || size.height() < 0 || bpp < 1 || bytes > std::numeric_limits<int32_t>::max())
        throw stdext::exception("invalid image size {}x{}x{}", size.width(), size.height(), bpp);
    if (pixels)
        m_pixels.assign(pixels, pixels + bytes);
    else
        m_pixels.assign(size_t(bytes), 0);
}

ImagePtr Image::fromPNGData(const uint8_t* data, size_t length)
{
    DecodedPNG png;
    if (decodePNG(data, length, png) != 0)
        return nullptr;

    // Frees the decoded buffer on every way out from here, also when an Image constructor throws.
    struct Release
    {
        DecodedPNG& png;
        ~Release() { png.release(); }
    } release{png};

    const size_t frameBytes = size_t(png.channels) * png.width * png.height;
    // With 5 frames and the first hidden, first is 1 and visible is 4. If the hidden frame is the
    // only one, first falls back to 0 and count is 0, so it still serves as a still image.
    const uint32_t first = png.firstFrameHidden < png.frameCount ? png.firstFrameHidden : 0;
    const uint32_t visible = png.frameCount > png.firstFrameHidden ? png.frameCount - png.firstFrameHidden : 0;
    const uint32_t count = std::min(visible, png.animationFrames);

    const Size size(int(png.width), int(png.height));
    auto image = std::make_shared<Image>(size, png.channels, png.pixels + first * frameBytes);
    // The image itself already shows the first visible frame; the frame list is filled only for a
    // real animation, where it holds that frame again with its delay.
    if (count > 1 && png.delays) {
        image->m_frames.reserve(count);
        for (uint32_t i = 0; i < count; ++i)
            image->m_frames.push_back(
                {std::make_shared<Image>(size, png.channels, png.pixels + (first + i) * frameBytes), png.delays[i]});
    }

    // Any four zero bytes mark the image as possibly transparent; colour
    // bytes count as well, which is what the texture code expects.
    int zeros = 0;
    // Zeros add up over the whole image: two opaque black pixels in RGBA hold six and already set
    // the flag.
    for (uint8_t b : image->m_pixels) {
        if (b == 0 && ++zeros == 4) {
            image->m_transparentPixel = true;
            break;
        }
    }
    return image;
}

ImagePtr Image::fromQRCode(const std::string& code, int border)
{
    try {
        const auto qr = qrcodegen::QrCode::encodeText(code.c_str(), qrcodegen::QrCode::Ecc::MEDIUM);
        border = std::max(border, 0);
        // The border lies on both sides: 21 modules with a border of 4 give 29 pixels.
        const int n = qr.getSize() + 2 * border;
        auto image = std::make_shared<Image>(Size(n, n), 4);
        const uint32_t black = Color::black.rgba(), white = Color::white.rgba();
        // Border pixels ask for modules outside the code, where getModule answers false, so they
        // come out white.
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                image->setPixel(x, y, qr.getModule(x - border, y - border) ? black : white);
        return image;
    } catch (const std::exception& e) {
        g_logger.error("Failed to encode qr-code: '{}': {}", code, e.what());
        return nullptr;
    }
}

void Image::overwriteMask(const Color& maskedColor)
{
    if (m_bpp != 4)
        return;
    const uint32_t mask = maskedColor.rgba();
    // The match includes alpha. Matching pixels become opaque white, the others all zero.
    for (size_t i = 0; i + 4 <= m_pixels.size(); i += 4)
        storePacked(&m_pixels[i], loadPacked(&m_pixels[i]) == mask ? 0xFFFFFFFFu : 0u);
}

void Image::overwrite(const Color& color)
{
    if (m_bpp != 4)
        return;
    const uint32_t value = color.rgba();
    // Only pixels with all four bytes zero are kept; one with zero alpha but some colour left is
    // painted too.
    for (size_t i = 0; i + 4 <= m_pixels.size(); i += 4)
        if (loadPacked(&m_pixels[i]) != 0)
            storePacked(&m_pixels[i], value);
}

void Image::blit(const Point& dest, const ImagePtr& other)
{
    if (!other || other->m_size.isEmpty() || m_bpp != 4 || other->m_bpp != 4)
        return;
    const int w = other->getWidth(), h = other->getHeight();
    for (int y = 0; y < h; ++y) {
        const int ty = dest.y + y;
        if (ty < 0 || ty >= getHeight())
            continue;
        for (int x = 0; x < w; ++x) {
            const int tx = dest.x + x;
            const uint8_t* src = &other->m_pixels[(size_t(y) * w + x) * 4];
            // Pixels off the target or with zero alpha are skipped; the rest replace the target
            // pixel whole, without blending.
            if (tx < 0 || tx >= getWidth() || src[3] == 0)
                continue;
            std::memcpy(&m_pixels[(size_t(ty) * getWidth() + tx) * 4], src, 4);
        }
    }
}

void Image::paste(const ImagePtr& other)
{
    if (!other || m_bpp != 4 || other->m_bpp != 4)
        return;
    // Cut to the smaller of both sizes from the top left corner. Unlike blit, transparent pixels
    // overwrite as well.
    const int w = std::min(other->getWidth(), getWidth());
    const int h = std::min(other->getHeight(), getHeight());
    for (int y = 0; y < h; ++y)
        std::memcpy(&m_pixels[size_t(y) * getWidth() * 4], &other->m_pixels[size_t(y) * other->getWidth() * 4],
                    size_t(w) * 4);
}

bool Image::nextMipmap()
{
    const int w = getWidth(), h = getHeight();
    if (m_bpp != 4 || m_size.isEmpty() || (w == 1 && h == 1))
        return false;
    // Halves round down, so a width of 5 gives 2 and the last column is not sampled.
    const int nw = w < 2 ? 1 : w / 2;
    const int nh = h < 2 ? 1 : h / 2;
    std::vector<uint8_t> out(size_t(nw) * nh * 4, 255);
    if (w != 1 && h != 1) {
        for (int y = 0; y < nh; ++y) {
            for (int x = 0; x < nw; ++x) {
                uint32_t sum[4] = {0, 0, 0, 0};
                uint32_t used = 0;
                for (int i = 0; i < 4; ++i) {
                    // i / 2 picks the row and i % 2 the column of the 2x2 block.
                    const uint8_t* p = &m_pixels[(size_t(2 * y + i / 2) * w + 2 * x + i % 2) * 4];
                    // Nearly transparent pixels stay out of the sums, so their hidden colour does
                    // not bleed into the edges.
                    if (p[3] < 16)
                        continue;
                    for (int c = 0; c < 4; ++c)
                        sum[c] += p[c];
                    ++used;
                }
                uint8_t* o = &out[(size_t(y) * nw + x) * 4];
                for (int c = 0; c < 3; ++c)
                    o[c] = uint8_t(used ? sum[c] / used : 0);
                // Colour is averaged over the pixels used, alpha over all four: alphas 255, 255,
                // 0, 0 give 510 / 4 = 127.
                o[3] = uint8_t(sum[3] / 4);
            }
        }
    }
    m_pixels = std::move(out);
    m_size = Size(nw, nh);
    return true;
}

void Image::flipVertically()
{
    const size_t row = size_t(getWidth()) * m_bpp;
    const int h = getHeight();
    // With an odd height the middle row stays: of 5 rows, 0 swaps with 4 and 1 with 3.
    for (int i = 0; i < h / 2; ++i)
        std::swap_ranges(m_pixels.begin() + i * row, m_pixels.begin() + (i + 1) * row,
                         m_pixels.begin() + (h - 1 - i) * row);
}

void Image::setOpaque()
{
    if (m_bpp != 4)
        return;
    for (size_t i = 3; i < m_pixels.size(); i += 4)
        m_pixels[i] = 255;
}

void Image::reverseChannels()
{
    if (m_bpp < 3)
        return;
    // Swaps the first and third channel and leaves a fourth alone; a second call restores the
    // image.
    for (size_t i = 0; i + m_bpp <= m_pixels.size(); i += m_bpp)
        std::swap(m_pixels[i], m_pixels[i + 2]);
}

uint8_t* Image::getPixel(int x, int y)
{
    if (x < 0 || y < 0 || x >= getWidth() || y >= getHeight())
        return nullptr;
    // Points into the pixel vector, so it must not be kept across nextMipmap, which replaces that
    // vector.
    return &m_pixels[(size_t(y) * getWidth() + x) * m_bpp];
}

void Image::setPixel(int x, int y, const uint8_t* pixel)
{
    // Outside the image nothing is written; inside, the caller's pointer must supply m_bpp bytes.
    if (uint8_t* p = getPixel(x, y))
        std::memcpy(p, pixel, m_bpp);
}

void Image::setPixel(int x, int y, uint32_t rgba)
{
    uint8_t bytes[4];
    storePacked(bytes, rgba);
    // Shallower images take only the leading bytes: with one channel, just the lowest byte of the
    // value.
    if (uint8_t* p = getPixel(x, y))
        std::memcpy(p, bytes, std::min(m_bpp, 4));
}

void Image::setPixel(int x, int y, const Color& color)
{
    setPixel(x, y, color.rgba());
}
