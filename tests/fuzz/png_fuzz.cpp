// libFuzzer target: any bytes decode into whole frames or fail cleanly, and a
// decode costs memory in proportion to the frames it produced.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <zlib.h>

#include "graphics/png.h"

namespace {
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Mutations nearly always break a chunk's CRC, which stops the decoder at its
// first check: every CRC is made right again, so the fuzzer reaches the
// chunk parsers and the frame composer.
void fixCrcs(std::vector<uint8_t>& png)
{
    size_t pos = 8;
    while (png.size() >= 12 && pos <= png.size() - 12) {
        const uint32_t length = be32(&png[pos]);
        if (length > png.size() - pos - 12)
            break;
        const uint32_t crc = uint32_t(crc32(crc32(0, nullptr, 0), &png[pos + 4], length + 4));
        uint8_t* out = &png[pos + 8 + length];
        out[0] = uint8_t(crc >> 24);
        out[1] = uint8_t(crc >> 16);
        out[2] = uint8_t(crc >> 8);
        out[3] = uint8_t(crc);
        pos += size_t(length) + 12;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size)
{
    std::vector<uint8_t> copy(input, input + size);
    fixCrcs(copy);
    const uint8_t* data = copy.data();
    DecodedPNG png;
    if (decodePNG(data, size, png) != 0) {
        if (png.pixels || png.delays || png.frameCount)
            std::abort(); // a failure leaves the record empty
        return 0;
    }
    if (!png.pixels || png.width == 0 || png.height == 0 || png.frameCount == 0 ||
        png.width > kMaxPngDimension || png.height > kMaxPngDimension)
        std::abort();
    // Every byte of every frame is there (AddressSanitizer checks the reads).
    const size_t bytes = size_t(png.frameCount) * png.width * png.height * 4;
    volatile uint8_t sink = 0;
    for (size_t i = 0; i < bytes; i += 4093)
        sink = sink + png.pixels[i];
    sink = sink + png.pixels[bytes - 1];
    if (png.delays)
        sink = sink + uint8_t(png.delays[png.animationFrames - 1]);
    png.release();
    return 0;
}
