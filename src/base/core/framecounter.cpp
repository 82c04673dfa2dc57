/*
 * Holds a loop to its limit by sleeping in update(), which measures each slot from the end of the
 * previous wait and publishes the pass count about once a second. The limits and the rate are
 * relaxed atomics, while the timing fields are plain and belong to the loop's own thread.
 */
#include "base/core/framecounter.h"

#include <algorithm>

#include "base/core/clock.h"

FrameCounter::FrameCounter()
    : m_lastSecond(static_cast<uint32_t>(g_clock.realMillis())), m_lastFrame(static_cast<uint64_t>(g_clock.realMicros()))
{
}

uint16_t FrameCounter::limit() const
{
    const uint16_t target = m_targetFps.load(std::memory_order_relaxed);
    return target != 0 ? target : m_maxFps.load(std::memory_order_relaxed);
}

void FrameCounter::resetFrameTime() { m_lastFrame = static_cast<uint64_t>(g_clock.realMicros()); }

bool FrameCounter::update()
{
    if (const uint16_t fps = limit(); fps != 0) {
        // On the low 32 bits, so the sum stays right when the clock passes 2^32.
        const uint32_t now = static_cast<uint32_t>(g_clock.realMicros());
        // The signed result goes negative for a late pass, which then skips the sleep. At 60 fps,
        // 5000 us into the slot: 16666 - 5000 - 1000 = 10666 us.
        const int32_t wait = static_cast<int32_t>(static_cast<uint32_t>(m_lastFrame) + 1000000u / fps - now - 1000u);
        if (wait > 0)
            g_clock.sleepMicros(std::min<int32_t>(wait, 1000000));
    }
    m_lastFrame = static_cast<uint64_t>(g_clock.realMicros());
    ++m_frames;
    const uint32_t nowMillis = static_cast<uint32_t>(g_clock.realMillis());
    // Unsigned subtraction keeps the elapsed time right across a wrap of the 32-bit milliseconds.
    if (nowMillis - m_lastSecond > 1000u) {
        m_fps.store(m_frames, std::memory_order_relaxed);
        m_lastSecond = nowMillis;
        m_frames = 0;
        return true;
    }
    return false;
}

bool adjustProcessingLimit(FrameCounter& processing, const FrameCounter& graphics, bool verticalSync)
{
    // Target 0 makes limit() fall back to the processing counter's own maxFps.
    const uint16_t target = (verticalSync || graphics.getMaxFps() != 0 || graphics.getTargetFps() != 0) ? 500 : 0;
    if (processing.getTargetFps() == target)
        return false;
    processing.setTargetFps(target);
    return true;
}
