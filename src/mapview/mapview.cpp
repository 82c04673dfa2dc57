/*
 * Derives the geometry of a map view from the number of tiles to show. setVisibleDimension checks
 * the request, and updateGeometry turns it into scale factor, tile size, frame buffer size, aware
 * range and a viewport for each direction, or refuses it and leaves the old geometry. Work on the
 * frame buffer is posted to g_renderDispatcher; those events capture plain values and look the
 * pool up again, so they do not depend on the view still existing.
 */
#include "mapview/mapview.h"

#include <algorithm>

#include "base/core/dispatcher.h"
#include "base/core/threadpool.h"
#include "base/log/logger.h"
#include "base/window/platformwindow.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/graphics.h"
#include "graphics/paintershaderprogram.h"
#include "graphics/texture.h"
#include "world/creatures/creature.h"
#include "world/gameconfig.h"
#include "world/map/map.h"
#include "world/tiles/tile.h"

namespace {

// Viewport counts grow past the aware range by up to two squares; at the
// largest range they stop at 255 rather than wrap to nothing.
uint8_t saturated(int value) { return uint8_t(std::clamp(value, 0, 255)); }

// The same reach on opposite sides: square(9, 7) reaches 9 tiles left and right and 7 up and down.
AwareRange square(int horizontal, int vertical)
{
    return {saturated(horizontal), saturated(vertical), saturated(horizontal), saturated(vertical)};
}

} // namespace

// m_threadFloors takes its size from m_floors, so m_floors must stay declared before it in the
// class. Floors run from 0 to the highest z, hence the + 1. The first geometry is set in the body
// because updateGeometry already uses m_lightView and m_pool.
MapView::MapView()
    : m_floors(size_t(g_gameConfig.getMapMaxZ()) + 1),
      m_threadFloors(g_threadPool.size(), std::vector<FloorCache>(m_floors.size())),
      m_mapShader(std::make_shared<MapShader>()), m_lightView(std::make_shared<LightView>()), m_pool(g_drawPool.get(DrawPoolType::MAP))
{
    setVisibleDimension(Size(15, 11));
}

// Releases the references in a fixed order, before the members' own destructors run. Resetting
// m_mapShader gives up only the view's share; callbacks that hold the state keep it alive.
MapView::~MapView()
{
    m_crosshairTexture.reset();
    m_selectedTile.reset();
    m_followingCreature.reset();
    m_lightView.reset();
    m_mapShader.reset();
    m_foregroundTiles.clear();
    m_threadFloors.clear();
    m_floors.clear();
}

PlatformWindow& MapView::window() const { return m_window ? *m_window : g_window; }

int MapView::getMaxTextureSize() const { return g_graphics.getMaxTextureSize(); }

void MapView::setVisibleDimension(const Size& dimension)
{
    if (dimension == m_visibleDimension)
        return;
    // Odd sides leave one tile exactly in the middle.
    if (dimension.width() % 2 == 0 || dimension.height() % 2 == 0) {
        g_logger.traceError("visible dimension must be odd");
        return;
    }
    if (dimension.width() < 3 || dimension.height() < 3) {
        g_logger.traceError("reach max zoom in");
        return;
    }

    // Kept aside so that a refused geometry leaves the flag as it was.
    bool useViewportEdge = m_drawViewportEdge;
    // With an aware range of 8 and 6, 15 x 11 fits within 16 x 12, while 17 x 13 goes beyond it: a
    // limited view then ignores the request without a log entry, and another one turns the
    // viewport edge on.
    const AwareRange& aware = g_map.getAwareRange();
    if (dimension.width() > aware.left * 2 || dimension.height() > aware.top * 2) {
        if (m_limitVisibleDimension)
            return;
        useViewportEdge = true;
    }
    if (updateGeometry(dimension))
        m_useViewportEdge = useViewportEdge;
}

// Every check comes before the first member is written, so a false return keeps the previous
// geometry whole.
bool MapView::updateGeometry(const Size& dimension)
{
    float scaleFactor = m_antiAliasingMode == Plx::ANTIALIASING_SMOOTH_RETRO ? 2.0f : 1.0f;
    // Halves the scale until the longer side, halved along with it, is at most 100. A side of 201
    // gives 100 after one step, so the scale is 0.5; 450 goes through 225 and 112 to 56, so it is
    // 0.125.
    for (int d = std::max(dimension.width(), dimension.height()); d > 100; d /= 2)
        scaleFactor /= 2;

    const auto tileSize = uint16_t(g_gameConfig.getSpriteSize() * scaleFactor);
    // For 15 x 11 with tiles of 32 this gives 18 x 14 tiles and a frame of 576 x 448. The virtual
    // centre is then (8, 6), and m_rectDimension ends at (575, 447) because its corners are
    // inclusive.
    const Size drawDimension = dimension + 3;
    const Size frameSize(tileSize * drawDimension.width(), tileSize * drawDimension.height());

    // Before the graphics start the limit is not known (-1): nothing is refused then.
    const int maxTextureSize = getMaxTextureSize();
    if (maxTextureSize > 0 && (frameSize.width() > maxTextureSize || frameSize.height() > maxTextureSize)) {
        g_logger.traceError("reached max zoom out");
        return false;
    }

    m_largeView = std::max(dimension.width(), dimension.height()) > 115;
    if (m_pool) {
        m_pool->setGroupByState(m_largeView);
        m_pool->setScaleFactor(scaleFactor);
    }
    m_placement.scaleFactor = scaleFactor;
    m_visibleDimension = dimension;
    m_drawDimension = drawDimension;
    m_tileSize = tileSize;
    m_virtualCenterOffset = Point(drawDimension.width() / 2 - 1, drawDimension.height() / 2 - 1);
    m_rectDimension = Rect(Point(0, 0), Point(frameSize.width() - 1, frameSize.height() - 1));

    const AwareRange& mapAware = g_map.getAwareRange();
    if (m_lightView->isEnabled())
        m_lightView->resize(lightMapSize(), tileSize);

    // The pool's frame buffer is the drawing loop's; the pool may be gone by then.
    g_renderDispatcher.addEvent([frameSize] {
        if (DrawPool* pool = g_drawPool.get(DrawPoolType::MAP))
            pool->resize(frameSize);
    });

    // An odd dimension plus 3 is even, so the centre has one more tile to its right and below: 18
    // tiles are 8, the centre and 9. The map's own range caps left and top.
    AwareRange& aware = m_placement.awareRange;
    aware.left = uint8_t(std::min<int>(drawDimension.width() / 2 - 1, mapAware.left));
    aware.top = uint8_t(std::min<int>(drawDimension.height() / 2 - 1, mapAware.top));
    aware.right = saturated(aware.left + 1);
    aware.bottom = saturated(aware.top + 1);

    // Extra squares by walking direction. With 8 and 6, north and south get 9 and 7, east and west
    // 10 and 6, diagonals 10 and 7, and standing still keeps 8 and 6.
    const int l = aware.left, t = aware.top;
    m_viewportDirection[Plx::North] = m_viewportDirection[Plx::South] = square(l + 1, t + 1);
    m_viewportDirection[Plx::East] = m_viewportDirection[Plx::West] = square(l + 2, t);
    for (const Plx::Direction diagonal : {Plx::NorthEast, Plx::SouthEast, Plx::SouthWest, Plx::NorthWest})
        m_viewportDirection[diagonal] = square(l + 2, t + 1);
    m_viewportDirection[Plx::InvalidDirection] = square(l, t);
    m_viewport = m_viewportDirection[Plx::InvalidDirection];

    m_mustUpdateVisibleTilesCache = true;
    m_mustUpdateVisibleCreaturesCache = true;
    return true;
}

// The mode is stored first because updateGeometry reads it for the scale factor. updateGeometry is
// called directly, since setVisibleDimension would return at once for an unchanged dimension.
void MapView::setAntiAliasingMode(Plx::AntialiasingMode mode)
{
    m_antiAliasingMode = mode;
    // Smoothing drops the frame buffer's texture; the resize that the
    // geometry posts next builds it with the new filtering.
    const bool smooth = mode != Plx::ANTIALIASING_DISABLED;
    g_renderDispatcher.addEvent([smooth] {
        if (DrawPool* pool = g_drawPool.get(DrawPoolType::MAP))
            if (const FrameBufferPtr& frameBuffer = pool->getPoolFrameBuffer())
                frameBuffer->setSmooth(smooth);
    });
    // A dimension cleared for the next setVisibleDimension has no geometry to redo.
    if (m_visibleDimension.width() >= 3 && m_visibleDimension.height() >= 3)
        updateGeometry(m_visibleDimension);
}

void MapView::setMinimumAmbientLight(float intensity)
{
    m_minimumAmbientLight = intensity;
    updateLight();
}

void MapView::setShadowFloorIntensity(float intensity)
{
    m_shadowFloorIntensity = intensity;
    updateLight();
}

// The zero size gets the next setVisibleDimension past its equality check even for the dimension
// used before, and that call takes up the new flag. Until then the stored tile size and ranges
// stay as they were.
void MapView::setDrawViewportEdge(bool enable)
{
    m_drawViewportEdge = enable;
    m_visibleDimension = Size(0, 0);
}
