// The draw diagnostics of the two watched appearances (2187 and the ground
// 368) in the map pool: trace records, the probe state and a few log lines
// with process-wide budgets. They never change what is drawn.
#include <fmt/format.h>

#include <sstream>

#include "assets/assetsgame.h"
#include "assets/drawprobe.h"
#include "assets/thingtypedrawoutcome.h"
#include "base/log/logger.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/drawtrace.h"
#include "graphics/framebuffer.h"
#include "graphics/texture.h"

namespace {

// Entries left for the whole process; nothing here refills them. Both watched appearances draw on
// this one, so many draws of one can leave none for the other.
std::atomic<int> g_pixelProbeBudget{24};
std::atomic<int> g_groundProbeBudget{12};

// Takes one unit of a budget; false once it is spent.
bool takeBudget(std::atomic<int>& budget)
{
    // A failed exchange reloads left, so the loop tests the current count again and the budget
    // never drops below zero. With 1 left and two threads asking, one gets it and the other sees 0
    // and returns false. Relaxed order is enough because the count guards no other data.
    int left = budget.load(std::memory_order_relaxed);
    while (left > 0)
        if (budget.compare_exchange_weak(left, left - 1, std::memory_order_relaxed))
            return true;
    return false;
}

// Reads no pixel: readable, rgba and reason are fixed text, and only the label, frame id, point
// and framebuffer flag vary.
void pixelProbe(const std::string& when, const Point& at)
{
    if (!takeBudget(g_pixelProbeBudget))
        return;
    g_logger.warning("[PIXEL-PROBE]\nwhen={}\nframeId={}\nscreenXY=({},{})\nfboBound={}\nreadable=0\nrgba=unread\n"
                     "reason=FBO_NOT_BOUND_CPU_QUEUE\n",
                     when, drawTraceContext().frameId, at.x, at.y, int(FrameBuffer::frameBufferActive()));
}

std::string positionText(const ProbePosition& p) { return fmt::format("{},{},{}", p.x, p.y, int(p.z)); }

std::string colorText(const Color& color)
{
    std::ostringstream out;
    out << color;
    return out.str();
}

Point centreOf(const Rect& r) { return Point((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2); }

} // namespace

// Any id but WatchedItemAppearance takes the ground path and is recorded as
// WatchedGroundAppearance, so callers must pass only the two watched types.
void ThingType::traceDraw(const DrawOutcome& outcome, const Point& dest, int layer, int x, int y, int z, int phase,
                          const Color& color) const
{
    DrawTraceContext& context = drawTraceContext();
    DrawOrderProbeState& state = getDrawOrderProbeState();
    const DrawPool* pool = g_drawPool.getCurrentPool();
    // The sprite's side at the pool's scale, cut to a whole number: 32 at scale 1.5 gives 48.
    // Without a current pool the scale is 1.
    const int side = int(float(assets::game().getSpriteSize()) * (pool ? pool->getScale() : 1.0f));
    const Rect probed(context.hasProbePoint ? context.probePoint : dest, Size(side, side));
    const bool opaque = getOpaque() == 1;
    // Counted before any filter below, so draws that leave no record are included.
    getThingTypeDrawCounter().fetch_add(1, std::memory_order_relaxed);

    if (m_id == WatchedItemAppearance) {
        context.seen2187 = true;
        debugProbeAddRecord("ThingType::draw", context.probePosition, WatchedItemAppearance, probed, outcome.src, outcome.screen,
                            outcome.submitted, outcome.reason, opaque);
        if (!outcome.src.isEmpty() && !outcome.screen.isEmpty())
            pixelProbe("ADD_2187", centreOf(probed));
        return;
    }

    // Copied under the lock and used after it is released; a later change of state.armed does not
    // affect this draw.
    bool armed;
    {
        std::lock_guard lock(state.mutex);
        armed = state.armed;
    }
    // Any one of the four conditions is enough to go on.
    if (!isDrawOrderProbePosition(context.probePosition) && !context.forceProbe && !armed && !drawtrace::enabled())
        return;
    const bool texture = outcome.texture != nullptr;
    const PoolState* poolState = pool ? &pool->getCurrentState() : nullptr;
    {
        // One lock covers all the fields, so a reader holding the mutex sees values from a single
        // draw. The next recorded draw overwrites them.
        std::lock_guard lock(state.mutex);
        state.texturePresent = texture;
        state.srcRect = outcome.src;
        state.destRect = outcome.screen;
        state.srcEmpty = outcome.src.isEmpty();
        state.destEmpty = outcome.screen.isEmpty();
        state.submitted = outcome.submitted;
        state.reason = outcome.reason;
        state.textureId = outcome.textureId;
        state.opacity = poolState ? poolState->opacity : 1.0f;
        state.clipRect = poolState ? poolState->clipRect : Rect(0, 0, -1, -1);
    }
    if (!armed)
        noteDrawOrderProbeRect(context.probePosition, probed);
    debugProbeAddRecord("ThingType::draw", context.probePosition, WatchedGroundAppearance, probed, outcome.src, outcome.screen,
                        outcome.submitted, outcome.reason, opaque);
    // Taken first, so the sprite lookup and formatting stop once the budget is spent.
    if (takeBudget(g_groundProbeBudget)) {
        const int spriteIndex = getSpriteIndex(-1, -1, layer, x, y, z, phase);
        // An index outside the sprite list is logged as sprite 0 instead of being read.
        const uint32_t spriteId = spriteIndex >= 0 && size_t(spriteIndex) < m_spritesIndex.size()
                                      ? m_spritesIndex[spriteIndex] : 0;
        // The texture pointer is printed, never followed. textureEmpty is 1 only for a texture
        // whose id is 0; with no texture it is 0 and texturePtr says none.
        g_logger.warning(
            "[GROUND-368-DRAW]\nworldPos={}\nappearanceId=368\nspriteId={}\nanimationPhase={}\nframeIndex={}\n"
            "spriteIndex={}\ncalled=1\ntexturePtr={}\ntextureId={}\ntextureEmpty={}\ntextureSize={}x{}\nsrcRect={}\n"
            "destRect={}\ntileBase={}\ncolor={}\nopacity={:.2f}\nclipRect={}\ndrawOrder={}\nsubmittedToDrawPool={}\n"
            "drawPool={}\nreason={}\nopaque={}\nframeId={}\n",
            positionText(context.probePosition), spriteId, phase, outcome.frameIndex, spriteIndex,
            texture ? fmt::format("{}", fmt::ptr(outcome.texture)) : std::string("none"), outcome.textureId,
            int(texture && outcome.textureId == 0), outcome.textureSize.width(), outcome.textureSize.height(), formatProbeRect(outcome.src), formatProbeRect(outcome.screen),
            formatProbeRect(probed), colorText(color), poolState ? poolState->opacity : 1.0f,
            formatProbeRect(poolState ? poolState->clipRect : Rect(0, 0, -1, -1)), -1, int(outcome.submitted),
            drawTracePoolType(), outcome.reason, int(opaque), context.frameId);
    }
    // Runs even when the ground budget is spent. A draw that was not submitted is labelled with
    // its reason, and one without a screen rectangle is placed at dest.
    pixelProbe(outcome.submitted ? "ADD_GROUND_368" : outcome.reason,
               outcome.screen.isEmpty() ? dest : centreOf(outcome.screen));
}
