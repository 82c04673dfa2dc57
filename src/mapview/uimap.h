#pragma once
// The game map widget: its own map view shown over the padding rectangle,
// zoom as a number of tile rows, the map's part of the map, light and
// foreground pools, and a transparent window in the interface pool through
// which the map shows. The client finds it by the id "gameMapPanel".
// Settings change on the logic thread; draw runs on the thread that records
// its pool and only reads the widget and its view.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mapview/mapview.h"
#include "ui/uiwidget.h"

class UIMap : public UIWidget
{
public:
    // Draggable, with a new view appended to the map's views.
    UIMap();
    // The view leaves the map's views before it goes.
    ~UIMap() override;

    void drawSelf(DrawPoolType drawPane) override;
    void onStyleApply(const std::string& styleName, const QVMLNodePtr& styleNode) override;
    void onGeometryChange(const Rect& oldRect, const Rect& newRect) override;
    void onHoverChange(bool hovered) override;
    bool onMouseMove(const Point& mousePos, const Point& mouseMoved) override;

    // Records the map's part of pool type (0, 2 and 3; nothing before the
    // map's first description). The widget's own drawing keeps its name.
    using UIWidget::draw;
    void draw(DrawPoolType type);
    // Before each frame: the view's rectangle from the frame-buffer rectangle.
    void updateMapViewRect();
    const MapViewPtr& getMapView() const { return m_mapView; }
    // What the hole's two actions call on the main thread: GL blending off
    // and on again by default; null restores it (tests record the calls).
    using BlendSwitch = void (*)(bool enable);
    static void setBlendSwitch(BlendSwitch blendSwitch);

    // Zoom: tile rows, shown as the next odd number. Both steps raise
    // "onZoomChange" (new, old) and answer whether they moved.
    bool zoomIn();
    bool zoomOut();
    // Clamped to the limits; raises nothing and always answers false.
    bool setZoom(int zoom);
    int getZoom() const { return m_zoom; }
    // The zoom itself is not clamped again.
    void setMaxZoomIn(int maxZoomIn) { m_maxZoomIn = uint16_t(maxZoomIn); }
    void setMaxZoomOut(int maxZoomOut) { m_maxZoomOut = uint16_t(maxZoomOut); }
    int getMaxZoomIn() const { return m_maxZoomIn; }
    int getMaxZoomOut() const { return m_maxZoomOut; }

    void setVisibleDimension(const Size& dimension);
    const Size& getVisibleDimension() const { return m_mapView->getVisibleDimension(); }
    void setKeepAspectRatio(bool enable);
    bool isKeepAspectRatioEnabled() const { return m_keepAspectRatio; }
    void setLimitVisibleRange(bool limit);
    bool isLimitVisibleRangeEnabled() const { return m_limitVisibleRange; }
    void setLimitVisibleDimension(bool enable);
    bool isLimitedVisibleDimension() const { return m_mapView->isLimitVisibleDimension(); }
    void setDrawViewportEdge(bool enable);

    // Where the map is shown: widget coordinates, and the same in frame-buffer pixels.
    const Rect& getMapRect() const { return m_mapRect; }
    const Rect& getFramebufferRect() const { return m_framebufferRect; }
    float getAspectRatio() const { return m_aspectRatio; }

    // Camera.
    void movePixels(int x, int y) { m_mapView->move(x, y); }
    void followCreature(const CreaturePtr& creature) { m_mapView->followCreature(creature); }
    CreaturePtr getFollowingCreature() const { return m_mapView->getFollowingCreature(); }
    void setCameraPosition(const Position& position) { m_mapView->setCameraPosition(position); }
    Position getCameraPosition() const { return m_mapView->getCameraPosition(); }
    void lockVisibleFloor(int floor) { m_mapView->lockFirstVisibleFloor(uint8_t(floor)); }
    void unlockVisibleFloor() { m_mapView->unlockFirstVisibleFloor(); }
    void setFloorViewMode(Plx::FloorViewMode mode) { m_mapView->setFloorViewMode(mode); }
    Plx::FloorViewMode getFloorViewMode() const { return Plx::FloorViewMode(m_mapView->getFloorViewMode()); }

    // The view's flags.
    void setDrawNames(bool enable) { m_mapView->setDrawNames(enable); }
    void setDrawHealthBars(bool enable) { m_mapView->setDrawHealthBars(enable); }
    void setDrawManaBar(bool enable) { m_mapView->setDrawManaBar(enable); }
    void setDrawHarmony(bool enable) { m_mapView->setDrawHarmony(enable); }
    void setDrawHighlightTarget(bool enable) { m_mapView->setDrawHighlightTarget(enable); }
    void setCursorAnimations(bool enable) { m_mapView->setCursorAnimations(enable); }
    bool isDrawingNames() const { return m_mapView->isDrawingNames(); }
    bool isDrawingHealthBars() const { return m_mapView->isDrawingHealthBars(); }
    bool isDrawingManaBar() const { return m_mapView->isDrawingManaBar(); }
    void setDrawLights(bool enable) { m_mapView->setDrawLights(enable); }
    bool isDrawingLights() const { return m_mapView->isDrawingLights(); }

    // Shader and light.
    void setShader(const std::string& name, float fadeIn, float fadeOut) { m_mapView->setShader(name, fadeIn, fadeOut); }
    std::shared_ptr<PainterShaderProgram> getShader() const { return m_mapView->getShader(); }
    std::shared_ptr<PainterShaderProgram> getNextShader() const { return m_mapView->getNextShader(); }
    bool isSwitchingShader() const { return m_mapView->isSwitchingShader(); }
    void setMinimumAmbientLight(float intensity) { m_mapView->setMinimumAmbientLight(intensity); }
    void setShadowFloorIntensity(float intensity) { m_mapView->setShadowFloorIntensity(intensity); }
    float getMinimumAmbientLight() const { return m_mapView->getMinimumAmbientLight(); }
    void setAntiAliasingMode(Plx::AntialiasingMode mode) { m_mapView->setAntiAliasingMode(mode); }
    void setFloorFading(uint16_t ms) { m_mapView->setFloorFading(ms); }
    void setCrosshairTexture(const std::string& path) { m_mapView->setCrosshairTexture(path); }

    // The tiles that show a text or a timer are forgotten.
    void clearTiles() { m_mapView->clearForegroundTiles(); }
    std::vector<CreaturePtr> getSpectators(bool multiFloor) const { return m_mapView->getSpectators(multiFloor); }
    std::vector<CreaturePtr> getSightSpectators(bool multiFloor) const { return m_mapView->getSightSpectators(multiFloor); }
    // Within the view's aware range around the camera, on its floor.
    bool isInRange(const Position& position) const;
    // The map position under a window point; invalid outside the map.
    Position getPosition(const Point& mousePos) const { return m_mapView->getPosition(mousePos); }
    TilePtr getTile(const Point& mousePos) const;

protected:
    // Raises the Lua event of the same name.
    virtual void onZoomChange(uint16_t zoom, uint16_t oldZoom);

private:
    void updateVisibleDimension();
    void updateMapRect();
    // Back to the "default" cursor, while the view animates cursors and no
    // cursor is pushed.
    void restoreDefaultCursor() const;

    static std::atomic<BlendSwitch> s_blendSwitch;

    MapViewPtr m_mapView;
    Rect m_mapRect;
    Rect m_framebufferRect;
    float m_aspectRatio = 1.0f;
    bool m_keepAspectRatio = true;
    bool m_limitVisibleRange = false;
    uint16_t m_maxZoomIn = 3;
    uint16_t m_maxZoomOut = 513;
    uint16_t m_zoom = 0;
};
using UIMapPtr = std::shared_ptr<UIMap>;
