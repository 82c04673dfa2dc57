// Drawing an item: its frame, the mark or highlight silhouette over it, its
// attached effects around it, and its light.
#include "assets/drawtracecontext.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/painter.h"
#include "graphics/paintershaderprogram.h"
#include "world/drawordertrace.h"
#include "world/things/item.h"

// Returns early through canDraw(), which also guarantees a non-null type for internalDraw(). A
// mark wins over a highlight, so at most one silhouette is drawn.
void Item::draw(const Point& dest, bool drawThings, LightView* lightView)
{
    if (!canDraw(m_color) || isOwnerHidden()) {
        if (m_id == WatchedItemAppearance && drawTracePoolType() == int(DrawPoolType::MAP))
            traceHidden(dest);
        return;
    }
    // Read once so that the silhouette uses the same animation frame as the sprite beneath it.
    const int phase = getAnimationPhase();
    internalDraw(phase, dest, m_color, drawThings, false, lightView);
    // The second pass gets no light view; otherwise the item's light would be submitted twice.
    if (isMarked())
        internalDraw(phase, dest, getMarkedColor(), drawThings, true, nullptr);
    else if (isHighlighted())
        internalDraw(phase, dest, getHighlightColor(), drawThings, true, nullptr);
}

void Item::internalDraw(int phase, const Point& dest, const Color& color, bool drawThings, bool marked,
                        LightView* lightView)
{
    DrawPool* pool = DrawPoolManager::isValid() ? g_drawPool.getCurrentPool() : nullptr;
    if (marked) {
        // The silhouette: the visible pixels in the one colour.
        if (pool && g_painter)
            pool->setShaderProgram(g_painter->getAlphaMaskProgram(), true);
    } else {
        // Effects are requested twice, with false before the sprite and true after it, so the
        // sprite lands between the two groups. The silhouette pass skips both.
        drawAttachedEffect(dest, dest, lightView, false);
        if (pool && m_shaderId > 0)
            pool->setShaderProgram(getShader(), true);
    }
    type()->draw(dest, 0, m_numPatternX, m_numPatternY, m_numPatternZ, phase, color, drawThings, lightView);
    if (pool)
        pool->resetShaderProgram();
    if (!marked) {
        drawAttachedEffect(dest, dest, lightView, true);
        drawAttachedParticlesEffect(dest);
    }
}

void Item::drawLight(const Point& dest, LightView* lightView)
{
    if (!lightView)
        return;
    // Unlike draw(), nothing has checked the type here, so a missing one is tested for. Passing
    // false for drawThings asks for the light without the sprite.
    if (ThingType* t = type())
        t->draw(dest, 0, m_numPatternX, m_numPatternY, m_numPatternZ, 0, Color::white, false, lightView);
    drawAttachedLightEffect(dest, lightView);
}

void Item::traceHidden(const Point& dest) const
{
    DrawOrderTraceDraw draw{"Item::draw", "CANDRAW_OR_HIDDEN", m_position, m_id};
    draw.dest = dest;
    traceDrawOrder(draw);
}
