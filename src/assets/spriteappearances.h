#pragma once
// g_spriteAppearances: the sprite sheets of the appearances catalogue. Loads a
// sheet's pixels the first time one of its sprites is asked for (one thread
// decodes, the others wait) and cuts single sprites out of it. The manager
// changes the list on the logic thread; texture tasks on the pool read it
// through an immutable snapshot, so an unload never frees what they still use.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "assets/spritesheet.h"

class Image;
using ImagePtr = std::shared_ptr<Image>;

class SpriteAppearances
{
public:
    // The sheets in catalogue order and an index that finds, for an id, the
    // first of them whose range holds it.
    class SheetList;
    using SheetListPtr = std::shared_ptr<const SheetList>;

    void init();
    void terminate() { unload(); }
    void unload();

    void setSpritesCount(int count);
    int getSpritesCount() const;
    void setPath(const std::string& path);
    std::string getPath() const;
    void addSpriteSheet(const SpriteSheetPtr& sheet);

    // The current list; later changes make a new one.
    SheetListPtr sheets() const;

    // None for id 0 or an id no sheet holds; with load, none also when the
    // sheet cannot be loaded now (isLoading: another thread is loading it).
    SpriteSheetPtr getSheetBySpriteId(int id, bool& isLoading, bool load = true) const;
    // Makes sure the sheet's pixels are in memory; false when they are not.
    bool loadSpriteSheet(const SpriteSheetPtr& sheet) const;

    ImagePtr getSpriteImage(int id, bool& isLoading) const;
    ImagePtr getSpriteImage(int id) const;

    // Sheets decoded since start (each at most once per catalogue load).
    uint64_t getDecodeCount() const { return m_decodes.load(std::memory_order_relaxed); }

    // Debugging exports to PNG; the PNG writer's exceptions pass.
    void saveSpriteToFile(int id, const std::string& file) const;
    void saveSheetToFileBySprite(int id, const std::string& file) const;

private:
    void decodeSheet(SpriteSheet& sheet) const;

    mutable std::mutex m_mutex;
    int m_spritesCount = 0;
    std::string m_path;
    std::vector<SpriteSheetPtr> m_sheets;   // the authoritative list
    mutable SheetListPtr m_snapshot;        // built on first read after a change
    mutable std::atomic<uint64_t> m_decodes{0};
};

extern SpriteAppearances g_spriteAppearances;
