#pragma once
// What the drawing code of the calling thread tells the thing-type drawing
// diagnostics, and what they leave there for the code that drew: the frame
// id of the pass, the probed world position and screen point, and the
// reasons a texture or sprite was missing. One record per thread, so
// recording threads never share it. The current pool type is the draw
// pools' own thread-local selection; the current appearance id is the
// graphics trace's currentThingId, so graphics trace records carry it.
#include <cstdint>

#include "base/stdext/geometry.h"

// The two appearances whose drawing the diagnostics follow: an item and a ground.
constexpr uint16_t WatchedItemAppearance = 2187;
constexpr uint16_t WatchedGroundAppearance = 368;

struct ProbePosition
{
    int32_t x = 65535;
    int32_t y = 65535;
    uint8_t z = 255;
    bool operator==(const ProbePosition&) const = default;
};

struct DrawTraceContext
{
    // Written by the drawing code of the thread.
    uint32_t frameId = 0;
    ProbePosition probePosition;
    bool hasProbePoint = false;
    Point probePoint; // replaces the draw point of probe rectangles when set
    bool forceProbe = false;
    // The view this thread draws, as the map view set it for the pass (-1
    // until it does).
    struct View
    {
        int drawFloor = -1, cameraFloor = -1, firstVisibleFloor = -1, lastVisibleFloor = -1;
        int floorMin = -1, floorMax = -1, cacheIterateFirst = -1, floorViewMode = -1, fadeBreakFloor = -1;
    } view;

    // Written by the thing-type drawing.
    const char* textureReason = "none";
    const char* spriteReason = "none";
    bool anyTextureSubmitted = false;
    bool seen2187 = false;
};

DrawTraceContext& drawTraceContext();
// The pool type the calling thread records (5 when none).
int drawTracePoolType();
void setCurrentAppearanceId(int id);
int currentAppearanceId();
