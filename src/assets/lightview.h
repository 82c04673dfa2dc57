#pragma once
// The light sources a pass collects from what it draws, at screen points.
// The least the thing-type drawing needs until the map view owns lights.
#include <vector>

#include "assets/thingtypedata.h"

class LightView
{
public:
    struct Source
    {
        Point pos;
        Light light;
        float factor = 1.0f;
    };

    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    // Ignored while off or for a light of intensity 0; a source at the point
    // and colour of the previous one merges into it (the brighter stays).
    void addLightSource(const Point& pos, const Light& light, float factor = 1.0f);
    const std::vector<Source>& getSources() const { return m_sources; }
    void clear() { m_sources.clear(); }

private:
    bool m_enabled = true;
    std::vector<Source> m_sources;
};
