#include "mapview/uieffect.h"

#include "graphics/drawpoolmanager.h"
#include "mapview/thingpicture.h"
#include "markup/qvml.h"
#include "world/effect.h"

namespace {
constexpr float MIN_VISIBLE_ALPHA = 0.003f;
}

UIEffect::UIEffect() { setDraggable(true); }

void UIEffect::setEffectId(int id)
{
    if (id == 0) {
        m_effect.reset();
        return;
    }
    if (!m_effect)
        m_effect = std::make_shared<Effect>();
    m_effect->setId(uint32_t(id));
    m_effect->setShader(m_shaderName);
}

int UIEffect::getEffectId() const { return m_effect ? int(m_effect->getId()) : 0; }

void UIEffect::setShader(std::string_view name)
{
    m_shaderName = std::string(name);
    if (m_effect)
        m_effect->setShader(m_shaderName);
}

bool UIEffect::hasShader() { return m_effect && m_effect->getShader() != nullptr; }

void UIEffect::onStyleApply(const std::string& styleName, const QVMLNodePtr& styleNode)
{
    for (const QVMLNodePtr& node : styleNode->children()) {
        const std::string& tag = node->tag();
        if (tag == "effect-id")
            setEffectId(node->value<int>());
        else if (tag == "effect-visible")
            setEffectVisible(node->value<bool>());
        else if (tag == "virtual")
            setVirtual(node->value<bool>());
    }
    UIWidget::onStyleApply(styleName, styleNode);
}

void UIEffect::drawSelf(DrawPoolType drawPane)
{
    if (drawPane != DrawPoolType::FOREGROUND_UI)
        return;
    const Rect& rect = getRect();
    if (getBackgroundColor().aF() > MIN_VISIBLE_ALPHA)
        drawBackground(rect);
    drawImage(rect);
    if (m_effectVisible && m_effect)
        drawThingPicture(*m_effect, getPaddingRect());
    drawBorder(rect);
    drawIcon(rect);
    drawText(rect);
}
