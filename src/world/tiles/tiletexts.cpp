// The tile's text, countdown and fill. The drawn texts change only on the
// map-text dispatcher, whose poll runs just before the foreground pass that
// draws them on a pool worker; what getText and getTimer answer is stored
// at once on the logic thread.
#include <fmt/format.h>

#include "base/core/clock.h"
#include "base/core/dispatcher.h"
#include "base/log/logger.h"
#include "world/things/statictext.h"
#include "world/tiles/tile.h"
#include "world/worldhost.h"

void Tile::setText(const std::string& text, const Color& color)
{
    if (!m_text) {
        m_text = std::make_shared<StaticText>();
        scheduleForegroundTask(true);
    }
    m_textString = text;
    g_mapTextDispatcher.addEvent([staticText = m_text, text, color] {
        staticText->setText(text);
        staticText->setColor(color);
    });
}

void Tile::setTimer(int ms, const Color& color)
{
    if (ms > MaxTimerMs) {
        g_logger.warning("Max tile timer value is 300000 (300s)!");
        return;
    }
    if (!m_timerText) {
        m_timerText = std::make_shared<StaticText>();
        scheduleForegroundTask(true);
    }
    m_timerEnd.store(g_clock.millis() + ms, std::memory_order_relaxed);
    g_mapTextDispatcher.addEvent([timerText = m_timerText, color] { timerText->setColor(color); });
}

int Tile::getTimer() const
{
    if (!m_timerText)
        return 0;
    const int64_t left = m_timerEnd.load(std::memory_order_relaxed) - g_clock.millis();
    return left > 0 ? int(left) : 0;
}

void Tile::drawTexts(const Point& dest)
{
    const bool hasText = m_text && !m_text->getText().empty();
    Point textPoint = dest;
    if (m_timerText) {
        const int64_t left = m_timerEnd.load(std::memory_order_relaxed) - g_clock.millis();
        if (left > 0) {
            m_timerText->setText(fmt::format("{:.1f}", double(left) / 1000.0));
            Point timerPoint = dest;
            if (hasText) {
                timerPoint.y -= 8;
                textPoint.y = timerPoint.y + 16;
            }
            m_timerText->drawText(timerPoint, Rect(timerPoint.x - 64, timerPoint.y - 64, 128, 128));
        }
    }
    if (hasText)
        m_text->drawText(textPoint, Rect(textPoint.x - 64, textPoint.y - 64, 128, 128));
}
