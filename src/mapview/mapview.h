#pragma once
// The map's view: where on the screen the map is drawn and what each map pool
// records of it. So far it keeps its rectangle and records nothing; the
// camera, floors and tiles come with the view's geometry.
#include <memory>

#include "graphics/drawpooltype.h"
#include "world/mapviewbase.h"

class MapView : public MapViewBase
{
public:
    // The logic thread's preparation before the pools of a pass are recorded.
    void preLoad();
    // Records what pool type shows of the map into the current pool.
    void drawMap(DrawPoolType type);
    // The map's rectangle on the screen.
    void setRect(const Rect& rect) { m_placement.rect = rect; }
    const Rect& getRect() const { return m_placement.rect; }
};
using MapViewPtr = std::shared_ptr<MapView>;
