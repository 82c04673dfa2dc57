// The map view's side of the lights: the ambient light it decides and the
// light pass, which marks the cells that block light from below and adds the
// lights of tiles, creatures and missiles, floor by floor from the deepest.
#include <algorithm>
#include <cstdlib>

#include "mapview/mapview.h"
#include "world/gameconfig.h"
#include "world/map/map.h"
#include "world/things/missile.h"
#include "world/tiles/tile.h"

Size MapView::lightMapSize() const
{
    const AwareRange& aware = g_map.getAwareRange();
    Size size(2 * aware.left + 1, 2 * aware.top + 1);
    if (m_drawDimension.width() > size.width() || m_drawDimension.height() > size.height())
        size = m_drawDimension;
    return size;
}

void MapView::updateLight()
{
    Light light = g_map.getLight();
    if (getCameraPosition().z > g_gameConfig.getMapSeaFloor())
        light = Light{0, 215};
    const auto minimum = uint8_t(std::clamp(m_minimumAmbientLight * 255.0f, 0.0f, 255.0f));
    light.intensity = std::max(light.intensity, minimum);
    m_lightView->setGlobalLight(light);
    m_lightView->setEnabled(isDrawingLights());
}

void MapView::setDrawLights(bool enable)
{
    m_drawLights = enable;
    if (enable) {
        m_lightView->resize(lightMapSize(), m_tileSize);
        // The tile cache keeps the tiles that bound light only while lights are drawn.
        requestVisibleTilesUpdate();
    }
    updateLight();
}

void MapView::drawLights()
{
    LightView& lights = *m_lightView;
    const Position camera = m_placement.camera;
    const int range = g_gameConfig.getMapTransparentFloorViewRange();
    for (int z = m_floorMax; z >= m_floorMin && z < int(m_floors.size()); --z) {
        const float fade = getFadeLevel(uint8_t(z));
        if (fade == 0.0f)
            break;

        TransparentFloor transparent;
        if (m_floorViewMode == Plx::ALWAYS_WITH_TRANSPARENCY && z < m_cachedFirstVisibleFloor) {
            transparent.reference = camera;
            transparent.enabled = transparent.reference.perspectiveUp(int8_t(camera.z - z));
        }
        const FloorCache& floor = m_floors[size_t(z)];
        // While the floors above fade out, a floor not fully shown blocks nothing.
        if (!(m_fadeType == 2 && fade != 1.0f)) {
            for (const TilePtr& tile : floor.lightTiles) {
                const Position& p = tile->getPosition();
                if (transparent.enabled && std::abs(p.x - transparent.reference.x) <= range &&
                    std::abs(p.y - transparent.reference.y) <= range)
                    continue;
                lights.markShade(tilePoint(p, camera));
            }
        }
        for (const TilePtr& tile : floor.tiles)
            tile->drawLight(tilePoint(tile->getPosition(), camera), &lights);
        for (const MissilePtr& missile : g_map.getFloorMissiles(uint8_t(z)))
            missile->draw(tilePoint(missile->getPosition(), camera), false, &lights);
    }
}
