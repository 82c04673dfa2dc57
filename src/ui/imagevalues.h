#pragma once
// The image part of a widget: its texture, where it is drawn from and to, and
// the cached geometry that the drawing rebuilds when something changes.
#include <cstdint>
#include <string>

#include "base/core/clock.h"
#include "base/stdext/color.h"
#include "base/stdext/geometry.h"
#include "ui/declarations.h"

struct AtlasRegion;

struct UIImageValues
{
    TexturePtr texture;
    CoordsBufferPtr coords; // cached geometry; dropped by every image setter
    Rect cachedScreenRect;  // the widget rectangle the cache was built for
    std::string source;
    Rect clip;
    Rect rect;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    Point iconOffset;
    int32_t borderTop = 0, borderRight = 0, borderBottom = 0, borderLeft = 0;
    const AtlasRegion* atlasRegion = nullptr; // the texture's region seen at the last draw
    uint32_t animationFrame = 0;             // the widget's own animation position
    Stopwatch animationTimer;
};
