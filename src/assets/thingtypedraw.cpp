// Drawing one frame of a thing type: one textured rectangle of the frame's
// opaque bounding box, placed by the type's displacement and the pool's scale.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "assets/assetsgame.h"
#include "assets/drawtracecontext.h"
#include "assets/lightview.h"
#include "assets/thingtype.h"
#include "assets/thingtypedrawoutcome.h"
#include "base/core/clock.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/drawtrace.h"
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

void LightView::addLightSource(const Point& pos, const Light& light, float factor)
{
    if (!m_enabled || light.intensity == 0)
        return;
    if (!m_sources.empty() && m_sources.back().pos == pos && m_sources.back().light.color == light.color) {
        Source& last = m_sources.back();
        last.light.intensity = std::max(last.light.intensity, light.intensity);
        last.factor = std::max(last.factor, factor);
        return;
    }
    m_sources.push_back({pos, light, factor});
}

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

// A rectangle written with one wide store: the pool reads it back whole at
// once, and a wide load over four narrow stores waits for them to drain.
Rect wholeRect(int x1, int y1, int x2, int y2)
{
    using Lanes = int __attribute__((vector_size(16)));
    static_assert(sizeof(Rect) == sizeof(Lanes));
    const Lanes lanes = {x1, y1, x2, y2};
    Rect rect;
    std::memcpy(static_cast<void*>(&rect), &lanes, sizeof rect);
    return rect;
}

// Resets the current appearance id however the draw ends.
struct AppearanceScope
{
    explicit AppearanceScope(int id) { setCurrentAppearanceId(id); }
    ~AppearanceScope() { setCurrentAppearanceId(0); }
};

} // namespace

// The common draw of a built phase into a pool, with no outcome kept; false
// sends the draw to the full path. Inlined into draw and written without a
// callback: the call, its ten arguments and a lambda's captured locals cost
// as much as the rest. The destination comes as two ints: callers store a
// fresh point field by field, and one wide load of it would wait for those
// stores to drain.
[[gnu::always_inline]] inline bool ThingType::drawBuilt(int destX, int destY, int index, int phase,
                                                        const Color& color, bool drawThings, LightView* lightView)
{
    // The watched appearances keep the whole outcome for their diagnostics.
    const bool item = m_category == ThingCategoryItem;
    if (!drawThings || m_null || unsigned(phase) >= m_animationPhases || size_t(phase) >= m_textureData.size() ||
        getWidth() < 1 || getHeight() < 1 || (item && (m_id == 2187 || m_id == 368)))
        return false;
    const int64_t now = g_clock.millis();
    if (m_lastTimeUsage.load(std::memory_order_relaxed) != now)
        m_lastTimeUsage.store(now, std::memory_order_relaxed);
    {
        // Everything the add needs is loaded inside the section: its entry
        // is a compiler barrier, so values loaded before it are loaded twice.
        const phasereaders::Section section;
        const TextureData* data = m_textureData.peek(phase, section);
        DrawPool* pool = g_drawPool.get(DrawPoolManager::getCurrentType());
        if (!data || !data->source || !pool || shaderNeedsFrameBuffer(*pool) || unsigned(index) >= data->pos.size())
            return false;
        const FramePos& p = data->pos[unsigned(index)];
        if (p.rects.isEmpty())
            return false;
        const float f = pool->getScale();
        Rect screen;
        if (f == 1.0f) {
            // Exact at scale 1 (int -> float -> int is the identity far
            // beyond any texture size), without the conversions' latency.
            const int left = destX + p.offsets.x + data->anchor.x;
            const int top = destY + p.offsets.y + data->anchor.y;
            screen = wholeRect(left, top, left + (p.rects.right() - p.rects.left()),
                               top + (p.rects.bottom() - p.rects.top()));
        } else {
            const int left = destX + int(float(p.offsets.x + data->anchor.x) * f);
            const int top = destY + int(float(p.offsets.y + data->anchor.y) * f);
            screen = wholeRect(left, top, left + int(float(p.rects.width()) * f) - 1,
                               top + int(float(p.rects.height()) * f) - 1);
            if (screen.isEmpty())
                return false;
        }
        const AppearanceScope appearance(item ? m_id : 0);
        if (m_opacity < 1.0f) [[unlikely]] {
            Color faded = color;
            faded.setAlpha(m_opacity);
            g_drawPool.addTexturedRect(screen, data->source, p.rects, faded);
        } else {
            g_drawPool.addTexturedRect(screen, data->source, p.rects, color);
        }
        if (item)
            drawTraceContext().anyTextureSubmitted = true;
        if (lightView && hasLight())
            lightView->addLightSource(
                Point((screen.left() + screen.right()) / 2, (screen.top() + screen.bottom()) / 2), m_light, 1.0f);
    }
    return true;
}

void ThingType::draw(const Point& dest, int layer, int xPattern, int yPattern, int zPattern, int animationPhase,
                     const Color& color, bool drawThings, LightView* lightView)
{
    if (!drawBuilt(dest.x, dest.y, getTextureIndex(layer, xPattern, yPattern, zPattern), animationPhase, color,
                   drawThings, lightView))
        drawWithOutcome(dest, layer, xPattern, yPattern, zPattern, animationPhase, color, drawThings, lightView);
}

void ThingType::drawWithOutcome(const Point& dest, int layer, int x, int y, int z, int animationPhase,
                                const Color& color, bool drawThings, LightView* lightView)
{
    const AppearanceScope appearance(m_category == ThingCategoryItem ? m_id : 0);
    const DrawOutcome outcome = drawFrame(dest, layer, x, y, z, animationPhase, color, drawThings, lightView);
    if (m_category == ThingCategoryItem && (m_id == 2187 || m_id == 368) && drawTracePoolType() == 0)
        traceDraw(outcome, dest, layer, x, y, z, outcome.phase, color);
}

ThingType::DrawOutcome ThingType::drawFrame(const Point& dest, int layer, int x, int y, int z, int animationPhase,
                                            const Color& color, bool drawThings, LightView* lightView)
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
    const FrameDraw frame{dest, layer, x, y, z, color, drawThings, lightView};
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
    out.frameIndex = getTextureIndex(frame.layer, frame.x, frame.y, frame.z);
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
