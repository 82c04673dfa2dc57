// libFuzzer target: satellite-map chunk names, chunk decompression and the
// bitmaps inside. An input is one byte n, a file name of n bytes (cut to
// what is there), then the file's bytes: the name goes through the name
// rules, the bytes through the decompression, and what that gives (or, when
// it gives nothing, the bytes themselves) through the bitmap decoder.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "graphics/image.h"
#include "gamekit.h"
#include "world/minimap/satellitemap.h"

extern "C" int LLVMFuzzerInitialize(int*, char*** argv)
{
    gamefuzz::init("satellite_fuzz", argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return -1;
    const std::string_view all(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string_view name = all.substr(0, data[0]);
    const std::string_view bytes = all.substr(name.size());

    ChunkKey key{};
    bool satellite = false;
    if (SatelliteMap::parseChunkName(name, key, satellite) &&
        (key.floor < 0 || key.floor > 15 || (key.lod != 16 && key.lod != 32 && key.lod != 64)))
        std::abort(); // a name the rules took names a floor or a level that is not there

    const std::string bitmap = SatelliteMap::decompressChunk(bytes);
    if (bitmap.size() > SatelliteMap::MAX_BITMAP_BYTES)
        std::abort();
    const auto image = SatelliteMap::decodeBitmap(bitmap.empty() ? bytes : std::string_view(bitmap));
    if (image && (image->getWidth() < 1 || image->getHeight() < 1 ||
                  size_t(image->getWidth()) * size_t(image->getHeight()) * 4 > SatelliteMap::MAX_BITMAP_BYTES))
        std::abort();
    return 0;
}
