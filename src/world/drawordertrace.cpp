/*
 * Turns one reported draw into a probe record and, for the first three, a log line. traceDrawOrder
 * settles the base rectangle once and gives it to both, so record and line agree. The camera,
 * floor and frame numbers come from the draw trace context, which must describe the current draw
 * before the call.
 */
#include "world/drawordertrace.h"

#include <fmt/format.h>

#include "assets/drawprobe.h"
#include "assets/drawtracecontext.h"
#include "base/log/logger.h"
#include "graphics/drawpoolmanager.h"
#include "world/gameconfig.h"

namespace {

ProbePosition probePosition(const Position& p) { return {p.x, p.y, p.z}; }

// The given rectangle, the fallback, or a sprite square at the thread's
// probe point (the dest point without one).
Rect tileBaseRect(const DrawOrderTraceDraw& draw)
{
    if (!draw.tileRect.isEmpty())
        return draw.tileRect;
    if (!draw.fallbackRect.isEmpty())
        return draw.fallbackRect;
    const DrawPool* pool = DrawPoolManager::isValid() ? g_drawPool.getCurrentPool() : nullptr;
    // Without a current pool the scale is 1. A sprite size of 32 at scale 0.5 gives a side of 16.
    const int side = int(float(g_gameConfig.getSpriteSize()) * (pool ? pool->getScale() : 1.0f));
    const DrawTraceContext& context = drawTraceContext();
    return Rect(context.hasProbePoint ? context.probePoint : draw.dest, Size(side, side));
}

// Takes the position by value because perspectiveDown moves it in place; the caller's position
// must stay as it is.
std::string coveredDown(Position p) { return p.perspectiveDown() ? p.toString() : "-"; }

} // namespace

const char* floorViewModeName(int mode)
{
    static const char* const names[] = {"NORMAL", "FADE", "LOCKED", "ALWAYS", "ALWAYS_WITH_TRANSPARENCY"};
    // The bound is the number of names above, so a new mode needs both changed.
    return mode >= 0 && mode < 5 ? names[mode] : "?";
}

std::string formatDrawOrderTrace(const DrawOrderTraceDraw& draw, const Rect& base)
{
    const DrawTraceContext& context = drawTraceContext();
    const DrawTraceContext::View& v = context.view;
    return fmt::format("[MAP-DRAW-ORDER-ARMED] why={} frameId={} appearanceId={} worldPos={} tileZ={} drawFloorZ={} "
                       "tileZEqualsDrawFloorZ={} cameraZ={} floorMin={} floorMax={} firstVisible={} lastVisible={} "
                       "cacheIterateFirst={} floorViewMode={} fadeBreakZ={} tileBaseRect={} dest=({},{}) src={} "
                       "destRect={} projectedCoveredDown={}",
                       draw.reason, context.frameId, draw.appearanceId, draw.position.toString(), int(draw.position.z),
                       v.drawFloor, int(draw.position.z) == v.drawFloor, v.cameraFloor, v.floorMin, v.floorMax,
                       v.firstVisibleFloor, v.lastVisibleFloor, v.cacheIterateFirst, floorViewModeName(v.floorViewMode),
                       v.fadeBreakFloor, formatProbeRect(base), draw.dest.x, draw.dest.y, formatProbeRect(draw.src),
                       formatProbeRect(draw.destRect), coveredDown(draw.position));
}

void traceDrawOrder(const DrawOrderTraceDraw& draw)
{
    const Rect base = tileBaseRect(draw);
    debugProbeAddRecord(draw.label, probePosition(draw.position), draw.appearanceId, base, draw.src, draw.destRect,
                        false, draw.reason, false);
    DrawOrderProbeState& state = getDrawOrderProbeState();
    {
        // Check and insertion share one lock, so two threads cannot both take the last free place.
        // The block ends before the logging, which then runs without the mutex. Draws are counted,
        // not distinct rectangles: the same one three times uses up the limit.
        std::lock_guard lock(state.mutex);
        if (state.loggedTileRects.size() >= 3)
            return;
        state.loggedTileRects.push_back(base);
    }
    g_logger.warning(formatDrawOrderTrace(draw, base));
}
