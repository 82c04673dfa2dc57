#pragma once
// What bends the particles of a system: a delay, then an active time (a
// negative duration is endless), during which updateParticle acts on each
// live particle once per step.
#include <memory>

#include "markup/qvml.h"

class Particle;

class ParticleAffector
{
public:
    virtual ~ParticleAffector() = default;

    // The common keys (delay, duration and their bounds); the delay and the
    // duration are drawn once between their bounds.
    virtual void load(const QVMLNodePtr& node);
    virtual void updateParticle(Particle& particle, float elapsedTime);
    void update(float elapsedTime);

    bool hasFinished() const { return m_finished; }
    bool isActive() const { return m_active; }
    float getDelay() const { return m_delay; }
    float getDuration() const { return m_duration; }

protected:
    bool m_finished = false;
    bool m_active = false;
    float m_delay = 0;
    float m_duration = 0;
    float m_elapsedTime = 0;
};

using ParticleAffectorPtr = std::shared_ptr<ParticleAffector>;
