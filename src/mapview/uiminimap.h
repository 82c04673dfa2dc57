#pragma once
// The minimap around a camera position on one floor, at a power-of-two
// zoom: the satellite map, the minimap chunks of the satellite data or the
// minimap seen while playing, chosen at each drawing. Children (flags,
// marks, the player's arrow) can be pinned to map positions through the
// widget's map anchor layout, so they move with zoom and camera.
// Logic thread; drawSelf runs while the interface pool records and changes
// nothing of the widget.
#include <cstdint>
#include <memory>

#include "base/core/position.h"
#include "mapview/uimapanchorlayout.h"
#include "ui/uiwidget.h"

class UIMinimap : public UIWidget
{
public:
    UIMinimap();

    void drawSelf(DrawPoolType drawPane) override;
    void onStyleApply(const std::string& styleName, const QVMLNodePtr& styleNode) override;
    // Raise the Lua events of the same names.
    virtual void onZoomChange(int zoom, int oldZoom);
    virtual void onCameraPositionChange(const Position& position, const Position& oldPosition);

    // True when the zoom is now `zoom` (scale 2^zoom); false outside the limits.
    bool setZoom(int zoom);
    bool zoomIn() { return setZoom(m_zoom + 1); }
    bool zoomOut() { return setZoom(m_zoom - 1); }
    int8_t getZoom() const { return m_zoom; }
    int8_t getMinZoom() const { return m_minZoom; }
    int8_t getMaxZoom() const { return m_maxZoom; }
    // The limits; the current zoom stays. (The scripts know the first as setMixZoom.)
    void setMixZoom(int8_t zoom) { m_minZoom = zoom; }
    void setMaxZoom(int8_t zoom) { m_maxZoom = zoom; }
    float getScale() const { return m_scale; }

    void setCameraPosition(const Position& position);
    const Position& getCameraPosition() const { return m_cameraPosition; }
    // The camera one floor up or down; false when that leaves the floors.
    bool floorUp();
    bool floorDown();

    // Where a square lies in the padding rectangle, and the square under a point.
    Point getTilePoint(const Position& position) const;
    Rect getTileRect(const Position& position) const;
    Position getTilePosition(const Point& point) const;

    // Pin a child to a map position; nothing while a style gave the widget
    // a layout of another kind.
    void anchorPosition(const UIWidgetPtr& anchoredWidget, Fw::AnchorEdge anchoredEdge, const Position& hookedPosition,
                        Fw::AnchorEdge hookedEdge);
    void fillPosition(const UIWidgetPtr& anchoredWidget, const Position& hookedPosition);
    void centerInPosition(const UIWidgetPtr& anchoredWidget, const Position& hookedPosition);

    void setSatelliteMode(bool enable);
    bool isSatelliteMode() const { return m_satelliteMode; }
    void setUseStaticMinimap(bool enable);
    bool isUseStaticMinimap() const { return m_useStaticMinimap; }
    // Clamped to 0..1: the opacity of the floors below in the satellite map.
    void setFloorSeparatorOpacity(float opacity);
    float getFloorSeparatorOpacity() const { return m_floorSeparatorOpacity; }

private:
    // The map anchor layout as the widget's layout: installed when the
    // widget has none, or only the anchor layout that adding a child makes
    // (its anchors move over); null when a style chose another layout.
    UIMapAnchorLayoutPtr mapLayout();
    // Anchored children follow a new zoom or camera at once.
    void layoutChildren();

    Position m_cameraPosition;
    float m_scale = 1.0f;
    int8_t m_zoom = 0;
    int8_t m_minZoom = -5;
    int8_t m_maxZoom = 5;
    bool m_satelliteMode = false;
    bool m_useStaticMinimap = false;
    float m_floorSeparatorOpacity = 1.0f;
    // Made with the widget, so anchors set before its first drawing are kept;
    // its owner is set when it becomes the widget's layout.
    UIMapAnchorLayoutPtr m_mapLayout;
    std::weak_ptr<UILayout> m_styleLayout; // a layout the widget's style set
};
using UIMinimapPtr = std::shared_ptr<UIMinimap>;
