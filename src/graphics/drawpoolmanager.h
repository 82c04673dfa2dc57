#pragma once
// g_drawPool owns the five draw pools. Recording threads select their pool
// (a thread-local type) and add through the manager; preDraw records one
// whole frame of a pool; the main thread's draw swaps in and replays every
// pool's latest frame and composites the frame-buffer pools in type order.
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "graphics/drawpool.h"
#include "graphics/drawtrace.h"
#include "graphics/textureatlas.h"

class PainterTarget;

class DrawPoolManager
{
public:
    // Main thread, after the graphics state: the atlases (sizes from
    // config.ini) and the pools. The value is kept for the game layer.
    void init(uint16_t spriteSize);
    void terminate();
    // What pools replay through (g_painter by default) and how atlases make
    // their layers (real frame buffers by default); for headless tests.
    void setPainterTarget(PainterTarget* target) { m_target = target; }
    void setAtlasLayerFactory(TextureAtlas::LayerFactory factory) { m_layerFactory = std::move(factory); }
    // Main thread: what recorded actions draw through (the target above).
    PainterTarget& getPainterTarget() const { return target(); }

    static DrawPoolType getCurrentType() { return t_currentType; }
    static void setCurrentType(DrawPoolType type);
    static void resetCurrentType() { setCurrentType(DrawPoolType::NO_POOL); }
    static bool isValid() { return getCurrentType() < DrawPoolType::NO_POOL; }
    static bool isSelected() { return getCurrentType() != DrawPoolType::NO_POOL; }
    DrawPool* getCurrentPool() const { return m_pools[uint8_t(getCurrentType())].get(); }
    DrawPool* get(DrawPoolType type) const { return type < DrawPoolType::NO_POOL ? m_pools[uint8_t(type)].get() : nullptr; }

    // The application loops' questions; false for a pool that does not exist.
    bool isEnabled(DrawPoolType type) const { return get(type) && get(type)->isEnabled(); }
    bool hasFrame(DrawPoolType type) const { return get(type) && get(type)->hasFrame(); }
    bool canRepaint(DrawPoolType type) const { return get(type) && get(type)->canRepaint(); }

    void resetShaderProgram() { getCurrentPool()->resetShaderProgram(); }
    // Inline: it runs for every sprite of a frame.
    void addTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src, const Color& color = Color::white)
    {
        if (drawtrace::enabled() || !dest.isValid() || !src.isValid()) [[unlikely]] {
            addTexturedRectSlow(dest, texture, src, color);
            return;
        }
        getCurrentPool()->addTexturedRect(dest, texture, src, color);
    }
    void addFilledRect(const Rect& dest, const Color& color = Color::white);
    void addFilledTriangle(const Point& a, const Point& b, const Point& c, const Color& color = Color::white);
    void addBoundingRect(const Rect& dest, const Color& color = Color::white, uint16_t innerLineWidth = 1);
    void addTexturedCoordsBuffer(const TexturePtr& texture, const CoordsBufferPtr& coords, const Color& color = Color::white);

    // Records one frame of a pool; dest, src and color place its frame
    // buffer on the screen.
    void preDraw(DrawPoolType type, const std::function<void()>& f, const std::function<void()>& g = {},
                 const Rect& dest = Rect(), const Rect& src = Rect(), const Color& color = Color::white);

    // Main thread: one drawing pass over the five pools onto the screen,
    // each frame at the screen size it was recorded at; the last of them is
    // kept as the screen's size (what a screenshot reads back).
    void draw();
    const Size& getScreenSize() const { return m_size; }
    // One pool, or its objects only, onto the target at its resolution as it stands.
    void drawPool(DrawPoolType type) { drawPool(type, false); }
    void drawObjects(DrawPool& pool) { drawObjects(pool, false); }

    static void removeTextureFromAtlas(uint32_t textureId, bool smooth);
    std::string getStats() const;
    void setPoolFramebufferFilledCallback(std::function<void(DrawPoolType, uint32_t)> f) { m_filledCallback = std::move(f); }
    uint16_t getSpriteSize() const { return m_spriteSize; }
    // The game's setup is read after init: its sprite size replaces the default.
    void setSpriteSize(uint16_t spriteSize) { m_spriteSize = spriteSize; }

private:
    // Empty rectangles and traced adds.
    void addTexturedRectSlow(const Rect& dest, const TexturePtr& texture, const Rect& src, const Color& color);
    PainterTarget& target() const;
    // onScreen: the pass's, which sets the target's resolution for each frame.
    void drawPool(DrawPoolType type, bool onScreen);
    void drawObjects(DrawPool& pool, bool onScreen);
    // The target's resolution for a frame laid out for that screen size.
    void useScreen(const Size& size);
    std::shared_ptr<TextureAtlas> makeAtlas(int kind, int configured, bool withLinear) const;

    // The recording thread's pool.
    static inline thread_local DrawPoolType t_currentType = DrawPoolType::NO_POOL;

    std::array<std::unique_ptr<DrawPool>, DRAW_POOL_COUNT> m_pools;
    std::function<void(DrawPoolType, uint32_t)> m_filledCallback;
    Size m_size{-1, -1};
    PainterTarget* m_target = nullptr;
    TextureAtlas::LayerFactory m_layerFactory;
    uint16_t m_spriteSize = 32;
};

extern DrawPoolManager g_drawPool;
