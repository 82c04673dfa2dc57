#pragma once
// The game map widget: a widget that shows its map view over its padding
// rectangle. The client finds it by id and asks it to draw the map pools.
#include <memory>

#include "mapview/mapview.h"
#include "ui/uiwidget.h"

class UIMap : public UIWidget
{
public:
    UIMap();

    // Records pool type of the map view.
    void drawMap(DrawPoolType type);
    // Hands the widget's padding rectangle to the view.
    void updateMapRect();
    const MapViewPtr& getMapView() const { return m_mapView; }
    // Whether the light pool is drawn over the map.
    bool isDrawingLights() const { return m_drawLights; }
    void setDrawLights(bool enable) { m_drawLights = enable; }

private:
    MapViewPtr m_mapView;
    bool m_drawLights = false;
};
using UIMapPtr = std::shared_ptr<UIMap>;
