// Recording of the widget tree into the interface pool: clip, rotation and
// opacity down the tree, the widget's own parts, the debug boxes, and the
// repaint request. Runs on the thread that records the interface pool while
// the tree stands still.
#include "base/core/dispatcher.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/shadermanager.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

namespace {

constexpr float MIN_VISIBLE_ALPHA = 0.003f;
constexpr float DEGREES_TO_RADIANS = 0.017453293f;

// The overlap of two rectangles, the null rectangle when there is none.
Rect overlap(const Rect& a, const Rect& b) { return a.intersects(b) ? a.intersection(b) : Rect(0, 0, -1, -1); }

} // namespace

void UIWidget::draw(const Rect& visibleRect, DrawPoolType drawPane)
{
    DrawPool* pool = g_drawPool.getCurrentPool();
    const bool clips = isClipping();
    Rect oldClip;
    if (clips) {
        oldClip = pool->getCurrentState().clipRect;
        pool->setClipRect(visibleRect);
    }
    const bool rotated = m_rotation != 0.0f;
    if (rotated) {
        pool->pushTransformMatrix();
        const Point center((m_rect.left() + m_rect.right()) / 2, (m_rect.top() + m_rect.bottom()) / 2);
        pool->rotate(float(center.x), float(center.y), m_rotation * DEGREES_TO_RADIANS);
    }

    drawSelf(drawPane);

    if (hasChildren()) {
        if (clips)
            pool->setClipRect(overlap(getPaddingRect(), visibleRect));
        drawChildren(visibleRect, drawPane);
    }
    if (rotated)
        pool->popTransformMatrix();
    if (clips)
        pool->setClipRect(oldClip);
}

void UIWidget::drawSelf(DrawPoolType drawPane)
{
    if (drawPane != DrawPoolType::FOREGROUND_UI)
        return;
    const bool shaded = hasShader();
    if (shaded)
        g_drawPool.getCurrentPool()->setShaderProgram(m_shaderProgram);
    if (m_backgroundColor.aF() > MIN_VISIBLE_ALPHA)
        drawBackground(m_rect);
    drawImage(m_rect);
    drawIcon(m_rect);
    drawText(m_rect);
    drawBorder(m_rect);
    if (shaded)
        g_drawPool.resetShaderProgram();
}

void UIWidget::drawChildren(const Rect& visibleRect, DrawPoolType drawPane)
{
    DrawPool* pool = g_drawPool.getCurrentPool();
    const bool debugBoxes = drawPane == DrawPoolType::FOREGROUND_UI && g_ui.isDrawingDebugBoxes();
    for (const UIWidgetPtr& child : m_children) {
        if (!child || !child->isExplicitlyVisible() || child->m_opacity <= MIN_VISIBLE_ALPHA ||
            child->m_css.display == DisplayType::None)
            continue;
        if (!child->isOnHtml() && !child->m_rect.isValid())
            continue;
        Rect childVisible;
        if (child->m_rect.intersects(visibleRect))
            childVisible = child->m_rect.intersection(visibleRect);
        else if (m_css.overflow == OverflowType::Visible)
            childVisible = visibleRect;
        else
            continue;

        const float oldOpacity = pool->getCurrentState().opacity;
        // The smallest opacity on the path wins: children are not multiplied.
        if (oldOpacity > child->m_opacity)
            pool->setOpacity(child->m_opacity);
        child->draw(childVisible, drawPane);
        if (debugBoxes) {
            const Color color = child->isFocused() ? Color(1.0f, 1.0f, 0.0f, 1.0f) : Color(0.0f, 1.0f, 0.0f, 1.0f);
            g_drawPool.addBoundingRect(child->m_rect, color, 1);
        }
        pool->setOpacity(oldOpacity);
    }
}

void UIWidget::setShader(std::string_view name)
{
    // A later call wins over a lookup still queued, an empty name included.
    const uint32_t request = ++m_shaderRequest;
    if (name.empty()) {
        m_shaderProgram = nullptr;
        return;
    }
    // The name may be created this very frame: the lookup waits for the next poll.
    g_dispatcher.addEvent([self = selfCast(), name = std::string(name), request] {
        if (self->m_shaderRequest == request)
            self->m_shaderProgram = g_shaders.getShader(name);
    });
}

void UIWidget::repaint()
{
    if (DrawPool* pool = g_drawPool.get(DrawPoolType::FOREGROUND_UI))
        pool->repaint();
}
