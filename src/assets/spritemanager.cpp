/*
 * Loads one sprite file and decodes single sprites from it on demand. loadSpr picks the file kind;
 * the loaders open the streams, read header and index into a fresh OpenFile and publish it once it
 * is complete, after which it is replaced, not changed. getSpriteImage copies the published
 * pointer, claims one handle through its busy flag and passes the stream to the reader for that
 * kind. A stream's position is shared by all users of its handle, so a sprite read seeks first and
 * runs only while the handle is claimed.
 */
#include "assets/spritemanager.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "assets/assetsgame.h"
#include "assets/spriteappearances.h"
#include "base/core/thread.h"
#include "base/core/threadpool.h"
#include "base/log/filestream.h"
#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"
#include "base/stdext/exception.h"
#include "graphics/image.h"
#include "lua/luacallfield.h"

SpriteManager g_sprites;

// The handles are pointers, so a copied record shares its streams and busy flags with the record
// it came from, and a claim made through one holds for the other too.
struct SpriteManager::OpenFile
{
    std::string name;
    bool vxb = false;
    uint32_t signature = 0;
    uint32_t spritesCount = 0;
    uint32_t spritesOffset = 0;
    std::vector<SpriteFileHandlePtr> handles;
    std::unordered_map<int32_t, VxbSprite> vxbSprites;
};

namespace {

constexpr uint16_t LAST_LEGACY_PROTOCOL = 1280;
constexpr uint32_t MAX_RUN_PIXELS = 4096;
constexpr int TRANSPARENT_PIXEL_LIMIT = 4;
constexpr size_t VXB_MIN_ENTRY_BYTES = 4 + 4 + 2;

// The leading decimal integer of a name, read the way std::stoi reads it.
int32_t leadingInteger(const std::string& name)
{
    // Text after the digits is ignored, so "12.png" gives 12; a name without a leading number
    // throws, which fails the load of the whole index.
    try {
        return std::stoi(name);
    } catch (const std::invalid_argument&) {
        throw stdext::exception("invalid stoi argument");
    } catch (const std::out_of_range&) {
        throw stdext::exception("stoi argument out of range");
    }
}

void readExactly(FileStream& stream, void* out, uint32_t size)
{
    if (size != 0 && stream.read(out, 1, size) != int(size))
        throw stdext::exception("read failed");
}

// Bytes between the stream's position and the end of the file.
uint32_t remaining(FileStream& stream)
{
    const uint32_t size = stream.size();
    const uint32_t pos = stream.tell();
    return pos < size ? size - pos : 0;
}

// Releases a handle however the read ends.
struct HandleRelease
{
    SpriteFileHandle& handle;
    ~HandleRelease() { handle.busy.store(SpriteFileHandle::Free, std::memory_order_release); }
};

} // namespace

SpriteManager::OpenFilePtr SpriteManager::current() const
{
    std::lock_guard lock(m_mutex);
    return m_file;
}

void SpriteManager::publish(OpenFilePtr file)
{
    std::lock_guard lock(m_mutex);
    m_file = std::move(file);
}

uint32_t SpriteManager::getSprSignature() const
{
    const OpenFilePtr file = current();
    return file ? file->signature : 0;
}

uint32_t SpriteManager::getSpritesCount() const
{
    const OpenFilePtr file = current();
    return file ? file->spritesCount : 0;
}

std::string SpriteManager::getSpritesFile() const
{
    const OpenFilePtr file = current();
    return file ? file->name : std::string();
}

bool SpriteManager::loadSpr(const std::string& file)
{
    // Forget the counts and the kind first, so a failed load reports none.
    auto reset = std::make_shared<OpenFile>();
    // Name and handles carry over, so reloadFileHandles still has a file to reopen. With a count
    // of 0 and no index, the sprite file yields null for every id until a load succeeds.
    if (const OpenFilePtr old = current()) {
        reset->name = old->name;
        reset->handles = old->handles;
    }
    publish(std::move(reset));
    m_loaded.store(false, std::memory_order_release);

    // The vxb file wins when both kinds exist, and if loading it fails the spr file is not tried.
    const std::string vxbName = g_resources.guessFilePath(file, "vxb");
    if (g_resources.fileExists(vxbName))
        return loadVxbFile(vxbName);
    const std::string sprName = g_resources.guessFilePath(file, "spr");
    if (!g_resources.fileExists(sprName))
        return false;
    return loadSprFile(sprName);
}

std::vector<SpriteFileHandlePtr> SpriteManager::openHandles(const std::string& name) const
{
    std::vector<SpriteFileHandlePtr> handles(std::max<size_t>(g_threadPool.size(), 1));
    if (assets::isLoadingAsyncTexture()) {
        // Every worker its own stream, reading on demand: no seek waits for another's.
        for (auto& handle : handles) {
            handle = std::make_shared<SpriteFileHandle>();
            handle->stream = g_resources.openFile(name);
        }
    } else {
        // One stream over the whole file in memory; the other slots stay unused.
        handles[0] = std::make_shared<SpriteFileHandle>();
        handles[0]->stream = g_resources.openFile(name);
        handles[0]->stream->loadToMemory();
    }
    return handles;
}

void SpriteManager::reloadFileHandles()
{
    const OpenFilePtr old = current();
    if (!old || old->name.empty())
        return;
    try {
        auto file = std::make_shared<OpenFile>(*old);
        // The offsets and the index come from the old record, so this relies on an unchanged file;
        // the loading mode and pool size are read afresh. If opening throws, nothing is published
        // and the old handles stay in use.
        file->handles = openHandles(old->name);
        publish(std::move(file));
    } catch (const std::exception& e) {
        g_logger.error("Failed to reopen sprites file '{}': {}", old->name, e.what());
    }
}

void SpriteManager::unload()
{
    const OpenFilePtr old = current();
    if (!old)
        return;
    // Readers still holding the old record keep its handles until they finish.
    auto file = std::make_shared<OpenFile>(*old);
    file->signature = 0;
    file->spritesCount = 0;
    file->handles.clear();
    publish(std::move(file));
}

bool SpriteManager::loadSprFile(const std::string& file)
{
    try {
        auto open = std::make_shared<OpenFile>();
        open->name = g_resources.guessFilePath(file, "spr");
        open->handles = openHandles(open->name);
        FileStream& stream = *open->handles[0]->stream;
        open->signature = stream.getU32();
        // The feature must match the file, since the count's width also decides where the offset
        // table starts: 8 bytes into the file with a 32-bit count, 6 with a 16-bit one.
        open->spritesCount = assets::feature(assets::FeatureSpritesU32) ? stream.getU32() : stream.getU16();
        open->spritesOffset = stream.tell();
        // Published before the flag and the callback, so whoever sees the sprites reported as
        // loaded finds the new record.
        publish(std::move(open));
        m_loaded.store(true, std::memory_order_release);
        g_lua.callGlobalField("g_sprites", "onLoadSpr", file);
        return true;
    } catch (const std::exception& e) {
        g_logger.error("Failed to load sprites from '{}': {}", file, e.what());
        return false;
    }
}

void SpriteManager::readVxbIndex(OpenFile& file, FileStream& stream) const
{
    file.spritesCount = stream.getU16();
    const uint32_t entries = stream.getU32();
    // Checked before anything is reserved: every entry takes at least 10 bytes.
    if (entries > remaining(stream) / VXB_MIN_ENTRY_BYTES)
        throw stdext::exception("VXB index of {} entries does not fit in the file", entries);
    file.vxbSprites.reserve(entries);
    for (uint32_t i = 0; i < entries; ++i) {
        VxbSprite sprite;
        sprite.offset = stream.getU32();
        sprite.size = stream.getU32();
        const uint16_t length = stream.getU16();
        if (length > remaining(stream))
            throw stdext::exception("read failed");
        sprite.name.resize(length);
        readExactly(stream, sprite.name.data(), length);
        sprite.id = leadingInteger(sprite.name);
        // When two names give the same number, the later entry replaces the earlier one.
        file.vxbSprites[sprite.id] = std::move(sprite);
    }
    file.spritesOffset = stream.tell();

    const uint32_t dataSize = remaining(stream);
    for (const auto& [id, sprite] : file.vxbSprites) {
        // Written as a subtraction because offset + size could wrap in 32 bits. With 1000 data
        // bytes, offset 900 and size 200, 200 exceeds the 100 left and the load fails. The offset
        // test must come first, or the subtraction itself would wrap.
        if (sprite.offset > dataSize || sprite.size > dataSize - sprite.offset)
            throw stdext::exception("VXB sprite {} lies outside the file", id);
    }
}

bool SpriteManager::loadVxbFile(const std::string& file)
{
    if (assets::game().getSpriteSize() <= 32) {
        g_logger.error("Change your sprite size to 64x64 or larger for VXB support '{}'", file);
        return false;
    }
    try {
        auto open = std::make_shared<OpenFile>();
        open->vxb = true;
        open->name = g_resources.guessFilePath(file, "vxb");
        open->handles = openHandles(open->name);
        FileStream& stream = *open->handles[0]->stream;
        if (stream.getU8() != 1) {
            g_logger.error("Invalid VXB file version - {}", file);
            return false;
        }
        readVxbIndex(*open, stream);
        if (open->spritesCount == 0) {
            g_logger.error("Failed to load sprites from '{}' - no sprites", file);
            return false;
        }
        publish(std::move(open));
        m_loaded.store(true, std::memory_order_release);
        g_lua.callGlobalField("g_sprites", "onLoadVXBSpr", file);
        return true;
    } catch (const std::exception& e) {
        g_logger.error("Failed to load sprites from '{}': {}", file, e.what());
        return false;
    }
}

ImagePtr SpriteManager::getSpriteImage(uint32_t id, bool& isLoading) const
{
    if (assets::game().getProtocolVersion() > LAST_LEGACY_PROTOCOL
        && !assets::feature(assets::FeatureLoadSprInsteadOfSheets))
        return g_spriteAppearances.getSpriteImage(int(id), isLoading);

    const OpenFilePtr file = current();
    if (!file || file->handles.empty())
        return nullptr;
    // In async mode the thread's index picks a stream, wrapped to the handle count: with 4
    // handles, index 6 uses slot 2. Two threads can thus meet on one slot, so the busy claim is
    // needed in this mode too. Otherwise all threads use slot 0, the only one opened.
    const size_t slot = assets::isLoadingAsyncTexture() ? uint16_t(currentThreadIndex()) : 0;
    const SpriteFileHandlePtr handle = file->handles[slot % file->handles.size()];
    if (!handle || !handle->stream)
        return nullptr;
    // Any old value but Reading means this thread now owns the handle. The acquire pairs with the
    // release in HandleRelease, so the stream is seen as its last user left it.
    if (handle->busy.exchange(SpriteFileHandle::Reading, std::memory_order_acquire) == SpriteFileHandle::Reading) {
        isLoading = true;
        return nullptr;
    }
    // Made only after the claim succeeded; placed earlier, a thread turned away would free a
    // handle that another is reading.
    HandleRelease release{*handle};
    try {
        return file->vxb ? readVxbSprite(*file, id, *handle->stream) : readSprSprite(*file, id, *handle->stream);
    } catch (const std::exception& e) {
        g_logger.error("Failed to get sprite id {}: {}", id, e.what());
        return nullptr;
    }
}

ImagePtr SpriteManager::readSprSprite(const OpenFile& file, uint32_t id, FileStream& stream) const
{
    // Ids past the count have no entry: the table is not read past its end.
    if (id == 0 || id > file.spritesCount)
        return nullptr;
    // Ids start at 1 and a table entry takes 4 bytes: with the table at 8, id 3 is at 16. The sum
    // is done in 64 bits so that one too large is caught below and does not wrap to a wrong
    // position.
    const uint64_t entry = file.spritesOffset + uint64_t(id - 1) * 4;
    if (entry > UINT32_MAX)
        throw stdext::exception("seek failed");
    stream.seek(uint32_t(entry));
    const uint32_t offset = stream.getU32();
    if (offset == 0)
        return nullptr;
    stream.seek(offset);
    stream.skip(3); // colour key
    const uint16_t dataSize = stream.getU16();
    thread_local std::vector<uint8_t> data;
    data.resize(dataSize);
    readExactly(stream, data.data(), dataSize);

    const int side = assets::game().getSpriteSize();
    const uint32_t pixelCount = uint32_t(side) * side;
    const uint32_t channels = assets::feature(assets::FeatureSpritesAlphaChannel) ? 4 : 3;
    auto image = std::make_shared<Image>(Size(side, side), 4);
    uint8_t* out = image->getPixelData();

    uint32_t pixel = 0;
    uint32_t read = 0;
    uint32_t transparent = 0;
    bool partialAlpha = false;
    // The data is a series of runs: two little-endian 16-bit counts, clear pixels then coloured
    // ones, followed by the colour bytes. With 3 channels, 02 00 03 00 skips 2 pixels and writes 3
    // from the next 9 bytes, leaving pixel at 5 and read at 13. A run that does not fit ends the
    // loop, and the pixels decoded so far are kept.
    while (read + 4 <= dataSize && pixel < pixelCount) {
        const uint32_t clear = data[read] | data[read + 1] << 8;
        const uint32_t coloured = data[read + 2] | data[read + 3] << 8;
        read += 4;
        transparent += clear;
        if (pixel + clear > pixelCount)
            break;
        pixel += clear;
        const uint32_t n = std::min(coloured, MAX_RUN_PIXELS);
        if (read + n * channels > dataSize)
            break;
        // The coloured part may be longer than the space left; the excess is not written. The test
        // on clear above keeps pixel within pixelCount, so the subtraction cannot wrap.
        const uint32_t written = std::min(n, pixelCount - pixel);
        for (uint32_t i = 0; i < written; ++i) {
            const uint8_t* in = &data[read + i * channels];
            uint8_t* px = out + size_t(pixel + i) * 4;
            px[0] = in[0];
            px[1] = in[1];
            px[2] = in[2];
            px[3] = channels == 4 ? in[3] : 255;
            partialAlpha |= px[3] != 255;
        }
        pixel += written;
        read += n * channels;
    }
    if (pixel < pixelCount)
        transparent += pixelCount - pixel;
    // One written pixel with alpha below 255 is enough, while skipped pixels are tolerated up to
    // 4. With 3 channels alpha is always 255, so only the count decides.
    if (partialAlpha || transparent > TRANSPARENT_PIXEL_LIMIT)
        image->setTransparentPixel(true);
    return image;
}

ImagePtr SpriteManager::readVxbSprite(const OpenFile& file, uint32_t id, FileStream& stream) const
{
    const auto it = file.vxbSprites.find(int32_t(id));
    if (it == file.vxbSprites.end())
        return nullptr;
    // No range test is needed here, as readVxbIndex checked each entry against the data area. The
    // index alone decides which ids exist; spritesCount plays no part.
    stream.seek(file.spritesOffset + it->second.offset);
    thread_local std::vector<uint8_t> data;
    data.resize(it->second.size);
    readExactly(stream, data.data(), it->second.size);
    return Image::fromPNGData(data.data(), data.size());
}
