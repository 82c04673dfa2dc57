#pragma once
// g_minimap: what the player has seen of each floor, in blocks of 64 x 64
// squares (a colour, walk flags and the ground speed each), saved to and
// loaded from QVMM files and drawn block by block for the minimap widget.
// The logic thread writes and draws it; path finding reads it on pool workers
// through getTileAndBlock, so every table change and every write of a
// block's tiles happens under the one-byte lock.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/core/position.h"
#include "base/core/thread.h"
#include "base/stdext/color.h"
#include "base/stdext/geometry.h"
#include "world/declarations.h"

class Image;
class Texture;

enum MinimapTileFlag : uint8_t
{
    MinimapTileWasSeen = 1,
    MinimapTileNotPathable = 2,
    MinimapTileNotWalkable = 4,
    // Written by no one here; a square that carries it is never entered by
    // the asynchronous search unless it is the goal.
    MinimapTileNoEntry = 8,
};

// Three bytes, stored in this order in QVMM files. {0, 255, 10} is a square
// never seen.
struct MinimapTile
{
    static constexpr uint8_t NO_COLOR = 255;

    uint8_t flags = 0;
    uint8_t color = NO_COLOR;
    uint8_t speed = 10; // ground speed / 10, rounded up

    // A seen square: walkable or not, pathable or not, the ground speed
    // (speed byte at most 255).
    static MinimapTile seen(uint8_t color, bool walkable, bool pathable, int groundSpeed);
    // What a square whose tile was cleaned away stores.
    static MinimapTile cleared() { return {MinimapTileNotPathable | MinimapTileNotWalkable, NO_COLOR, 10}; }

    bool hasFlag(uint8_t flag) const { return (flags & flag) != 0; }
    // The ground speed the byte stands for.
    int getSpeed() const { return speed * 10; }
    bool operator==(const MinimapTile&) const = default;
};
static_assert(sizeof(MinimapTile) == 3, "QVMM files store the tiles as they lie in memory");

// The squares of one 64 x 64 block and the picture made of their colours.
// Held by shared pointer: path finding keeps a block alive while it reads.
class MinimapBlock
{
public:
    static constexpr int SIZE = 64;
    static constexpr int TILES = SIZE * SIZE;
    using Tiles = std::array<MinimapTile, TILES>;

    // Square (x, y) of the block, each 0 to 63.
    static int tileIndex(int x, int y) { return y * SIZE + x; }

    // The writers below run on the logic thread under the minimap's lock.
    // Stores the square; a changed colour makes the picture stale.
    void updateTile(int x, int y, const MinimapTile& tile);
    // All squares at once (a loaded block); the picture is stale.
    void setTiles(const Tiles& tiles);
    // Every square back to never seen, no texture, nothing stale.
    void clean();
    // Marks the block as holding data worth saving.
    void justSaw() { m_wasSeen = true; }
    void markStale() { m_mustUpdate = true; }

    // Logic thread: rebuilds the picture when stale (opaque black for no
    // colour, the 216-colour cube, transparent otherwise); the texture only
    // when some square has a colour.
    void update();

    const MinimapTile& getTile(int x, int y) const { return m_tiles[size_t(tileIndex(x, y))]; }
    const Tiles& getTiles() const { return m_tiles; }
    const std::shared_ptr<Texture>& getTexture() const { return m_texture; }
    const std::shared_ptr<Image>& getImage() const { return m_image; }
    bool mustUpdate() const { return m_mustUpdate; }
    bool wasSeen() const { return m_wasSeen; }

private:
    std::shared_ptr<Texture> m_texture;
    std::shared_ptr<Image> m_image;
    Tiles m_tiles{};
    bool m_mustUpdate = true;
    bool m_wasSeen = false;
};

using MinimapBlockPtr = std::shared_ptr<MinimapBlock>;

class Minimap
{
public:
    // One block table per floor 0 to "max-z".
    void init();
    void terminate() { clean(); }
    // Drops every block.
    void clean();

    // Block key of a square: 1024 blocks a row.
    static uint32_t blockKey(const Position& position) { return uint32_t(position.y / 64) * 1024 + uint32_t(position.x / 64); }
    // The first square of a key's block on floor z.
    static Position blockPosition(uint32_t key, uint8_t z) { return Position(int(key % 1024) * 64, int(key / 1024) * 64, z); }
    // The first square of the block that holds a position.
    static Position blockOrigin(const Position& p) { return Position(p.x - p.x % 64, p.y - p.y % 64, p.z); }

    // Logic thread, no lock: whether the square's block exists.
    bool hasBlock(const Position& position) const;
    // The square's block, made when missing; null for a square that cannot be stored.
    MinimapBlockPtr getBlock(const Position& position);

    // The map's call when a tile's things change: its colour, walkability,
    // not-pathable flag and ground speed; without a tile (cleaned away) a
    // blocked square without colour.
    void updateTile(const Position& position, const TilePtr& tile);
    // The square as stored; never seen when its block is missing.
    MinimapTile getTile(const Position& position) const;
    // Any thread: the block (kept alive) and a copy of the square, taken
    // under the lock; no block and a never-seen square when missing.
    std::pair<MinimapBlockPtr, MinimapTile> getTileAndBlock(const Position& position) const;

    // Into the current draw pool: the rectangle in the fill colour, then the
    // textures of the blocks around the centre, scale screen pixels a square.
    void draw(const Rect& screenRect, const Position& mapCenter, float scale, const Color& color);
    // Where draw puts a square: the point at its centre, the square under a
    // point, and the rectangle of a sprite there.
    Point getTilePoint(const Position& position, const Rect& screenRect, const Position& mapCenter, float scale) const;
    Position getTilePosition(const Point& point, const Rect& screenRect, const Position& mapCenter, float scale) const;
    Rect getTileRect(const Position& position, const Rect& screenRect, const Position& mapCenter, float scale) const;

    // Colours of an image onto never-seen squares from topLeft on (factor
    // 0.01 or less counts as 1.0); false, after logging, when it cannot be read.
    bool loadImage(const std::string& fileName, const Position& topLeft, float colorFactor);
    // Kept for the scripts; writes nothing.
    void saveImage(const std::string& fileName, const Rect& mapRect);
    // False, after logging, for a file that cannot be read or is not QVMM
    // version 1; a corrupt block ends the loading with true. Blocks read
    // before a failure stay.
    bool loadQvmm(const std::string& fileName);
    // The seen blocks of every floor; a failure is logged.
    void saveQvmm(const std::string& fileName);

private:
    struct MapRect
    {
        int left, top, right, bottom;
        int offsetX, offsetY; // half the drawn map's overhang of the screen rectangle
    };
    static MapRect mapRect(const Rect& screenRect, const Position& mapCenter, float scale);
    // x and y 0 to 65535 on a floor with a table: a block can hold it.
    bool isStorable(const Position& position) const;
    // Under the lock: the block, made when missing (the table's slot).
    MinimapBlockPtr& blockSlot(const Position& position);
    void storeTile(const Position& position, const MinimapTile& tile);

    using BlockTable = std::unordered_map<uint32_t, MinimapBlockPtr>;
    std::vector<BlockTable> m_tileBlocks;
    mutable SpinLock m_lock;
};

extern Minimap g_minimap;
