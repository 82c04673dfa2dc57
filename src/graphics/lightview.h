#pragma once
// The light map of a map view: one RGBA texel per tile, the ambient colour
// raised by the light sources of the frame, laid over the map with a
// multiplying blend in the light pool. Sources, cells and the computation
// belong to the thread that records the light pool; the texture and its quad
// to the main thread. The computed bytes pass between them under the pool's
// spin lock, and a frame whose hash did not change is neither computed nor
// uploaded again.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/core/light.h"
#include "base/core/luaobject.h"
#include "base/stdext/color.h"
#include "base/stdext/geometry.h"

class CoordsBuffer;
class DrawPool;
class Texture;

struct LightSource
{
    uint8_t intensity; // radius in tiles
    uint8_t color;     // palette index
    Point pos;         // frame-buffer pixels
    float brightness;
};

// The light map texture's main-thread calls. The default one uses GL once
// the graphics started (before, a texture without a GL name); headless
// tests install their own.
class LightTextureBackend
{
public:
    virtual ~LightTextureBackend() = default;
    // A smooth texture of the size.
    virtual std::shared_ptr<Texture> create(const Size& size);
    virtual void resize(Texture& texture, const Size& size);
    // The whole RGBA image, of the texture's size.
    virtual void upload(Texture& texture, const uint8_t* rgba);
};

// The bytes of a light map, 4 a cell, row-major: each cell the ambient bytes,
// raised channel by channel to the largest contribution of the sources from
// its start index on. Visits each source's disc only; the maximum does not
// depend on the order, so this equals the loop over cells and sources.
void computeLightMap(const Size& mapSize, uint16_t tileSize, uint32_t ambientRgba,
                     const std::vector<LightSource>& sources, const std::vector<size_t>& cellSourceStart,
                     uint8_t* out);

class LightView : public LuaObject
{
public:
    // Draws into the light pool; an invalid size waits for the first resize.
    explicit LightView(const Size& size = Size(-1, -1));
    // Another pool, or none (no frame hash, never enabled): for tests.
    LightView(const Size& size, DrawPool* pool);
    ~LightView() override;

    // Null restores the default.
    static void setTextureBackend(LightTextureBackend* backend);

    // Recording side. Applied at once; the texture follows on the main thread.
    void resize(const Size& mapSize, uint16_t tileSize);
    // Dark below intensity 250: only then are sources taken.
    void setGlobalLight(const Light& light);
    bool isDark() const { return m_isDark; }
    // The light pool's enabled flag.
    bool isEnabled() const;
    void setEnabled(bool enabled);
    // Ignored while not dark or for intensity 0; merged into the source
    // before when at its point in its colour; dropped when the pool's frame
    // hash already holds its key. Neither across a shade.
    void addLightSource(const Point& pos, const Light& light, float brightness = 1.0f);
    // Sources added so far do not reach the cell under the point.
    void markShade(const Point& pos);
    // Before each light pass: no sources, every cell reached by all.
    void clearSources();
    // Computes the map when the frame changed, hands it over and records the
    // action that uploads and draws it (dest on the screen, src in the map
    // frame buffer's pixels).
    void draw(const Rect& dest, const Rect& src);

    const Size& getMapSize() const { return m_mapSize; }
    uint16_t getTileSize() const { return m_tileSize; }
    const Color& getGlobalColor() const { return m_globalColor; }
    const std::vector<LightSource>& getSources() const { return m_sources; }
    const std::vector<size_t>& getCellSourceStart() const { return m_cellSourceStart; }

private:
    // Main thread.
    void ensureTexture(const Size& size);
    void drawAction(const Rect& dest, const Rect& src, uint16_t tileSize);
    void upload();

    bool m_isDark = false;
    Size m_mapSize{-1, -1};
    uint16_t m_tileSize = 32;
    Color m_globalColor = Color::white;
    DrawPool* m_pool = nullptr;
    // The pool's frame hash when the map was last computed.
    uint64_t m_lastHash = 0;
    bool m_computed = false;
    std::vector<size_t> m_cellSourceStart;
    std::vector<LightSource> m_sources;
    // The source count at the last shade: merging and repeats stop there.
    size_t m_sourcesAtShade = 0;
    // [0] computed on the recording side; [1] handed over, with its size.
    std::vector<uint8_t> m_pixels[2];
    Size m_handedSize;
    std::atomic<bool> m_pendingUpload{false};

    // Main thread.
    Rect m_dest, m_src;
    uint16_t m_coordsTileSize = 0;
    std::unique_ptr<CoordsBuffer> m_coords;
    std::shared_ptr<Texture> m_lightTexture;
};
using LightViewPtr = std::shared_ptr<LightView>;
