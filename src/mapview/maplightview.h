#pragma once
// The light map of one map view, in its least form: the sources collected
// while drawing, the map size in tiles and the tile size it is laid over,
// and the world light. The shading itself comes with the map's light pass.
#include "assets/lightview.h"
#include "base/stdext/geometry.h"

class MapLightView : public LightView
{
public:
    // Created with an invalid size: nothing is lit before the first geometry.
    void resize(const Size& mapSize, uint16_t tileSize)
    {
        m_mapSize = mapSize;
        m_tileSize = tileSize;
    }
    const Size& getMapSize() const { return m_mapSize; }
    uint16_t getTileSize() const { return m_tileSize; }
    void setGlobalLight(const Light& light) { m_globalLight = light; }
    const Light& getGlobalLight() const { return m_globalLight; }

private:
    Size m_mapSize;
    uint16_t m_tileSize = 0;
    Light m_globalLight;
};
