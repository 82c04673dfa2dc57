/*
 * Builds the emitters and affectors of a system node and advances them together with the
 * particles. update turns clock time into a number of fixed steps, and step sweeps emitters, then
 * affectors, then particles. That order lets a particle spawned in a step take part in the
 * particle sweep of the same step.
 */
#include "graphics/particlesystem.h"

#include <cmath>

#include "base/core/clock.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/particleattractionaffector.h"
#include "graphics/particlegravityaffector.h"

namespace {

// Drops the finished entries in order, running `live` on every other one.
template<typename T, typename F>
void sweep(std::vector<std::shared_ptr<T>>& list, F&& live)
{
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i]->hasFinished())
            continue;
        // The callback must not grow or shrink the list being swept. Emitters add to m_particles
        // while m_emitters is swept, which keeps to this.
        live(*list[i]);
        if (kept != i)
            list[kept] = std::move(list[i]);
        ++kept;
    }
    list.resize(kept);
}

} // namespace

ParticleSystem::ParticleSystem() : m_lastUpdateTime(g_clock.seconds()) {}

void ParticleSystem::load(const QVMLNodePtr& node)
{
    for (const QVMLNodePtr& child : node->children()) {
        const std::string& tag = child->tag();
        if (tag == "Emitter") {
            auto emitter = std::make_shared<ParticleEmitter>();
            emitter->load(child);
            m_emitters.push_back(std::move(emitter));
            continue;
        }
        ParticleAffectorPtr affector;
        if (tag == "GravityAffector")
            affector = std::make_shared<GravityAffector>();
        else if (tag == "AttractionAffector")
            affector = std::make_shared<AttractionAffector>();
        if (affector) {
            affector->load(child);
            m_affectors.push_back(std::move(affector));
        }
    }
}

void ParticleSystem::update()
{
    const float now = g_clock.seconds();
    const float elapsed = now - m_lastUpdateTime;
    if (elapsed < STEP)
        return;
    // Affectors alone do not keep a system alive. A system still holding an emitter goes on even
    // with no particles.
    if (m_particles.empty() && m_emitters.empty()) {
        m_finished = true;
        return;
    }
    // Backdated by the unused remainder: 0.04 seconds elapsed runs two steps (0.0332) and leaves
    // 0.0068 for the next pass. After a 2 second stall, 120 steps are due, 60 run and the others
    // are lost.
    m_lastUpdateTime = now - std::fmod(elapsed, STEP);
    const auto self = weak_from_this().lock(); // alive through the steps
    const int steps = int(std::min(std::floor(elapsed / STEP), float(MAX_STEPS)));
    for (int i = 0; i < steps; ++i)
        step();
    if (DrawPool* pool = g_drawPool.get(DrawPoolType::FOREGROUND_UI))
        pool->repaint();
}

void ParticleSystem::step()
{
    sweep(m_emitters, [this](ParticleEmitter& emitter) { emitter.update(STEP, *this); });
    sweep(m_affectors, [](ParticleAffector& affector) { affector.update(STEP); });
    sweep(m_particles, [this](Particle& particle) {
        // An affector that finished in the sweep just above is still listed for this step.
        for (const ParticleAffectorPtr& affector : m_affectors)
            affector->updateParticle(particle, STEP);
        particle.update(STEP);
    });
}

void ParticleSystem::render() const
{
    for (const ParticlePtr& particle : m_particles)
        particle->render();
}
