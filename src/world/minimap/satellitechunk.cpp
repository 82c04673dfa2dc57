// One chunk file into a texture: a 32-byte prefix, an LZMA-alone stream
// (its size field ignored) and inside it a 24- or 32-bit Windows bitmap.
// Every size and bound of the bitmap is computed in 64 bits.
#include <bit>
#include <cstring>

#include <lzma.h>

#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"
#include "graphics/image.h"
#include "graphics/texture.h"
#include "world/minimap/satellitemap.h"

namespace {

constexpr size_t PREFIX_BYTES = 32;
constexpr size_t LZMA_HEADER_BYTES = 13; // properties (5) and the size (8)
constexpr size_t STEP_BYTES = 65536;
constexpr size_t RESERVED_BYTES = 1050624; // a 512 x 512 32-bit bitmap with its headers
// Keeps a 32-bit bitmap's pixels to 4096 * 4 * 4096 bytes, 64 MiB, so the 64-bit size sums in
// decodeBitmap can't wrap.
constexpr int64_t MAX_SIDE = 4096;
constexpr int CHUNK_PIXELS = 512;

uint16_t u16At(std::string_view b, size_t at)
{
    // Copied because the offset may be unaligned for the type. The bytes are taken in the
    // machine's own order, which matches the bitmap on little-endian machines. Callers check the
    // bounds first.
    uint16_t v;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}
uint32_t u32At(std::string_view b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}

// One colour of a 32-bit pixel: the mask picks the bits and the shift moves them down. Mask
// 0x00FF0000 shifts by 16, so 0x12345678 gives 0x34. An empty mask gets shift 0, because
// countr_zero would return 32 and shifting by that is undefined.
struct Channel
{
    uint32_t mask;
    int shift;
    explicit Channel(uint32_t m) : mask(m), shift(m ? std::countr_zero(m) : 0) {}
    uint8_t of(uint32_t v) const { return uint8_t((v & mask) >> shift); }
};

// Frees the decoder on each way out of decompressChunk, a failed init included; lzma_end accepts a
// stream that was merely initialised.
class LzmaStream
{
public:
    ~LzmaStream() { lzma_end(&stream); }
    lzma_stream stream = LZMA_STREAM_INIT;
};

} // namespace

// Returns the whole bitmap or an empty string. Partial output is dropped on any error, and
// loadChunkTexture takes empty as failure.
std::string SatelliteMap::decompressChunk(std::string_view fileBytes)
{
    // At least 46 bytes are needed: prefix, header and one byte of data. This also keeps the
    // overwriting of the size field inside input.
    if (fileBytes.size() <= PREFIX_BYTES + LZMA_HEADER_BYTES)
        return {};
    std::string input(fileBytes.substr(PREFIX_BYTES));
    // The size is not trusted: the stream must end with its end marker.
    std::memset(input.data() + 5, 0xFF, 8);

    LzmaStream lzma;
    const lzma_ret init = lzma_alone_decoder(&lzma.stream, LZMA_MEMORY_LIMIT);
    if (init != LZMA_OK) {
        if (init == LZMA_MEMLIMIT_ERROR)
            g_logger.warning("SatelliteMap: LZMA decoder init failed: memory limit exceeded");
        else
            g_logger.warning("SatelliteMap: failed to init LZMA decoder");
        return {};
    }
    lzma.stream.next_in = reinterpret_cast<const uint8_t*>(input.data());
    lzma.stream.avail_in = input.size();

    std::string output;
    output.reserve(RESERVED_BYTES);
    uint8_t step[STEP_BYTES];
    for (;;) {
        lzma.stream.next_out = step;
        lzma.stream.avail_out = sizeof step;
        // LZMA_FINISH says that no input will follow. A stream cut short then ends in an error
        // after a call without progress, and the loop can't run forever.
        const lzma_ret ret = lzma_code(&lzma.stream, lzma.stream.avail_in ? LZMA_RUN : LZMA_FINISH);
        const size_t produced = sizeof step - lzma.stream.avail_out;
        // Tested before the append, so a small file that unpacks to a huge one is stopped within
        // one step of the limit.
        if (output.size() + produced > MAX_BITMAP_BYTES) {
            g_logger.warning("SatelliteMap: decompressed size exceeds limit, aborting '{}'", "chunk");
            return {};
        }
        output.append(reinterpret_cast<const char*>(step), produced);
        // Checked after the append, because the call that reports the end may also have produced
        // the last bytes.
        if (ret == LZMA_STREAM_END)
            return output;
        if (ret != LZMA_OK) {
            g_logger.warning("SatelliteMap: LZMA decompression error ({})", int(ret));
            return {};
        }
    }
}

// Turns the stored pixels into RGBA with the top row first, whatever the row order of the file.
// Any header that doesn't fit the data gives nullptr, before an image is allocated.
std::shared_ptr<Image> SatelliteMap::decodeBitmap(std::string_view bmp)
{
    constexpr size_t HEADER_BYTES = 54, MASK_BYTES = 12;
    // With 54 bytes present, all the fixed header fields read below lie inside bmp.
    if (bmp.size() < HEADER_BYTES || bmp[0] != 'B' || bmp[1] != 'M')
        return nullptr;
    const uint64_t offset = u32At(bmp, 10);
    // The cast to a signed type keeps the sign: a negative height marks rows stored from the top.
    // In 64 bits even the lowest 32-bit value can be negated.
    const int64_t width = int32_t(u32At(bmp, 18));
    const int64_t height = int32_t(u32At(bmp, 22));
    const uint16_t bitsPerPixel = u16At(bmp, 28);
    const uint32_t compression = u32At(bmp, 30);
    if (compression != 0 && compression != 3) {
        g_logger.warning("SatelliteMap: unsupported BMP compression {}", compression);
        return nullptr;
    }
    const bool bitFields = compression == 3;
    if (bitFields && bitsPerPixel == 24) {
        g_logger.warning("SatelliteMap: BI_BITFIELDS only supported for 32-bpp");
        return nullptr;
    }
    const int64_t rows = height < 0 ? -height : height;
    if (width < 1 || width > MAX_SIDE || height == 0 || rows > MAX_SIDE || (bitsPerPixel != 24 && bitsPerPixel != 32) ||
        (bitFields && bmp.size() < HEADER_BYTES + MASK_BYTES) || offset >= bmp.size())
        return nullptr;
    const uint64_t bytesPerPixel = bitsPerPixel / 8;
    // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits are 9 bytes, stored as 12.
    const uint64_t stride = (uint64_t(width) * bytesPerPixel + 3) & ~uint64_t(3);
    if (bmp.size() < offset + stride * uint64_t(rows))
        return nullptr;

    const Channel red(bitFields ? u32At(bmp, 54) : 0x00FF0000u);
    const Channel green(bitFields ? u32At(bmp, 58) : 0x0000FF00u);
    const Channel blue(bitFields ? u32At(bmp, 62) : 0x000000FFu);
    // Alpha is whatever bits the three colours leave over. If none are left, the pixels are made
    // opaque below.
    const Channel alpha(~(red.mask | green.mask | blue.mask));

    auto image = std::make_shared<Image>(Size(int(width), int(rows)), 4);
    uint8_t* out = image->getPixelData();
    for (int64_t r = 0; r < rows; ++r) {
        // With a positive height the bottom row is stored first, so output row 0 reads stored row
        // rows - 1.
        const int64_t stored = height < 0 ? r : rows - 1 - r;
        const char* in = bmp.data() + offset + uint64_t(stored) * stride;
        for (int64_t x = 0; x < width; ++x, in += bytesPerPixel, out += 4) {
            if (bitFields) {
                uint32_t v;
                std::memcpy(&v, in, sizeof v);
                out[0] = red.of(v);
                out[1] = green.of(v);
                out[2] = blue.of(v);
                out[3] = alpha.mask ? alpha.of(v) : 255;
            } else {
                // Without masks the bytes lie as blue, green, red and, at 32 bits, alpha.
                out[0] = uint8_t(in[2]);
                out[1] = uint8_t(in[1]);
                out[2] = uint8_t(in[0]);
                out[3] = bytesPerPixel == 4 ? uint8_t(in[3]) : 255;
            }
        }
    }
    return image;
}

// Reads, unpacks, decodes and checks one file. Each failure gives nullptr, which drawFloor records
// so that the file isn't tried again.
std::shared_ptr<Texture> SatelliteMap::loadChunkTexture(const ChunkEntry& entry)
{
    std::string bytes;
    try {
        bytes = g_resources.readFileContents(entry.path);
    } catch (const std::exception& e) {
        g_logger.warning("SatelliteMap: cannot read '{}': {}", entry.path, e.what());
        return nullptr;
    }
    const std::string bitmap = decompressChunk(bytes);
    if (bitmap.empty())
        return nullptr;
    const std::shared_ptr<Image> image = decodeBitmap(bitmap);
    if (!image)
        return nullptr;
    // drawFloor takes a fixed 512 x 512 source rectangle, so a bitmap of another size would be
    // drawn wrongly.
    if (image->getWidth() != CHUNK_PIXELS || image->getHeight() != image->getWidth()) {
        g_logger.error("SatelliteMap: chunk '{}' has unexpected size {}x{} (expected 512x512), skipping", entry.path,
                       image->getWidth(), image->getHeight());
        return nullptr;
    }
    return std::make_shared<Texture>(image, false, false);
}
