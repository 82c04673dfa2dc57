/*
 * Turns the light sources of a frame into one texel per map cell and draws them as a textured quad
 * multiplied over the scene. A pass runs clearSources, then addLightSource and markShade in
 * drawing order, then draw, which computes the map into one buffer, swaps it with the hand-over
 * buffer and records an action. That action later uploads the pending bytes, creating or resizing
 * the texture to fit them, and draws the quad. The source list and the start index of each cell
 * work together: a cell takes light only from sources at or after its index.
 */
#include "graphics/lightview.h"

#include <algorithm>
#include <cmath>

#include "base/core/dispatcher.h"
#include "graphics/coordsbuffer.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/graphics.h"
#include "graphics/paintertarget.h"
#include "graphics/poolhash.h"
#include "graphics/texture.h"

namespace {

constexpr uint32_t GlTriangles = 0x0004;

LightTextureBackend g_defaultBackend;
// Store and load pair as release and acquire, so a thread that sees a new backend also sees it
// fully built.
std::atomic<LightTextureBackend*> g_backend{&g_defaultBackend};

LightTextureBackend& backend() { return *g_backend.load(std::memory_order_acquire); }

// Before the graphics start there is no GL to call.
bool haveGL() { return g_graphics.getMaxTextureSize() > 0; }

// Each channel 0..1 of a palette index; black outside 1..215.
struct Palette
{
    double r, g, b;
};
Palette palette(uint8_t index)
{
    if (index < 1 || index > 215)
        return {0, 0, 0};
    // The index is a three-digit number in base 6, each digit a step of 51. Index 100 gives digits
    // 2, 4, 4, so 102, 204, 204 and then 0.4, 0.8, 0.8; 215 gives 1 in each channel.
    return {double(index / 36 % 6 * 51) / 255.0, double(index / 6 % 6 * 51) / 255.0, double(index % 6 * 51) / 255.0};
}

} // namespace

std::shared_ptr<Texture> LightTextureBackend::create(const Size& size)
{
    if (!haveGL()) {
        auto texture = std::make_shared<Texture>();
        texture->setupSize(size);
        return texture;
    }
    auto texture = std::make_shared<Texture>(size);
    texture->setSmooth(true);
    return texture;
}

void LightTextureBackend::resize(Texture& texture, const Size& size)
{
    // setupSize stands first so that the size is recorded even without GL; only the pixel storage
    // depends on a GL name.
    if (!texture.setupSize(size) || !haveGL() || !texture.getId())
        return;
    texture.updatePixels(nullptr);
}

void LightTextureBackend::upload(Texture& texture, const uint8_t* rgba)
{
    if (haveGL() && texture.getId())
        texture.updatePixels(rgba);
}

void computeLightMap(const Size& mapSize, uint16_t tileSize, uint32_t ambientRgba,
                     const std::vector<LightSource>& sources, const std::vector<size_t>& cellSourceStart,
                     uint8_t* out)
{
    const int w = mapSize.width(), h = mapSize.height();
    if (w <= 0 || h <= 0)
        return;
    const size_t cells = size_t(w) * size_t(h);
    for (size_t c = 0; c < cells; ++c) {
        uint8_t* p = out + c * 4;
        // Red sits in the lowest byte: ambient 0x00204080 gives 128, 64, 32. The top byte is
        // ignored and alpha is fixed at 255.
        p[0] = uint8_t(ambientRgba);
        p[1] = uint8_t(ambientRgba >> 8);
        p[2] = uint8_t(ambientRgba >> 16);
        p[3] = 255;
    }
    // A zero tile size leaves the plain ambient map and keeps the divisions below from dividing by
    // zero.
    if (tileSize == 0)
        return;
    const int ts = tileSize, half = tileSize / 2;
    const double tsd = tileSize;
    for (size_t i = 0; i < sources.size(); ++i) {
        const LightSource& s = sources[i];
        const Palette colour = palette(s.color);
        if (s.intensity == 0 || (colour.r == 0 && colour.g == 0 && colour.b == 0))
            continue; // nothing above 0 to give
        // 64 bits are needed: intensity 255 with large tiles gives a radius whose square does not
        // fit in 32.
        const int64_t radius = int64_t(s.intensity) * ts;
        const int64_t radius2 = radius * radius;
        // The cells whose centres may lie within the radius, one more each side.
        const int x0 = int(std::max<int64_t>(0, (s.pos.x - radius - half) / ts - 1));
        // With 32-pixel tiles, a source at x 48 and intensity 2, the radius is 64 and the range
        // runs from cell 0 to (48 + 64 - 16) / 32 + 1 = 4. The extra cell makes up for division
        // rounding toward zero, and the exact test below rejects what is too far. A source far
        // outside the map gives an empty range.
        const int x1 = int(std::min<int64_t>(w - 1, (s.pos.x + radius - half) / ts + 1));
        const int y0 = int(std::max<int64_t>(0, (s.pos.y - radius - half) / ts - 1));
        const int y1 = int(std::min<int64_t>(h - 1, (s.pos.y + radius - half) / ts + 1));
        for (int y = y0; y <= y1; ++y) {
            // Distances are measured to the centre of the cell, hence the half tile.
            const int64_t dy = int64_t(ts) * y + half - s.pos.y;
            const size_t row = size_t(y) * size_t(w);
            for (int x = x0; x <= x1; ++x) {
                // The start index counts the sources added before the cell was shaded, so a lower
                // index does not reach it.
                if (cellSourceStart[row + size_t(x)] > i)
                    continue;
                const int64_t dx = int64_t(ts) * x + half - s.pos.x;
                const int64_t d2 = dx * dx + dy * dy;
                if (d2 > radius2)
                    continue;
                // Light falls by 0.2 per tile and is full from five tiles inside the radius:
                // intensity 7 gives 0.8 at three tiles and 1.2, cut to 1, at one tile.
                double v = (double(s.intensity) - std::sqrt(double(d2)) / tsd) * 0.2;
                if (v < 0.01)
                    continue;
                v = std::min(v, 1.0);
                uint8_t* p = out + (row + size_t(x)) * 4;
                // Lights do not add up: the strongest one wins in each channel, and none goes
                // below the ambient. With v at most 1 the product stays within a byte; 0.4 * 0.8 *
                // 255 is stored as 81.
                p[0] = std::max(p[0], uint8_t(int(colour.r * v * 255.0)));
                p[1] = std::max(p[1], uint8_t(int(colour.g * v * 255.0)));
                p[2] = std::max(p[2], uint8_t(int(colour.b * v * 255.0)));
            }
        }
    }
}

void LightView::setTextureBackend(LightTextureBackend* backend)
{
    // Only the pointer is kept, so an installed backend must outlive its use here.
    g_backend.store(backend ? backend : &g_defaultBackend, std::memory_order_release);
}

LightView::LightView(const Size& size) : LightView(size, g_drawPool.get(DrawPoolType::LIGHT)) {}

LightView::LightView(const Size& size, DrawPool* pool) : m_pool(pool)
{
    // An invalid size has no texture to make: the first resize makes it.
    if (size.width() > 0 && size.height() > 0)
        resize(size, m_tileSize);
}

// Defined here because destroying the unique_ptr needs the complete CoordsBuffer, which the header
// only declares.
LightView::~LightView() = default;

void LightView::resize(const Size& mapSize, uint16_t tileSize)
{
    if (mapSize == m_mapSize && tileSize == m_tileSize)
        return;
    m_mapSize = mapSize;
    m_tileSize = tileSize;
    const uint16_t spriteSize = g_drawPool.getSpriteSize();
    // Tiles of 16 pixels with sprites of 32 give a scale of 0.5.
    if (m_pool && spriteSize != 0)
        m_pool->setScaleFactor(float(tileSize) / float(spriteSize));
    // A size with a side of zero or less counts as no cells, which empties the buffers and ends
    // the resize before a texture is asked for.
    const size_t cells = mapSize.width() > 0 && mapSize.height() > 0 ? size_t(mapSize.width()) * mapSize.height() : 0;
    m_cellSourceStart.resize(cells, 0);
    m_sources.clear();
    m_sourcesAtShade = 0;
    m_pixels[0].resize(cells * 4, 0);
    // The handed-over buffer may be under upload: the old frame is dropped.
    if (m_pool)
        m_pool->lockHandOver();
    m_pixels[1].resize(cells * 4, 0);
    m_handedSize = mapSize;
    m_pendingUpload.store(false, std::memory_order_relaxed);
    if (m_pool)
        m_pool->unlockHandOver();
    // Makes the next draw compute even if its hash equals the last one, since the buffers no
    // longer hold that frame.
    m_computed = false;
    if (cells == 0)
        return;

    const std::weak_ptr<LightView> weak = std::static_pointer_cast<LightView>(weak_from_this().lock());
    if (weak.expired()) {
        // Not held by a shared pointer yet (the constructor): the texture
        // comes with the first upload.
        return;
    }
    // The size is captured by value because the event runs later, when m_mapSize may have changed
    // again.
    g_renderDispatcher.addEvent([weak, mapSize] {
        if (const auto self = weak.lock())
            self->ensureTexture(mapSize);
    });
}

void LightView::setGlobalLight(const Light& light)
{
    m_isDark = light.intensity < 250;
    m_globalColor = Color::from8bit(light.color, float(light.intensity) / 255.0f);
}

bool LightView::isEnabled() const { return m_pool && m_pool->isEnabled(); }

void LightView::setEnabled(bool enabled)
{
    if (m_pool)
        m_pool->setEnable(enabled);
}

void LightView::addLightSource(const Point& pos, const Light& light, float brightness)
{
    if (!m_isDark || light.intensity == 0)
        return;
    // A source added before the last shade may not reach where this one
    // does (a lamp on a roof above a torch): it neither merges nor repeats.
    if (m_sources.size() > m_sourcesAtShade && m_sources.back().pos == pos && m_sources.back().color == light.color) {
        // Keeping the larger intensity loses nothing: at the same point and colour its light is at
        // least as strong in every cell, and the map keeps the maximum anyway.
        m_sources.back().intensity = std::max(m_sources.back().intensity, light.intensity);
        return;
    }
    float opacity = 1.0f;
    if (m_pool) {
        opacity = m_pool->getCurrentState().opacity;
        uint64_t key = uint64_t((int64_t(pos.x) + 105) * 15 + pos.y);
        poolhash::combine(key, light.intensity);
        poolhash::combine(key, light.color);
        // The count sets a source after a shade apart from the same one before it. Without it the
        // tracker would drop the second as a repeat, though the two reach different cells.
        if (m_sourcesAtShade != 0)
            poolhash::combine(key, uint64_t(m_sourcesAtShade));
        if (opacity < 1.0f) {
            const float o = opacity == 0.0f ? 0.0f : opacity; // -0 hashes as 0
            poolhash::combine(key, o);
        }
        if (!m_pool->getHashTracker().put(key))
            return;
    }
    m_sources.push_back({light.intensity, light.color, pos, std::min(opacity, brightness)});
}

void LightView::markShade(const Point& pos)
{
    // Each axis apart: a point past the row's end is outside the map, not in
    // the next row.
    if (m_tileSize == 0 || pos.x < 0 || pos.y < 0)
        return;
    // With 32-pixel tiles, point (70, 40) lies in cell (2, 1); in a map 15 cells wide that is
    // index 17.
    const int x = pos.x / m_tileSize, y = pos.y / m_tileSize;
    if (x >= m_mapSize.width() || y >= m_mapSize.height())
        return;
    // The current count is the index the next source will get: after three sources the cell starts
    // at 3, so sources 0 to 2 are skipped there.
    m_cellSourceStart[size_t(y) * size_t(m_mapSize.width()) + size_t(x)] = m_sources.size();
    m_sourcesAtShade = m_sources.size();
}

void LightView::clearSources()
{
    m_sources.clear();
    m_sourcesAtShade = 0;
    std::fill(m_cellSourceStart.begin(), m_cellSourceStart.end(), 0);
}

void LightView::draw(const Rect& dest, const Rect& src)
{
    // Without a pool there is no hash to compare, so each draw computes.
    bool changed = true;
    if (m_pool) {
        FrameHashTracker& hash = m_pool->getHashTracker();
        // The view offset and the ambient colour are in no source key, so they are folded in here;
        // otherwise a change in them alone would leave the old map in place.
        hash.fold(poolhash::point(src.left(), src.top()));
        hash.fold(m_globalColor.rgba());
        // Compared with the hash of our last computation rather than the
        // tracker's previous frame: the pool's frame start resets it too.
        changed = !m_computed || hash.getCurrent() != m_lastHash;
        m_lastHash = hash.getCurrent();
    }
    if (changed && !m_pixels[0].empty()) {
        computeLightMap(m_mapSize, m_tileSize, m_globalColor.rgba(), m_sources, m_cellSourceStart,
                        m_pixels[0].data());
        m_computed = true;
        if (m_pool)
            m_pool->lockHandOver();
        // Swapping avoids a copy under the lock. The buffer that comes back holds an older frame,
        // but the next computation first writes the ambient into each cell.
        m_pixels[0].swap(m_pixels[1]);
        m_handedSize = m_mapSize;
        // If the previous frame is still waiting, this one replaces it and the older is not
        // uploaded.
        m_pendingUpload.store(true, std::memory_order_release);
        if (m_pool)
            m_pool->unlockHandOver();
    }

    DrawPool* pool = DrawPoolManager::isValid() ? g_drawPool.getCurrentPool() : m_pool;
    if (!pool)
        return;
    const std::weak_ptr<LightView> weak = std::static_pointer_cast<LightView>(weak_from_this().lock());
    // Copied for the action, which must not read m_tileSize: the recording side may change it in
    // the meantime.
    const uint16_t tileSize = m_tileSize;
    // The view may be gone by the time the frame is drawn: then nothing is.
    pool->addAction([weak, dest, src, tileSize] {
        if (const auto self = weak.lock())
            self->drawAction(dest, src, tileSize);
    });
}

void LightView::ensureTexture(const Size& size)
{
    if (!m_lightTexture)
        m_lightTexture = backend().create(size);
    else if (m_lightTexture->getSize() != size)
        backend().resize(*m_lightTexture, size);
}

void LightView::upload()
{
    // Checked first without the lock, so an unchanged frame costs no locking. The second check
    // under the lock is needed because a resize may have withdrawn the frame in between.
    if (!m_pendingUpload.load(std::memory_order_acquire))
        return;
    if (m_pool)
        m_pool->lockHandOver();
    if (m_pendingUpload.load(std::memory_order_relaxed) && !m_pixels[1].empty()) {
        // The texture follows the buffer: a resize posted later than the
        // frame computed at the new size does not matter.
        ensureTexture(m_handedSize);
        // Runs under the lock, so the recording side cannot swap or resize the buffer while it is
        // read.
        backend().upload(*m_lightTexture, m_pixels[1].data());
    }
    m_pendingUpload.store(false, std::memory_order_relaxed);
    if (m_pool)
        m_pool->unlockHandOver();
}

void LightView::drawAction(const Rect& dest, const Rect& src, uint16_t tileSize)
{
    // Comes before the null test because the first upload may be what creates the texture.
    upload();
    if (!m_lightTexture || tileSize == 0)
        return;
    // The quad is kept between frames and rebuilt only when a rectangle or the tile size differs.
    if (!m_coords || dest != m_dest || src != m_src || tileSize != m_coordsTileSize) {
        m_dest = dest;
        m_src = src;
        m_coordsTileSize = tileSize;
        m_coords = std::make_unique<CoordsBuffer>();
        m_coords->addRect(dest);
        const float ts = tileSize;
        const float l = float(src.left()) / ts, t = float(src.top()) / ts;
        // right() and bottom() are the last pixels inside, hence the + 1: a src from 0 to 479 with
        // 32-pixel tiles spans texels 0 to 15. The coordinates are in cells, listed as two
        // triangles that share a diagonal.
        const float r = float(src.right() + 1) / ts, b = float(src.bottom() + 1) / ts;
        const float coords[] = {l, t, r, t, l, b, l, b, r, t, r, b};
        m_coords->appendTextureCoords(coords, 12);
    }
    PainterTarget& painter = g_drawPool.getPainterTarget();
    painter.setCompositionMode(CompositionMode::Multiply);
    painter.setTransformMatrix(Matrix3());
    // White leaves the texel as it is, so the map alone decides how far the scene is darkened.
    painter.setColor(Color::white);
    painter.setTexture(m_lightTexture->getId(), m_lightTexture->getTransformMatrixId());
    painter.drawCoords(*m_coords, GlTriangles);
}
