#pragma once
// g_particles: the particle and effect types imported from particle files,
// by name (a later definition replaces an earlier one), and every running
// effect, advanced once per pass of the logic loop. Logic thread only,
// except importParticle, which runs on the caller's thread.
#include <list>
#include <string>
#include <unordered_map>

#include "graphics/particleeffect.h"
#include "graphics/particleeffecttype.h"
#include "graphics/particletype.h"

class ParticleManager
{
public:
    using EffectTypeMap = std::unordered_map<std::string, ParticleEffectTypePtr>;

    // Reads a particle file (".qvps" added when missing). False, after
    // logging, on any error; types registered before the error stay.
    bool importParticle(std::string file);
    // A new running effect of the type, or null after logging.
    ParticleEffectPtr createEffect(const std::string& name);
    // Null when no type has the name.
    ParticleTypePtr getParticleType(const std::string& name) const;
    EffectTypeMap& getEffectsTypes() { return m_effectTypes; }
    // Removes every entry of the effect from the running list; false when none.
    bool removeEffect(const ParticleEffectPtr& effect);
    // Drops finished effects and advances the others, in creation order.
    void poll();
    // Forgets every running effect and type; holders keep their effects.
    void terminate();

    const std::list<ParticleEffectPtr>& getRunningEffects() const { return m_effects; }

private:
    std::list<ParticleEffectPtr> m_effects;
    EffectTypeMap m_effectTypes;
    std::unordered_map<std::string, ParticleTypePtr> m_particleTypes;
};

extern ParticleManager g_particles;
