// What hangs on a creature: the three attached-effect hooks (walk animation
// counter, direction, transform look) and its paperdoll list.
#include <algorithm>

#include "assets/thingtype.h"
#include "base/core/dispatcher.h"
#include "lua/luacallfield.h"
#include "world/attached/attachedeffect.h"
#include "world/creatures/creature.h"
#include "world/attached/paperdoll.h"

// Runs the walk counter and the direction for a new effect; the transform look is put on
// separately by applyEffectOutfit, and handleEffectDetach undoes both the count and the look.
void Creature::handleEffectAttach(const AttachedEffectPtr& effect)
{
    // Adds one to a counter, so with two such effects attached the legs stay still until both are
    // detached.
    if (effect->isDisabledWalkAnimation())
        setDisableWalkAnimation(true);
    const uint8_t category = effect->getThingCategory();
    if (category == ThingCategoryCreature || category == ThingCategoryMissile)
        effect->setDirection(m_direction);
}

void Creature::applyEffectOutfit(const AttachedEffectPtr& effect)
{
    // A look that is already temporary stays, so the outfit saved below is never another
    // transform's look.
    if (!effect->isTransform() || m_outfit.isTemporary())
        return;
    ThingType* type = effect->getThingType();
    if (!type)
        return;
    // Must be saved before setOutfit replaces m_outfit: handleEffectDetach restores the look from
    // this copy.
    effect->setOutfit(m_outfit);
    Outfit look = m_outfit;
    look.setTemporary(true);
    look.setCategory(type->getCategory());
    // Only creature looks are found by id; item, effect and missile looks use the aux id, the one
    // isInvisible compares.
    if (type->getCategory() == ThingCategoryCreature)
        look.setId(type->getId());
    else
        look.setAuxId(type->getId());
    setOutfit(look, true);
}

void Creature::handleEffectDetach(const AttachedEffectPtr& effect)
{
    if (effect->isDisabledWalkAnimation())
        setDisableWalkAnimation(false);
    // An effect holding no valid outfit has nothing to give back, so the current look stays.
    if (effect->isTransform() && !effect->getOutfit().isInvalid())
        setOutfit(effect->getOutfit(), true);
}

void Creature::attachPaperdoll(const PaperdollPtr& paperdoll)
{
    if (!paperdoll)
        return;
    paperdoll->setDirection(m_numPatternX);
    // The binary search relies on the list being sorted. It finds the first higher priority: a new
    // 3 in 1, 3, 3, 5 goes just before the 5.
    const auto at = std::upper_bound(m_paperdolls.begin(), m_paperdolls.end(), paperdoll->getPriority(),
                                     [](uint8_t priority, const PaperdollPtr& p) { return priority < p->getPriority(); });
    m_paperdolls.insert(at, paperdoll);
    // The handler runs on a later dispatcher pass, with the paperdoll already in the list; the
    // captured pointers keep both objects alive until then.
    g_dispatcher.addEvent([self = self(), paperdoll] { paperdoll->callLuaField("onAttach", self->asLuaObject()); });
}

bool Creature::detachPaperdollById(uint16_t id)
{
    const auto it = std::find_if(m_paperdolls.begin(), m_paperdolls.end(), [id](const PaperdollPtr& p) { return p->getId() == id; });
    if (it == m_paperdolls.end())
        return false;
    // This copy keeps the paperdoll alive after the erase and does not depend on the iterator,
    // which a handler that changes the list would invalidate.
    const PaperdollPtr paperdoll = *it;
    paperdoll->callLuaField("onDetach", asLuaObject());
    // The handler may have changed the list.
    std::erase(m_paperdolls, paperdoll);
    return true;
}

bool Creature::detachPaperdollByPriority(uint8_t priority)
{
    // Collected first, since both the handlers and the erase would disturb a walk over the list
    // itself.
    std::vector<PaperdollPtr> detached;
    for (const auto& paperdoll : m_paperdolls)
        if (paperdoll->getPriority() == priority)
            detached.push_back(paperdoll);
    for (const auto& paperdoll : detached) {
        paperdoll->callLuaField("onDetach", asLuaObject());
        // Erased by value, so nothing happens if the handler has already taken it out.
        std::erase(m_paperdolls, paperdoll);
    }
    return !detached.empty();
}

void Creature::clearPaperdolls()
{
    // A copy: a handler may change the list while it is walked.
    const std::vector<PaperdollPtr> detached = m_paperdolls;
    for (const auto& paperdoll : detached)
        paperdoll->callLuaField("onDetach", asLuaObject());
    // Also drops whatever a handler attached during the loop.
    m_paperdolls.clear();
}

PaperdollPtr Creature::getPaperdollById(uint16_t id) const
{
    for (const auto& paperdoll : m_paperdolls)
        if (paperdoll->getId() == id)
            return paperdoll;
    return nullptr;
}
