/*
 * Places, fades and merges the map's floating texts. onAppear starts the clock that the other two
 * methods depend on: drawText derives height, drift and alpha from the elapsed time at each call,
 * storing nothing, and merge uses it to refuse a text that is too old. Merging replaces only the
 * text, so the sum carries on from the older number's place in the animation.
 */
#include "world/things/animatedtext.h"

#include <charconv>
#include <optional>

#include "world/gameconfig.h"
#include "world/gamefeatures.h"
#include "world/map/map.h"
#include "world/worldhost.h"

namespace {

// An integer of "-0123456789" with the sign only first; empty is 0. None for
// anything else, and for a number that does not fit 64 bits.
std::optional<int64_t> integerOf(const std::string& text)
{
    if (text.empty())
        return 0;
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    // Parsing stops at the first character that does not fit: "12a" gives 12 without an error, and
    // only the end check rejects it.
    if (error != std::errc() || at != end)
        return std::nullopt;
    return value;
}

} // namespace

AnimatedText::AnimatedText()
{
    m_cachedText.setFont(g_gameConfig.getAnimatedTextFont());
    m_cachedText.setAlign(1);
}

AnimatedText::AnimatedText(const std::string& text, int color8bit) : AnimatedText()
{
    m_cachedText.setText(text);
    m_color = Color::from8bit(color8bit);
    m_color.setAlpha(1.0f);
}

void AnimatedText::onAppear()
{
    m_animationTimer.restart();
    int32_t duration = g_gameConfig.getAnimatedTextDuration();
    // drawText still works with the full duration: of 1000 ms a halved text lives 500, rises half
    // the way and never reaches the fade.
    if (worldHost().mustOptimize())
        duration /= 2;
    // Needs an object already owned by a shared pointer.
    g_map.removeAnimatedTextLater(sharedFromThis<AnimatedText>(), duration);
}

void AnimatedText::drawText(const Point& dest, const Rect& visibleRect)
{
    const float s = worldHost().getAnimatedTextScale();
    const Size& size = m_cachedText.getTextSize();
    const float w = float(size.width());
    const float t = float(m_animationTimer.elapsed());
    const float T = float(g_gameConfig.getAnimatedTextDuration());
    int x = int(24 / s - w * 0.5f + float(dest.x));
    if (hasWorldFeature(worldfeature::AnimatedTextDrift))
        x = int(float(x) - (s * 8 * t * t / (T * T) + s * 4 * t / T));
    x += m_offset.x;
    // At scale 1 the text starts 8 below dest.y and climbs 48 over the whole duration.
    int y = int(8 / s - s * 48 * t / T + float(dest.y)) + m_offset.y;
    const int right = x + size.width() - 1, bottom = y + size.height() - 1;
    // Tested before the division by the scale below, so visibleRect is in unscaled coordinates.
    if (!visibleRect.contains(Point(x, y)) || !visibleRect.contains(Point(right, bottom)))
        return;
    // Amounts to x / s and y / s: at scale 2, 100 becomes 50.
    if (s != 1.0f) {
        x = int(float(x) - float(x) * (1 - 1 / s));
        y = int(float(y) - float(y) * (1 - 1 / s));
    }
    Color color = m_color;
    // With a duration of 1000 the fade starts at about 833 ms and reaches half alpha near 917.
    const double fadeStart = double(T) / 1.2;
    if (t > fadeStart)
        color.setAlpha(float(1 - (t - fadeStart) / (T - fadeStart)));
    m_cachedText.draw(Rect(x, y, size.width(), size.height()), color);
}

bool AnimatedText::merge(const AnimatedTextPtr& other)
{
    if (m_color.rgba() != other->m_color.rgba() || m_cachedText.getFont() != other->m_cachedText.getFont())
        return false;
    // The limit is 40 percent of the duration, 400 ms of 1000.
    if (double(m_animationTimer.elapsed()) > g_gameConfig.getAnimatedTextDuration() / 2.5)
        return false;
    const auto mine = integerOf(m_cachedText.getText()), theirs = integerOf(other->m_cachedText.getText());
    int64_t sum = 0;
    if (!mine || !theirs || __builtin_add_overflow(*mine, *theirs, &sum))
        return false;
    m_cachedText.setText(std::to_string(sum));
    return true;
}
