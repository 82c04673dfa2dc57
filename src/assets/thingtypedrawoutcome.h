#pragma once
// How one draw of a thing type ended, for the draw diagnostics, and what
// one draw asks for.
#include "assets/thingtype.h"

struct ThingType::DrawOutcome
{
    const char* reason = "-";
    const void* texture = nullptr; // only printed: it may be gone afterwards
    uint32_t textureId = 0;
    Size textureSize{-1, -1};
    Rect src{0, 0, -1, -1};
    Rect screen{0, 0, -1, -1};
    int phase = 0;
    int frameIndex = -1;
    bool submitted = false;
};

struct ThingType::FrameDraw
{
    Point dest;
    int index; // of the frame in the phase's positions
    Color color;
    bool drawThings;
    LightView* lightView;
};
