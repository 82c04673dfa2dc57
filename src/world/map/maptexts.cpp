// The texts over the map. Their lists change on g_mapTextDispatcher, which
// the foreground pass polls on the thread that then draws them.
#include <algorithm>

#include "base/core/dispatcher.h"
#include "world/things/animatedtext.h"
#include "world/gameconfig.h"
#include "world/map/map.h"
#include "world/things/statictext.h"
#include "world/worldhost.h"

namespace {

template<typename T>
bool eraseByIdentity(std::vector<T>& list, const T& entry)
{
    const auto it = std::find(list.begin(), list.end(), entry);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

// Where a text that did not merge goes over the last one at its square,
// that one at the offset and elapsed ms into the texts' duration.
Point stackedOffset(const Point& previous, int64_t elapsed, uint16_t duration)
{
    // Above a young text at the square; single precision, as the rise is drawn.
    int y = previous.y;
    if (duration * 0.25 > double(elapsed))
        y += int(12.0f - float(elapsed) * 48.0f / float(duration));
    return Point(previous.x, std::min(y, 12));
}
} // namespace

bool Map::maySpeakAt(const Position& position) const
{
    return !m_centralPosition.isValid() || isAwareOfPosition(position);
}

void Map::addStaticText(const StaticTextPtr& text, const Position& position)
{
    if (!text)
        return;
    const size_t bytes = text->getByteCount();
    const size_t waiting = m_speechesOnTheirWay.load(std::memory_order_relaxed);
    if (!worldHost().isDrawingTexts() || !maySpeakAt(position) ||
        (waiting > 0 && (waiting >= MaxStaticTexts ||
                         m_speechBytesOnTheirWay.load(std::memory_order_relaxed) + bytes > MaxStaticTextBytes))) {
        // Dropped: its expiry event would hold its text for the messages' time.
        text->clearMessages();
        return;
    }
    m_speechesOnTheirWay.fetch_add(1, std::memory_order_relaxed);
    m_speechBytesOnTheirWay.fetch_add(bytes, std::memory_order_relaxed);
    const uint32_t generation = m_textGeneration;
    g_mapTextDispatcher.addEvent([text, position, generation, bytes] {
        g_map.m_speechesOnTheirWay.fetch_sub(1, std::memory_order_relaxed);
        g_map.m_speechBytesOnTheirWay.fetch_sub(bytes, std::memory_order_relaxed);
        if (generation == g_map.m_textGeneration)
            g_map.placeStaticText(text, position);
        else
            text->clearMessages();
    });
}

void Map::placeStaticText(const StaticTextPtr& text, const Position& position)
{
    for (const StaticTextPtr& listed : m_staticTexts)
        if (listed->getPosition() == position &&
            listed->addMessage(text->getName(), text->getMessageMode(), text->getFirstMessage())) {
            if (listed != text)
                text->clearMessages();
            listed->setPlacedMark(++m_placedMarks);
            boundStaticTexts(listed);
            return;
        }
    text->setPosition(position);
    text->setPlacedMark(++m_placedMarks);
    m_staticTexts.push_back(text);
    boundStaticTexts(text);
}

void Map::boundStaticTexts(const StaticTextPtr& kept)
{
    size_t bytes = 0;
    for (const StaticTextPtr& listed : m_staticTexts)
        bytes += listed->getByteCount();
    while (m_staticTexts.size() > MaxStaticTexts || (bytes > MaxStaticTextBytes && m_staticTexts.size() > 1)) {
        auto oldest = m_staticTexts.end();
        for (auto it = m_staticTexts.begin(); it != m_staticTexts.end(); ++it)
            if (*it != kept && (oldest == m_staticTexts.end() || (*it)->getPlacedMark() < (*oldest)->getPlacedMark()))
                oldest = it;
        if (oldest == m_staticTexts.end())
            return;
        const StaticTextPtr dropped = *oldest;
        m_staticTexts.erase(oldest);
        bytes -= std::min(bytes, dropped->getByteCount());
        // Its expiry event may hold it for a while yet: not its text.
        dropped->clearMessages();
    }
}

void Map::addAnimatedText(const AnimatedTextPtr& text, const Position& position)
{
    if (!text || !worldHost().isDrawingTexts())
        return;
    const size_t bytes = text->getCachedText().getText().size();
    bool first;
    {
        const std::lock_guard lock(m_arrivingLock);
        first = m_arrivingTexts.empty();
        if (!first && (m_arrivingTexts.size() >= MaxAnimatedTexts || m_arrivingBytes + bytes > MaxAnimatedTextBytes))
            return;
        m_arrivingTexts.emplace_back(text, position);
        m_arrivingBytes += bytes;
    }
    // One event for what arrives until it runs: a flood of texts costs no
    // event of each text's own.
    if (first)
        g_mapTextDispatcher.addEvent([] { g_map.placeArrivingTexts(); });
}

void Map::placeArrivingTexts()
{
    std::vector<std::pair<AnimatedTextPtr, Position>> arrived;
    {
        const std::lock_guard lock(m_arrivingLock);
        arrived.swap(m_arrivingTexts);
        m_arrivingBytes = 0;
    }
    for (const auto& [text, position] : arrived)
        placeAnimatedText(text, position);
}

void Map::placeAnimatedText(const AnimatedTextPtr& text, const Position& position)
{
    AnimatedTextPtr previous;
    for (const AnimatedTextPtr& listed : m_animatedTexts) {
        if (listed->getPosition() != position)
            continue;
        previous = listed;
        // Merged into the number there: the new one is never shown.
        if (listed->merge(text))
            return;
    }
    if (previous)
        text->setOffset(stackedOffset(previous->getOffset(), previous->getTimer().elapsed(),
                                      g_gameConfig.getAnimatedTextDuration()));
    m_animatedTexts.push_back(text);
    text->setPosition(position);
    text->onAppear();
    boundAnimatedTexts();
}

void Map::boundAnimatedTexts()
{
    size_t bytes = 0;
    for (const AnimatedTextPtr& listed : m_animatedTexts)
        bytes += listed->getCachedText().getText().size();
    // They start in list order: the first started first.
    size_t dropped = 0;
    while (m_animatedTexts.size() - dropped > MaxAnimatedTexts ||
           (bytes > MaxAnimatedTextBytes && m_animatedTexts.size() - dropped > 1)) {
        AnimatedText& text = *m_animatedTexts[dropped++];
        bytes -= text.getCachedText().getText().size();
        // Its pending end holds it for the rest of its time: not its text.
        text.clearText();
    }
    m_animatedTexts.erase(m_animatedTexts.begin(), m_animatedTexts.begin() + ptrdiff_t(dropped));
}

void Map::sweepStaticTexts(const Position& position)
{
    std::erase_if(m_staticTexts, [&](const StaticTextPtr& text) {
        return text->getPosition() == position && text->getMessageMode() == Plx::MessageMode(0);
    });
}

void Map::sweepUnawareTexts()
{
    std::erase_if(m_staticTexts, [&](const StaticTextPtr& text) {
        return text->getMessageMode() == Plx::MessageMode(0) && !isAwareOfPosition(text->getPosition());
    });
}

StaticTextPtr Map::getStaticText(const Position& position) const
{
    for (const StaticTextPtr& text : m_staticTexts)
        if (text->getPosition() == position)
            return text;
    return nullptr;
}

bool Map::removeStaticText(const StaticTextPtr& text) { return eraseByIdentity(m_staticTexts, text); }

bool Map::removeAnimatedText(const AnimatedTextPtr& text) { return eraseByIdentity(m_animatedTexts, text); }

void Map::removeAnimatedTextLater(const AnimatedTextPtr& text, int32_t delay) { m_textExpiries.add(text, delay); }

void Map::expireAnimatedText(const LuaObjectPtr& text)
{
    g_map.removeAnimatedText(std::static_pointer_cast<AnimatedText>(text));
}

void Map::cleanTexts()
{
    ++m_textGeneration;
    // Their expiry events may hold them for a while yet: not their texts.
    // Nothing draws them now: the map is drawn within the logic thread's
    // pass, and cleaning runs between passes.
    for (const StaticTextPtr& text : m_staticTexts)
        text->clearMessages();
    std::vector<StaticTextPtr>().swap(m_staticTexts);
    // Given back with what they hold: a flood's texts, and the memory of
    // their lists, are not the next game's.
    std::vector<AnimatedTextPtr>().swap(m_animatedTexts);
    m_textExpiries.clear();
    std::vector<std::pair<AnimatedTextPtr, Position>> arriving;
    {
        const std::lock_guard lock(m_arrivingLock);
        arriving.swap(m_arrivingTexts);
        m_arrivingBytes = 0;
    }
}
