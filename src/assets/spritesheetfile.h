#pragma once
// The sprite sheet file: zero padding, a 5-byte marker, the compressed size
// as a varint, the LZMA properties, dictionary size and an unused 8-byte
// size, then a raw LZMA1 stream of a 384 x 384 32-bit bitmap file (bottom
// row first, BGRA).
#include <cstddef>
#include <cstdint>
#include <span>

#include <lzma.h>

namespace spritesheetfile {

// 122 bytes of bitmap headers plus the pixels: the largest output allowed.
constexpr size_t DECODED_SIZE = 122 + 384 * 384 * 4;

struct Header
{
    lzma_options_lzma options{}; // dictionary size, lc, lp and pb; the rest 0
    size_t dataOffset = 0;       // where the LZMA data begins
};

// Throws stdext::exception "read failed" when the file ends inside the header.
// The dictionary size is clamped to DECODED_SIZE: a larger one cannot matter
// for an output of that size, and a hostile header must not make the decoder
// allocate gigabytes.
Header readHeader(std::span<const uint8_t> file);

// Decodes the stream into out (DECODED_SIZE bytes); the stream must end
// after it has filled the bitmap up to its pixel offset plus all its pixels.
// Throws "failed to initialize lzma raw decoder result: {}", "sprite sheet
// image offset out of bounds" or "LZMA decompression failed".
void decode(std::span<const uint8_t> file, const Header& header, uint8_t* out);

// Checks the bitmap's pixel offset and writes the 384 x 384 RGBA pixels, top
// row first, magenta made transparent, to pixels. Throws "sprite sheet image
// offset out of bounds".
void convertBitmap(const uint8_t* bitmap, uint8_t* pixels);

} // namespace spritesheetfile
