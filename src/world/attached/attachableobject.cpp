/*
 * Keeps the effects and particles of a map object in a data block made on first use, which a
 * copied object shares until ownAttachmentData gives it its own. Attaching an effect runs the
 * owner's hook and raises the hidden counter; onDetachEffect undoes both. The outfit step and the
 * Lua onAttach call are posted to the dispatcher, after the effect is listed. Lua handlers may
 * change the lists, so removals work on a held pointer or on a list moved aside. Attaching needs
 * an owner held by a shared pointer.
 */
#include "world/attached/attachableobject.h"

#include <algorithm>

#include "base/core/dispatcher.h"
#include "base/log/logger.h"
#include "graphics/particleeffect.h"
#include "graphics/particleeffecttype.h"
#include "graphics/particlemanager.h"
#include "lua/luacallfield.h"
#include "ui/uiwidget.h"
#include "world/attached/attachedeffect.h"
#include "world/map/map.h"
#include "world/worldhost.h"

namespace {
// One empty list per type lets the getters return a reference without creating the data block.
template<typename T>
const std::vector<T>& noneOf()
{
    static const std::vector<T> none;
    return none;
}
} // namespace

// The derived part is already gone here, so handleEffectDetach runs this class's empty version,
// and asLuaObject, pure in this class, must not be called.
AttachableObject::~AttachableObject()
{
    // No events: the owner can no longer be handed to Lua.
    clearAttachedEffects(true);
    clearAttachedParticlesEffect();
    clearAttachedWidgets(false);
    m_data.reset();
}

AttachableObject::Data& AttachableObject::data()
{
    if (!m_data)
        m_data = std::make_shared<Data>();
    return *m_data;
}

// After a plain copy both objects point at one block, and an effect added to one would show on the
// other. Only the lists are duplicated, not the effects in them.
void AttachableObject::ownAttachmentData()
{
    if (m_data)
        m_data = std::make_shared<Data>(*m_data);
}

void AttachableObject::attachEffect(const AttachedEffectPtr& effect)
{
    if (!effect)
        return;
    handleEffectAttach(effect);
    // A count, not a flag: with two hiding effects the owner shows again only after both are gone.
    if (effect->isHidingOwner())
        ++m_ownerHidden;
    // A duration of 0 means no timed removal. The posted call holds both owner and effect until it
    // runs, and does nothing if the effect has left the list by then.
    if (effect->getDuration() > 0)
        g_dispatcher.scheduleEvent([owner = self(), effect] { owner->detachEffect(effect); }, effect->getDuration());
    data().attachedEffects.push_back(effect);
    g_dispatcher.addEvent([owner = self(), effect] {
        owner->applyEffectOutfit(effect);
        effect->callLuaField("onAttach", owner->asLuaObject());
    });
}

void AttachableObject::onDetachEffect(const AttachedEffectPtr& effect, bool callEvent)
{
    // The check for zero keeps the 8-bit counter from wrapping to 255.
    if (effect->isHidingOwner() && m_ownerHidden > 0)
        --m_ownerHidden;
    handleEffectDetach(effect);
    if (callEvent)
        effect->callLuaField("onDetach", asLuaObject());
}

bool AttachableObject::detachEffect(const AttachedEffectPtr& effect)
{
    if (!m_data)
        return false;
    auto& list = m_data->attachedEffects;
    const auto it = std::find(list.begin(), list.end(), effect);
    if (it == list.end())
        return false;
    // A reference of its own keeps the effect alive and the search key valid while the handler
    // changes the list.
    const AttachedEffectPtr keep = *it;
    onDetachEffect(keep);
    // The event may have changed the list.
    const auto again = std::find(list.begin(), list.end(), keep);
    if (again != list.end())
        list.erase(again);
    return true;
}

bool AttachableObject::detachEffectById(uint16_t id)
{
    // An unknown id passes null, which is never in the list because attachEffect refuses it, so
    // the result is false.
    return detachEffect(getAttachedEffectById(id));
}

void AttachableObject::clearAttachedEffects(bool ignoreLuaEvent)
{
    if (!m_data)
        return;
    // With the list moved aside, an effect attached by a handler lands in the emptied member and
    // stays attached.
    const auto list = std::move(m_data->attachedEffects);
    m_data->attachedEffects.clear();
    for (const auto& effect : list)
        onDetachEffect(effect, !ignoreLuaEvent);
}

void AttachableObject::clearTemporaryAttachedEffects()
{
    if (!m_data)
        return;
    auto list = std::move(m_data->attachedEffects);
    m_data->attachedEffects.clear();
    std::vector<AttachedEffectPtr> kept;
    // With P permanent and T not, and T's handler attaching N, the list ends as P, N.
    for (const auto& effect : list) {
        if (effect->isPermanent())
            kept.push_back(effect);
        else
            onDetachEffect(effect);
    }
    // Anything attached by an event comes after the permanent ones.
    kept.insert(kept.end(), m_data->attachedEffects.begin(), m_data->attachedEffects.end());
    m_data->attachedEffects = std::move(kept);
}

AttachedEffectPtr AttachableObject::getAttachedEffectById(uint16_t id) const
{
    for (const auto& effect : getAttachedEffects())
        if (effect->getId() == id)
            return effect;
    return nullptr;
}

const std::vector<AttachedEffectPtr>& AttachableObject::getAttachedEffects() const
{
    return m_data ? m_data->attachedEffects : noneOf<AttachedEffectPtr>();
}

void AttachableObject::attachParticleEffect(const std::string& name)
{
    // A null effect adds nothing and does not create the data block.
    if (auto effect = g_particles.createEffect(name))
        data().attachedParticles.push_back(std::move(effect));
}

bool AttachableObject::detachParticleEffectByName(const std::string& name)
{
    if (!m_data)
        return false;
    auto& list = m_data->attachedParticles;
    const auto it = std::find_if(list.begin(), list.end(), [&](const ParticleEffectPtr& effect) {
        return effect->getEffectType() && effect->getEffectType()->getName() == name;
    });
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

void AttachableObject::clearAttachedParticlesEffect()
{
    if (m_data)
        m_data->attachedParticles.clear();
}

const std::vector<ParticleEffectPtr>& AttachableObject::getAttachedParticles() const
{
    return m_data ? m_data->attachedParticles : noneOf<ParticleEffectPtr>();
}
