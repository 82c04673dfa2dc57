#include "assets/spritesheetfile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "assets/spritesheet.h"
#include "base/stdext/exception.h"

namespace spritesheetfile {

namespace {

constexpr size_t MARKER_SIZE = 5;
constexpr size_t MAX_VARINT_BYTES = 10;
// The bitmap file header up to and including its pixel-data offset.
constexpr size_t BITMAP_OFFSET_END = 14;
// The decoder's own state is well below this; the dictionary is clamped first.
constexpr size_t MAX_DECODER_ALLOCATION = 8u << 20;

[[noreturn]] void readFailed() { throw stdext::exception("read failed"); }

uint32_t readU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Refuses single allocations above the cap, so no header can reach the heap
// with a huge request.
void* cappedAlloc(void*, size_t count, size_t size)
{
    if (size != 0 && count > MAX_DECODER_ALLOCATION / size)
        return nullptr;
    return std::malloc(count * size);
}
void cappedFree(void*, void* ptr) { std::free(ptr); }
const lzma_allocator CAPPED_ALLOCATOR{cappedAlloc, cappedFree, nullptr};

// The pixel-data offset of the bitmap file header, when the pixels fit.
uint32_t checkOffset(const uint8_t* bitmap)
{
    const uint32_t offset = readU32(bitmap + 10);
    if (uint64_t(offset) + SpriteSheet::PIXEL_BYTES > DECODED_SIZE)
        throw stdext::exception("sprite sheet image offset out of bounds");
    return offset;
}

} // namespace

Header readHeader(std::span<const uint8_t> file)
{
    size_t pos = 0;
    while (pos < file.size() && file[pos] == 0)
        ++pos;
    pos += MARKER_SIZE;
    // The compressed size is not used; a varint longer than 10 bytes is corrupt.
    for (size_t n = 0;; ++n) {
        if (pos >= file.size() || n == MAX_VARINT_BYTES)
            readFailed();
        if (!(file[pos++] & 0x80))
            break;
    }
    if (pos + 1 + 4 + 8 > file.size())
        readFailed();

    Header header;
    const uint8_t props = file[pos];
    header.options.lc = props % 9;
    header.options.lp = (props / 9) % 5;
    header.options.pb = props / 45;
    const uint32_t dictionary = readU32(&file[pos + 1]);
    header.options.dict_size = std::clamp<uint32_t>(dictionary, LZMA_DICT_SIZE_MIN, uint32_t(DECODED_SIZE));
    header.dataOffset = pos + 1 + 4 + 8;
    return header;
}

void decode(std::span<const uint8_t> file, const Header& header, uint8_t* out)
{
    lzma_options_lzma options = header.options;
    const lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream stream = LZMA_STREAM_INIT;
    stream.allocator = &CAPPED_ALLOCATOR;
    const lzma_ret init = lzma_raw_decoder(&stream, filters);
    if (init != LZMA_OK) {
        lzma_end(&stream);
        throw stdext::exception("failed to initialize lzma raw decoder result: {}", int(init));
    }
    stream.next_in = file.data() + header.dataOffset;
    stream.avail_in = file.size() - header.dataOffset;
    stream.next_out = out;
    stream.avail_out = DECODED_SIZE;
    const lzma_ret result = lzma_code(&stream, LZMA_FINISH);
    const size_t produced = DECODED_SIZE - stream.avail_out;
    const bool full = stream.avail_out == 0;
    lzma_end(&stream);
    // The output buffer is reused: a stream that ends before the bitmap does
    // would leave an earlier sheet's pixels (or uninitialised ones) behind.
    if (result == LZMA_STREAM_END && produced >= BITMAP_OFFSET_END &&
        produced >= uint64_t(checkOffset(out)) + SpriteSheet::PIXEL_BYTES)
        return;
    // A bitmap longer than the buffer: its pixels cannot fit, and its header
    // (decoded already) tells why.
    if (full)
        checkOffset(out);
    throw stdext::exception("LZMA decompression failed");
}

void convertBitmap(const uint8_t* bitmap, uint8_t* pixels)
{
    const uint32_t offset = checkOffset(bitmap);

    // One pass: BGRA to RGBA, magenta (whatever its alpha) to 0, and the rows
    // in reverse, since the bitmap stores the bottom row first.
    const uint8_t* src = bitmap + offset;
    for (int row = 0; row < SpriteSheet::SIZE; ++row) {
        const uint8_t* in = src + size_t(SpriteSheet::SIZE - 1 - row) * SpriteSheet::ROW_BYTES;
        uint8_t* outRow = pixels + size_t(row) * SpriteSheet::ROW_BYTES;
        for (int x = 0; x < SpriteSheet::ROW_BYTES; x += 4) {
            uint32_t bgra;
            std::memcpy(&bgra, in + x, 4);
            // Little-endian word: 0xAARRGGBB; magenta is RR = FF, GG = 00, BB = FF.
            const uint32_t keep = (bgra & 0x00FFFFFFu) == 0x00FF00FFu ? 0u : ~0u; // branch-free, vectorises
            const uint32_t rgba = ((bgra & 0xFF00FF00u) | (bgra & 0xFFu) << 16 | (bgra >> 16 & 0xFFu)) & keep;
            std::memcpy(outRow + x, &rgba, 4);
        }
    }
}

} // namespace spritesheetfile
