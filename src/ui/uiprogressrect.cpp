/*
 * Drives a progress display from a timer and draws the remaining part as triangles around the
 * centre. start() makes the first update at once; each update works out the elapsed time from the
 * clock, sets percent and text, raises the Lua events, and then either schedules one more tick or
 * finishes. Elapsed time is measured from the start and not counted in ticks, so late ticks do not
 * add up to an error.
 */
#include "ui/uiprogressrect.h"

#include <algorithm>
#include <fmt/format.h>

#include "base/core/dispatcher.h"
#include "graphics/drawpoolmanager.h"
#include "lua/luacallfield.h"
#include "markup/qvml.h"

namespace {

constexpr int32_t TICK_MS = 100;

int truncated(double value) { return static_cast<int>(value); }

} // namespace

UIProgressRect::UIProgressRect()
{
    // A pending tick holds the widget: without this a destroyed widget would
    // go on ticking (and raising events) for the rest of the duration.
    addOnDestroyCallback("progress-timer", [this] { stop(); });
}

UIProgressRect::~UIProgressRect() { stop(); }

void UIProgressRect::setPercent(float percent)
{
    percent = std::clamp(percent, 0.0f, 100.0f);
    if (percent == m_percent)
        return;
    m_percent = percent;
    repaint();
}

void UIProgressRect::start()
{
    // Cancels the tick of an earlier run, which would otherwise go on beside the new one.
    stop();
    // No tick is scheduled here: both events are raised before start() returns, and the widget
    // never counts as running.
    if (m_duration == 0) {
        setPercent(100.0f);
        if (m_timeVisible)
            setText("");
        callLuaField("onProgressUpdate", m_percent, 0u, 0u);
        callLuaField("onProgressFinish");
        return;
    }
    // Must be set before updateProgress, which does nothing on a stopped timer.
    m_running = true;
    m_startTime = g_clock.millis();
    m_elapsed = 0;
    setPercent(0.0f);
    if (m_timeVisible)
        setText("");
    updateProgress();
}

void UIProgressRect::stop()
{
    if (m_tickEvent) {
        m_tickEvent->cancel();
        m_tickEvent.reset();
    }
    if (m_running) {
        // The duration may have been shortened since the last update, so the stored time is cut to
        // fit it.
        m_elapsed = std::min(m_elapsed, m_duration);
        m_running = false;
    }
}

uint32_t UIProgressRect::getTimeElapsed() const
{
    if (!m_running)
        return std::min(m_elapsed, m_duration);
    // A clock that has gone back counts as no time elapsed. The upper cap follows: started at 1000
    // with a duration of 5000, a reading of 7200 gives 5000, not 6200.
    const int64_t elapsed = std::max<int64_t>(0, g_clock.millis() - m_startTime);
    return uint32_t(std::min<int64_t>(elapsed, m_duration));
}

void UIProgressRect::updateProgress()
{
    if (!m_running)
        return;
    m_elapsed = getTimeElapsed();
    if (m_duration == 0) {
        // The duration was set to 0 while running: done, not a division by zero.
        setPercent(100.0f);
    } else {
        setPercent(float(m_elapsed) * 100.0f / float(m_duration));
    }
    // Cannot wrap below zero, because getTimeElapsed never returns more than the duration.
    const uint32_t remaining = m_duration - m_elapsed;
    setTimeText(remaining);
    callLuaField("onProgressUpdate", m_percent, remaining, m_elapsed);
    if (m_elapsed < m_duration) {
        scheduleNextUpdate();
    } else {
        // Stopped before the event is raised, so a handler sees a finished timer and can start it
        // again.
        stop();
        callLuaField("onProgressFinish");
    }
}

void UIProgressRect::scheduleNextUpdate()
{
    auto self = sharedFromThis<UIProgressRect>();
    m_tickEvent = g_dispatcher.scheduleEvent(
        [self] {
            // This event has already fired; its handle is dropped before updateProgress stores
            // that of the next tick.
            self->m_tickEvent.reset();
            self->updateProgress();
        },
        TICK_MS);
}

void UIProgressRect::showTime(bool visible)
{
    if (visible == m_timeVisible)
        return;
    m_timeVisible = visible;
    if (!visible)
        setText("");
    else if (m_running)
        setTimeText(m_duration > m_elapsed ? m_duration - m_elapsed : 0);
}

void UIProgressRect::showProgress(bool visible)
{
    if (visible == m_progressVisible)
        return;
    m_progressVisible = visible;
    repaint();
}

// Precision grows as time runs out: 12340 ms shows "12s", 2500 ms "2.5s" and 340 ms "0.34s".
void UIProgressRect::setTimeText(uint32_t remaining)
{
    if (!m_timeVisible)
        return;
    if (remaining == 0) {
        setText("");
        return;
    }
    const float seconds = float(remaining) / 1000.0f;
    if (seconds >= 10.0f)
        setText(fmt::format("{:.0f}s", seconds));
    else if (seconds >= 1.0f)
        setText(fmt::format("{:.1f}s", seconds));
    else
        setText(fmt::format("{:.2f}s", seconds));
}

void UIProgressRect::onStyleApply(const std::string& styleName, const QVMLNodePtr& styleNode)
{
    UIWidget::onStyleApply(styleName, styleNode);
    for (const QVMLNodePtr& node : styleNode->children()) {
        if (node->tag() == "percent")
            setPercent(node->value<float>());
        else if (node->tag() == "duration")
            setDuration(node->value<uint32_t>());
        else if (node->tag() == "show-time")
            showTime(node->value<bool>());
        else if (node->tag() == "show-progress")
            showProgress(node->value<bool>());
    }
}

void UIProgressRect::drawSelf(DrawPoolType drawPane)
{
    if (drawPane != DrawPoolType::FOREGROUND_UI)
        return;
    // The wipe comes first, so that image, border, icon and text lie on top of it.
    if (m_progressVisible)
        drawWipe();
    const Rect& rect = getRect();
    drawImage(rect);
    drawBorder(rect);
    drawIcon(rect);
    drawText(rect);
}

// The part not yet done, as up to five triangles from the centre: the right
// half of the top edge, the right, bottom and left edges, the left half of
// the top edge. A triangle is drawn while the percent is below its end.
void UIProgressRect::drawWipe() const
{
    const Rect pad = getPaddingRect();
    const int L = pad.left(), T = pad.top(), R = pad.right(), B = pad.bottom();
    const Point centre((L + R) / 2, (T + B) / 2);
    const int hw = (R - L) / 2;
    const float p = m_percent;
    // Whole percent gone past `a`, never negative: at 20 percent, k(12.5) is 7. For an edge not
    // yet reached it is 0, which leaves that edge's triangle at full size.
    const auto k = [p](float a) { return std::max(0, truncated(p - a)); };
    const Color& color = getBackgroundColor();

    // The hand reaches the corners at 12.5, 37.5, 62.5 and 87.5 percent. With L = 0 and R = 100, 5
    // percent moves this triangle's near end from x = 50 to 50 + 50 * 5 / 12.5 = 70.
    if (p < 12.5f)
        g_drawPool.addFilledTriangle(centre, Point(R + 1, T),
                                     Point(centre.x + truncated(double((R - L - hw) * k(0)) / 12.5), T), color);
    if (p < 37.5f)
        g_drawPool.addFilledTriangle(centre, Point(R + 1, B + 1),
                                     Point(R + 1, T + truncated(double(k(12.5f) * (B - T)) / 25)), color);
    if (p < 62.5f)
        g_drawPool.addFilledTriangle(centre, Point(L, B + 1),
                                     Point(R + 1 - truncated(double(k(37.5f) * (R - L)) / 25), B + 1), color);
    if (p < 87.5f)
        g_drawPool.addFilledTriangle(centre, Point(L, T),
                                     Point(L, B + 1 - truncated(double(k(62.5f) * (B - T)) / 25)), color);
    // At 95 percent, with L = 0 and R = 100, k is 7 and the near end stands at 50 * 7 / 12.5 = 28,
    // closing in on the centre at 50.
    if (p < 100.0f)
        g_drawPool.addFilledTriangle(centre, Point(centre.x, T),
                                     Point(L + truncated(double(hw * k(87.5f)) / 12.5), T), color);
}
