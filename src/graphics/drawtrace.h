#pragma once
// Draw trace records for diagnostics. Tracing is off while the hook is null;
// no record is built then.
#include <atomic>
#include <cstdint>

#include "base/stdext/color.h"
#include "base/stdext/geometry.h"

struct DrawTraceRecord
{
    const char* event = "";
    Rect rect{0, 0, -1, -1};
    Rect srcRect{0, 0, -1, -1};
    Rect clipRect{0, 0, -1, -1};
    Color color = Color::white;
    uint32_t textureId = 0;
    int thingId = 0;
    int poolType = -1;
    int drawOrder = -1;
    int floor = -1;
    int flushCount = 0;
    int pass = 0;
    float opacity = 1.0f;
    uint8_t frameBufferActive = 0;
    uint8_t probeValid = 0;
    uint8_t probePixel[4] = {};
    uint8_t mirroredProbePixel[4] = {};
    int probeX = -1, probeY = -1;
    int targetHeight = 0;
};

namespace drawtrace {

using Hook = void (*)(const DrawTraceRecord&);
extern std::atomic<Hook> hook;
extern std::atomic<bool> traceRebind;
extern std::atomic<int> traceFloor;
extern std::atomic<int> tracePass;
extern std::atomic<int> flushCount;
extern thread_local int currentThingId;
extern std::atomic<int> probeX, probeY;

inline bool enabled() { return hook.load(std::memory_order_relaxed) != nullptr; }
// Fills the process-wide fields and passes the record to the hook.
void emit(DrawTraceRecord& record);
// Main thread only: reads the probe pixels of the bound target.
void probe(DrawTraceRecord& record, int targetHeight);

} // namespace drawtrace
