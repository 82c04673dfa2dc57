#pragma once
// Spawns particles of one type in bursts: the first burst on the first step
// after the delay, then one every 1/burst-rate seconds; a late step emits
// every burst that is due. A duration of 0 or less never ends the emitter.
#include <memory>

#include "base/stdext/geometry.h"
#include "graphics/particletype.h"
#include "markup/qvml.h"

class ParticleSystem;

class ParticleEmitter
{
public:
    // Throws on a bad value or when no registered particle type is named.
    void load(const QVMLNodePtr& node);
    void update(float elapsedTime, ParticleSystem& system);

    bool hasFinished() const { return m_finished; }
    bool isActive() const { return m_active; }
    float getElapsedTime() const { return m_elapsedTime; }
    const ParticleTypePtr& getParticleType() const { return m_particleType; }

private:
    void burst(ParticleSystem& system) const;

    Point m_position;
    float m_duration = -1;
    float m_delay = 0;
    float m_elapsedTime = 0;
    float m_burstRate = 1;
    int m_currentBurst = 0;
    int m_burstCount = 32;
    bool m_finished = false;
    bool m_active = false;
    ParticleTypePtr m_particleType;
};

using ParticleEmitterPtr = std::shared_ptr<ParticleEmitter>;
