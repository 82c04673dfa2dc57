/*
 * Redirects drawing into a texture and back. resize builds and attaches the texture, bind saves
 * the painter's resolution, projection and surface height and switches the target, and release
 * restores them. prepare fills the coordinates that draw uses. The bound name is mirrored in a
 * static, so different frame buffers can nest if they are released in reverse order.
 */
#include "graphics/framebuffer.h"

#include <GL/glew.h>

#include <exception>
#include <vector>

#include "base/core/dispatcher.h"
#include "base/core/thread.h"
#include "base/core/threadpool.h"
#include "base/log/logger.h"
#include "graphics/graphics.h"
#include "graphics/image.h"
#include "graphics/painter.h"

// Mirrors GL's binding without asking GL. A bind that does not update it would make a later
// release return to the wrong target.
uint32_t FrameBuffer::s_boundFrameBuffer = 0;
bool FrameBuffer::s_frameBufferActive = false;

namespace {

Rect wholeOf(const Size& size) { return Rect(0, 0, size.width(), size.height()); }

void savePicture(const Size& size, const std::shared_ptr<std::vector<uint8_t>>& pixels, const std::string& fileName)
{
    try {
        Image image(size, 4, pixels->data());
        // glReadPixels delivers the bottom row first, while the PNG starts with the top one.
        image.flipVertically();
        image.setOpaque(); // frame buffers may hold translucent alpha
        image.savePNG(fileName);
    } catch (const std::exception& e) {
        g_logger.error("Can't do map screenshot: {}", e.what());
    }
}

} // namespace

FrameBuffer::FrameBuffer()
{
    glGenFramebuffers(1, &m_fbo);
    if (!m_fbo)
        g_logger.warning("Unable to create framebuffer object");
}

FrameBuffer::~FrameBuffer()
{
    // The name is captured by value because the object is gone when the event runs.
    if (m_fbo && g_graphics.isInitialized())
        g_renderDispatcher.addEvent([fbo = m_fbo] { glDeleteFramebuffers(1, &fbo); });
}

bool FrameBuffer::resize(const Size& size)
{
    // setSmooth drops the texture, so a changed filter gets past this test even at the same size.
    if (m_texture && m_texture->getSize() == size)
        return false;
    m_texture = std::make_shared<Texture>(size);
    m_texture->setSmooth(m_smooth);
    m_texture->setUpsideDown(); // GL keeps frame buffer rows bottom-up
    m_projectionMatrix = Painter::makeProjection(size);
    m_screenCoords.clear();
    m_screenCoords.addRect(wholeOf(size));

    // The internal pair switches only the GL target; the painter's state is not touched.
    internalBind();
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture->getId(), 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        g_logger.warning("Unable to setup framebuffer object");
    internalRelease();
    return true;
}

void FrameBuffer::bind()
{
    internalBind();
    // Comes before the saves below, so release brings back the values in force after this reset.
    if (m_poolOwned)
        g_painter->resetState();
    m_oldResolution = g_painter->getResolution();
    m_oldProjectionMatrix = g_painter->getProjectionMatrix();
    m_oldSurfaceHeight = g_painter->getSurfaceHeight();
    g_painter->setSurfaceHeight(0);
    g_painter->setResolution(getSize(), m_projectionMatrix);
    g_painter->setAlphaWriting(m_alphaWriting);
    s_frameBufferActive = true;
    if (!m_clearOnBind)
        return;
    // Color::alpha selects a plain clear; any other colour is drawn as a rectangle over the whole
    // target.
    if (m_color == Color::alpha) {
        g_painter->clear();
        return;
    }
    // Goes through the blending in force: a translucent colour blends over.
    g_painter->setTexture(0, 0);
    if (g_painter->getColor() != m_color)
        g_painter->setColor(m_color);
    g_painter->drawCoords(m_screenCoords, GL_TRIANGLE_STRIP);
}

void FrameBuffer::release()
{
    s_frameBufferActive = false;
    internalRelease();
    g_painter->setResolution(m_oldResolution, m_oldProjectionMatrix);
    g_painter->setSurfaceHeight(m_oldSurfaceHeight);
}

void FrameBuffer::draw()
{
    if (m_disableBlend)
        glDisable(GL_BLEND);
    g_painter->setCompositionMode(m_compositionMode);
    g_painter->setTexture(m_texture);
    g_painter->drawCoords(m_drawCoords, GL_TRIANGLE_STRIP);
    g_painter->setCompositionMode(CompositionMode::Normal);
    // Blending is switched on without looking at its earlier state, so this relies on it being on
    // outside this call, as Graphics::init leaves it.
    if (m_disableBlend)
        glEnable(GL_BLEND);
}

void FrameBuffer::draw(const Rect& dest, FlipDirection flip)
{
    // prepare stores its colour as the clear colour too, so this call sets that back to
    // Color::alpha and replaces the prepared coordinates.
    prepare(dest, wholeOf(getSize()), Color::alpha, flip);
    draw();
}

void FrameBuffer::prepare(const Rect& dest, const Rect& src, const Color& color, FlipDirection flip)
{
    const Rect whole = wholeOf(getSize());
    const Rect d = dest.isValid() ? dest : whole;
    const Rect s = src.isValid() ? src : whole;
    if (color != m_color)
        m_color = color;

    m_drawCoords.clear();
    m_drawCoords.addRect(d);
    // right() and bottom() are the last pixels inside, hence the + 1: a source 32 wide at 0 has
    // right 31 and r 32.
    const float l = float(s.left()), t = float(s.top()), r = float(s.right() + 1), b = float(s.bottom() + 1);
    float coords[12];
    // Each table holds six (x, y) corners, two triangles: top left, top right, bottom left, then
    // bottom left, top right, bottom right. A horizontal flip exchanges l and r, a vertical one t
    // and b.
    switch (flip) {
    case FlipDirection::HORIZONTAL: {
        const float f[12] = {r, t, l, t, r, b, r, b, l, t, l, b};
        std::copy_n(f, 12, coords);
        break;
    }
    case FlipDirection::VERTICAL: {
        const float f[12] = {l, b, r, b, l, t, l, t, r, b, r, t};
        std::copy_n(f, 12, coords);
        break;
    }
    default: {
        const float f[12] = {l, t, r, t, l, b, l, b, r, t, r, b};
        std::copy_n(f, 12, coords);
        break;
    }
    }
    m_drawCoords.appendTextureCoords(coords, 12);
}

TexturePtr FrameBuffer::extractTexture()
{
    const Size size = getSize();
    // Needs an earlier resize: without a texture the size is (-1, -1) and the Image constructor
    // throws.
    auto image = std::make_shared<Image>(size, 4);
    internalBind();
    glReadPixels(0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE, image->getPixelData());
    internalRelease();
    auto texture = std::make_shared<Texture>(image);
    // The rows were copied as GL stores them, so the copy is marked upside down like its source
    // instead of being flipped.
    texture->setUpsideDown();
    return texture;
}

void FrameBuffer::doScreenshot(std::string fileName, uint16_t x, uint16_t y)
{
    if (fileName.empty() || !g_graphics.isInitialized())
        return;
    // The capture keeps the frame buffer alive until the main thread runs it.
    std::shared_ptr<FrameBuffer> self = weak_from_this().lock();
    // Without a shared_ptr owner the lock gives null, and off the main thread nothing would then
    // keep the object alive until the event runs.
    if (!self && !isMainThread()) {
        g_logger.error("Can't do map screenshot: the frame buffer is not shared");
        return;
    }
    g_renderDispatcher.addEvent([this, self, fileName = std::move(fileName), x, y] { capture(fileName, x, y); });
}

void FrameBuffer::capture(const std::string& fileName, uint16_t x, uint16_t y)
{
    if (!m_texture)
        return;
    const Size size = getSize();
    // For a 480x352 frame buffer, x 96 and y 64 give a 384x288 picture read from (32, 42), since
    // int(64 / 1.5) is 42.
    const Size cropped(size.width() - x, size.height() - y);
    if (cropped.width() <= 0 || cropped.height() <= 0) {
        g_logger.error("Can't do map screenshot: a crop of ({}, {}) leaves nothing of {}x{}", x, y, size.width(),
                       size.height());
        return;
    }
    auto pixels = std::make_shared<std::vector<uint8_t>>(size_t(cropped.area()) * 4, 0);
    internalBind();
    // The read origin (x / 3, y / 1.5) cuts the map view's margin.
    glReadPixels(x / 3, int(y / 1.5), cropped.width(), cropped.height(), GL_RGBA, GL_UNSIGNED_BYTE, pixels->data());
    internalRelease();
    g_threadPool.detach([cropped, pixels, fileName] { savePicture(cropped, pixels, fileName); });
}

void FrameBuffer::bindName(uint32_t name)
{
    glBindFramebuffer(GL_FRAMEBUFFER, name);
    s_boundFrameBuffer = name;
}

void FrameBuffer::internalBind()
{
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    // One slot per object: a second bind of the same object before its release would store its own
    // name here and lose the outer target.
    m_prevBoundFbo = s_boundFrameBuffer;
    s_boundFrameBuffer = m_fbo;
}

void FrameBuffer::internalRelease()
{
    glBindFramebuffer(GL_FRAMEBUFFER, m_prevBoundFbo);
    s_boundFrameBuffer = m_prevBoundFbo;
}
