/*
 * Holds one effect for a widget, made on demand from an id, and hands it to drawThingPicture while
 * it is set and visible.
 */
#include "mapview/uieffect.h"

#include "mapview/thingpicture.h"
#include "markup/qvml.h"
#include "world/things/effect.h"

void UIEffect::setEffectId(int id)
{
    if (id == 0) {
        m_effect.reset();
        return;
    }
    if (!m_effect)
        m_effect = std::make_shared<Effect>();
    // An effect given through setEffect is changed in place, so other holders see the new id too;
    // the shader is set again because a new effect lacks it.
    m_effect->setId(uint32_t(id));
    m_effect->setShader(m_shaderName);
}

// Gives 0 without an effect, the same value that releases one in setEffectId.
int UIEffect::getEffectId() const { return m_effect ? int(m_effect->getId()) : 0; }

Thing* UIEffect::shownThing() const { return m_effect.get(); }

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

void UIEffect::drawPicture(const Rect&)
{
    if (m_effectVisible && m_effect)
        drawThingPicture(*m_effect, getPaddingRect());
}
