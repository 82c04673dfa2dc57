#pragma once
// A rectangle wiped clockwise from twelve o'clock: the part not yet done is
// filled in the background colour, with an optional remaining-time text. It
// follows setPercent, or a timer of `duration` ms that ticks every 100 ms on
// g_dispatcher and raises "onProgressUpdate" (percent, remaining, elapsed)
// and "onProgressFinish". Logic thread; drawSelf while the pool records.
#include <cstdint>

#include "ui/uiwidget.h"

class ScheduledEvent;

class UIProgressRect : public UIWidget
{
public:
    UIProgressRect();
    ~UIProgressRect() override;

    void drawSelf(DrawPoolType drawPane) override;
    void onStyleApply(const std::string& styleName, const QVMLNodePtr& styleNode) override;

    // Clamped to 0..100; repaints only on a change.
    void setPercent(float percent);
    float getPercent() const { return m_percent; }
    // A running timer reads the new value at its next tick.
    void setDuration(uint32_t ms) { m_duration = ms; }
    uint32_t getDuration() const { return m_duration; }
    // Restarts from 0; a duration of 0 finishes at once.
    void start();
    // Freezes the elapsed time; percent and text stay.
    void stop();
    void showTime(bool visible);
    void showProgress(bool visible);
    uint32_t getTimeElapsed() const;
    bool isRunning() const { return m_running; }

private:
    void updateProgress();
    void scheduleNextUpdate();
    void setTimeText(uint32_t remaining);
    void drawWipe() const;

    float m_percent = 0.0f;
    std::shared_ptr<ScheduledEvent> m_tickEvent;
    uint32_t m_duration = 0;
    uint32_t m_elapsed = 0;
    int64_t m_startTime = 0;
    bool m_timeVisible = true;
    bool m_progressVisible = true;
    bool m_running = false;
};
