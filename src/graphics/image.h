#pragma once
// The in-memory picture: width x height pixels of `bpp` bytes (R, G, B, A),
// rows top to bottom, with the frames of an animated PNG.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/stdext/color.h"
#include "base/stdext/geometry.h"

class Image;
using ImagePtr = std::shared_ptr<Image>;

struct ImageFrame
{
    ImagePtr image;
    uint16_t delay = 0; // milliseconds
};

class Image
{
public:
    // width x height x bpp zero bytes; `pixels`, when given, supplies them all.
    // Throws stdext::exception for a negative or oversized size.
    explicit Image(const Size& size, int bpp = 4, const uint8_t* pixels = nullptr);

    // Through the resource manager: ".png" is appended unless present.
    static ImagePtr load(const std::string& file);
    static ImagePtr loadPNG(const std::string& file);
    // Null when the bytes are not a PNG this decoder accepts.
    static ImagePtr fromPNGData(const uint8_t* data, size_t length);
    // Null (after logging) when the text cannot be encoded.
    static ImagePtr fromQRCode(const std::string& code, int border);

    // Through the resource manager's write directory; throws on failure.
    void savePNG(const std::string& fileName) const;

    void overwriteMask(const Color& maskedColor);
    void overwrite(const Color& color);
    // Pixels of `other` with alpha not 0, at `dest`; clipped to this image.
    void blit(const Point& dest, const ImagePtr& other);
    // Every pixel of `other` at the same place; clipped to this image.
    void paste(const ImagePtr& other);
    bool nextMipmap();
    void flipVertically();
    void setOpaque();
    void reverseChannels();

    // Pixel access; writes outside the data are ignored, reads give null.
    uint8_t* getPixel(int x, int y);
    void setPixel(int x, int y, const uint8_t* pixel);
    void setPixel(int x, int y, uint32_t rgba);
    void setPixel(int x, int y, const Color& color);

    std::vector<uint8_t>& getPixels() { return m_pixels; }
    const std::vector<uint8_t>& getPixels() const { return m_pixels; }
    uint8_t* getPixelData() { return m_pixels.data(); }
    const uint8_t* getPixelData() const { return m_pixels.data(); }
    int getPixelCount() const { return m_size.area(); }
    const Size& getSize() const { return m_size; }
    int getWidth() const { return m_size.width(); }
    int getHeight() const { return m_size.height(); }
    int getBpp() const { return m_bpp; }

    bool hasTransparentPixel() const { return m_transparentPixel; }
    void setTransparentPixel(bool value) { m_transparentPixel = value; }

    const std::vector<ImageFrame>& getFrames() const { return m_frames; }
    bool isAnimated() const { return !m_frames.empty(); }

private:
    std::vector<uint8_t> m_pixels;
    Size m_size;
    int m_bpp;
    bool m_transparentPixel = false;
    std::vector<ImageFrame> m_frames;
};
