#include "mapview/mapview.h"

void MapView::preLoad() {}

void MapView::drawMap(DrawPoolType) {}
