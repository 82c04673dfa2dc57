/*
 * Collects evidence of how a few watched tiles and appearances are drawn. Drawing threads add
 * rectangles and trace records to one process-wide state under its mutex, while the frame id,
 * forced flag and view come from the calling thread's own context. Both lists refuse additions
 * once full, so they keep the earliest entries, not the latest.
 */
#include "assets/drawprobe.h"

#include <fmt/format.h>

namespace {

constexpr size_t MAX_PROBE_RECTS = 64;

thread_local const char* t_mapUpdateStage = "-";

bool sameRect(const Rect& a, const Rect& b)
{
    return a.left() == b.left() && a.top() == b.top() && a.right() == b.right() && a.bottom() == b.bottom();
}

} // namespace

DrawOrderProbeState& getDrawOrderProbeState()
{
    static DrawOrderProbeState state;
    return state;
}

bool isDrawOrderProbePosition(const ProbePosition& p)
{
    return (p.x == 32351 || p.x == 32352) && p.y == 32234 && p.z == 7;
}

bool isDrawOrderProbeTransform(const ProbePosition& p, int appearanceId)
{
    if (isDrawOrderProbePosition(p) || (p.x == 32345 && p.y == 32211 && p.z == 6))
        return true;
    return appearanceId == WatchedItemAppearance || appearanceId == WatchedGroundAppearance;
}

void setMapUpdateStage(const char* label) { t_mapUpdateStage = label ? label : "-"; }

const char* getMapUpdateStage() { return t_mapUpdateStage; }

void noteDrawOrderProbeRect(const ProbePosition& position, const Rect& rect)
{
    noteDrawOrderProbeRect(getDrawOrderProbeState(), position, rect);
}

void noteDrawOrderProbeRect(DrawOrderProbeState& s, const ProbePosition& position, const Rect& rect)
{
    std::lock_guard lock(s.mutex);
    // The first call arms the probe for whatever tile it gets; later only a watched position
    // replaces the armed one.
    if (!s.armed || isDrawOrderProbePosition(position)) {
        s.armed = true;
        s.armedPosition = position;
        s.armedRect = rect;
        s.pixelProbeEnabled = true;
        // An empty rectangle has no centre to sample, so the earlier point stays. Edges 10 and 41
        // give 25.
        if (!rect.isEmpty())
            s.pixelProbePoint = Point((rect.left() + rect.right()) / 2, (rect.top() + rect.bottom()) / 2);
    }
    if (s.rects.size() >= MAX_PROBE_RECTS)
        return;
    for (const Rect& r : s.rects)
        if (sameRect(r, rect))
            return;
    s.rects.push_back(rect);
}

std::vector<Rect> getDrawOrderProbeRects()
{
    DrawOrderProbeState& s = getDrawOrderProbeState();
    // The copy is made under the lock, so the caller can walk it while other threads add
    // rectangles.
    std::lock_guard lock(s.mutex);
    return s.rects;
}

std::string formatProbeRect(const Rect& r)
{
    // Right and bottom are inclusive edges, hence the + 1: left 10 and right 41 print a width of
    // 32.
    return fmt::format("{},{},{},{} empty={}", r.left(), r.top(), r.right() - r.left() + 1, r.bottom() - r.top() + 1,
                       int(r.isEmpty()));
}

std::atomic<uint32_t>& getThingTypeDrawCounter()
{
    static std::atomic<uint32_t> counter{0};
    return counter;
}

void debugProbeAddRecord(const std::string& source, const ProbePosition& position, int appearanceId,
                         const Rect& probeRect, const Rect& srcRect, const Rect& destRect, bool submitted,
                         const std::string& reason, bool opaque)
{
    DrawOrderProbeState& s = getDrawOrderProbeState();
    const DrawTraceContext& context = drawTraceContext();
    std::lock_guard lock(s.mutex);
    // A refused record uses up no sequence number, and numbering under the lock keeps list order
    // and number order the same.
    if (s.records.size() >= DrawOrderProbeState::MAX_RECORDS)
        return;
    s.records.push_back({s.nextSequence++, context.frameId, source, position, appearanceId, probeRect, srcRect,
                         destRect, submitted, reason, opaque, context.forceProbe, context.view});
}
