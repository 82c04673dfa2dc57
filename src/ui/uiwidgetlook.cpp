// The look of a widget besides its image and text: opacity, rotation, text
// colour, background, border and icon, their setters and their geometry.
#include <algorithm>

#include "base/core/dispatcher.h"
#include "graphics/coordsbuffer.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/texture.h"
#include "graphics/texturemanager.h"
#include "ui/uiwidget.h"

namespace {

uint8_t clampedOrder(uint8_t order) { return std::min<uint8_t>(order, 4); }

// Centred along one axis with integer division, so odd leftovers go right and down.
int centred(int lo, int hi, int length) { return (lo + hi) / 2 - (length - 1) / 2; }

// A rectangle of `size` placed in `area` by an alignment word; an unknown
// word leaves it at the origin.
Rect alignedIn(const Size& size, const Rect& area, uint32_t align)
{
    Rect r(0, 0, size);
    const int cx = centred(area.left(), area.right(), size.width());
    const int cy = centred(area.top(), area.bottom(), size.height());
    switch (align) {
    case Fw::AlignTopLeft: r.moveTo(area.left(), area.top()); break;
    case Fw::AlignTopRight: r.moveTopRight(area.topRight()); break;
    case Fw::AlignBottomLeft: r.moveBottomLeft(area.bottomLeft()); break;
    case Fw::AlignBottomRight: r.moveBottomRight(area.bottomRight()); break;
    case Fw::AlignTopCenter: r.moveTo(cx, area.top()); break;
    case Fw::AlignBottomCenter: r.moveLeft(cx); r.moveBottom(area.bottom()); break;
    case Fw::AlignLeftCenter: r.moveTo(area.left(), cy); break;
    case Fw::AlignRightCenter: r.moveRight(area.right()); r.moveTop(cy); break;
    case Fw::AlignCenter: r.moveTo(cx, cy); break;
    default: break;
    }
    return r;
}

// Adds under one draw order and goes back to the base order.
template<typename Add>
void underOrder(uint8_t order, Add&& add)
{
    DrawPool* pool = g_drawPool.getCurrentPool();
    pool->setDrawOrder(order);
    add();
    pool->setDrawOrder(0);
}

} // namespace

// ---- setters ----

void UIWidget::setOpacity(float opacity) { m_opacity = std::clamp(opacity, 0.0f, 1.0f); repaint(); }
void UIWidget::setRotation(float degrees) { m_rotation = degrees; repaint(); }

void UIWidget::setColor(const Color& color)
{
    if (color.rgba() == m_color.rgba())
        return;
    if (!m_text.colorRuns.empty()) {
        for (TextColorRun& run : m_text.colorRuns)
            if (run.color == m_text.baseRunColor)
                run.color = color;
        m_text.baseRunColor = color;
        if (m_text.coords)
            m_text.coords->clear();
    }
    m_color = color;
    repaint();
}

void UIWidget::setBackgroundColor(const Color& color) { m_backgroundColor = color; repaint(); }
void UIWidget::setBackgroundOffsetX(int x) { m_backgroundRect.setLeft(x); repaint(); }
void UIWidget::setBackgroundOffsetY(int y) { m_backgroundRect.setTop(y); repaint(); }
void UIWidget::setBackgroundOffset(const Point& pos) { m_backgroundRect.moveTopLeft(pos); repaint(); }
void UIWidget::setBackgroundWidth(int width) { m_backgroundRect.setWidth(width); repaint(); }
void UIWidget::setBackgroundHeight(int height) { m_backgroundRect.setHeight(height); repaint(); }
void UIWidget::setBackgroundSize(const Size& size) { m_backgroundRect.resize(size); repaint(); }
void UIWidget::setBackgroundRect(const Rect& rect) { m_backgroundRect = rect; repaint(); }

void UIWidget::setIcon(const std::string& iconFile)
{
    // Loaded at the next poll: until then the previous icon stays.
    g_dispatcher.addEvent([self = selfCast(), iconFile] {
        if (self->isDestroyed())
            return;
        self->m_iconTexture = iconFile.empty() ? nullptr : g_textures.getTexture(iconFile, false);
        if (self->m_iconTexture && !self->m_iconClip.isValid())
            self->m_iconClip = Rect(0, 0, self->m_iconTexture->getSize());
        self->repaint();
    });
}

void UIWidget::setIconColor(const Color& color) { m_iconColor = color; repaint(); }
void UIWidget::setIconOffsetX(int x) { m_image.iconOffset.x = x; repaint(); }
void UIWidget::setIconOffsetY(int y) { m_image.iconOffset.y = y; repaint(); }
void UIWidget::setIconOffset(const Point& pos) { m_image.iconOffset = pos; repaint(); }
void UIWidget::setIconWidth(int width) { m_iconRect.setWidth(width); repaint(); }
void UIWidget::setIconHeight(int height) { m_iconRect.setHeight(height); repaint(); }
void UIWidget::setIconSize(const Size& size) { m_iconRect.resize(size); repaint(); }
void UIWidget::setIconRect(const Rect& rect) { m_iconRect = rect; repaint(); }
void UIWidget::setIconClip(const Rect& rect) { m_iconClip = rect; repaint(); }
void UIWidget::setIconAlign(uint32_t align) { m_iconAlign = align; repaint(); }

// The widths as a whole feed the padding of layouts; one side is only drawn.
void UIWidget::setBorderWidth(int width)
{
    m_borderTopWidth = m_borderRightWidth = m_borderBottomWidth = m_borderLeftWidth = width;
    updateLayout();
}
void UIWidget::setBorderWidthTop(int width) { m_borderTopWidth = width; repaint(); }
void UIWidget::setBorderWidthRight(int width) { m_borderRightWidth = width; repaint(); }
void UIWidget::setBorderWidthBottom(int width) { m_borderBottomWidth = width; repaint(); }
void UIWidget::setBorderWidthLeft(int width) { m_borderLeftWidth = width; repaint(); }
void UIWidget::setBorderColor(const Color& color)
{
    m_borderTopColor = m_borderRightColor = m_borderBottomColor = m_borderLeftColor = color;
    updateLayout();
}
void UIWidget::setBorderColorTop(const Color& color) { m_borderTopColor = color; repaint(); }
void UIWidget::setBorderColorRight(const Color& color) { m_borderRightColor = color; repaint(); }
void UIWidget::setBorderColorBottom(const Color& color) { m_borderBottomColor = color; repaint(); }
void UIWidget::setBorderColorLeft(const Color& color) { m_borderLeftColor = color; repaint(); }

void UIWidget::setBackgroundDrawOrder(uint8_t order) { m_backgroundDrawOrder = clampedOrder(order); }
void UIWidget::setImageDrawOrder(uint8_t order) { m_imageDrawOrder = clampedOrder(order); }
void UIWidget::setIconDrawOrder(uint8_t order) { m_iconDrawOrder = clampedOrder(order); }
void UIWidget::setBorderDrawOrder(uint8_t order) { m_borderDrawOrder = clampedOrder(order); }
void UIWidget::setTextDrawOrder(uint8_t order) { m_textDrawOrder = clampedOrder(order); }

// ---- geometry ----

void UIWidget::drawBackground(const Rect& screenRect)
{
    if (m_backgroundColor.aF() <= 0.0f)
        return;
    Rect dest = screenRect.translated(m_backgroundRect.topLeft());
    if (m_backgroundRect.isValid()) {
        dest.setRight(screenRect.left() + m_backgroundRect.right());
        dest.setBottom(screenRect.top() + m_backgroundRect.bottom());
    }
    underOrder(m_backgroundDrawOrder, [&] { g_drawPool.addFilledRect(dest, m_backgroundColor); });
}

void UIWidget::drawBorder(const Rect& screenRect)
{
    const int x1 = screenRect.left(), y1 = screenRect.top(), x2 = screenRect.right(), y2 = screenRect.bottom();
    const auto strip = [](int l, int t, int r, int b, const Color& color) {
        Rect rect;
        rect.setCoords(l, t, r, b);
        g_drawPool.addFilledRect(rect, color);
    };
    underOrder(m_borderDrawOrder, [&] {
        if (m_borderTopWidth > 0)
            strip(x1, y1, x2, y1 + m_borderTopWidth - 1, m_borderTopColor);
        if (m_borderRightWidth > 0)
            strip(x2 - m_borderRightWidth + 1, y1, x2, y2, m_borderRightColor);
        if (m_borderBottomWidth > 0)
            strip(x1, y2 - m_borderBottomWidth + 1, x2, y2, m_borderBottomColor);
        if (m_borderLeftWidth > 0)
            strip(x1, y1, x1 + m_borderLeftWidth - 1, y2, m_borderLeftColor);
    });
}

void UIWidget::drawIcon(const Rect& screenRect)
{
    if (!m_iconTexture)
        return;
    Rect dest;
    if (m_iconRect.isValid()) {
        dest = m_iconRect.translated(screenRect.topLeft());
    } else {
        const Size size = m_iconClip.size();
        if (m_iconAlign == Fw::AlignNone)
            dest = alignedIn(size, screenRect, Fw::AlignCenter);
        else
            dest = alignedIn(size, screenRect, m_iconAlign);
    }
    dest.translate(m_image.iconOffset);
    underOrder(m_iconDrawOrder, [&] { g_drawPool.addTexturedRect(dest, m_iconTexture, m_iconClip, m_iconColor); });
}
