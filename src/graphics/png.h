#pragma once
// PNG and animated PNG codec over libpng. The reader turns every colour type
// and bit depth into 8-bit RGBA and composes animation frames into full
// images; the writer stores 8-bit RGBA. libpng errors travel as PngError.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <stdexcept>

class PngError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Filled by decodePNG; the two blocks are malloc'd and belong to the caller
// until release().
struct DecodedPNG
{
    uint8_t* pixels = nullptr;      // frameCount images of width x height x 4 bytes
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t firstFrameHidden = 0;  // 1 when the default image is not part of the animation
    uint32_t frameCount = 0;        // images in `pixels`
    uint8_t channels = 0;
    uint8_t colorType = 0;
    uint32_t animationFrames = 0;   // frames of the animation control chunk, 1 when still
    uint32_t plays = 0;             // 0 = endless
    uint16_t* delays = nullptr;     // animationFrames delays in ms, null when still

    void release();
};

// Caps checked before any allocation, so a crafted file cannot ask for more.
inline constexpr uint32_t kMaxPngDimension = 32768;
inline constexpr uint64_t kMaxPngDecodedBytes = 512ull << 20;
inline constexpr uint64_t kMaxPngFileBytes = 256ull << 20;

// 0 on success, -1 on any failure (the record is then all zero). Never throws.
int decodePNG(std::istream& in, DecodedPNG& out);
int decodePNG(const uint8_t* data, size_t size, DecodedPNG& out);

// RGBA8 rows of width x 4 bytes, top to bottom. Throws PngError.
void encodePNG(std::ostream& out, uint32_t width, uint32_t height, const uint8_t* pixels);
// encodePNG with failures as stdext::exception "failed to save PNG: ...".
void savePNG(std::ostream& out, uint32_t width, uint32_t height, const uint8_t* pixels);

// Building blocks of the frame composer.
uint16_t frameDelayMs(uint16_t numerator, uint16_t denominator);
// blendOp 0 copies the frame rows; any other value composes source over
// destination (straight alpha).
void blendFrame(uint8_t* canvas, const uint8_t* frame, uint32_t canvasWidth, uint32_t frameWidth,
                uint32_t frameHeight, uint32_t xOffset, uint32_t yOffset, uint8_t blendOp);
void clearFrameRegion(uint8_t* canvas, uint32_t canvasWidth, uint32_t frameWidth, uint32_t frameHeight,
                      uint32_t xOffset, uint32_t yOffset);
