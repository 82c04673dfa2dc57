/*
 * Keeps a speaker's queued messages and turns them into one wrapped, coloured text. addMessage()
 * and expire() change the queue and then call compose(), which rebuilds the whole string from the
 * name, mode and remaining messages. Time comes from outside: getExpiry() tells when the front
 * message is due, and expire() must be called with the current time for anything to end.
 */
#include "world/things/statictext.h"

#include <algorithm>
#include <limits>

#include "base/core/clock.h"
#include "base/log/logger.h"
#include "graphics/fontmanager.h"
#include "world/gameconfig.h"
#include "world/worldhost.h"

namespace {

bool isYell(Plx::MessageMode mode) { return mode == Plx::MessageYell || mode == 35 || mode == 43; }

} // namespace

StaticText::StaticText() { m_cachedText.setFont(g_gameConfig.getStaticTextFont()); }

void StaticText::setFont(std::string_view fontName) { m_cachedText.setFont(g_fonts.getFont(fontName)); }

bool StaticText::addMessage(std::string_view name, Plx::MessageMode mode, std::string_view text)
{
    // Name and mode bind only while messages are queued; an empty queue takes over those of the
    // next message.
    if (!m_messages.empty()) {
        if (name != m_name || mode != m_mode)
            return false;
        if (m_messages.size() >= MAX_MESSAGES)
            m_messages.pop_front();
    } else {
        m_name = name;
        m_mode = mode;
    }
    // Length is counted in bytes. The doubling and halving below come after the minimum, so an
    // optimized host can show a short message for less than it, while for a yell the two cancel
    // out.
    int64_t duration = std::max<int64_t>(int64_t(g_gameConfig.getStaticDurationPerCharacter()) * int64_t(text.size()),
                                         g_gameConfig.getMinStaticTextDuration());
    if (isYell(mode))
        duration *= 2;
    if (worldHost().mustOptimize())
        duration /= 2;
    m_messages.push_back({std::string(text), g_clock.millis() + duration});
    compose();
    return true;
}

void StaticText::clearMessages()
{
    // Swapping with an empty temporary releases the storage, which clear() need not do.
    std::deque<Message>().swap(m_messages);
    std::string().swap(m_name);
    m_cachedText.clear();
}

int64_t StaticText::getExpiry() const
{
    return m_messages.empty() ? std::numeric_limits<int64_t>::max() : m_messages.front().endTime;
}

bool StaticText::expire(int64_t now)
{
    if (m_messages.empty() || m_messages.front().endTime > now)
        return false;
    do
        m_messages.pop_front();
    while (!m_messages.empty() && m_messages.front().endTime <= now);
    // The cached text is left as it was when the queue empties. An already empty queue returned
    // false above, so true is reported once.
    if (m_messages.empty())
        return true;
    compose();
    return false;
}

size_t StaticText::getByteCount() const
{
    // Message text counts twice, once in the queue and once in the composed string.
    size_t bytes = m_cachedText.getText().size();
    for (const Message& message : m_messages)
        bytes += message.text.size();
    return bytes;
}

void StaticText::compose()
{
    std::string text;
    // Switched as an int because the cases mix enumerators with plain numbers. A mode that sets no
    // header shows the messages alone; an unknown one also keeps the previous colour.
    switch (int(m_mode)) {
        case Plx::MessageSay:
            text = m_name + " says:\n";
            m_color = Color(239, 239, 0);
            break;
        case Plx::MessageWhisper:
            text = m_name + " whispers:\n";
            m_color = Color(239, 239, 0);
            break;
        case Plx::MessageYell:
            text = m_name + " yells:\n";
            m_color = Color(239, 239, 0);
            break;
        case 9:
        case 34:
        case 35:
        case 43:
        case 44:
            m_color = Color(254, 101, 0);
            break;
        case 10:
        case 51:
            text = m_name + " says:\n";
            m_color = Color(95, 247, 247);
            break;
        default:
            g_logger.warning("Unknown speak type: {}", int(m_mode));
            break;
    }
    for (size_t i = 0; i < m_messages.size(); ++i) {
        if (i > 0)
            text += '\n';
        text += m_messages[i].text;
    }
    m_cachedText.setText(text);
    m_cachedText.wrapText(); // at 275 pixels
}

void StaticText::drawText(const Point& dest, const Rect& parentRect)
{
    const float scale = worldHost().getStaticTextScale();
    const Size& size = m_cachedText.getTextSize();
    // At scale 1 a text 100 wide starts at dest.x - 30, and its bottom edge lies at dest.y + 5. At
    // scale 2 the shifts shrink to 10 and 2.
    const int left = dest.x - size.width() / 2 + int(20 / scale);
    const int top = dest.y + int(5 / scale) - size.height();
    Rect rect(left, top, size.width(), size.height());
    if (scale == 1.0f)
        rect.bind(parentRect);
    m_cachedText.draw(rect, m_color);
}
