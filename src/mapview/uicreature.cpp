/*
 * Keeps a widget's own outfit and direction beside a creature that others may share. The setters
 * for outfit, direction and shader write to the creature at once, while a draw only compares the
 * two sides. When they differ, the draw queues one sync through the dispatcher, which dresses and
 * marks the creature and repaints if that changed it. An outfit the creature did not take is
 * remembered, so that later draws stop asking for it.
 */
#include "mapview/uicreature.h"

#include "base/core/dispatcher.h"
#include "base/stdext/cast.h"
#include "graphics/drawpoolmanager.h"
#include "markup/qvml.h"
#include "world/creatures/creature.h"

namespace {

// The stored mark colour only shows through its blink, whose alpha is the
// clock's: colours compare by their red, green and blue.
bool sameMark(const Color& a, const Color& b)
{
    // If just one of the two is Color::white they never match, whatever the channels below would
    // say.
    if ((a == Color::white) != (b == Color::white))
        return false;
    return a.r() == b.r() && a.g() == b.g() && a.b() == b.b();
}

} // namespace

void UICreature::setCreature(const CreaturePtr& creature)
{
    // Passing null leaves m_direction alone, and a later setOutfit turns the creature it makes to
    // that direction.
    m_creature = creature;
    if (creature) {
        m_direction = creature->getDirection();
        m_outfit = creature->getOutfit();
    } else {
        m_outfit = Outfit();
    }
}

void UICreature::setOutfit(const Outfit& outfit)
{
    m_outfit = outfit;
    // A creature already shown is reused, so one handed in through setCreature is changed as well.
    if (!m_creature)
        m_creature = std::make_shared<Creature>();
    m_creature->setDirection(m_direction);
    m_creature->setOutfit(outfit, true);
    // Direction and shader are given again on each call because a creature made just above has
    // neither of the widget's values yet.
    m_creature->setShader(m_shaderName);
}

void UICreature::setCreatureSize(uint8_t size)
{
    m_creatureSize = size;
    setRect(Rect(getRect().topLeft(), Size(size, size)));
}

void UICreature::setDirection(Plx::Direction direction)
{
    m_direction = direction;
    if (m_creature)
        m_creature->setDirection(direction);
}

Plx::Direction UICreature::getDirection() const
{
    return m_creature ? m_creature->getDirection() : Plx::InvalidDirection;
}

void UICreature::setShader(std::string_view name)
{
    m_shaderName = std::string(name);
    if (m_creature)
        m_creature->setShader(m_shaderName);
}

bool UICreature::hasShader() { return m_creature && m_creature->getShader() != nullptr; }

Outfit UICreature::currentOutfit()
{
    // setOutfit leaves a creature in place, which is what makes the dereference below valid.
    if (!m_creature)
        setOutfit(Outfit());
    return m_creature->getOutfit();
}

void UICreature::onStyleApply(const std::string& styleName, const QVMLNodePtr& styleNode)
{
    for (const QVMLNodePtr& node : styleNode->children()) {
        const std::string& tag = node->tag();
        if (tag == "creature-center") {
            setCenter(node->value<bool>());
        } else if (tag == "creature-size") {
            setCreatureSize(uint8_t(node->value<int>()));
        } else if (tag == "outfit-id") {
            const int id = node->value<int>();
            // Each outfit key starts from the current outfit and changes only its own part, so
            // several keys in one style add up.
            Outfit outfit = currentOutfit();
            outfit.setCategory(ThingCategoryCreature);
            outfit.setId(uint16_t(id));
            setOutfit(outfit);
        } else if (tag == "outfit-head" || tag == "outfit-body" || tag == "outfit-legs" || tag == "outfit-feet") {
            const uint8_t index = uint8_t(node->value<int>());
            Outfit outfit = currentOutfit();
            if (tag == "outfit-head")
                outfit.setHead(index);
            else if (tag == "outfit-body")
                outfit.setBody(index);
            else if (tag == "outfit-legs")
                outfit.setLegs(index);
            else
                outfit.setFeet(index);
            setOutfit(outfit);
        } else if (tag == "outfit-direction") {
            m_direction = Plx::Direction(node->value<int>());
        }
    }
    UIWidget::onStyleApply(styleName, styleNode);
}

void UICreature::drawSelf(DrawPoolType drawPane)
{
    if (drawPane != DrawPoolType::FOREGROUND_UI)
        return;
    // The base drawing comes first so that the creature lands on top of it.
    UIWidget::drawSelf(drawPane);
    if (!m_creature)
        return;
    // The map may be drawing this same creature on the logic thread: it is
    // drawn as it stands, and dressed in the widget's outfit and mark there.
    const bool refused = m_refusedOutfit && *m_refusedOutfit == m_outfit;
    // The refusal holds only while the widget still wants that same outfit; a different one is
    // tried again.
    const bool outfitDiffers = m_creature->getOutfit() != m_outfit && !refused;
    if (outfitDiffers || !sameMark(getImageColor(), m_creature->getMarkedColor()))
        syncCreatureLater();
    m_creature->drawInWidget(getPaddingRect(), m_creatureSize, m_center);
}

void UICreature::syncCreatureLater()
{
    // However many draws find a difference before the event runs, only the first queues it. The
    // event holds a shared pointer, so the widget outlives the wait.
    if (m_syncPending.exchange(true))
        return;
    g_dispatcher.addEvent([self = sharedFromThis<UICreature>()] { self->syncCreature(); });
}

void UICreature::syncCreature()
{
    // Cleared before the work, so a draw that finds a new difference meanwhile can queue another
    // sync.
    m_syncPending = false;
    // The creature may have been taken away between the draw and this event.
    if (!m_creature)
        return;
    // An outfit of an unknown type is refused: only a change repaints, or
    // the refusal would come back every frame.
    const Outfit outfit = m_creature->getOutfit();
    const Color mark = m_creature->getMarkedColor();
    if (outfit != m_outfit) {
        m_creature->setOutfit(m_outfit, false);
        // Reading the outfit back is how a refusal is noticed.
        if (m_creature->getOutfit() != m_outfit)
            m_refusedOutfit = m_outfit;
    }
    if (!sameMark(getImageColor(), mark)) {
        std::string color;
        stdext::cast(getImageColor(), color);
        m_creature->setMarked(color);
    }
    if (m_creature->getOutfit() != outfit || !sameMark(m_creature->getMarkedColor(), mark))
        repaint();
}
