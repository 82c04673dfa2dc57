/*
 * Builds the systems of a running effect from the node kept by its type, then advances and draws
 * them in file order, squeezing finished ones out of the list.
 */
#include "graphics/particleeffect.h"

#include "base/stdext/exception.h"
#include "graphics/drawpoolmanager.h"

void ParticleEffect::load(const ParticleEffectTypePtr& effectType)
{
    if (!effectType)
        throw stdext::exception("effect type not found");
    for (const QVMLNodePtr& child : effectType->getNode()->children()) {
        if (child->tag() != "System")
            continue;
        auto system = std::make_shared<ParticleSystem>();
        system->load(child);
        m_systems.push_back(std::move(system));
    }
    // Set only after each system has loaded: a throw above leaves the type unset, while the
    // systems already built stay listed.
    m_effectType = effectType;
}

void ParticleEffect::update()
{
    size_t kept = 0;
    for (size_t i = 0; i < m_systems.size(); ++i) {
        // A system that finishes inside its own update is dropped on the next pass.
        if (m_systems[i]->hasFinished())
            continue;
        m_systems[i]->update();
        if (kept != i)
            m_systems[kept] = std::move(m_systems[i]);
        ++kept;
    }
    m_systems.resize(kept);
}

void ParticleEffect::render() const
{
    // Outside a pool there is nowhere to draw (and no pool to index).
    if (!DrawPoolManager::isValid())
        return;
    for (const ParticleSystemPtr& system : m_systems)
        system->render();
}
