// The texts over the map. Their lists change on g_mapTextDispatcher, which
// the foreground pass polls on the thread that then draws them.
#include <algorithm>
#include <cstdlib>

#include <absl/container/flat_hash_map.h>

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
// around the view's camera that it shows and the floors it draws (the
// centre and the aware area until a view has placed itself). Unknown
// before there is a centre: then no speech is nearer than another.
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
    // The view draws one square fewer on the left and top of its range and
    // two fewer on the right and bottom than the range holds.
    sight.left = int(range.left) - 1;
    sight.top = int(range.top) - 1;
    sight.right = int(range.right) - 2;
    sight.bottom = int(range.bottom) - 2;
    return sight;
}

// A listed speech's claim to stay, by which the bounds drop the lowest
// first: what cannot be read, then what lies under a later speech at its
// square, then the readable ones, the player's own last; in each, the
// farthest from the camera as drawn first, then the one on a floor further
// off, then the one that took a message least recently.
struct SpeechRank
{
    enum Tier : uint8_t { Unseen, Covered, Readable, Own };
    uint8_t tier = Readable;
    int distance = 0;
    int floors = 0;
    uint64_t mark = 0;
    size_t index = 0;

    bool goesBefore(const SpeechRank& other) const
    {
        if (tier != other.tier)
            return tier < other.tier;
        if (distance != other.distance)
            return distance > other.distance;
        if (floors != other.floors)
            return floors > other.floors;
        return mark < other.mark;
    }
};

SpeechRank rankSpeech(const StaticText& text, const SpeechSight& sight, bool covered)
{
    SpeechRank rank;
    rank.mark = text.getPlacedMark();
    if (text.isPlayerSpeech()) {
        rank.tier = SpeechRank::Own;
        return rank;
    }
    if (!sight.known)
        return rank;
    // Where the view draws it: a floor up, a square up and to the left.
    const Position& p = text.getPosition();
    const int dz = int(p.z) - int(sight.camera.z);
    const int dx = p.x - sight.camera.x + dz, dy = p.y - sight.camera.y + dz;
    rank.distance = std::max(std::abs(dx), std::abs(dy));
    rank.floors = std::abs(dz);
    const bool shown = text.getMessageMode() != Plx::MessageMode(0) && p.z >= sight.firstFloor &&
                       p.z <= sight.lastFloor && -sight.left <= dx && dx <= sight.right && -sight.top <= dy &&
                       dy <= sight.bottom;
    rank.tier = !shown ? SpeechRank::Unseen : covered ? SpeechRank::Covered : SpeechRank::Readable;
    return rank;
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
    // Judged here, where the player is known: the bounds keep it longest.
    const LocalPlayerPtr player = worldHost().getLocalPlayer();
    const bool own = player && !text->getName().empty() && text->getName() == player->getName();
    g_mapTextDispatcher.addEvent([text, position, generation, bytes, own] {
        g_map.m_speechesOnTheirWay.fetch_sub(1, std::memory_order_relaxed);
        g_map.m_speechBytesOnTheirWay.fetch_sub(bytes, std::memory_order_relaxed);
        if (generation == g_map.m_textGeneration)
            g_map.placeStaticText(text, position, own);
        else
            text->clearMessages();
    });
}

void Map::placeStaticText(const StaticTextPtr& text, const Position& position, bool own)
{
    for (const StaticTextPtr& listed : m_staticTexts)
        if (listed->getPosition() == position &&
            listed->addMessage(text->getName(), text->getMessageMode(), text->getFirstMessage())) {
            if (listed != text)
                text->clearMessages();
            listed->setPlacedMark(++m_placedMarks);
            boundStaticTexts();
            return;
        }
    text->setPosition(position);
    text->setPlacedMark(++m_placedMarks);
    text->setPlayerSpeech(own);
    m_staticTexts.push_back(text);
    boundStaticTexts();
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
    // One rank a speech and a heap of them: a placement past a full list
    // costs a pass over it and a few heap steps, not a pass a drop.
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
        // Its expiry event may hold it for a while yet: not its text.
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
