#pragma once
// Pulls the velocities of particles towards one direction ("angle", degrees
// in the file, 270 = down the screen) by "gravity" per second.
#include "graphics/particleaffector.h"

class GravityAffector : public ParticleAffector
{
public:
    void load(const QVMLNodePtr& node) override;
    void updateParticle(Particle& particle, float elapsedTime) override;

    float getAngle() const { return m_angle; }
    float getGravity() const { return m_gravity; }

private:
    float m_angle = 0;
    float m_gravity = 0;
    // cos and sin of the angle, once per load instead of per particle.
    float m_dirX = 1, m_dirY = 0;
};
