#pragma once
// The armed draw-order trace of the watched appearance in the map pool: one
// probe record per draw that the item or tile drawing reports, and the
// warning line of the first few tile rectangles.
#include <string>

#include "base/core/position.h"
#include "base/stdext/geometry.h"

struct DrawOrderTraceDraw
{
    const char* label;  // the reporting draw, "Item::draw"
    const char* reason; // why, "CANDRAW_OR_HIDDEN"
    Position position;  // of the thing
    int appearanceId;
    Rect tileRect{0, 0, -1, -1};     // the tile base rectangle, when known
    Rect fallbackRect{0, 0, -1, -1}; // used when tileRect is empty
    Point dest;
    Rect src{0, 0, -1, -1};
    Rect destRect{0, 0, -1, -1};
};

// Adds the record, then logs the line while fewer than three tile
// rectangles were logged.
void traceDrawOrder(const DrawOrderTraceDraw& draw);
// The line as logged.
std::string formatDrawOrderTrace(const DrawOrderTraceDraw& draw, const Rect& tileBaseRect);
// The name of a floor view mode, "?" for an unknown one.
const char* floorViewModeName(int mode);
