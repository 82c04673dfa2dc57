/*
 * Turns elapsed time into bursts of particles. The system passes its step time to update, which
 * works out how many bursts are due by now and calls burst for each one not yet emitted. burst
 * draws its values from the particle type and hands the new particles back to the system. It
 * dereferences the type unchecked, so load must have succeeded first.
 */
#include "graphics/particleemitter.h"

#include <cmath>

#include "graphics/particle.h"
#include "graphics/particlemanager.h"
#include "graphics/particlesystem.h"
#include "graphics/particlevalues.h"

void ParticleEmitter::load(const QVMLNodePtr& node)
{
    for (const QVMLNodePtr& key : node->children()) {
        const std::string& tag = key->tag();
        if (tag == "position")
            m_position = key->value<Point>();
        else if (tag == "duration")
            m_duration = key->value<float>();
        else if (tag == "delay")
            m_delay = key->value<float>();
        else if (tag == "burst-rate")
            m_burstRate = key->value<float>();
        else if (tag == "burst-count")
            m_burstCount = key->value<int>();
        else if (tag == "particle-type")
            m_particleType = g_particles.getParticleType(key->value());
    }
    // An unknown name also ends here, since its lookup gives null: the particle type must be
    // registered before the emitter is loaded.
    if (!m_particleType)
        throw stdext::exception("emitter didn't provide a valid particle type");
}

void ParticleEmitter::update(float elapsedTime, ParticleSystem& system)
{
    m_elapsedTime += elapsedTime;
    // With delay 1 and duration 2 the emitter ends at 3 seconds. This test comes first, so bursts
    // falling due in the ending step are not emitted.
    if (m_duration > 0 && m_elapsedTime >= m_duration + m_delay) {
        m_finished = true;
        return;
    }
    if (!m_active) {
        if (m_elapsedTime <= m_delay)
            return;
        m_active = true;
    }
    // Bursts due so far, counting the one at the end of the delay: at rate 2 and 1.2 seconds past
    // it, floor(2.4) + 1 = 3, so with m_currentBurst at 2 one burst follows.
    const int nextBurst = particles::toPixels(std::floor((m_elapsedTime - m_delay) * m_burstRate) + 1);
    for (int b = m_currentBurst; b < nextBurst; ++b)
        burst(system);
    m_currentBurst = nextBurst;
}

void ParticleEmitter::burst(ParticleSystem& system) const
{
    const ParticleType& t = *m_particleType;
    // Drawn once per burst, so its particles share one starting point.
    const float radius = t.getPositionRadius().pick();
    const float angle = t.getPositionAngle().pick();
    const Point position(m_position.x + particles::toPixels(std::cos(angle) * radius),
                         m_position.y + particles::toPixels(std::sin(angle) * radius));
    for (int i = 0; i < m_burstCount; ++i) {
        // The draws keep this order, so a seeded run repeats exactly.
        const float duration = t.getDuration().pick();
        const float speed = t.getVelocity().pick();
        const float velocityAngle = t.getVelocityAngle().pick();
        const float magnitude = t.getAcceleration().pick();
        const float accelerationAngle = t.getAccelerationAngle().pick();
        // One draw scales both sizes, width and height alike.
        const float multiplier = t.getSizeMultiplier().pick();
        const PointF velocity(std::cos(velocityAngle) * speed, std::sin(velocityAngle) * speed);
        const PointF acceleration(std::cos(accelerationAngle) * magnitude, std::sin(accelerationAngle) * magnitude);
        const Size startSize(particles::toPixels(t.getStartSize().width() * multiplier),
                             particles::toPixels(t.getStartSize().height() * multiplier));
        const Size finalSize(particles::toPixels(t.getFinalSize().width() * multiplier),
                             particles::toPixels(t.getFinalSize().height() * multiplier));
        system.addParticle(std::make_shared<Particle>(m_particleType, position, startSize, finalSize, velocity,
                                                      acceleration, duration));
    }
}
