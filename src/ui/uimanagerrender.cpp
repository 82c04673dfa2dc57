// Recording the widget tree into its draw pool.
#include "ui/uimanager.h"

#include "graphics/drawpoolmanager.h"
#include "graphics/graphics.h"
#include "ui/uiwidget.h"

void UIManager::render(DrawPoolType drawPane)
{
    if (!m_rootWidget)
        return;
    // The pool's frame buffer starts each frame transparent: what no widget
    // covers shows the pools below.
    const Rect screen(Point(0, 0), g_graphics.getViewportSize());
    g_drawPool.preDraw(
        drawPane, [this, drawPane] { m_rootWidget->draw(m_rootWidget->getRect(), drawPane); }, {}, screen, Rect(),
        Color::alpha);
}
