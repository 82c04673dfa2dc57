#pragma once
// Accelerates particles towards a point of the effect (away from it with
// "repelish") and damps their velocities by a percentage per second.
#include "base/stdext/geometry.h"
#include "graphics/particleaffector.h"

class AttractionAffector : public ParticleAffector
{
public:
    void load(const QVMLNodePtr& node) override;
    void updateParticle(Particle& particle, float elapsedTime) override;

private:
    Point m_position;
    float m_acceleration = 0;
    float m_reduction = 0; // percent per second
    bool m_repel = false;
};
