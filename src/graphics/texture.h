#pragma once
// One GL 2D texture: name, size, filtering and wrap, an image waiting for its
// upload, the hash the draw pools use and the texture-matrix id. Textures
// are made on any thread; everything that calls GL runs on the main thread,
// which uploads the pending image when a draw first binds it. The GL name,
// hash and atlas regions are atomics: the main thread writes them while
// recording threads read them.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "base/core/clock.h"
#include "base/stdext/geometry.h"

class Image;
struct AtlasRegion;

// On its own cache lines: several recording threads copy references to
// different textures at once, and the reference counts live beside the
// object in its shared block.
class alignas(64) Texture
{
public:
    enum Flag : uint16_t
    {
        MIPMAPS = 0x01,       // generated on the GPU: mipmapped minification
        SMOOTH = 0x02,        // linear filtering
        UPSIDE_DOWN = 0x04,   // rows bottom-up (frame buffer textures)
        REPEAT = 0x08,        // GL_REPEAT instead of GL_CLAMP_TO_EDGE
        COMPRESS = 0x10,      // GL_COMPRESSED_RGBA
        BUILD_MIPMAPS = 0x20, // upload the halved levels of the image too
        ATLAS_CACHE = 0x40,   // the draw pools may copy it into their atlas
    };
    static constexpr int ATLAS_KINDS = 2;

    // No GL work.
    Texture();
    // Main thread: a GL texture of the size, level 0 allocated without pixels.
    explicit Texture(const Size& size);
    // Keeps the image for upload(); no GL work.
    Texture(const std::shared_ptr<Image>& image, bool buildMipmaps = false, bool compress = false);
    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Main thread: uploads the pending image, if any.
    virtual void upload();
    virtual void buildHardwareMipmaps();
    virtual void setSmooth(bool smooth);
    virtual void setRepeat(bool repeat);
    virtual bool isAnimated() const { return false; }
    virtual void enableAtlasCache();
    void setUpsideDown();
    // Main thread: replaces level 0 with RGBA pixels of the current size.
    void updatePixels(const uint8_t* pixels);

    // Main thread: a new GL name (the previous one deleted) and a new hash.
    void createTexture();
    // False, after logging, when a side exceeds the graphics card's maximum.
    bool setupSize(const Size& size);
    // Main thread: uploads the image (and its halved levels when asked).
    // The image is reduced in place by the mipmap steps.
    void uploadImage(Image& image, bool buildMipmaps, bool compress);
    void bind() const;

    // The region in an atlas that may be drawn from: null unless it still
    // names this texture and has been drawn into its layer.
    // Inline: every sprite of a frame asks, most of them of a texture with none.
    const AtlasRegion* getAtlasRegion(int atlasKind) const
    {
        if (atlasKind < 0 || atlasKind >= ATLAS_KINDS)
            return nullptr;
        const AtlasRegion* region = m_atlasRegions[size_t(atlasKind)].load(std::memory_order_acquire);
        return region ? readyRegion(region) : nullptr;
    }
    void setAtlasRegion(int atlasKind, AtlasRegion* region);

    uint32_t getId() const { return m_id.load(std::memory_order_acquire); }
    uint32_t getUniqueId() const { return m_uniqueId; }
    uint64_t getHash() const { return m_hash.load(std::memory_order_acquire); }
    const Size& getSize() const { return m_size; }
    int getWidth() const { return m_size.width(); }
    int getHeight() const { return m_size.height(); }
    uint16_t getTransformMatrixId() const { return m_transformMatrixId; }
    int64_t getLoadTime() const { return m_loadTime; }
    void setLoadTime(int64_t seconds) { m_loadTime = seconds; }
    uint16_t getFlags() const { return m_flags.load(std::memory_order_relaxed); }
    bool hasFlag(Flag flag) const { return (getFlags() & flag) != 0; }
    bool isSmooth() const { return hasFlag(SMOOTH); }
    bool hasPendingImage() const { return m_image != nullptr; }
    // Any thread: the last use is one clock reading, written only when it changes.
    void touch()
    {
        const int64_t now = g_clock.millis();
        if (m_lastUse.load(std::memory_order_relaxed) != now)
            m_lastUse.store(now, std::memory_order_relaxed);
    }
    int64_t idleMillis() const { return g_clock.millis() - m_lastUse.load(std::memory_order_relaxed); }

    // How a texture asks the draw pools' atlases to drop its region (GL name,
    // smooth flag); installed by the draw pools. Runs on the main thread.
    using AtlasDrop = void (*)(uint32_t glName, bool smooth);
    static void setAtlasDrop(AtlasDrop drop);

protected:
    // The region when it still names this texture and has been drawn.
    const AtlasRegion* readyRegion(const AtlasRegion* region) const;
    void setupWrap() const;
    void setupFilters() const;
    void setFlag(Flag flag, bool on)
    {
        if (on)
            m_flags.fetch_or(flag, std::memory_order_relaxed);
        else
            m_flags.fetch_and(uint16_t(~flag), std::memory_order_relaxed);
    }
    void updateHash();
    // The GL-free half of createTexture: publishes a new name and its hash.
    void assignId(uint32_t name);

    const uint32_t m_uniqueId;
    std::array<std::atomic<AtlasRegion*>, ATLAS_KINDS> m_atlasRegions{};
    std::atomic<uint32_t> m_id{0};
    int64_t m_loadTime = 0;
    std::atomic<uint64_t> m_hash{0};
    Size m_size;
    std::atomic<int64_t> m_lastUse{g_clock.millis()};
    uint16_t m_transformMatrixId = 0;
    std::shared_ptr<Image> m_image;
    std::atomic<uint16_t> m_flags{0};
};

using TexturePtr = std::shared_ptr<Texture>;
