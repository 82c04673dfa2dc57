#pragma once
// Paces one loop to its frame limit and counts its passes per second.
#include <atomic>
#include <cstdint>

class FrameCounter
{
public:
    // maxFps 0, targetFps 60; the period and the last frame start now.
    FrameCounter();

    // Sleeps until about 1 ms before the next frame slot, counts the pass and
    // returns true when a new rate was stored.
    bool update();

    uint16_t getFps() const { return m_fps.load(std::memory_order_relaxed); }
    uint16_t getMaxFps() const { return m_maxFps.load(std::memory_order_relaxed); }
    uint16_t getTargetFps() const { return m_targetFps.load(std::memory_order_relaxed); }
    void setMaxFps(uint16_t fps) { m_maxFps.store(fps, std::memory_order_relaxed); }
    // Stores only a changed value.
    void setTargetFps(uint16_t fps)
    {
        if (m_targetFps.load(std::memory_order_relaxed) != fps)
            m_targetFps.store(fps, std::memory_order_relaxed);
    }
    void resetTargetFps() { m_targetFps.store(0, std::memory_order_relaxed); }
    // The limit in force: targetFps when set, else maxFps.
    uint16_t limit() const;

    // Restarts the frame slot from now (the application does it at the end
    // of its init).
    void resetFrameTime();

private:
    std::atomic<uint16_t> m_maxFps{0};
    std::atomic<uint16_t> m_targetFps{60};
    std::atomic<uint16_t> m_fps{0};
    uint16_t m_frames = 0;
    uint32_t m_lastSecond = 0;
    uint64_t m_lastFrame = 0;
};

// After the graphics counter measured a new rate: the logic loop's limit is
// 500 while vertical sync is on or the graphics counter has a limit, else none.
// Returns true when it changed.
bool adjustProcessingLimit(FrameCounter& processing, const FrameCounter& graphics, bool verticalSync);
