/*
 * Draws the map around a camera position and keeps pinned children in step with it. Zoom and
 * camera changes follow one path: store the new state, run the layout, then raise the Lua event.
 * The layout's position anchors ask getTileRect, which reads that same camera and scale, so the
 * state has to be stored before the layout runs. Anchoring calls first go through mapLayout, which
 * installs the map layout where it may; where it may not, they do nothing.
 */
#include "mapview/uiminimap.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "graphics/drawpoolmanager.h"
#include "lua/luacallfield.h"
#include "lua/luagamevalues.h"
#include "markup/qvml.h"
#include "world/minimap/minimap.h"
#include "world/minimap/satellitemap.h"

UIMinimap::UIMinimap() : m_mapLayout(std::make_shared<UIMapAnchorLayout>(nullptr)) {}

// ---- zoom and camera ----

bool UIMinimap::setZoom(int zoom)
{
    // Success without a layout pass or an event, even if the limits have since moved past the
    // current zoom.
    if (zoom == m_zoom)
        return true;
    if (zoom < m_minZoom || zoom > m_maxZoom)
        return false;
    const int oldZoom = m_zoom;
    m_zoom = int8_t(zoom);
    // Two to the power of the zoom: 3 gives 8.0, 0 gives 1.0 and -2 gives 0.25.
    m_scale = std::ldexp(1.0f, zoom);
    layoutChildren();
    onZoomChange(zoom, oldZoom);
    return true;
}

void UIMinimap::setCameraPosition(const Position& position)
{
    if (position == m_cameraPosition)
        return;
    const Position oldPosition = m_cameraPosition;
    m_cameraPosition = position;
    layoutChildren();
    onCameraPositionChange(position, oldPosition);
}

bool UIMinimap::floorUp()
{
    // The step is tried on a copy, so a refused one leaves the camera and the children alone.
    Position position = m_cameraPosition;
    if (!position.floorUp())
        return false;
    setCameraPosition(position);
    return true;
}

bool UIMinimap::floorDown()
{
    Position position = m_cameraPosition;
    if (!position.floorDown())
        return false;
    setCameraPosition(position);
    return true;
}

void UIMinimap::layoutChildren()
{
    if (const UILayoutPtr layout = getLayout())
        layout->update();
}

void UIMinimap::onZoomChange(int zoom, int oldZoom) { callLuaField("onZoomChange", zoom, oldZoom); }

void UIMinimap::onCameraPositionChange(const Position& position, const Position& oldPosition)
{
    callLuaField("onCameraPositionChange", position, oldPosition);
}

// ---- squares on the screen ----

Point UIMinimap::getTilePoint(const Position& position) const
{
    return g_minimap.getTilePoint(position, getPaddingRect(), m_cameraPosition, m_scale);
}

Rect UIMinimap::getTileRect(const Position& position) const
{
    return g_minimap.getTileRect(position, getPaddingRect(), m_cameraPosition, m_scale);
}

Position UIMinimap::getTilePosition(const Point& point) const
{
    return g_minimap.getTilePosition(point, getPaddingRect(), m_cameraPosition, m_scale);
}

// ---- anchors ----

UIMapAnchorLayoutPtr UIMinimap::mapLayout()
{
    const UILayoutPtr layout = getLayout();
    if (layout == m_mapLayout)
        return m_mapLayout;
    if (isDestroyed())
        return nullptr;
    // An exact type test: a layout of a class derived from UIAnchorLayout is left in place, and so
    // is a plain anchor layout that came from the style.
    if (layout && (typeid(*layout) != typeid(UIAnchorLayout) || layout == m_styleLayout.lock()))
        return nullptr;
    // The anchor layout that addChild made on its own: its anchors move over.
    if (layout) {
        // The type test above makes this cast valid. The anchor objects themselves are handed to
        // the new layout, not rebuilt, while the old layout is still installed.
        const auto& anchors = static_cast<const UIAnchorLayout&>(*layout);
        for (const UIWidgetPtr& child : children())
            if (const UIAnchorGroupPtr group = anchors.getAnchorGroup(child))
                for (const UIAnchorPtr& anchor : group->getAnchors())
                    m_mapLayout->addAnchor(child, anchor);
    }
    setLayout(m_mapLayout);
    // The anchors were added before the layout belonged to this widget, so one more pass is run
    // now that it does.
    m_mapLayout->update();
    return m_mapLayout;
}

void UIMinimap::anchorPosition(const UIWidgetPtr& anchoredWidget, Fw::AnchorEdge anchoredEdge,
                               const Position& hookedPosition, Fw::AnchorEdge hookedEdge)
{
    if (const UIMapAnchorLayoutPtr layout = mapLayout())
        layout->addPositionAnchor(anchoredWidget, anchoredEdge, hookedPosition, hookedEdge);
}

void UIMinimap::fillPosition(const UIWidgetPtr& anchoredWidget, const Position& hookedPosition)
{
    if (const UIMapAnchorLayoutPtr layout = mapLayout())
        layout->fillPosition(anchoredWidget, hookedPosition);
}

void UIMinimap::centerInPosition(const UIWidgetPtr& anchoredWidget, const Position& hookedPosition)
{
    if (const UIMapAnchorLayoutPtr layout = mapLayout())
        layout->centerInPosition(anchoredWidget, hookedPosition);
}

// ---- settings ----

void UIMinimap::setSatelliteMode(bool enable)
{
    if (enable == m_satelliteMode)
        return;
    m_satelliteMode = enable;
    repaint();
}

void UIMinimap::setUseStaticMinimap(bool enable)
{
    if (enable == m_useStaticMinimap)
        return;
    m_useStaticMinimap = enable;
    repaint();
}

void UIMinimap::setFloorSeparatorOpacity(float opacity)
{
    // Clamped before the comparison, so asking for 1.5 while the opacity is 1.0 changes nothing
    // and causes no repaint.
    opacity = std::clamp(opacity, 0.0f, 1.0f);
    if (opacity == m_floorSeparatorOpacity)
        return;
    m_floorSeparatorOpacity = opacity;
    repaint();
}

void UIMinimap::onStyleApply(const std::string& styleName, const QVMLNodePtr& styleNode)
{
    // Installed before the base keys: the children a style builds find it,
    // and a "layout" key still replaces it.
    mapLayout();
    const UILayoutPtr before = getLayout();
    UIWidget::onStyleApply(styleName, styleNode);
    // A changed pointer means the base keys set a layout; remembering it stops mapLayout from
    // replacing it later. The weak reference does not keep that layout alive.
    if (getLayout() != before)
        m_styleLayout = getLayout();
    // Keys act in the order written: with the default maximum of 5, a zoom of 6 is refused unless
    // a larger max-zoom stands before it.
    for (const QVMLNodePtr& node : styleNode->children()) {
        if (node->tag() == "zoom")
            setZoom(node->value<int>());
        else if (node->tag() == "max-zoom")
            setMaxZoom(int8_t(node->value<int>()));
        else if (node->tag() == "min-zoom")
            setMixZoom(int8_t(node->value<int>()));
    }
}

// ---- drawing ----

void UIMinimap::drawSelf(DrawPoolType drawPane)
{
    UIWidget::drawSelf(drawPane);
    if (drawPane != DrawPoolType::FOREGROUND_UI)
        return;
    const Rect rect = getPaddingRect();
    const int floor = m_cameraPosition.z;
    // The first two sources need both their switch and data for this floor; otherwise the choice
    // falls through to the next. With both switches on, the satellite view is tried first, and
    // g_minimap is the fallback that needs neither.
    if (m_satelliteMode && g_satelliteMap.hasChunksForView(floor))
        g_satelliteMap.draw(rect, m_cameraPosition, m_scale, getColor(), m_floorSeparatorOpacity);
    else if (m_useStaticMinimap && g_satelliteMap.hasMinimapChunksForFloor(floor))
        g_satelliteMap.drawMinimapChunks(rect, m_cameraPosition, m_scale, getColor());
    else
        g_minimap.draw(rect, m_cameraPosition, m_scale, getColor());
}
