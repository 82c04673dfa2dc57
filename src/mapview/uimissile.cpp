/*
 * Shows one missile whose id, shader and direction live in the missile object, so the accessors
 * here read or change that object and give fixed answers when there is none. The base class's
 * drawSelf calls drawPicture at its place between the widget's layers.
 */
#include "mapview/uimissile.h"

#include "mapview/thingpicture.h"
#include "markup/qvml.h"
#include "world/things/missile.h"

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
    // Each non-zero id resets the direction, so a direction has to be set after the id, also among
    // the style keys.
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

Thing* UIMissile::shownThing() const { return m_missile.get(); }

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

void UIMissile::drawPicture(const Rect&)
{
    // Drawn inside the padding, not over the whole widget rectangle passed in.
    if (m_missileVisible && m_missile)
        drawThingPicture(*m_missile, getPaddingRect());
}
