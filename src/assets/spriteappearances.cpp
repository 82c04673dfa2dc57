/*
 * Turns a sprite id into an image: the id is looked up in a snapshot of the sheet list, the sheet
 * that holds it is decoded on first use, and the sprite's rectangle is copied out of its pixels.
 * One mutex guards the list, path and count; it is released before a file is read or decoded, so a
 * slow decode does not hold up other lookups. The pixels are guarded by the sheet's own loadState,
 * which goes from NotLoaded through Loading to Loaded, or back to NotLoaded when the load fails.
 */
#include "assets/spriteappearances.h"

#include <cstring>
#include <exception>
#include <span>
#include <string>

#include <fmt/format.h>

#include "assets/sheetlist.h"
#include "assets/spritesheetfile.h"
#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"
#include "graphics/image.h"

SpriteAppearances g_spriteAppearances;

namespace {
constexpr size_t RESERVED_SHEETS = 4000;
// A sprite with more transparent pixels than this is drawn blended.
constexpr int TRANSPARENT_PIXEL_LIMIT = 4;
} // namespace

void SpriteAppearances::init()
{
    std::lock_guard lock(m_mutex);
    m_sheets.reserve(RESERVED_SHEETS);
}

void SpriteAppearances::unload()
{
    std::lock_guard lock(m_mutex);
    m_spritesCount = 0;
    m_sheets.clear();
    // Callers still holding the old snapshot keep its sheets alive; the next sheets() call builds
    // a new one.
    m_snapshot.reset();
}

void SpriteAppearances::setSpritesCount(int count)
{
    std::lock_guard lock(m_mutex);
    m_spritesCount = count;
}

int SpriteAppearances::getSpritesCount() const
{
    std::lock_guard lock(m_mutex);
    return m_spritesCount;
}

void SpriteAppearances::setPath(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    m_path = path;
}

std::string SpriteAppearances::getPath() const
{
    std::lock_guard lock(m_mutex);
    return m_path;
}

void SpriteAppearances::addSpriteSheet(const SpriteSheetPtr& sheet)
{
    std::lock_guard lock(m_mutex);
    m_sheets.push_back(sheet);
    // Only dropped here, not rebuilt, so a run of additions costs a single index build at the next
    // lookup.
    m_snapshot.reset();
}

SpriteAppearances::SheetListPtr SpriteAppearances::sheets() const
{
    std::lock_guard lock(m_mutex);
    if (!m_snapshot)
        m_snapshot = std::make_shared<const SheetList>(m_sheets);
    return m_snapshot;
}

// isLoading is written only when a requested load fails; on the other paths the caller's value
// stays, so it must be set before the call.
SpriteSheetPtr SpriteAppearances::getSheetBySpriteId(int id, bool& isLoading, bool load) const
{
    if (id == 0)
        return nullptr;
    const SheetListPtr list = sheets();
    const SpriteSheetPtr* found = list->find(id);
    if (!found)
        return nullptr;
    SpriteSheetPtr sheet = *found;
    if (load && !loadSpriteSheet(sheet)) {
        isLoading = sheet->loadState.load(std::memory_order_acquire) == SpriteSheet::Loading;
        return nullptr;
    }
    return sheet;
}

bool SpriteAppearances::loadSpriteSheet(const SpriteSheetPtr& sheet) const
{
    // One thread wins the exchange 0 -> 1 and decodes; the others sleep on
    // the state until it leaves 1.
    int32_t state = SpriteSheet::NotLoaded;
    // A failed exchange puts the current state into the variable, so a sheet already Loaded skips
    // the loop and returns at once.
    if (!sheet->loadState.compare_exchange_strong(state, SpriteSheet::Loading, std::memory_order_acq_rel)) {
        while (state == SpriteSheet::Loading) {
            sheet->loadState.wait(SpriteSheet::Loading, std::memory_order_acquire);
            state = sheet->loadState.load(std::memory_order_acquire);
        }
        // A waiter whose winner failed returns false without trying itself; the state is NotLoaded
        // again, so a later call can retry.
        return state == SpriteSheet::Loaded;
    }

    int32_t outcome = SpriteSheet::NotLoaded;
    const std::string path = fmt::format("{}{}", getPath(), sheet->file);
    if (g_resources.fileExists(path)) {
        try {
            m_decodes.fetch_add(1, std::memory_order_relaxed);
            decodeSheet(*sheet);
            outcome = SpriteSheet::Loaded;
        } catch (const std::exception& e) {
            g_logger.error("Failed to load single sprite sheet '{}': {}", sheet->file, e.what());
        }
    }
    // The release store makes the new pixels visible to threads that read Loaded with acquire, so
    // it must come after decodeSheet. It also runs after a missing file or a caught exception, or
    // the waiters would sleep on.
    sheet->loadState.store(outcome, std::memory_order_release);
    sheet->loadState.notify_all();
    return outcome == SpriteSheet::Loaded;
}

void SpriteAppearances::decodeSheet(SpriteSheet& sheet) const
{
    const std::string data = g_resources.readFileContents(fmt::format("{}{}", getPath(), sheet.file));
    const std::span<const uint8_t> file(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    const spritesheetfile::Header header = spritesheetfile::readHeader(file);

    // One output buffer per thread, reused: threads decode different sheets at once.
    thread_local std::unique_ptr<uint8_t[]> decoded(new uint8_t[spritesheetfile::DECODED_SIZE]);
    spritesheetfile::decode(file, header, decoded.get());

    auto pixels = std::make_unique_for_overwrite<uint8_t[]>(SpriteSheet::PIXEL_BYTES);
    spritesheetfile::convertBitmap(decoded.get(), pixels.get());
    // Handed over last: if reading or decoding throws, the sheet keeps the pixels it had.
    sheet.pixels = std::move(pixels);
}

ImagePtr SpriteAppearances::getSpriteImage(int id, bool& isLoading) const
{
    try {
        const SpriteSheetPtr sheet = getSheetBySpriteId(id, isLoading, true);
        if (!sheet)
            return nullptr;

        const Size size = sheet->getSpriteSize();
        const int offset = id - sheet->firstId;
        const int capacity = sheet->getSpritesCount();
        // A sheet's id range can be wider than the number of sprites its layout holds; such an id
        // would be copied from beyond the pixels.
        if (offset < 0 || offset >= capacity) {
            g_logger.error("Sprite id {} is out of bounds for sheet {} (offset {}, max {})", id, sheet->file,
                           offset, capacity);
            return nullptr;
        }

        auto image = std::make_shared<Image>(size, 4);
        const int columns = sheet->getColumns();
        const int row = offset / columns;
        const int column = offset % columns;
        const size_t lineBytes = size_t(size.width()) * 4;
        // Sprites lie row by row from firstId. With 12 columns of 32x32 sprites, offset 25 is row
        // 2, column 1, so the copy starts 64 pixel lines down and 128 bytes in.
        const uint8_t* src = sheet->pixels.get() + size_t(row) * size.height() * SpriteSheet::ROW_BYTES
                             + size_t(column) * lineBytes;
        uint8_t* dst = image->getPixelData();
        for (int y = 0; y < size.height(); ++y)
            std::memcpy(dst + y * lineBytes, src + size_t(y) * SpriteSheet::ROW_BYTES, lineBytes);

        int transparent = 0;
        // Tests the alpha byte of each pixel and counts only full transparency: four such pixels
        // leave the image unflagged, five flag it.
        for (size_t i = 3; i < image->getPixels().size(); i += 4)
            transparent += dst[i] == 0;
        if (transparent > TRANSPARENT_PIXEL_LIMIT)
            image->setTransparentPixel(true);
        return image;
    } catch (const std::exception& e) {
        g_logger.error("Failed to get sprite id {}: {}", id, e.what());
        return nullptr;
    }
}

ImagePtr SpriteAppearances::getSpriteImage(int id) const
{
    bool isLoading = false;
    return getSpriteImage(id, isLoading);
}

void SpriteAppearances::saveSpriteToFile(int id, const std::string& file) const
{
    if (const ImagePtr image = getSpriteImage(id))
        image->savePNG(file);
}

void SpriteAppearances::saveSheetToFileBySprite(int id, const std::string& file) const
{
    bool isLoading = false;
    const SpriteSheetPtr sheet = getSheetBySpriteId(id, isLoading, true);
    if (!sheet)
        return;
    Image(Size(SpriteSheet::SIZE, SpriteSheet::SIZE), 4, sheet->pixels.get()).savePNG(file);
}
