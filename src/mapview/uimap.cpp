/*
 * Fits a map view into the widget and records the map's pools. The zoom is the number of tile
 * rows; from it and a ratio come the columns. With the aspect ratio kept, the dimension shapes the
 * map rectangle; otherwise the rectangle shapes the dimension, unless the visible range is
 * limited. updateVisibleDimension and updateMapRect call each other under opposite values of
 * m_keepAspectRatio, which is what stops them from recursing. The interface pool leaves a
 * transparent hole where the map shows.
 */
#include "mapview/uimap.h"

#include <GL/glew.h>

#include <algorithm>

#include "base/window/platformwindow.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/mouse.h"
#include "lua/luacallfield.h"
#include "lua/luagamevalues.h"
#include "markup/qvml.h"
#include "world/gameconfig.h"
#include "world/map/map.h"

namespace {

void glBlending(bool enable)
{
    if (enable)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
}

// A script may hand any size: a side of 0 or less leaves the ratio as it was.
void takeRatio(const Size& dimension, float& ratio)
{
    if (dimension.width() > 0 && dimension.height() > 0)
        ratio = float(dimension.width()) / float(dimension.height());
}

// trunc(zoom x ratio), kept within the 16-bit range of a dimension.
int columns(uint16_t zoom, float ratio)
{
    const float value = float(zoom) * ratio;
    // The range is checked before the conversion, since converting a float that does not fit an
    // int is undefined. NaN fails both comparisons and gives 0 too. A zoom of 11 at ratio 1.5 is
    // 16.5, hence 16.
    return value >= 0.0f && value <= 65535.0f ? int(value) : 0;
}

} // namespace

std::atomic<UIMap::BlendSwitch> UIMap::s_blendSwitch{glBlending};

void UIMap::setBlendSwitch(BlendSwitch blendSwitch) { s_blendSwitch.store(blendSwitch ? blendSwitch : glBlending); }

UIMap::UIMap() : m_mapView(std::make_shared<MapView>())
{
    setDraggable(true);
    const Size& dimension = m_mapView->getVisibleDimension();
    takeRatio(dimension, m_aspectRatio);
    // A view that refused its first dimension has none: no zoom either.
    m_zoom = uint16_t(std::max(dimension.height(), 0));
    // One pixel rather than nothing, so the rectangle has a usable ratio before the first geometry
    // arrives.
    m_mapRect = Rect(0, 0, 1, 1);
    g_map.addMapView(m_mapView);
}

UIMap::~UIMap()
{
    // The map is told first, while m_mapView still names the view to remove.
    g_map.removeMapView(m_mapView);
    m_mapView.reset();
}

// ---- zoom and dimensions ----

bool UIMap::zoomIn()
{
    // Steps by two, or by one when two would pass the limit: with a limit of 3, zoom 4 goes to 3,
    // and zoom 3 is refused. zoomOut mirrors this.
    const int step = m_zoom - 2 >= m_maxZoomIn ? 2 : 1;
    if (m_zoom - step < m_maxZoomIn)
        return false;
    const uint16_t oldZoom = m_zoom;
    m_zoom = uint16_t(m_zoom - step);
    // The dimension is brought up to date before the script hears of the zoom, so its handler
    // finds the new one.
    updateVisibleDimension();
    onZoomChange(m_zoom, oldZoom);
    return true;
}

bool UIMap::zoomOut()
{
    const int step = m_zoom + 2 <= m_maxZoomOut ? 2 : 1;
    if (m_zoom + step > m_maxZoomOut)
        return false;
    const uint16_t oldZoom = m_zoom;
    m_zoom = uint16_t(m_zoom + step);
    updateVisibleDimension();
    onZoomChange(m_zoom, oldZoom);
    return true;
}

bool UIMap::setZoom(int zoom)
{
    // The limits apply before the narrowing to 16 bits, where 70000 would wrap to 4464. Unlike the
    // zoom steps, this raises no onZoomChange.
    if (zoom > m_maxZoomOut)
        zoom = m_maxZoomOut;
    else if (zoom < m_maxZoomIn)
        zoom = m_maxZoomIn;
    m_zoom = uint16_t(zoom);
    updateVisibleDimension();
    return false;
}

void UIMap::onZoomChange(uint16_t zoom, uint16_t oldZoom) { callLuaField("onZoomChange", zoom, oldZoom); }

// m_zoom is left alone, so the next updateVisibleDimension replaces this size with one worked out
// from the zoom.
void UIMap::setVisibleDimension(const Size& dimension)
{
    m_mapView->setVisibleDimension(dimension);
    takeRatio(dimension, m_aspectRatio);
    if (m_keepAspectRatio)
        updateMapRect();
}

void UIMap::setKeepAspectRatio(bool enable)
{
    m_keepAspectRatio = enable;
    // Freezes the shape shown at this moment; the stored ratio may be older than the view's
    // present dimension.
    if (enable)
        takeRatio(m_mapView->getVisibleDimension(), m_aspectRatio);
    updateMapRect();
}

void UIMap::setLimitVisibleRange(bool limit)
{
    m_limitVisibleRange = limit;
    updateVisibleDimension();
}

void UIMap::setLimitVisibleDimension(bool enable)
{
    m_mapView->setLimitVisibleDimension(enable);
    updateVisibleDimension();
}

void UIMap::setDrawViewportEdge(bool enable)
{
    m_mapView->setDrawViewportEdge(enable);
    updateVisibleDimension();
}

void UIMap::updateVisibleDimension()
{
    float ratio = m_aspectRatio;
    // The map rectangle's own ratio counts only when neither the range limit nor the kept aspect
    // ratio asks for the stored one. The isEmpty check keeps a height of 0 out of the division.
    if (!m_limitVisibleRange && !m_mapRect.isEmpty() && !m_keepAspectRatio)
        ratio = float(m_mapRect.width()) / float(m_mapRect.height());

    // Both sides are made odd so that one tile is the middle one. Zoom 11 in an 800 x 400
    // rectangle has ratio 2, giving 22 columns, raised to 23, by 11 rows.
    int width = columns(m_zoom, ratio);
    if (width % 2 == 0)
        ++width;
    int height = m_zoom;
    if (height % 2 == 0)
        ++height;
    m_mapView->setVisibleDimension(Size(width, height));

    if (m_keepAspectRatio)
        updateMapRect();
}

void UIMap::updateMapRect()
{
    // Less one pixel on every side: the border goes there.
    const Rect padding = getPaddingRect();
    // Right and bottom are inclusive: padding from 0 to 99 is 100 pixels wide and leaves a width
    // of 98. Centring below then gives left = 49 - 48 = 1, so pixels 0 and 99 stay free.
    int height = padding.bottom() - padding.top() - 1;
    int width = padding.right() - padding.left() - 1;

    if (m_keepAspectRatio) {
        const int vw = columns(m_zoom, m_aspectRatio);
        const int vh = m_zoom;
        if (vw != 0 && vh != 0) {
            // Tries the full height first and falls back to the full width. At 22 x 11 tiles, a
            // space of 600 x 400 would need 800 across, so the height becomes 300; a space of 600
            // x 200 keeps its height and narrows to 400. Multiplying before dividing keeps the
            // integer precision.
            const int fitted = height * vw / vh;
            if (fitted > width) {
                height = vh * width / vw;
            } else {
                width = fitted;
            }
        }
    }

    const int left = (padding.left() + padding.right()) / 2 - (width - 1) / 2;
    const int top = (padding.top() + padding.bottom()) / 2 - (height - 1) / 2;
    m_mapRect = Rect(left, top, width, height);

    const float density = m_mapView->window().getDisplayDensity();
    const int fbLeft = int(float(left) * density);
    const int fbTop = int(float(top) * density);
    // This constructor takes inclusive corners, hence the -1. At density 2, left 1 and width 98
    // become 2 to 197, which is 196 pixels.
    m_framebufferRect = Rect(Point(fbLeft, fbTop), Point(fbLeft - 1 + int(float(width) * density),
                                                          fbTop - 1 + int(float(height) * density)));

    if (!m_keepAspectRatio)
        updateVisibleDimension();
}

// ---- positions ----

bool UIMap::isInRange(const Position& position) const
{
    const Position camera = m_mapView->getCameraPosition();
    if (position.z != camera.z)
        return false;
    const AwareRange& range = m_mapView->getDrawInfo().awareRange;
    // The differences wrap as 16-bit values: a range of 0 reaches far instead of below.
    const int left = uint16_t(range.left - 1), right = uint16_t(range.right - 2);
    const int top = uint16_t(range.top - 1), bottom = uint16_t(range.bottom - 2);
    // The bounds lie inside the aware range: left 8 and right 9 both come to 7, so x may differ
    // from the camera's by up to 7 either way.
    return camera.x - left <= position.x && position.x <= camera.x + right && camera.y - top <= position.y &&
           position.y <= camera.y + bottom;
}

TilePtr UIMap::getTile(const Point& mousePos) const { return m_mapView->getTopTile(m_mapView->getPosition(mousePos)); }

// ---- drawing ----

void UIMap::draw(DrawPoolType type)
{
    if (!g_map.isDescriptionReady())
        return;
    MapView& view = *m_mapView;
    const MapDrawInfo& info = view.getDrawInfo();
    switch (type) {
        case DrawPoolType::MAP: {
            const Color clear = view.getCameraPosition().z == g_gameConfig.getMapSeaFloor()
                                    ? Color(uint8_t(39), uint8_t(76), uint8_t(165), uint8_t(255))
                                    : Color::black;
            g_drawPool.preDraw(
                type, [&view] { view.drawFloor(); }, [&view] { view.registerEvents(); }, info.rect, info.srcRect,
                clear);
            // The overlay pool is prepared along with the map's and gets no draw function here;
            // calling draw with its own type does nothing.
            g_drawPool.preDraw(DrawPoolType::CREATURE_OVERLAY, nullptr, nullptr, Rect(), Rect(), Color::alpha);
            break;
        }
        case DrawPoolType::LIGHT:
            g_drawPool.preDraw(
                type,
                [&view, &info] {
                    // The order matters: last frame's sources go first, drawLights gathers the new
                    // ones, and only then is the light view drawn from them.
                    view.getLightView()->clearSources();
                    view.drawLights();
                    view.getLightView()->draw(info.rect, info.srcRect);
                },
                nullptr, Rect(), Rect(), Color::alpha);
            break;
        case DrawPoolType::FOREGROUND_MAP:
            g_drawPool.preDraw(
                type, [this, &view] { view.drawForeground(m_framebufferRect); }, nullptr, Rect(), Rect(),
                Color::alpha);
            break;
        default:
            break;
    }
}

// updateMapRect only stores the framebuffer rectangle; the view learns of it here.
void UIMap::updateMapViewRect() { m_mapView->updateRect(m_framebufferRect); }

void UIMap::drawSelf(DrawPoolType drawPane)
{
    UIWidget::drawSelf(drawPane);
    if (drawPane != DrawPoolType::FOREGROUND_UI)
        return;

    // The border falls on the pixel that updateMapRect left free around the map.
    g_drawPool.addBoundingRect(m_mapRect.expanded(1), Color::black, 1);

    // The interface frame is cleared over the map so that the map pools show through.
    DrawPool* pool = g_drawPool.getCurrentPool();
    // With blending on, a fully transparent fill would leave the pixels as they were; with it off,
    // they are overwritten. The switches are recorded as actions because the fill is also drawn
    // later, and they must enclose it, or whatever follows would be drawn unblended.
    pool->addAction([] { s_blendSwitch.load()(false); });
    g_drawPool.addFilledRect(m_mapRect, Color::alpha);
    pool->addAction([] { s_blendSwitch.load()(true); });
}

// ---- style, geometry and mouse ----

void UIMap::onStyleApply(const std::string& styleName, const QVMLNodePtr& styleNode)
{
    UIWidget::onStyleApply(styleName, styleNode);
    for (const QVMLNodePtr& node : styleNode->children())
        if (node->tag() == "draw-lights")
            setDrawLights(node->value<bool>());
}

void UIMap::onGeometryChange(const Rect& oldRect, const Rect& newRect)
{
    UIWidget::onGeometryChange(oldRect, newRect);
    updateMapRect();
}

void UIMap::onHoverChange(bool hovered)
{
    UIWidget::onHoverChange(hovered);
    if (!hovered)
        restoreDefaultCursor();
}

bool UIMap::onMouseMove(const Point& mousePos, const Point& mouseMoved)
{
    const Position position = getPosition(mousePos);
    // Off the map there is no tile to point at: the cursor goes back, and the base class does not
    // get the move.
    if (!position.isValid()) {
        if (isHovered())
            restoreDefaultCursor();
        return false;
    }
    // The cursor is worked out again only when the hovered tile changes, not for every pixel moved
    // within it.
    if (isHovered() && position != m_mapView->getHoverPosition()) {
        m_mapView->updateCursor(position);
        m_mapView->setHoverPosition(position);
    }
    return UIWidget::onMouseMove(mousePos, mouseMoved);
}

void UIMap::restoreDefaultCursor() const
{
    // A cursor set through g_mouse by something else is left in place.
    if (!m_mapView->isCursorAnimations() || g_mouse.isCursorChanged())
        return;
    PlatformWindow& window = m_mapView->window();
    const int id = g_mouse.getCursorId("default");
    // A negative id means no "default" cursor is registered, so the window's own one is restored.
    if (id >= 0)
        window.setMouseCursor(id);
    else
        window.restoreMouseCursor();
}
