#include "mapview/uimissile.h"

#include "graphics/drawpoolmanager.h"
#include "mapview/thingpicture.h"
#include "markup/qvml.h"
#include "world/missile.h"

namespace {
constexpr float MIN_VISIBLE_ALPHA = 0.003f;
}

UIMissile::UIMissile() { setDraggable(true); }

void UIMissile::setMissileId(int id)
{
    if (id == 0) {
        m_missile.reset();
        return;
    }
    if (!m_missile)
        m_missile = std::make_shared<Missile>();
    m_missile->setId(uint32_t(id));
    m_missile->setShader(m_shaderName);
    m_missile->setDirection(Plx::South);
}

int UIMissile::getMissileId() const { return m_missile ? int(m_missile->getId()) : 0; }

void UIMissile::setDirection(Plx::Direction direction)
{
    if (m_missile)
        m_missile->setDirection(direction);
}

Plx::Direction UIMissile::getDirection() const
{
    return m_missile ? m_missile->getDirection() : Plx::InvalidDirection;
}

void UIMissile::setShader(std::string_view name)
{
    m_shaderName = std::string(name);
    if (m_missile)
        m_missile->setShader(m_shaderName);
}

bool UIMissile::hasShader() { return m_missile && m_missile->getShader() != nullptr; }

void UIMissile::onStyleApply(const std::string& styleName, const QVMLNodePtr& styleNode)
{
    for (const QVMLNodePtr& node : styleNode->children()) {
        const std::string& tag = node->tag();
        if (tag == "missile-id")
            setMissileId(node->value<int>());
        else if (tag == "missile-visible")
            setMissileVisible(node->value<bool>());
        else if (tag == "virtual")
            setVirtual(node->value<bool>());
        else if (tag == "direction")
            setDirection(Plx::Direction(node->value<int>()));
    }
    UIWidget::onStyleApply(styleName, styleNode);
}

void UIMissile::drawSelf(DrawPoolType drawPane)
{
    if (drawPane != DrawPoolType::FOREGROUND_UI)
        return;
    const Rect& rect = getRect();
    if (getBackgroundColor().aF() > MIN_VISIBLE_ALPHA)
        drawBackground(rect);
    drawImage(rect);
    if (m_missileVisible && m_missile)
        drawThingPicture(*m_missile, getPaddingRect());
    drawBorder(rect);
    drawIcon(rect);
    drawText(rect);
}
