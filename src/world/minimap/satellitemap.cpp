// The chunk index (file names of one directory) and the drawing of the
// chunks over the minimap widget.
#include "world/minimap/satellitemap.h"

#include <cctype>
#include <climits>
#include <cmath>

#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/texture.h"
#include "world/gameconfig.h"

// File names are scanned into a list, indexed by floor and level in separate tables for satellite
// and minimap chunks, and their textures are loaded the first time a chunk comes into view.
// Indexing must come before drawing: with an empty table the draw calls leave the screen as it is.
SatelliteMap g_satelliteMap;

namespace {

constexpr int CHUNK_PIXELS = 512;
constexpr int SQUARES_PER_UNIT = 32; // a key's x and y count in these
constexpr int VIEW_TOP_FLOOR = 7;    // the surface floors drawn under the camera's

// One "%d" of sscanf: blanks, a sign, at least one digit. A value outside
// int is refused rather than left to the C library's undefined result.
bool scanInt(std::string_view text, size_t& pos, int32_t& value)
{
    // The cast matters because isspace is undefined for negative char values.
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
        negative = text[pos++] == '-';
    const size_t first = pos;
    int64_t v = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        v = v * 10 + (text[pos++] - '0');
        // Checked after each digit, so v can't overflow however long the number is. One more than
        // INT_MAX passes here because -2147483648 is valid; the test after the sign is applied
        // refuses the positive one.
        if (v > int64_t(INT_MAX) + 1)
            return false;
    }
    if (pos == first)
        return false;
    v = negative ? -v : v;
    if (v > INT_MAX)
        return false;
    value = int32_t(v);
    return true;
}

// Unique because the levels in use stay below 100: floor 7 at level 32 is 732.
int floorKey(int floor, int lod) { return floor * 100 + lod; }

} // namespace

size_t ChunkKeyHash::operator()(const ChunkKey& key) const
{
    // The fields go through uint32_t so that a negative coordinate doesn't set all the upper bits
    // by sign extension. The last step folds high bits into the low ones, which a hash table may
    // use alone.
    uint64_t h = uint32_t(key.lod);
    for (const int32_t v : {key.x, key.y, key.floor})
        h = h * 0x9E3779B97F4A7C15ull ^ uint32_t(v);
    return size_t(h ^ h >> 29);
}

// "satellite-32-10-12-7-a.bmp.lzma" gives level 32, x 10, y 12, floor 7 and satellite = true. A
// second minus makes a number negative, as in "-32--5-". The outputs are written only when the
// whole name is accepted.
bool SatelliteMap::parseChunkName(std::string_view name, ChunkKey& key, bool& satellite)
{
    if (name.size() < 9 || name.find(".bmp.lzma") == std::string_view::npos)
        return false;
    // "%15[a-z]-%d-%d-%d-%d-": what follows the fourth number is not read.
    size_t pos = 0;
    // A word longer than 15 letters stops here in its middle, and the dash test below then refuses
    // the name.
    while (pos < name.size() && pos < 15 && name[pos] >= 'a' && name[pos] <= 'z')
        ++pos;
    if (pos == 0)
        return false;
    const std::string_view kind = name.substr(0, pos);
    int32_t fields[4];
    for (int32_t& field : fields) {
        if (pos >= name.size() || name[pos] != '-')
            return false;
        ++pos;
        if (!scanInt(name, pos, field))
            return false;
    }
    if (kind != "satellite" && kind != "minimap")
        return false;
    const auto [lod, x, y, floor] = fields;
    // Other levels would be indexed but not found, since hasAnyLevel and levelList ask for these
    // three.
    if ((lod != 16 && lod != 32 && lod != 64) || floor < 0 || floor > 15)
        return false;
    key = {lod, x, y, floor};
    satellite = kind == "satellite";
    return true;
}

// The list is kept by directory name, so a call with the same name doesn't look at the disk again.
// Files added later show up after clear, which forgets the name.
void SatelliteMap::scanDirectory(const std::string& directory)
{
    if (directory == m_directory)
        return;
    m_scannedFiles.clear();
    m_directory = directory;
    for (const std::string& name : g_resources.listDirectoryFiles(directory)) {
        ChunkFile file;
        if (parseChunkName(name, file.key, file.satellite)) {
            file.path = directory + "/" + name;
            m_scannedFiles.push_back(std::move(file));
        }
    }
    g_logger.debug("SatelliteMap: scanned {} chunk files from '{}'", m_scannedFiles.size(), directory);
}

// Adds to the index, so floors can be brought in step by step. The result counts new chunks: after
// floors 0 to 7, a call for 5 to 8 counts those of floor 8.
int SatelliteMap::loadFloors(const std::string& directory, int firstFloor, int lastFloor)
{
    // The tables describe one directory at a time. This must run before scanDirectory, which
    // overwrites the name compared here.
    if (directory != m_directory) {
        m_satelliteChunks.clear();
        m_satelliteFloors.clear();
        m_minimapChunks.clear();
        m_minimapFloors.clear();
    }
    scanDirectory(directory);
    int count = 0;
    for (const ChunkFile& file : m_scannedFiles) {
        if (file.key.floor < firstFloor || file.key.floor > lastFloor)
            continue;
        ChunkTable& chunks = file.satellite ? m_satelliteChunks : m_minimapChunks;
        // A key already present keeps its entry, with its texture or failed mark, and isn't listed
        // twice. The floor list gets a key just when the chunk table does, and drawFloor relies on
        // that for its at().
        if (!chunks.try_emplace(file.key, ChunkEntry{file.path, nullptr, false}).second)
            continue;
        FloorTable& floors = file.satellite ? m_satelliteFloors : m_minimapFloors;
        floors[floorKey(file.key.floor, file.key.lod)].push_back(file.key);
        ++count;
    }
    if (count > 0)
        g_logger.debug("SatelliteMap: indexed {} chunks (floors {}-{}) from '{}'", count, firstFloor, lastFloor,
                       directory);
    return count;
}

// Clearing first makes the directory be listed anew even if its name is the same, and gives failed
// chunks another try.
int SatelliteMap::loadDirectory(const std::string& directory)
{
    clear();
    return loadFloors(directory, 0, 15);
}

void SatelliteMap::clear()
{
    m_satelliteChunks.clear();
    m_satelliteFloors.clear();
    m_minimapChunks.clear();
    m_minimapFloors.clear();
    m_scannedFiles.clear();
    m_directory.clear();
}

namespace {

// The lists are created together with their first key, so a list that exists isn't empty.
bool hasAnyLevel(const std::unordered_map<int, std::vector<ChunkKey>>& floors, int floor)
{
    for (const int lod : {16, 32, 64})
        if (floors.contains(floorKey(floor, lod)))
            return true;
    return false;
}

} // namespace

bool SatelliteMap::hasChunksForFloor(int floor) const { return hasAnyLevel(m_satelliteFloors, floor); }

// Looks at the floors that draw would show: camera floor 5 tests 5, 6 and 7. A floor past 7 tests
// none and gives false.
bool SatelliteMap::hasChunksForView(int floor) const
{
    for (int f = floor; f <= VIEW_TOP_FLOOR; ++f)
        if (hasChunksForFloor(f))
            return true;
    return false;
}

bool SatelliteMap::hasMinimapChunksForFloor(int floor) const { return hasAnyLevel(m_minimapFloors, floor); }

// Scale 2 and up gives 16, from 1 to below 2 gives 32, and anything smaller gives 64. A chunk
// spans lod * 16 squares over 512 pixels, so level 32 has one pixel a square.
int SatelliteMap::chooseLod(float scale)
{
    const float squaresPerPixel = 1.0f / scale;
    if (squaresPerPixel <= 0.5f)
        return 16;
    if (squaresPerPixel <= 1.0f)
        return 32;
    return 64;
}

// Coarse comes first, so the finer level is painted over it and the coarse picture remains where a
// fine chunk is absent or failed. Level 16 gives {32, 16}, 32 gives {64, 32}, and 64 stands alone.
std::vector<int> SatelliteMap::levelList(float scale)
{
    const int lod = chooseLod(scale);
    const int coarse = lod == 16 ? 32 : 64;
    if (lod == coarse)
        return {coarse};
    return {coarse, lod};
}

void SatelliteMap::draw(const Rect& screenRect, const Position& camera, float scale, const Color& color,
                        float lowerFloorOpacity)
{
    // Below the surface floors only the background.
    const int topFloor = camera.z <= VIEW_TOP_FLOOR ? VIEW_TOP_FLOOR : -1;
    // A topFloor of -1 leaves the floor loop in drawChunks without a single pass.
    drawChunks(m_satelliteChunks, m_satelliteFloors, screenRect, camera, scale, color, topFloor, camera.z,
               lowerFloorOpacity, "SatelliteMap: failed to load chunk '{}'");
}

void SatelliteMap::drawMinimapChunks(const Rect& screenRect, const Position& camera, float scale, const Color& color)
{
    drawChunks(m_minimapChunks, m_minimapFloors, screenRect, camera, scale, color, camera.z, camera.z, 1.0f,
               "SatelliteMap: failed to load minimap chunk '{}'");
}

// Shared by both kinds of chunk. The order is clip, background, then floors from topFloor up to
// bottomFloor, and at the end the old clip is put back. The failure text needs one {} for the
// path.
void SatelliteMap::drawChunks(ChunkTable& chunks, const FloorTable& floors, const Rect& screenRect,
                              const Position& camera, float scale, const Color& color, int topFloor, int bottomFloor,
                              float lowerFloorOpacity, const char* failure)
{
    if (!screenRect.isValid() || chunks.empty() || !DrawPoolManager::isValid())
        return;
    DrawPool& pool = *g_drawPool.getCurrentPool();
    const Rect oldClip = pool.getCurrentState().clipRect;
    pool.setClipRect(screenRect);
    Color background = camera.z == g_gameConfig.getMapSeaFloor() ? Color(39, 76, 165, 255) : Color(0, 0, 0, 255);
    // Just the alpha of the caller's colour counts; the hue depends on the camera's floor.
    background.setAlpha(background.aF() * color.aF());
    g_drawPool.addFilledRect(screenRect, background);

    const std::vector<int> levels = levelList(scale);
    // Higher numbers lie deeper, so counting down paints the camera's own floor last, on top. With
    // the camera on 5 the order is 7, 6, 5, and the opacity for lower floors applies to 7 and 6.
    for (int f = topFloor; f >= bottomFloor && f >= 0; --f) {
        const bool below = f > camera.z;
        if (below && lowerFloorOpacity <= 0.0f)
            continue;
        const bool faded = below && lowerFloorOpacity < 1.0f;
        if (faded)
            pool.setOpacity(lowerFloorOpacity);
        drawFloor(chunks, floors, f, levels, screenRect, camera, scale, failure);
        if (faded)
            pool.setOpacity(1.0f);
    }
    pool.setClipRect(oldClip);
}

void SatelliteMap::drawFloor(ChunkTable& chunks, const FloorTable& floors, int floor, const std::vector<int>& levels,
                             const Rect& screenRect, const Position& camera, float scale, const char* failure)
{
    if (!(scale > 0.0f) || !std::isfinite(scale))
        return;
    const double centreX = (screenRect.left() + screenRect.right()) / 2;
    const double centreY = (screenRect.top() + screenRect.bottom()) / 2;
    // Held to half of int's range, so that left + size - 1 can't overflow when the rectangle is
    // built.
    const auto toInt = [](double v) { return int(std::clamp(v, double(INT_MIN / 2), double(INT_MAX / 2))); };
    for (const int lod : levels) {
        const auto keys = floors.find(floorKey(floor, lod));
        if (keys == floors.end())
            continue;
        // Rounded up while the positions round down, so neighbouring chunks overlap by a pixel at
        // most and leave no gap. Level 16 at scale 2.1 covers 537.6 pixels and is drawn 538 wide.
        const int size = toInt(std::ceil(lod * 16 * double(scale)));
        for (const ChunkKey& key : keys->second) {
            // Worked out in double because a key from a file name can be any int. Key x 10 is
            // square 320; with the camera at 300, scale 2 and centre 49, the chunk starts at pixel
            // 89.
            const int left = toInt(std::floor((double(key.x) * SQUARES_PER_UNIT - camera.x) * scale + centreX));
            const int top = toInt(std::floor((double(key.y) * SQUARES_PER_UNIT - camera.y) * scale + centreY));
            const Rect dest(Point(left, top), Point(left + size - 1, top + size - 1));
            // Comes before the loading, so a file is read just when its chunk touches the widget.
            if (!dest.intersects(screenRect))
                continue;
            ChunkEntry& entry = chunks.at(key);
            if (!entry.texture) {
                // Without this mark a broken file would be read and logged again at each draw. It
                // lasts until the tables are cleared.
                if (entry.failed)
                    continue;
                entry.texture = loadChunkTexture(entry);
                if (!entry.texture) {
                    entry.failed = true;
                    g_logger.warning(fmt::format(fmt::runtime(failure), entry.path));
                    continue;
                }
            }
            g_drawPool.addTexturedRect(dest, entry.texture, Rect(0, 0, CHUNK_PIXELS, CHUNK_PIXELS), Color::white);
        }
    }
}
