#pragma once
// g_attachedEffects: the attached-effect templates by id. It hands out
// clones, so every attachment has its own timers and loop count.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "world/attached/attachedeffect.h"

class AttachedEffectManager
{
public:
    // Each logs an error and answers nil when the id is taken.
    AttachedEffectPtr registerByThing(uint16_t id, const std::string& name, uint16_t thingId, ThingCategory category);
    // Also nil when the png is missing; the image is loaded by the clones.
    AttachedEffectPtr registerByImage(uint16_t id, const std::string& name, const std::string& path, bool smooth);
    // A clone; nil with an error for an unknown id or a thing out of range.
    AttachedEffectPtr getById(uint16_t id) const;
    void remove(uint16_t id) { m_effects.erase(id); }
    void clear() { m_effects.clear(); }

private:
    // Logs the registry's error when the id is in use.
    bool isTaken(const char* caller, uint16_t id, const std::string& name) const;
    AttachedEffectPtr add(uint16_t id, const std::string& name);

    std::unordered_map<uint16_t, AttachedEffectPtr> m_effects;
};

extern AttachedEffectManager g_attachedEffects;
