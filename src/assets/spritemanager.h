#pragma once
// g_sprites: the sprite images of older protocol versions, from one legacy
// sprite file ("spr") or its PNG variant ("vxb"), read through one handle per
// pool worker so texture tasks read in parallel. getSpriteImage is the single
// entry for every sprite image: newer protocols go to g_spriteAppearances.
//
// The open file (its handles, offsets and VXB index) is one immutable record
// that readers copy; loadSpr, unload and reloadFileHandles publish a new one
// on the logic thread, so a reader never loses a handle it is using.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class FileStream;
class Image;
using FileStreamPtr = std::shared_ptr<FileStream>;
using ImagePtr = std::shared_ptr<Image>;

struct SpriteFileHandle
{
    enum Busy : int32_t { Unused = 0, Reading = 1, Free = 2 };
    FileStreamPtr stream;
    std::atomic<int32_t> busy{Unused};
};
using SpriteFileHandlePtr = std::shared_ptr<SpriteFileHandle>;

struct VxbSprite
{
    std::string name;
    uint32_t offset = 0; // relative to the data area
    uint32_t size = 0;   // bytes of PNG data
    int32_t id = 0;
};

class SpriteManager
{
public:
    bool loadSpr(const std::string& file);
    bool loadSprFile(const std::string& file);
    bool loadVxbFile(const std::string& file);
    // (Re)opens the per-worker handles of the loaded file.
    void reloadFileHandles();
    // Drops the handles; loaded, the file name and the VXB index stay.
    void unload();
    void terminate() { unload(); }

    // isLoading: the sprite's handle is in use by another thread; try later.
    ImagePtr getSpriteImage(uint32_t id, bool& isLoading) const;

    bool isLoaded() const { return m_loaded.load(std::memory_order_acquire); }
    uint32_t getSprSignature() const;
    uint32_t getSpritesCount() const;
    std::string getSpritesFile() const;

private:
    struct OpenFile;
    using OpenFilePtr = std::shared_ptr<const OpenFile>;

    OpenFilePtr current() const;
    void publish(OpenFilePtr file);
    std::vector<SpriteFileHandlePtr> openHandles(const std::string& file) const;
    void readVxbIndex(OpenFile& file, FileStream& stream) const;
    ImagePtr readSprSprite(const OpenFile& file, uint32_t id, FileStream& stream) const;
    ImagePtr readVxbSprite(const OpenFile& file, uint32_t id, FileStream& stream) const;

    mutable std::mutex m_mutex; // guards m_file
    OpenFilePtr m_file;
    std::atomic<bool> m_loaded{false};
};

extern SpriteManager g_sprites;
