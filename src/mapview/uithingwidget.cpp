/*
 * Draws the layers of a widget that shows a thing, in the interface pool only, with the thing's
 * picture supplied by the subclass.
 */
#include "mapview/uithingwidget.h"

#include "graphics/drawpooltype.h"
#include "world/things/thing.h"

namespace {
constexpr float MIN_VISIBLE_ALPHA = 0.003f;
}

void UIThingWidget::setShader(std::string_view name)
{
    // Kept even without a thing, so one made later can be given it.
    m_shaderName = std::string(name);
    if (Thing* thing = shownThing())
        thing->setShader(m_shaderName);
}

bool UIThingWidget::hasShader()
{
    const Thing* thing = shownThing();
    return thing && thing->getShader() != nullptr;
}

void UIThingWidget::drawSelf(DrawPoolType drawPane)
{
    if (drawPane != DrawPoolType::FOREGROUND_UI)
        return;
    const Rect& rect = getRect();
    if (getBackgroundColor().aF() > MIN_VISIBLE_ALPHA)
        drawBackground(rect);
    drawImage(rect);
    drawPicture(rect);
    drawBorder(rect);
    drawIcon(rect);
    drawText(rect);
}
