/*
 * An affector waits out its delay, acts for its duration and then reports itself finished; update
 * runs that timing, and updateParticle applies the force to one particle. Both forces work only
 * through the particle's velocity, so the movement itself shows up in the particle's own update.
 * Their load functions run the common one first, then read their own keys from the same node.
 */
#include "graphics/particleaffector.h"

#include <cmath>

#include "base/stdext/random.h"
#include "graphics/particle.h"
#include "graphics/particleattractionaffector.h"
#include "graphics/particlegravityaffector.h"
#include "graphics/particlevalues.h"

void ParticleAffector::load(const QVMLNodePtr& node)
{
    // Without duration keys both bounds stay at -1, and a negative duration never ends.
    float minDelay = 0, maxDelay = 0, minDuration = -1, maxDuration = -1;
    for (const QVMLNodePtr& key : node->children()) {
        const std::string& tag = key->tag();
        // The plain key sets both bounds, leaving no spread. Keys apply in document order, so a
        // later min or max key overrides one side.
        if (tag == "delay")
            minDelay = maxDelay = key->value<float>();
        else if (tag == "min-delay")
            minDelay = key->value<float>();
        else if (tag == "max-delay")
            maxDelay = key->value<float>();
        else if (tag == "duration")
            minDuration = maxDuration = key->value<float>();
        else if (tag == "min-duration")
            minDuration = key->value<float>();
        else if (tag == "max-duration")
            maxDuration = key->value<float>();
    }
    // Drawn once per load, so the chosen delay and duration then stay fixed for this affector.
    m_delay = stdext::random_range(minDelay, maxDelay);
    m_duration = stdext::random_range(minDuration, maxDuration);
}

void ParticleAffector::updateParticle(Particle&, float) {}

void ParticleAffector::update(float elapsedTime)
{
    // The duration counts from the end of the delay: a delay of 1 and a duration of 2 finish once
    // 3 seconds have passed.
    if (m_duration >= 0 && m_elapsedTime >= m_duration + m_delay) {
        m_finished = true;
        return;
    }
    // The comparison is strict and runs before the step is added, so even with no delay the first
    // update leaves the affector inactive.
    if (!m_active && m_elapsedTime > m_delay)
        m_active = true;
    m_elapsedTime += elapsedTime;
}

void GravityAffector::load(const QVMLNodePtr& node)
{
    ParticleAffector::load(node);
    // In radians. The sine of 270 degrees is -1, and velocity is positive upwards, so this points
    // down.
    static const float down = 270 * (std::acos(-1.0f) / 180.0f);
    m_angle = down;
    m_gravity = 9.8f;
    for (const QVMLNodePtr& key : node->children()) {
        if (key->tag() == "angle")
            m_angle = particles::readDegrees(*key);
        else if (key->tag() == "gravity")
            m_gravity = key->value<float>();
    }
    // Computed after the loop because the angle key is optional; caching the direction spares the
    // trigonometry for each particle.
    m_dirX = std::cos(m_angle);
    m_dirY = std::sin(m_angle);
}

void GravityAffector::updateParticle(Particle& particle, float elapsedTime)
{
    if (!m_active)
        return;
    // With gravity 9.8 and a step of 0.5 the change is 4.9, taken off the vertical velocity when
    // pointing down.
    const float g = elapsedTime * m_gravity;
    const PointF& v = particle.getVelocity();
    particle.setVelocity(PointF(v.x + m_dirX * g, v.y + m_dirY * g));
}

void AttractionAffector::load(const QVMLNodePtr& node)
{
    ParticleAffector::load(node);
    m_acceleration = 32;
    m_reduction = 0;
    m_repel = false;
    for (const QVMLNodePtr& key : node->children()) {
        const std::string& tag = key->tag();
        if (tag == "position")
            m_position = key->value<Point>();
        else if (tag == "acceleration")
            m_acceleration = key->value<float>();
        else if (tag == "velocity-reduction-percent")
            m_reduction = key->value<float>();
        else if (tag == "repelish")
            m_repel = key->value<bool>();
    }
}

void AttractionAffector::updateParticle(Particle& particle, float elapsedTime)
{
    if (!m_active)
        return;
    const PointF& p = particle.getPosition();
    // y is flipped so the pull matches the upward-positive velocity.
    const float dx = float(m_position.x) - p.x;
    const float dy = p.y - float(m_position.y);
    const float distance = std::sqrt(dx * dx + dy * dy);
    // At the centre there is no direction to pull in, and the division below would be by zero;
    // damping is skipped as well.
    if (distance == 0)
        return;
    // Dividing by the distance makes the pull equally strong everywhere. From (100, 100) to (130,
    // 60), dx = 30, dy = 40 and the distance is 50; acceleration 32 over 0.5 seconds adds (9.6,
    // 12.8), a change of length 16.
    const float pull = m_acceleration * elapsedTime * (m_repel ? -1.0f : 1.0f) / distance;
    const PointF& v = particle.getVelocity();
    float vx = v.x + dx * pull;
    float vy = v.y + dy * pull;
    // The percentage is per second: 50 over a 0.1 second step removes 5% of the velocity,
    // including the pull just added.
    const float damping = m_reduction / 100 * elapsedTime;
    vx -= vx * damping;
    vy -= vy * damping;
    particle.setVelocity(PointF(vx, vy));
}
