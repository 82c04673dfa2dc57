#pragma once
// One system of a running effect: its emitters, affectors and live
// particles, advanced in fixed steps of STEP seconds on the clock's cached
// seconds. A pass shorter than a step does nothing; the remainder carries
// over; one update runs at most MAX_STEPS steps and drops the rest of a
// longer stall (a suspend must not freeze the logic thread catching up).
#include <memory>
#include <vector>

#include "graphics/particle.h"
#include "graphics/particleaffector.h"
#include "graphics/particleemitter.h"
#include "markup/qvml.h"

class ParticleSystem : public std::enable_shared_from_this<ParticleSystem>
{
public:
    static constexpr float STEP = 0.0166f;
    static constexpr int MAX_STEPS = 60;

    ParticleSystem();

    // Emitters and the two affector classes of a "System" node, in order;
    // other tags (other affectors too) are skipped.
    void load(const QVMLNodePtr& node);
    void update();
    void render() const;
    void addParticle(ParticlePtr particle) { m_particles.push_back(std::move(particle)); }

    bool hasFinished() const { return m_finished; }
    const std::vector<ParticlePtr>& getParticles() const { return m_particles; }
    const std::vector<ParticleEmitterPtr>& getEmitters() const { return m_emitters; }
    const std::vector<ParticleAffectorPtr>& getAffectors() const { return m_affectors; }

private:
    void step();

    bool m_finished = false;
    float m_lastUpdateTime;
    // Vectors compacted in place keep the list order at a fraction of the cost.
    std::vector<ParticlePtr> m_particles;
    std::vector<ParticleEmitterPtr> m_emitters;
    std::vector<ParticleAffectorPtr> m_affectors;
};

using ParticleSystemPtr = std::shared_ptr<ParticleSystem>;
