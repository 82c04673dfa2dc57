// libFuzzer target: any minimap file loads without a fault, and what it
// loads survives a save and a second load: the same blocks with the same
// squares. An input is the file.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <tuple>

#include <zlib.h>

#include "base/resources/resourcemanager.h"
#include "gamekit.h"
#include "world/minimap/minimap.h"

namespace {

using Blocks = std::map<std::tuple<int, int, int>, std::string>;

uint16_t u16(const std::string& b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }

// The blocks of a file this program saved, read by the file's own rules
// rather than the reader under test.
Blocks blocksOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 12)
        std::abort();
    Blocks blocks;
    for (size_t at = u16(b, 4);;) {
        if (at + 5 > b.size())
            std::abort(); // a saved file always ends with its end record
        const int x = u16(b, at), y = u16(b, at + 2), z = uint8_t(b[at + 4]);
        if (x == 65535 && y == 65535 && z == 255)
            return blocks;
        const size_t length = u16(b, at + 5);
        std::string tiles(sizeof(MinimapBlock::Tiles), '\0');
        uLongf size = tiles.size();
        if (at + 7 + length > b.size() ||
            uncompress(reinterpret_cast<Bytef*>(tiles.data()), &size,
                       reinterpret_cast<const Bytef*>(b.data() + at + 7), uLong(length)) != Z_OK ||
            size != tiles.size())
            std::abort(); // a block written that cannot be read back
        if (!blocks.emplace(std::tuple(x, y, z), tiles).second)
            std::abort(); // a block written twice
        at += 7 + length;
    }
}

// Every block the file holds is the map's, square for square.
void expectHolds(const Minimap& map, const Blocks& blocks)
{
    for (const auto& [where, tiles] : blocks) {
        const auto [x, y, z] = where;
        const auto [block, tile] = map.getTileAndBlock(Position(x, y, uint8_t(z)));
        if (!block || std::memcmp(block->getTiles().data(), tiles.data(), tiles.size()) != 0)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char*** argv)
{
    gamefuzz::init("minimap_fuzz", argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::ofstream((gamefuzz::folder() / "in.qvmm").string(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    Minimap first;
    first.init();
    if (!first.loadQvmm("/in.qvmm"))
        return 0;
    first.saveQvmm("/once.qvmm");
    const Blocks once = blocksOf((gamefuzz::folder() / "once.qvmm").string());
    expectHolds(first, once);

    Minimap second;
    second.init();
    if (!second.loadQvmm("/once.qvmm"))
        std::abort(); // what was saved must load
    second.saveQvmm("/twice.qvmm");
    if (blocksOf((gamefuzz::folder() / "twice.qvmm").string()) != once)
        std::abort();
    expectHolds(second, once);
    return 0;
}
