#include "mapview/uimap.h"

UIMap::UIMap() : m_mapView(std::make_shared<MapView>()) {}

void UIMap::drawMap(DrawPoolType type) { m_mapView->drawMap(type); }

void UIMap::updateMapRect() { m_mapView->updateRect(getPaddingRect()); }
