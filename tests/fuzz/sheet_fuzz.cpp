// libFuzzer target: a sprite sheet file decodes to pixels or fails with one of
// the reader's messages, and the outcome does not depend on what the reused
// output buffer held before: two decodes into buffers filled with different
// bytes give the same message or the same pixels.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "assets/spritesheet.h"
#include "assets/spritesheetfile.h"
#include "base/stdext/exception.h"

namespace {

struct Outcome
{
    std::string error;
    std::unique_ptr<uint8_t[]> pixels;
};

Outcome decodeOver(std::span<const uint8_t> file, uint8_t fill)
{
    static const std::unique_ptr<uint8_t[]> buffer(new uint8_t[spritesheetfile::DECODED_SIZE]);
    std::memset(buffer.get(), fill, spritesheetfile::DECODED_SIZE);
    Outcome outcome;
    try {
        const spritesheetfile::Header header = spritesheetfile::readHeader(file);
        spritesheetfile::decode(file, header, buffer.get());
        auto pixels = std::make_unique<uint8_t[]>(SpriteSheet::PIXEL_BYTES);
        spritesheetfile::convertBitmap(buffer.get(), pixels.get());
        outcome.pixels = std::move(pixels);
    } catch (const stdext::exception& e) {
        outcome.error = e.what();
        if (outcome.error.empty())
            std::abort();
    }
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> file(data, size);
    const Outcome zeros = decodeOver(file, 0x00);
    const Outcome ones = decodeOver(file, 0xFF);
    if (zeros.error != ones.error || bool(zeros.pixels) != bool(ones.pixels))
        std::abort();
    if (zeros.pixels && std::memcmp(zeros.pixels.get(), ones.pixels.get(), SpriteSheet::PIXEL_BYTES) != 0)
        std::abort();
    return 0;
}
