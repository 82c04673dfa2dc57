#pragma once
// g_satelliteMap: ready-made 512 x 512 pictures of the world ("satellite"
// surface chunks and "minimap" chunks) indexed by their file names in one
// resource directory, each decoded once (LZMA-alone, then a bitmap) the
// first time it overlaps the minimap widget. Logic thread only: drawing runs
// while the interface pool is recorded, which the logic loop waits for.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/core/position.h"
#include "base/stdext/color.h"
#include "base/stdext/geometry.h"

class Image;
class Texture;

// lod 16, 32 or 64 (lod * 16 squares a side); x and y in units of 32 squares.
struct ChunkKey
{
    int32_t lod = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t floor = 0;

    bool operator==(const ChunkKey&) const = default;
};

struct ChunkKeyHash
{
    size_t operator()(const ChunkKey& key) const;
};

struct ChunkFile
{
    ChunkKey key;
    std::string path; // directory + "/" + name
    bool satellite = false; // else a minimap chunk
};

struct ChunkEntry
{
    std::string path;
    std::shared_ptr<Texture> texture; // null until loaded
    bool failed = false;              // never tried again until the tables are cleared
};

class SatelliteMap
{
public:
    // clear, then the chunks of floors 0 to 15; how many were indexed.
    int loadDirectory(const std::string& directory);
    // Indexes the chunks of floors first to last not indexed yet; how many.
    int loadFloors(const std::string& directory, int firstFloor, int lastFloor);
    void clear();

    bool hasChunksForFloor(int floor) const;
    // Satellite chunks on the floor or any floor above it down to 7.
    bool hasChunksForView(int floor) const;
    bool hasMinimapChunksForFloor(int floor) const;

    // The satellite chunks over the rectangle, the deeper floors first (at
    // lowerFloorOpacity), the coarser level under the finer one.
    void draw(const Rect& screenRect, const Position& camera, float scale, const Color& color, float lowerFloorOpacity);
    // The minimap chunks of the camera's floor.
    void drawMinimapChunks(const Rect& screenRect, const Position& camera, float scale, const Color& color);

    // The level of detail for scale screen pixels a square: 16, 32 or 64.
    static int chooseLod(float scale);
    // The levels drawn at a scale, coarser first.
    static std::vector<int> levelList(float scale);
    // The chunk's texture; null, after logging, when it cannot be read,
    // decoded or is not 512 x 512.
    std::shared_ptr<Texture> loadChunkTexture(const ChunkEntry& entry);

    // The name rules: a key and the kind for a chunk file name, false for
    // any other name.
    static bool parseChunkName(std::string_view name, ChunkKey& key, bool& satellite);
    // The bitmap inside a chunk file (32 bytes skipped, then LZMA-alone with
    // its size unknown); empty, after logging, on failure.
    static std::string decompressChunk(std::string_view fileBytes);
    // An RGBA image, rows top to bottom, of a 24- or 32-bit bitmap; null,
    // after logging the unsupported compressions, on failure.
    static std::shared_ptr<Image> decodeBitmap(std::string_view bitmap);

    // The decoder's memory limit and the largest decoded bitmap.
    static constexpr uint64_t LZMA_MEMORY_LIMIT = 64ull << 20;
    static constexpr size_t MAX_BITMAP_BYTES = 67110912;

    const std::unordered_map<ChunkKey, ChunkEntry, ChunkKeyHash>& getSatelliteChunks() const { return m_satelliteChunks; }
    const std::unordered_map<ChunkKey, ChunkEntry, ChunkKeyHash>& getMinimapChunks() const { return m_minimapChunks; }
    // Keys by floor * 100 + lod, in indexing order.
    const std::unordered_map<int, std::vector<ChunkKey>>& getSatelliteFloors() const { return m_satelliteFloors; }
    const std::unordered_map<int, std::vector<ChunkKey>>& getMinimapFloors() const { return m_minimapFloors; }

private:
    using ChunkTable = std::unordered_map<ChunkKey, ChunkEntry, ChunkKeyHash>;
    using FloorTable = std::unordered_map<int, std::vector<ChunkKey>>;

    void scanDirectory(const std::string& directory);
    // The chunks of the floors of one kind over the rectangle; the failures
    // logged with `failure`.
    void drawChunks(ChunkTable& chunks, const FloorTable& floors, const Rect& screenRect, const Position& camera,
                    float scale, const Color& color, int topFloor, int bottomFloor, float lowerFloorOpacity,
                    const char* failure);
    void drawFloor(ChunkTable& chunks, const FloorTable& floors, int floor, const std::vector<int>& levels,
                   const Rect& screenRect, const Position& camera, float scale, const char* failure);

    ChunkTable m_satelliteChunks;
    FloorTable m_satelliteFloors;
    ChunkTable m_minimapChunks;
    FloorTable m_minimapFloors;
    std::vector<ChunkFile> m_scannedFiles;
    std::string m_directory;
};

extern SatelliteMap g_satelliteMap;
