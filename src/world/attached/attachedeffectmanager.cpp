/*
 * Keeps one template effect per id, made either from a thing type or from an image path, and gives
 * callers copies of it. Registration refuses an id in use and leaves the first template in place.
 * A thing id is not checked until the template is fetched, while an image file must exist when it
 * is registered.
 */
#include "world/attached/attachedeffectmanager.h"

#include "assets/thingtypemanager.h"
#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"

AttachedEffectManager g_attachedEffects;

bool AttachedEffectManager::isTaken(const char* caller, uint16_t id, const std::string& name) const
{
    if (!m_effects.contains(id))
        return false;
    g_logger.error("AttachedEffectManager::{}({}, {}): has already been registered.", caller, id, name);
    return true;
}

// Callers must have asked isTaken() first: emplace keeps an existing entry, and the effect
// returned here would then not be the registered one.
AttachedEffectPtr AttachedEffectManager::add(uint16_t id, const std::string& name)
{
    auto effect = std::make_shared<AttachedEffect>();
    effect->m_id = id;
    effect->m_name = name;
    m_effects.emplace(id, effect);
    return effect;
}

AttachedEffectPtr AttachedEffectManager::registerByThing(uint16_t id, const std::string& name, uint16_t thingId,
                                                         ThingCategory category)
{
    if (isTaken("registerByThing", id, name))
        return nullptr;
    auto effect = add(id, name);
    effect->m_thingId = thingId;
    effect->m_thingCategory = category;
    return effect;
}

AttachedEffectPtr AttachedEffectManager::registerByImage(uint16_t id, const std::string& name, const std::string& path,
                                                         bool smooth)
{
    if (isTaken("registerByImage", id, name))
        return nullptr;
    // The resolved name serves only this check; the template stores the path as it was given.
    const std::string file = g_resources.guessFilePath(g_resources.resolvePath(path), "png");
    if (!g_resources.fileExists(file)) {
        g_logger.error("AttachedEffectManager::registerByImage({}, {}): Texture({}) not found.", id, name, path);
        return nullptr;
    }
    auto effect = add(id, name);
    effect->m_imagePath = path;
    effect->m_smooth = smooth;
    return effect;
}

AttachedEffectPtr AttachedEffectManager::getById(uint16_t id) const
{
    const auto it = m_effects.find(id);
    if (it == m_effects.end()) {
        g_logger.error("AttachedEffectManager::getById({}): not found.", id);
        return nullptr;
    }
    const AttachedEffect& effect = *it->second;
    // A thing id of 0 skips the check. The category is tested first so that getThingTypes() is not
    // asked for an invalid one. With 500 types the highest id accepted is 499.
    if (effect.m_thingId > 0 && (effect.m_thingCategory >= ThingInvalidCategory ||
                                 effect.m_thingId >= g_things.getThingTypes(effect.m_thingCategory).size())) {
        g_logger.error("AttachedEffectManager::getById({}): invalid thing with id {}.", id, effect.m_thingId);
        return nullptr;
    }
    return effect.clone();
}
