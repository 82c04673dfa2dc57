// The minimap's files: QVMM (a header, then one zlib record a seen block)
// and the colour import from an image.
#include <algorithm>
#include <array>
#include <climits>
#include <mutex>

#include <zlib.h>

#include "base/log/filestream.h"
#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"
#include "base/stdext/exception.h"
#include "graphics/image.h"
#include "world/minimap/minimap.h"

namespace {

// The first letter sits in the lowest byte. loadQvmm compares the whole number, so both directions
// must keep this order.
constexpr uint32_t QVMM_SIGNATURE = 'Q' | 'V' << 8 | 'M' << 16 | 'M' << 24;
constexpr uint16_t QVMM_VERSION = 1;
// Records hold the tile array exactly as it lies in memory, so the layout of a tile is part of the
// file format.
constexpr uint32_t TILE_BYTES = sizeof(MinimapBlock::Tiles);
// zlib's bound for the tile bytes: no valid record announces more.
constexpr uint32_t COMPRESSED_BOUND = TILE_BYTES + (TILE_BYTES >> 12) + (TILE_BYTES >> 14) + (TILE_BYTES >> 25) + 13;
// Stops the build when a change to the tiles would alter the record size: 12288 + 3 + 0 + 0 + 13 =
// 12304. Such a change needs a new file version and a way to read the old one.
static_assert(TILE_BYTES == 12288 && COMPRESSED_BOUND == 12304);

// The cube index of 0..255 channels.
constexpr uint8_t quantise(int r, int g, int b) { return uint8_t((r / 51 * 6 + g / 51) * 6 + b / 51); }

// int(channel / 255 * factor * 255) to its low 8 bits; an extreme factor
// saturates instead of overflowing the conversion.
int scaled(uint8_t channel, float factor)
{
    // A product above 255 wraps through the mask: channel 255 at factor 2 is 510, which comes out
    // as 254.
    const double v = double(channel / 255.0f * factor * 255.0f);
    const int whole = v >= double(INT_MAX) ? INT_MAX : int(v);
    return whole & 0xFF;
}

} // namespace

// Writes one pixel to one square, with topLeft taking pixel (0, 0). Squares that can't be stored
// are passed over, so a picture may hang over the edge of the map. A failure is logged and gives
// false.
bool Minimap::loadImage(const std::string& fileName, const Position& topLeft, float colorFactor)
{
    // Negated so that NaN also falls back to 1, along with zero, negative and very small factors.
    if (!(colorFactor > 0.01f))
        colorFactor = 1.0f;
    try {
        const ImagePtr image = Image::load(fileName);
        if (!image)
            throw stdext::exception("unable to decode image '{}'", fileName);
        // The transparent colour as a cube index: (51 / 51 * 6 + 0) * 6 + 204 / 51 = 40. Pixels
        // are compared after scaling and quantising, so a near colour in the same cell of the cube
        // is skipped too.
        const uint8_t keyColor = quantise(0x33, 0x00, 0xCC);
        const int bpp = image->getBpp();
        for (int i = 0; i < image->getHeight(); ++i) {
            for (int j = 0; j < image->getWidth(); ++j) {
                const uint8_t* p = image->getPixel(j, i);
                const uint8_t alpha = bpp >= 4 ? p[3] : 255;
                const uint8_t color = quantise(scaled(p[0], colorFactor), scaled(p[1], colorFactor),
                                               scaled(p[2], colorFactor));
                const Position position(topLeft.x + j, topLeft.y + i, topLeft.z);
                if (color == keyColor || alpha == 0 || !isStorable(position))
                    continue;
                // Taken anew for each stored pixel, so other users of m_lock can get in during a
                // large import. The read, the seen test and the write stay under one hold.
                std::lock_guard lock(m_lock);
                MinimapBlock& block = *blockSlot(position);
                const int x = position.x % MinimapBlock::SIZE, y = position.y % MinimapBlock::SIZE;
                MinimapTile tile = block.getTile(x, y);
                // What the game showed wins over the picture.
                if (tile.hasFlag(MinimapTileWasSeen))
                    continue;
                // With its flags cleared the square still counts as unseen, so a later import may
                // replace it.
                tile.color = color;
                tile.flags = 0;
                block.updateTile(x, y, tile);
                block.markStale();
            }
        }
        return true;
    } catch (const std::exception& e) {
        g_logger.error("Failed to load QVMM minimap: {}", e.what());
        return false;
    }
}

void Minimap::saveImage(const std::string&, const Rect&) {}

// False means the file couldn't be opened or read, or its header was refused. A corrupt record
// merely ends the loop with true. Blocks stored before the stop stay in the map in either case.
bool Minimap::loadQvmm(const std::string& fileName)
{
    try {
        const FileStreamPtr file = g_resources.openFile(fileName);
        file->loadToMemory();
        if (file->getU32() != QVMM_SIGNATURE)
            throw stdext::exception("invalid QVMM file");
        // Offset of the first record. Seeking to it below, instead of reading on after the
        // description, lets the header grow without upsetting this reader.
        const uint16_t start = file->getU16();
        const uint16_t version = file->getU16();
        file->getU32(); // flags
        if (version != QVMM_VERSION)
            throw stdext::exception("QVMM version not supported");
        file->getString(); // description
        file->seek(start);

        std::array<uint8_t, COMPRESSED_BOUND> compressed;
        MinimapBlock::Tiles tiles;
        for (;;) {
            const uint16_t x = file->getU16();
            const uint16_t y = file->getU16();
            const uint8_t z = file->getU8();
            // The end marker, or a floor outside m_tileBlocks; the test also guards the index for
            // blockSlot.
            if ((x == 65535 && y == 65535 && z == 255) || z >= m_tileBlocks.size())
                break;
            const uint16_t size = file->getU16();
            // Larger than any compressed block: as corrupt as a failed inflation.
            if (size > compressed.size())
                break;
            if (file->read(compressed.data(), 1, size) != size)
                throw stdext::exception("unexpected end of file");
            // In: the room in tiles; out: the bytes inflated. It must be set again for each
            // record, and a record that inflates to less than a full block is refused.
            uLongf length = TILE_BYTES;
            if (uncompress(reinterpret_cast<Bytef*>(tiles.data()), &length, compressed.data(), size) != Z_OK ||
                length != TILE_BYTES)
                break;
            // Reading and inflating are done before the lock is taken, so it is held just for
            // storing one block.
            std::lock_guard lock(m_lock);
            MinimapBlock& block = *blockSlot(Position(x, y, z));
            block.setTiles(tiles);
            block.justSaw();
        }
        file->close();
        return true;
    } catch (const std::exception& e) {
        g_logger.error("Failed to load QVMM minimap: {}", e.what());
        return false;
    }
}

// The header is the signature (4 bytes), start (2), version (2), flags (4) and the description.
// Failures are logged and not reported to the caller.
void Minimap::saveQvmm(const std::string& fileName)
{
    try {
        const FileStreamPtr file = g_resources.createFile(fileName);
        file->loadToMemory();
        file->addU32(QVMM_SIGNATURE);
        file->addU16(0); // the start, written below
        file->addU16(QVMM_VERSION);
        file->addU32(0);
        file->addString("QVMM 1.0");
        const uint32_t start = file->tell();
        // Back over the signature to fill in the start, now that the description's length is
        // known, then forward again to append the records.
        file->seek(4);
        file->addU16(uint16_t(start));
        file->seek(start);

        std::array<uint8_t, COMPRESSED_BOUND> compressed;
        for (size_t z = 0; z < m_tileBlocks.size(); ++z) {
            for (const auto& [key, block] : m_tileBlocks[z]) {
                if (!block->wasSeen())
                    continue;
                // A key is row * 1024 + column, in blocks: key 2051 is column 3, row 2. The file
                // stores the block's first square, which loadQvmm passes to blockSlot.
                file->addU16(uint16_t(key % 1024 * MinimapBlock::SIZE));
                file->addU16(uint16_t(key / 1024 * MinimapBlock::SIZE));
                file->addU8(uint8_t(z));
                // compress2 overwrites this with the size written, so the full capacity is set
                // again for each block. The buffer has zlib's worst-case size, and the result of
                // at most 12304 fits the 16-bit field.
                uLongf length = compressed.size();
                if (compress2(compressed.data(), &length, reinterpret_cast<const Bytef*>(block->getTiles().data()),
                              TILE_BYTES, 3) != Z_OK)
                    throw stdext::exception("unable to compress a minimap block");
                file->addU16(uint16_t(length));
                file->write(compressed.data(), uint32_t(length));
            }
        }
        // The marker on which loadQvmm stops: x and y at 65535 and floor 255.
        file->addU16(65535);
        file->addU16(65535);
        file->addU8(255);
        file->flush();
        file->close();
    } catch (const std::exception& e) {
        g_logger.error("Failed to save QVMM minimap: {}", e.what());
    }
}
