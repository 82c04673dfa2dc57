/*
 * Stamps a trace record with the shared counters and passes it to the installed hook. The separate
 * probe step reads two pixels back from GL into the record.
 */
#include "graphics/drawtrace.h"

#include <GL/glew.h>

#include "graphics/framebuffer.h"

namespace drawtrace {

std::atomic<Hook> hook{nullptr};
std::atomic<bool> traceRebind{false};
std::atomic<int> traceFloor{-1};
std::atomic<int> tracePass{0};
std::atomic<int> flushCount{0};
thread_local int currentThingId = 0;
std::atomic<int> probeX{-1}, probeY{-1};

void emit(DrawTraceRecord& record)
{
    // Loaded once, so the test and the call use the same pointer even if another thread clears the
    // hook in between.
    const Hook h = hook.load(std::memory_order_acquire);
    if (!h)
        return;
    // Thread-local: the id is the one set on the thread that calls emit.
    record.thingId = currentThingId;
    record.floor = traceFloor.load(std::memory_order_relaxed);
    record.flushCount = flushCount.load(std::memory_order_relaxed);
    record.pass = tracePass.load(std::memory_order_relaxed);
    h(record);
}

void probe(DrawTraceRecord& record, int targetHeight)
{
    record.frameBufferActive = FrameBuffer::frameBufferActive();
    record.probeX = probeX.load(std::memory_order_relaxed);
    record.probeY = probeY.load(std::memory_order_relaxed);
    record.targetHeight = targetHeight;
    if (record.probeX < 0 || record.probeY < 0 || targetHeight <= 0)
        return;
    glReadPixels(record.probeX, record.probeY, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, record.probePixel);
    // The same row counted from the other end: height 480 and y 10 read row 469.
    glReadPixels(record.probeX, targetHeight - record.probeY - 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                 record.mirroredProbePixel);
    record.probeValid = 1;
}

} // namespace drawtrace
