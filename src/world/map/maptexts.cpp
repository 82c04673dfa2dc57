// The texts over the map. Their lists change on g_mapTextDispatcher, which
// the foreground pass polls on the thread that then draws them.
#include <algorithm>
#include <cstdlib>
#include <limits>

#include <absl/container/flat_hash_map.h>

#include "base/core/clock.h"
#include "base/core/dispatcher.h"
#include "world/creatures/localplayer.h"
#include "world/things/animatedtext.h"
#include "world/gameconfig.h"
#include "world/map/map.h"
#include "world/map/mapviewbase.h"
#include "world/map/positionhasher.h"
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

// What the player sees of the map, for the speeches' bounds: the squares
// around the view's camera that it draws speeches at and the floors it
// draws (the centre and the aware area until a view has placed itself).
// Unknown before there is a centre: then no speech is nearer than another.
struct SpeechSight
{
    bool known = false;
    Position camera;
    int left = 0, top = 0, right = 0, bottom = 0;
    int firstFloor = 0, lastFloor = 0;
};

SpeechSight speechSight(const Map& map)
{
    SpeechSight sight;
    if (!map.getCentralPosition().isValid())
        return sight;
    sight.known = true;
    sight.camera = map.getCentralPosition();
    AwareRange range = map.getAwareRange();
    sight.firstFloor = map.getFirstAwareFloor();
    sight.lastFloor = map.getLastAwareFloor();
    // Placed by the view's preparation on the logic thread, before the pass
    // that polls the text dispatcher starts.
    if (const MapViewBasePtr view = map.getMapView();
        view && view->getCameraPosition().isValid() && view->getPlacement().awareRange.left > 0) {
        sight.camera = view->getCameraPosition();
        range = view->getPlacement().awareRange;
        sight.firstFloor = view->getCachedFirstVisibleFloor();
    }
    // The view shows a square fewer on the left and top of its range and two
    // fewer on the right and bottom, but a speech over one of those is drawn
    // at the view's edge: the whole range counts.
    sight.left = int(range.left);
    sight.top = int(range.top);
    sight.right = int(range.right);
    sight.bottom = int(range.bottom);
    return sight;
}

// Where a speech lies for the ranking: its tier unless covered or the
// player's own, its distance and floors; the mark is the caller's.
SpeechRank placeSpeech(const Position& p, Plx::MessageMode mode, bool own, const SpeechSight& sight)
{
    SpeechRank rank;
    rank.tier = own ? SpeechRank::Own : SpeechRank::Readable;
    if (!sight.known)
        return rank;
    // Where the view draws it: a floor up, a square up and to the left.
    const int dz = int(p.z) - int(sight.camera.z);
    const int dx = p.x - sight.camera.x + dz, dy = p.y - sight.camera.y + dz;
    rank.distance = std::max(std::abs(dx), std::abs(dy));
    rank.floors = std::abs(dz);
    // Not drawn goes first whoever said it: a say under the player's name on
    // a floor the view hides costs no say the player reads.
    const bool drawn = mode != Plx::MessageMode(0) && p.z >= sight.firstFloor && p.z <= sight.lastFloor &&
                       -sight.left <= dx && dx <= sight.right && -sight.top <= dy && dy <= sight.bottom;
    if (!drawn)
        rank.tier = SpeechRank::Unseen;
    return rank;
}

SpeechRank rankSpeech(const StaticText& text, const SpeechSight& sight, bool covered)
{
    SpeechRank rank = placeSpeech(text.getPosition(), text.getMessageMode(), text.isPlayerSpeech(), sight);
    if (covered && rank.tier == SpeechRank::Readable)
        rank.tier = SpeechRank::Covered;
    rank.mark = text.getPlacedMark();
    return rank;
}

// Whether one more of `bytes` may join `count` speeches of `held` bytes:
// one alone always may.
bool fitsSpeech(size_t count, size_t held, size_t bytes)
{
    return count == 0 || (count < Map::MaxStaticTexts && held + bytes <= Map::MaxStaticTextBytes);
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
    if (!worldHost().isDrawingTexts() || !maySpeakAt(position)) {
        // Not taken: it lets go of its text at once.
        text->clearMessages();
        return;
    }
    // Judged here, where the player and the view are known: the bounds keep
    // the player's own longest, and the door drops what they would drop.
    const LocalPlayerPtr player = worldHost().getLocalPlayer();
    const bool own = player && !text->getName().empty() && text->getName() == player->getName();
    ArrivingSpeech arriving{text, position, text->getByteCount(),
                            placeSpeech(position, text->getMessageMode(), own, speechSight(*this)), own};
    std::vector<StaticTextPtr> dropped;
    bool refused = false, first = false;
    {
        const std::lock_guard lock(m_arrivingLock);
        arriving.rank.mark = ++m_arrivalMarks;
        std::vector<ArrivingSpeech>& waiting = m_arrivingSpeeches;
        if (!fitsSpeech(waiting.size(), m_arrivingSpeechBytes, arriving.bytes)) {
            // Room made only by those the bounds would drop before it.
            size_t count = waiting.size(), held = m_arrivingSpeechBytes;
            for (const ArrivingSpeech& speech : waiting)
                if (speech.rank.goesBefore(arriving.rank)) {
                    --count;
                    held -= speech.bytes;
                }
            refused = !fitsSpeech(count, held, arriving.bytes);
            if (!refused) {
                const auto lower = [](const ArrivingSpeech& a, const ArrivingSpeech& b) {
                    return a.rank.goesBefore(b.rank);
                };
                while (!fitsSpeech(waiting.size(), m_arrivingSpeechBytes, arriving.bytes)) {
                    const auto lowest = std::min_element(waiting.begin(), waiting.end(), lower);
                    m_arrivingSpeechBytes -= lowest->bytes;
                    dropped.push_back(std::move(lowest->text));
                    waiting.erase(lowest); // the rest keep the order they came in
                }
            }
        }
        if (!refused) {
            first = waiting.empty();
            m_arrivingSpeechBytes += arriving.bytes;
            waiting.push_back(std::move(arriving));
        }
    }
    // Nothing else holds what the door dropped: it lets go of its text here.
    if (refused)
        text->clearMessages();
    for (const StaticTextPtr& speech : dropped)
        speech->clearMessages();
    // One event for what arrives until it runs: a flood of says costs no
    // event of each say's own.
    if (first)
        g_mapTextDispatcher.addEvent([] { g_map.placeArrivingSpeeches(); });
}

void Map::placeArrivingSpeeches()
{
    std::vector<ArrivingSpeech> arrived;
    {
        const std::lock_guard lock(m_arrivingLock);
        arrived.swap(m_arrivingSpeeches);
        m_arrivingSpeechBytes = 0;
    }
    // What has ended goes first: a say at the square of a speech whose last
    // message is over is not joined to a speech that is leaving.
    if (m_speechTimer && m_speechTimerDue <= g_clock.millis())
        expireStaticTexts();
    for (const ArrivingSpeech& speech : arrived)
        placeStaticText(speech.text, speech.position, speech.own);
    boundStaticTexts();
}

void Map::placeStaticText(const StaticTextPtr& text, const Position& position, bool own)
{
    for (const StaticTextPtr& listed : m_staticTexts)
        if (listed->getPosition() == position &&
            listed->addMessage(text->getName(), text->getMessageMode(), text->getFirstMessage())) {
            if (listed != text)
                text->clearMessages();
            listed->setPlacedMark(++m_placedMarks);
            armSpeechTimer(listed->getExpiry());
            return;
        }
    text->setPosition(position);
    text->setPlacedMark(++m_placedMarks);
    text->setPlayerSpeech(own);
    m_staticTexts.push_back(text);
    armSpeechTimer(text->getExpiry());
}

void Map::expireStaticTexts()
{
    // Called early too (before a placement): the timer is set anew below.
    if (m_speechTimer)
        m_speechTimer->cancel();
    m_speechTimer.reset();
    const int64_t now = g_clock.millis();
    int64_t next = std::numeric_limits<int64_t>::max();
    std::erase_if(m_staticTexts, [&](const StaticTextPtr& text) {
        if (text->expire(now)) {
            text->clearMessages();
            return true;
        }
        next = std::min(next, text->getExpiry());
        return false;
    });
    armSpeechTimer(next);
}

void Map::armSpeechTimer(int64_t due)
{
    if (due == std::numeric_limits<int64_t>::max() || (m_speechTimer && m_speechTimerDue <= due))
        return;
    if (m_speechTimer)
        m_speechTimer->cancel();
    m_speechTimerDue = due;
    // A later end than a delay holds finds nothing due and sets it again.
    const int64_t delay = std::clamp<int64_t>(due - g_clock.millis(), 0, std::numeric_limits<int32_t>::max());
    m_speechTimer = g_mapTextDispatcher.scheduleEvent([this] { expireStaticTexts(); }, int32_t(delay));
}

void Map::boundStaticTexts()
{
    size_t bytes = 0;
    for (const StaticTextPtr& listed : m_staticTexts)
        bytes += listed->getByteCount();
    const auto over = [&](size_t count) {
        return count > MaxStaticTexts || (bytes > MaxStaticTextBytes && count > 1);
    };
    if (!over(m_staticTexts.size()))
        return;
    // One rank a speech and a heap of them: a batch past a full list costs a
    // pass over it and a few heap steps a drop.
    const SpeechSight sight = speechSight(*this);
    absl::flat_hash_map<Position, size_t, MixedPositionHasher> topmost; // drawn last at the square
    topmost.reserve(m_staticTexts.size());
    for (size_t i = 0; i < m_staticTexts.size(); ++i)
        topmost[m_staticTexts[i]->getPosition()] = i;
    std::vector<SpeechRank> ranks;
    ranks.reserve(m_staticTexts.size());
    for (size_t i = 0; i < m_staticTexts.size(); ++i) {
        const StaticText& text = *m_staticTexts[i];
        ranks.push_back(rankSpeech(text, sight, topmost[text.getPosition()] != i));
        ranks.back().index = i;
    }
    const auto later = [](const SpeechRank& a, const SpeechRank& b) { return b.goesBefore(a); };
    std::make_heap(ranks.begin(), ranks.end(), later);
    std::vector<bool> dropped(m_staticTexts.size(), false);
    size_t kept = m_staticTexts.size();
    while (over(kept) && !ranks.empty()) {
        std::pop_heap(ranks.begin(), ranks.end(), later);
        const size_t index = ranks.back().index;
        ranks.pop_back();
        StaticText& text = *m_staticTexts[index];
        bytes -= std::min(bytes, text.getByteCount());
        // Off the list, nothing holds it but Lua: its text goes now.
        text.clearMessages();
        dropped[index] = true;
        --kept;
    }
    size_t next = 0;
    for (size_t i = 0; i < m_staticTexts.size(); ++i)
        if (!dropped[i])
            m_staticTexts[next++] = std::move(m_staticTexts[i]);
    m_staticTexts.resize(next);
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
        // Merged into the number there: the new one is never shown. The sum
        // may be longer than the number was.
        if (listed->merge(text)) {
            boundAnimatedTexts();
            return;
        }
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
    // Nothing draws them now: the map is drawn within the logic thread's
    // pass, and cleaning runs between passes. Lua may hold a speech for a
    // while yet: not its text.
    for (const StaticTextPtr& text : m_staticTexts)
        text->clearMessages();
    // Given back with what they hold: a flood's texts, and the memory of
    // their lists, are not the next game's.
    std::vector<StaticTextPtr>().swap(m_staticTexts);
    if (m_speechTimer)
        m_speechTimer->cancel();
    m_speechTimer.reset();
    std::vector<AnimatedTextPtr>().swap(m_animatedTexts);
    m_textExpiries.clear();
    std::vector<std::pair<AnimatedTextPtr, Position>> arriving;
    std::vector<ArrivingSpeech> speeches;
    {
        const std::lock_guard lock(m_arrivingLock);
        arriving.swap(m_arrivingTexts);
        m_arrivingBytes = 0;
        speeches.swap(m_arrivingSpeeches);
        m_arrivingSpeechBytes = 0;
    }
    for (const ArrivingSpeech& speech : speeches)
        speech.text->clearMessages();
}
