/*
 * Holds one light for the whole process; set() stores it before calling the view, so get() is
 * already current.
 */
#include "game/worldlight.h"

#include "world/mapviewbase.h"
#include "world/worldhost.h"

namespace worldlight {

namespace {
Light g_light;
} // namespace

const Light& get()
{
    return g_light;
}

void set(const Light& light)
{
    g_light = light;
    if (const MapViewBasePtr view = worldHost().getMapView())
        view->updateLight();
}

} // namespace worldlight
