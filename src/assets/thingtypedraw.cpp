// Drawing one frame of a thing type: one textured rectangle of the frame's
// opaque bounding box, placed by the type's displacement and the pool's scale.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "assets/assetsgame.h"
#include "assets/drawtracecontext.h"
#include "assets/thingtype.h"
#include "assets/thingtypedrawoutcome.h"
#include "base/core/clock.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/drawtrace.h"
#include "graphics/lightview.h"
#include "graphics/paintershaderprogram.h"
#include "graphics/texture.h"

DrawTraceContext& drawTraceContext()
{
    thread_local DrawTraceContext context;
    return context;
}

int drawTracePoolType() { return int(DrawPoolManager::getCurrentType()); }
namespace {
// The trace's appearance id of this thread, reached through a pointer of our
// own: the variable is declared without constinit, so each direct access
// may call a TLS wrapper, and the draw path would keep its values safe around
// that call.
int& appearanceIdSlot()
{
    constinit thread_local int* slot = nullptr;
    if (!slot) [[unlikely]]
        slot = &drawtrace::currentThingId;
    return *slot;
}
} // namespace

void setCurrentAppearanceId(int id) { appearanceIdSlot() = id; }
int currentAppearanceId() { return appearanceIdSlot(); }

namespace {

// The pool the calling thread records into; null when it selected none.
DrawPool* currentPool()
{
    return DrawPoolManager::isValid() ? g_drawPool.getCurrentPool() : nullptr;
}

void restoreOnce(DrawPool* pool)
{
    if (pool)
        pool->restoreOnceState();
}

bool shaderNeedsFrameBuffer(const DrawPool& pool)
{
    if (!pool.hasUsedShaderPrograms()) [[likely]]
        return false;
    const PainterShaderProgram* program = pool.getCurrentState().shaderProgram;
    return program && program->isUseFramebuffer();
}

// Draws through a square frame buffer with the frame centred in it, so the
// shader has a margin around the frame.
void drawThroughFrameBuffer(DrawPool& pool, const Rect& screen, const TexturePtr& texture, const Rect& src,
                            const Color& color, int tiles, int spriteSize, float scale)
{
    const int side = int(float(std::max(2, tiles)) * float(spriteSize) * scale);
    const int dx = int((side - screen.width()) * 0.5);
    const int dy = int((side - screen.height()) * 0.5);
    pool.bindFrameBuffer(Size(side, side));
    g_drawPool.addTexturedRect(Rect(dx, dy, screen.width(), screen.height()), texture, src, color);
    pool.releaseFrameBuffer(Rect(screen.left() - dx, screen.top() - dy, side, side));
    g_drawPool.resetShaderProgram();
}

// A rectangle in one vector register, stored for the add with one wide
// store, which the pool's wide load reads back at once (a wide load over
// narrow stores waits for them to drain).
using Lanes = int __attribute__((vector_size(16)));
using Pair = int __attribute__((vector_size(8)));
static_assert(sizeof(Rect) == sizeof(Lanes) && sizeof(Point) == sizeof(Pair));

// The screen lanes of frame p at scale f.
Lanes scaledLanes(const FramePos& p, const Point& anchor, const Point& dest, float f)
{
    const int left = dest.x + int(float(p.offsets.x + anchor.x) * f);
    const int top = dest.y + int(float(p.offsets.y + anchor.y) * f);
    return Lanes{left, top, left + int(float(p.rects.width()) * f) - 1, top + int(float(p.rects.height()) * f) - 1};
}

// After a call, so that it is not made as a jump: a function that may jump
// to another with stack arguments keeps private copies of its own.
inline void keepFrame() { asm volatile(""); }

// The plain add, in the draw: the add and the draw's checks share one
// register frame. It closes the draw's section once the record is no longer
// used. No guard for a throwing add: its cleanup region keeps the compiler
// from vectorizing the add, and a section left open is overwritten by the
// thread's next one.
[[gnu::always_inline]] inline void addPlain(DrawPool& pool, Lanes screen, const TexturePtr& texture, const Rect& src,
                                            const Color& color)
{
    Rect dest;
    std::memcpy(static_cast<void*>(&dest), &screen, sizeof dest);
    pool.addTexturedRect(dest, texture, src, color);
    phasereaders::leave();
}

// Resets the current appearance id however the draw ends.
struct AppearanceScope
{
    explicit AppearanceScope(int id) { setCurrentAppearanceId(id); }
    ~AppearanceScope() { setCurrentAppearanceId(0); }
};

} // namespace

// The common draw of a built phase into a pool, with no outcome kept; false,
// with nothing drawn and no section left open, for every rare case
// (translucent types, phases without a record, missing textures, frame-buffer
// shaders, tracing, nested sections, empty cells, frames past the record's
// first 64, the watched types and out-of-range phases, whose records have no
// drawn frames), which the caller then draws on the full path.
template<bool Lit>
[[gnu::always_inline]] inline bool ThingType::drawBuilt(const Point& dest, int index, int phase, const Color& color,
                                                        LightView* lightView)
{
    DrawPool* pool = g_drawPool.get(DrawPoolManager::getCurrentType());
    phasereaders::Reader* reader = phasereaders::idleReader();
    if (size_t(unsigned(phase)) >= m_textureData.size() || m_opacity < 1.0f || !pool ||
        shaderNeedsFrameBuffer(*pool) || drawtrace::enabled() || !reader) [[unlikely]]
        return false;
    const int64_t now = g_clock.millis();
    if (m_lastTimeUsage.load(std::memory_order_relaxed) != now)
        m_lastTimeUsage.store(now, std::memory_order_relaxed);
    phasereaders::enter(*reader);
    const TextureData* data = m_textureData.peek(phase, *reader);
    // Only a record with a texture has drawn frames, and only frames with a
    // box: one test for the texture, the index and the box.
    if (!data || unsigned(index) >= 64 || !(data->drawnFrames >> unsigned(index) & 1)) [[unlikely]] {
        phasereaders::leave();
        return false;
    }
    if (pool->getScale() != 1.0f) [[unlikely]] {
        drawScaled(dest, index, phase, color, lightView);
        return true;
    }
    // Exact at scale 1: int -> float -> int is the identity far beyond any
    // texture size.
    const FrameQuad& q = data->quads[unsigned(index)];
    Lanes screen;
    std::memcpy(&screen, static_cast<const void*>(&q.screen), sizeof screen);
    Pair at;
    std::memcpy(&at, static_cast<const void*>(&dest), sizeof at);
    screen += __builtin_shufflevector(at, at, 0, 1, 0, 1);
    if (m_category == ThingCategoryItem)
        drawTraceContext().anyTextureSubmitted = true;
    addPlain(*pool, screen, data->source, q.src, color);
    if constexpr (Lit) {
        if (hasLight())
            lightView->addLightSource(Point((screen[0] + screen[2]) / 2, (screen[1] + screen[3]) / 2), m_light, 1.0f);
    }
    return true;
}

// The common draw at another scale than 1, inside the section drawBuilt
// opened for a frame it found drawn, a watched type's never: its own
// function, ending on the full path itself, so that the scale-1 draw keeps
// nothing alive across it.
void ThingType::drawScaled(const Point& dest, int index, int phase, const Color& color, LightView* lightView)
{
    DrawPool& pool = *g_drawPool.getCurrentPool();
    const TextureData& data = *m_textureData.peek(phase, *phasereaders::t_reader);
    const FramePos& p = data.pos[unsigned(index)];
    const Lanes screen = scaledLanes(p, data.anchor, dest, pool.getScale());
    if (screen[0] > screen[2] || screen[1] > screen[3]) {
        phasereaders::leave();
        return drawUnbuilt(dest, index, phase, color, lightView);
    }
    if (m_category == ThingCategoryItem)
        drawTraceContext().anyTextureSubmitted = true;
    addPlain(pool, screen, data.source, p.rects, color);
    if (lightView && hasLight())
        lightView->addLightSource(Point((screen[0] + screen[2]) / 2, (screen[1] + screen[3]) / 2), m_light, 1.0f);
}

void ThingType::drawLit(const Point& dest, int index, int phase, const Color& color, LightView* lightView)
{
    if (!drawBuilt<true>(dest, index, phase, color, lightView)) [[unlikely]]
        drawUnbuilt(dest, index, phase, color, lightView);
}

void ThingType::draw(const Point& dest, int layer, int xPattern, int yPattern, int zPattern, int animationPhase,
                     const Color& color, bool drawThings, LightView* lightView)
{
    // The watched appearances keep the whole outcome for their diagnostics:
    // the lit draw leaves them out here, the unlit one by their records.
    if (lightView) [[unlikely]] {
        if (drawThings && !isWatched())
            return drawLit(dest, getTextureIndex(layer, xPattern, yPattern, zPattern), animationPhase, color,
                           lightView);
    } else if (drawThings &&
               drawBuilt<false>(dest, getTextureIndex(layer, xPattern, yPattern, zPattern), animationPhase, color,
                                nullptr)) [[likely]] {
        return;
    }
    drawWithOutcome(dest, layer, xPattern, yPattern, zPattern, animationPhase, color, drawThings, lightView);
    keepFrame();
}

void ThingType::drawWithOutcome(const Point& dest, int layer, int x, int y, int z, int animationPhase,
                                const Color& color, bool drawThings, LightView* lightView)
{
    const AppearanceScope appearance(m_category == ThingCategoryItem ? m_id : 0);
    const DrawOutcome outcome =
        drawFrame(dest, getTextureIndex(layer, x, y, z), animationPhase, color, drawThings, lightView);
    if (isWatched() && drawTracePoolType() == 0)
        traceDraw(outcome, dest, layer, x, y, z, outcome.phase, color);
}

// The full path of a draw whose type is not watched and draws things.
void ThingType::drawUnbuilt(const Point& dest, int index, int animationPhase, const Color& color,
                            LightView* lightView)
{
    const AppearanceScope appearance(m_category == ThingCategoryItem ? m_id : 0);
    drawFrame(dest, index, animationPhase, color, true, lightView);
}

ThingType::DrawOutcome ThingType::drawFrame(const Point& dest, int index, int animationPhase, const Color& color,
                                            bool drawThings, LightView* lightView)
{
    DrawOutcome out;
    // A type without a size (its sheet was not found) has nothing to draw.
    if (m_null || m_animationPhases == 0 || getWidth() < 1 || getHeight() < 1) {
        out.reason = "NULL_OR_NO_PHASE";
        return out;
    }
    out.phase = animationPhase;
    if (unsigned(out.phase) >= m_animationPhases) // a division only for phases out of range
        out.phase = (animationPhase % m_animationPhases + m_animationPhases) % m_animationPhases;
    const FrameDraw frame{dest, index, color, drawThings, lightView};
    // A built phase is drawn under its slot lock, without taking a reference.
    if (size_t(out.phase) < m_textureData.size()) {
        const int64_t now = g_clock.millis();
        if (m_lastTimeUsage.load(std::memory_order_relaxed) != now)
            m_lastTimeUsage.store(now, std::memory_order_relaxed);
        const bool drawn = m_textureData.read(out.phase, [&](const TextureData* data) {
            if (!data || !data->source)
                return false;
            submitFrame(*data, frame, out);
            return true;
        });
        if (drawn)
            return out;
    }

    const TextureDataPtr data = getTexture(out.phase);
    if (data->source) {
        submitFrame(*data, frame, out);
        return out;
    }
    out.reason = "TEXTURE_NULL";
    DrawPool* pool = currentPool();
    if (pool && pool->getType() == DrawPoolType::MAP && m_category == ThingCategoryItem) {
        const int side = int(float(assets::game().getSpriteSize()) * pool->getScale());
        g_drawPool.addFilledRect(Rect(dest, Size(side, side)), Color(255, 0, 255, 255));
        drawTraceContext().anyTextureSubmitted = true;
    }
    restoreOnce(pool);
    return out;
}

void ThingType::submitFrame(const TextureData& data, const FrameDraw& frame, DrawOutcome& out)
{
    DrawPool* pool = currentPool();
    const Texture* texture = data.source.get();
    out.texture = texture;
    out.textureId = texture->getId();
    out.textureSize = texture->getSize();
    out.frameIndex = frame.index;
    if (out.frameIndex < 0 || size_t(out.frameIndex) >= data.pos.size()) {
        out.reason = "INVALID_FRAME_INDEX";
        restoreOnce(pool);
        return;
    }

    const FramePos& p = data.pos[out.frameIndex];
    const int s = assets::game().getSpriteSize();
    const float f = pool ? pool->getScale() : 1.0f;
    const int left = frame.dest.x + int(float(p.offsets.x + data.anchor.x) * f);
    const int top = frame.dest.y + int(float(p.offsets.y + data.anchor.y) * f);
    out.src = p.rects;
    out.screen = Rect(Point(left, top), Point(left + int(float(p.rects.width()) * f) - 1,
                                              top + int(float(p.rects.height()) * f) - 1));
    // An empty cell draws nothing and gives no light.
    if (out.screen.isEmpty() || out.src.isEmpty()) {
        out.reason = frame.drawThings ? "INVALID_RECT" : "DRAWTHINGS_FALSE";
        restoreOnce(pool);
        return;
    }
    if (!frame.drawThings) {
        out.reason = "DRAWTHINGS_FALSE";
        restoreOnce(pool);
    } else if (pool) {
        Color drawn = frame.color;
        if (m_opacity < 1.0f)
            drawn.setAlpha(m_opacity);
        if (shaderNeedsFrameBuffer(*pool))
            drawThroughFrameBuffer(*pool, out.screen, data.source, out.src, drawn, getWidth() * getHeight(), s, f);
        else
            g_drawPool.addTexturedRect(out.screen, data.source, out.src, drawn);
        out.submitted = true;
        out.reason = "ADD_TEXTURED_RECT";
        if (m_category == ThingCategoryItem)
            drawTraceContext().anyTextureSubmitted = true;
    }
    if (frame.lightView && hasLight())
        frame.lightView->addLightSource(Point((out.screen.left() + out.screen.right()) / 2,
                                              (out.screen.top() + out.screen.bottom()) / 2),
                                        m_light, 1.0f);
}
