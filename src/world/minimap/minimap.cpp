/*
 * Records what was seen of each square in per-floor tables of blocks and turns the blocks into
 * pictures. A map update packs the tile into three bytes, finds or makes its block under the lock
 * and stores it there; a changed colour marks the picture stale until the block's update rebuilds
 * it. The floor tables must be sized by init first, since a floor without a table stores nothing.
 * Path finding workers read through the locked lookup, which hands out the block and a copy of the
 * square.
 */
#include "world/minimap/minimap.h"

#include <algorithm>
#include <mutex>

#include "graphics/image.h"
#include "graphics/texture.h"
#include "world/gameconfig.h"
#include "world/tiles/tile.h"

Minimap g_minimap;

MinimapTile MinimapTile::seen(uint8_t color, bool walkable, bool pathable, int groundSpeed)
{
    MinimapTile tile;
    tile.color = color;
    tile.flags = MinimapTileWasSeen;
    if (!walkable)
        tile.flags |= MinimapTileNotWalkable;
    if (!pathable)
        tile.flags |= MinimapTileNotPathable;
    // Rounds up to tens: 150 gives 15, 151 gives 16. Negative speeds count as 0, and those above
    // 2550 stop at 255.
    tile.speed = uint8_t(std::clamp((std::max(groundSpeed, 0) + 9) / 10, 0, 255));
    return tile;
}

void MinimapBlock::updateTile(int x, int y, const MinimapTile& tile)
{
    MinimapTile& stored = m_tiles[size_t(tileIndex(x, y))];
    // The picture shows colours alone, so a change of flags or speed needs no rebuild.
    if (stored.color != tile.color)
        m_mustUpdate = true;
    stored = tile;
}

void MinimapBlock::setTiles(const Tiles& tiles)
{
    m_tiles = tiles;
    m_mustUpdate = true;
}

void MinimapBlock::clean()
{
    m_tiles.fill(MinimapTile{});
    m_texture.reset();
    m_mustUpdate = false;
}

namespace {

// Packed RGBA, red in the lowest byte: no float on the way, so the cube's
// steps of 51 stay exact.
constexpr uint32_t packRgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }

uint32_t pixelOf(uint8_t color)
{
    if (color == MinimapTile::NO_COLOR)
        return packRgba(0, 0, 0, 255);
    // The byte splits into base-6 digits for red, green and blue: 100 is 2, 4, 4 and gives (102,
    // 204, 204), while 215 is 5, 5, 5 and gives white. Zero falls through to transparent.
    if (color >= 1 && color <= 215)
        return packRgba((color / 36 % 6) * 51u, (color / 6 % 6) * 51u, (color % 6) * 51u, 255);
    return 0;
}

} // namespace

void MinimapBlock::update()
{
    if (!m_mustUpdate)
        return;
    // A new image each time, so anyone still holding the previous one keeps it unchanged.
    m_image = std::make_shared<Image>(Size(SIZE, SIZE), 4);
    bool colored = false;
    for (int x = 0; x < SIZE; ++x) {
        for (int y = 0; y < SIZE; ++y) {
            const uint8_t color = getTile(x, y).color;
            m_image->setPixel(x, y, pixelOf(color));
            colored |= color != MinimapTile::NO_COLOR;
        }
    }
    // A block without any colour drops its texture but keeps the black image.
    if (colored)
        m_texture = std::make_shared<Texture>(m_image, true, false);
    else
        m_texture.reset();
    m_mustUpdate = false;
}

void Minimap::init()
{
    std::lock_guard lock(m_lock);
    // Max-z is a floor too, hence one more table.
    m_tileBlocks.resize(size_t(g_gameConfig.getMapMaxZ()) + 1);
}

void Minimap::clean()
{
    std::lock_guard lock(m_lock);
    for (BlockTable& table : m_tileBlocks)
        table.clear();
}

bool Minimap::isStorable(const Position& position) const
{
    // Guards the floor index and the block key: x 65536 would give column 1024, which is the key
    // of the next row's first block.
    return position.x >= 0 && position.x <= 65535 && position.y >= 0 && position.y <= 65535 &&
           position.z < m_tileBlocks.size();
}

bool Minimap::hasBlock(const Position& position) const
{
    return isStorable(position) && m_tileBlocks[position.z].contains(blockKey(position));
}

MinimapBlockPtr& Minimap::blockSlot(const Position& position)
{
    // The lookup inserts a null entry that is filled at once, because the readers below use a
    // found block without a null check. The floor must have been checked by the caller.
    MinimapBlockPtr& slot = m_tileBlocks[position.z][blockKey(position)];
    if (!slot)
        slot = std::make_shared<MinimapBlock>();
    return slot;
}

MinimapBlockPtr Minimap::getBlock(const Position& position)
{
    if (!isStorable(position))
        return nullptr;
    std::lock_guard lock(m_lock);
    return blockSlot(position);
}

void Minimap::storeTile(const Position& position, const MinimapTile& tile)
{
    if (!isStorable(position))
        return;
    std::lock_guard lock(m_lock);
    MinimapBlock& block = *blockSlot(position);
    // Position (130, 70) lies in block 1 * 1024 + 2 = 1026, at square (2, 6).
    block.updateTile(position.x % MinimapBlock::SIZE, position.y % MinimapBlock::SIZE, tile);
    // A cleared square marks the block too, so it counts as worth saving.
    block.justSaw();
}

MinimapTile Minimap::getTile(const Position& position) const
{
    if (!isStorable(position))
        return {};
    // Read without the lock, which suits the logic thread alone, as that is where the tables
    // change; other threads use getTileAndBlock.
    const BlockTable& table = m_tileBlocks[position.z];
    const auto it = table.find(blockKey(position));
    if (it == table.end())
        return {};
    return it->second->getTile(position.x % MinimapBlock::SIZE, position.y % MinimapBlock::SIZE);
}

std::pair<MinimapBlockPtr, MinimapTile> Minimap::getTileAndBlock(const Position& position) const
{
    // Taken before the storable check, which reads the size of the table list, and held until the
    // pair is built.
    std::lock_guard lock(m_lock);
    if (!isStorable(position))
        return {nullptr, MinimapTile{}};
    const BlockTable& table = m_tileBlocks[position.z];
    const auto it = table.find(blockKey(position));
    if (it == table.end())
        return {nullptr, MinimapTile{}};
    return {it->second, it->second->getTile(position.x % MinimapBlock::SIZE, position.y % MinimapBlock::SIZE)};
}

void Minimap::updateTile(const Position& position, const TilePtr& tile)
{
    // The cleared value lacks the seen flag, so the square is blocked and colourless but not
    // marked as seen.
    if (!tile) {
        storeTile(position, MinimapTile::cleared());
        return;
    }
    storeTile(position, MinimapTile::seen(tile->getMinimapColorByte(), tile->isWalkable(true), tile->isPathable(),
                                          tile->getGroundSpeed()));
}
