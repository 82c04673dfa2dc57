#pragma once
// An off-screen render target: a GL frame buffer object with one colour
// texture. Owners resize it, bind it, let the painter draw, release it and
// then draw its texture elsewhere. Main thread, except destruction (the GL
// deletion is posted) and doScreenshot (posts the capture).
#include <cstdint>
#include <memory>
#include <string>

#include "base/stdext/color.h"
#include "graphics/compositionmode.h"
#include "graphics/coordsbuffer.h"
#include "graphics/matrix3.h"
#include "graphics/texture.h"

enum class FlipDirection : uint8_t
{
    NONE = 0,
    HORIZONTAL = 1,
    VERTICAL = 2,
};

class FrameBuffer : public std::enable_shared_from_this<FrameBuffer>
{
public:
    FrameBuffer();
    virtual ~FrameBuffer();
    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;

    // False when the colour texture already has the size; otherwise a new one.
    virtual bool resize(const Size& size);
    // Makes it the target: painter resolution and projection saved and set,
    // cleared with the clear colour unless clearOnBind is off.
    virtual void bind();
    // The previous target back, with the saved resolution and projection.
    virtual void release();
    // Draws the colour texture over the prepared coordinates.
    virtual void draw();
    void draw(const Rect& dest, FlipDirection flip = FlipDirection::NONE);
    // An invalid rectangle means the whole frame buffer; other flip values mean none.
    virtual void prepare(const Rect& dest, const Rect& src, const Color& color = Color::alpha,
                 FlipDirection flip = FlipDirection::NONE);
    // A new texture with a copy of the contents.
    TexturePtr extractTexture();
    // Saves the contents without the left x / top y band as a PNG: captured on
    // the main thread, encoded and written on a pool worker. Empty name: nothing.
    void doScreenshot(std::string fileName, uint16_t x = 0, uint16_t y = 0);

    // (-1, -1) before the first resize.
    virtual Size getSize() const { return m_texture ? m_texture->getSize() : Size(-1, -1); }
    const TexturePtr& getTexture() const { return m_texture; }
    bool canDraw() const { return m_texture && m_drawCoords.getVertexCount() > 0; }
    uint32_t getId() const { return m_fbo; }

    // Takes effect at the next resize, which builds the texture anew.
    void setSmooth(bool smooth)
    {
        m_smooth = smooth;
        m_texture.reset();
    }
    bool isSmooth() const { return m_smooth; }
    void setAlphaWriting(bool enable) { m_alphaWriting = enable; }
    void disableBlend(bool disable = true) { m_disableBlend = disable; }
    void setPoolOwned(bool owned) { m_poolOwned = owned; }
    void setClearOnBind(bool clear) { m_clearOnBind = clear; }
    void setColor(const Color& color) { m_color = color; }
    void setCompositionMode(CompositionMode mode) { m_compositionMode = mode; }
    const Color& getColor() const { return m_color; }

    // The name bound by the last bind or release (0 is the window), and
    // whether a frame buffer is bound for drawing; main thread.
    static uint32_t boundFrameBuffer() { return s_boundFrameBuffer; }
    static bool frameBufferActive() { return s_frameBufferActive; }
    // Binds a frame buffer made by other code (0: the window) and records it,
    // so that a frame buffer bound and released meanwhile returns to it.
    static void bindName(uint32_t name);

protected:
    // No GL object: for recording frame buffers in headless tests.
    struct Headless
    {
    };
    explicit FrameBuffer(Headless) {}

private:
    void internalBind();
    void internalRelease();
    void capture(const std::string& fileName, uint16_t x, uint16_t y);

    Color m_color = Color::alpha;
    Size m_oldResolution;
    int m_oldSurfaceHeight = 0;
    Matrix3 m_projectionMatrix;
    Matrix3 m_oldProjectionMatrix;
    TexturePtr m_texture;
    uint32_t m_fbo = 0;
    uint32_t m_prevBoundFbo = 0;
    CompositionMode m_compositionMode = CompositionMode::Normal;
    bool m_smooth = true;
    bool m_alphaWriting = true;
    bool m_disableBlend = false;
    bool m_poolOwned = false;
    bool m_clearOnBind = true;
    CoordsBuffer m_drawCoords;
    CoordsBuffer m_screenCoords;

    static uint32_t s_boundFrameBuffer;
    static bool s_frameBufferActive;
};

using FrameBufferPtr = std::shared_ptr<FrameBuffer>;
