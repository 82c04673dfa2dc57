#pragma once
// A running effect: the systems built from its effect type. Finished when
// no system is left; a finished effect draws nothing.
#include <memory>
#include <vector>

#include "graphics/particleeffecttype.h"
#include "graphics/particlesystem.h"

class ParticleEffect
{
public:
    // Throws "effect type not found" for a null type, or what a system throws.
    void load(const ParticleEffectTypePtr& effectType);
    // Logic thread: erases finished systems, advances the others.
    void update();
    // Into the calling thread's current draw pool; the caller places the origin.
    void render() const;

    bool hasFinished() const { return m_systems.empty(); }
    const ParticleEffectTypePtr& getEffectType() const { return m_effectType; }
    const std::vector<ParticleSystemPtr>& getSystems() const { return m_systems; }

private:
    std::vector<ParticleSystemPtr> m_systems;
    ParticleEffectTypePtr m_effectType;
};

using ParticleEffectPtr = std::shared_ptr<ParticleEffect>;
