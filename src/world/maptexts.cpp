// The texts over the map. Their lists change on g_mapTextDispatcher, which
// the foreground pass polls on the thread that then draws them.
#include <algorithm>

#include "base/core/dispatcher.h"
#include "world/animatedtext.h"
#include "world/gameconfig.h"
#include "world/map.h"
#include "world/statictext.h"
#include "world/worldhost.h"

namespace {

// Removes the first equal entry and keeps the order of the rest, on which the searches by position
// depend.
template<typename T>
bool eraseByIdentity(std::vector<T>& list, const T& entry)
{
    const auto it = std::find(list.begin(), list.end(), entry);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

} // namespace

void Map::addStaticText(const StaticTextPtr& text, const Position& position)
{
    // The setting is tested when the text is handed in, not when the queued event runs.
    if (!text || !worldHost().isDrawingTexts())
        return;
    // The event holds its own copies of the pointer and the position, so the text lives until it
    // is placed.
    g_mapTextDispatcher.addEvent([text, position] { g_map.placeStaticText(text, position); });
}

void Map::placeStaticText(const StaticTextPtr& text, const Position& position)
{
    // A listed text at the square that accepts the message takes it over, and the new object is
    // not listed. When each one refuses, the new text is listed beside them, so a square can hold
    // several.
    for (const StaticTextPtr& listed : m_staticTexts)
        if (listed->getPosition() == position &&
            listed->addMessage(text->getName(), text->getMessageMode(), text->getLastMessage()))
            return;
    text->setPosition(position);
    m_staticTexts.push_back(text);
}

void Map::addAnimatedText(const AnimatedTextPtr& text, const Position& position)
{
    if (!text || !worldHost().isDrawingTexts())
        return;
    g_mapTextDispatcher.addEvent([text, position] { g_map.placeAnimatedText(text, position); });
}

void Map::placeAnimatedText(const AnimatedTextPtr& text, const Position& position)
{
    AnimatedTextPtr previous;
    bool merged = false;
    for (const AnimatedTextPtr& listed : m_animatedTexts) {
        if (listed->getPosition() != position)
            continue;
        // Without a merge this ends as the latest listed text at the square, the one whose offset
        // the new text builds on.
        previous = listed;
        if (listed->merge(text)) {
            merged = true;
            break;
        }
    }
    if (!merged) {
        if (previous) {
            // Stacked above a young text at the square.
            const int64_t t = previous->getTimer().elapsed();
            const int d = g_gameConfig.getAnimatedTextDuration();
            int y = previous->getOffset().y;
            // The extra offset shrinks from 12 to 0 over the first quarter of the duration. With a
            // duration of 1000 and 100 elapsed, it is int(12 - 4.8) = 7; from 250 on, the new text
            // just takes the previous offset.
            if (double(t) < d * 0.25)
                y += int(12 - double(t) * 48 / d);
            // The cap keeps a quick run of texts from adding up: a previous y of 12 stays 12.
            text->setOffset(Point(previous->getOffset().x, std::min(y, 12)));
        }
        m_animatedTexts.push_back(text);
    }
    // A merged text gets its position and its appearance call too, although it is not in the list.
    text->setPosition(position);
    text->onAppear();
}

void Map::sweepStaticTexts(const Position& position)
{
    // Mode 0 is MessageNone; texts of other modes, such as speech, stay at the square.
    std::erase_if(m_staticTexts, [&](const StaticTextPtr& text) {
        return text->getPosition() == position && text->getMessageMode() == Plx::MessageMode(0);
    });
}

void Map::sweepUnawareTexts()
{
    // Awareness is measured from the current central position, so a sweep after a move has to
    // follow the change of that position.
    std::erase_if(m_staticTexts, [&](const StaticTextPtr& text) {
        return text->getMessageMode() == Plx::MessageMode(0) && !isAwareOfPosition(text->getPosition());
    });
}

StaticTextPtr Map::getStaticText(const Position& position) const
{
    // When several texts share the square, the one listed first is returned.
    for (const StaticTextPtr& text : m_staticTexts)
        if (text->getPosition() == position)
            return text;
    return nullptr;
}

bool Map::removeStaticText(const StaticTextPtr& text) { return eraseByIdentity(m_staticTexts, text); }

bool Map::removeAnimatedText(const AnimatedTextPtr& text) { return eraseByIdentity(m_animatedTexts, text); }

// Empties the lists at once; placements still queued on g_mapTextDispatcher are listed when they
// run.
void Map::cleanTexts()
{
    m_staticTexts.clear();
    m_animatedTexts.clear();
}
