#pragma once
// The shape of one draw as the draw pools hand it to CoordsBuffer::add.
#include <cstdint>

#include "base/stdext/geometry.h"

enum class DrawMethodType : int
{
    RECT = 0,          // the destination; textured from the source when that is valid
    TRIANGLE = 1,      // the three points
    BOUNDING_RECT = 3, // a frame inside the destination, `intValue` pixels thick
};

struct DrawMethod
{
    DrawMethodType type = DrawMethodType::RECT;
    Rect dest;
    Rect src;
    Point a, b, c;
    uint16_t intValue = 0;
};
