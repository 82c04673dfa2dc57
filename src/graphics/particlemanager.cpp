/*
 * Keeps the imported types by name and the list of running effects. Files must be imported before
 * createEffect, because the effect itself and the particle types its emitters name are both looked
 * up in these maps. Exceptions from parsing and loading are caught here and become a log line with
 * a false or null result.
 */
#include "graphics/particlemanager.h"

#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"
#include "markup/qvml.h"

ParticleManager g_particles;

bool ParticleManager::importParticle(std::string file)
{
    try {
        file = g_resources.guessFilePath(file, "qvps");
        const QVMLDocumentPtr doc = QVMLDocument::parse(file);
        for (const QVMLNodePtr& node : doc->children()) {
            if (node->tag() == "Effect") {
                auto type = std::make_shared<ParticleEffectType>();
                type->load(node);
                // std::move is only a cast here: the pointer is emptied by the assignment itself,
                // after getName has supplied the key.
                m_effectTypes[type->getName()] = std::move(type);
            } else if (node->tag() == "Particle") {
                auto type = std::make_shared<ParticleType>();
                type->load(node);
                m_particleTypes[type->getName()] = std::move(type);
            }
        }
        return true;
    } catch (const std::exception& e) {
        g_logger.error("Could not load particles file {}: {}", file, e.what());
        return false;
    }
}

ParticleEffectPtr ParticleManager::createEffect(const std::string& name)
{
    try {
        const auto it = m_effectTypes.find(name);
        auto effect = std::make_shared<ParticleEffect>();
        // An unknown name is passed on as null, so load throws and the handler below reports it
        // like any other failure.
        effect->load(it != m_effectTypes.end() ? it->second : nullptr);
        // Listed only once loaded, so poll never meets a half-built effect.
        m_effects.push_back(effect);
        return effect;
    } catch (const std::exception& e) {
        g_logger.error("Failed to create effect '{}': {}", name, e.what());
        return nullptr;
    }
}

ParticleTypePtr ParticleManager::getParticleType(const std::string& name) const
{
    const auto it = m_particleTypes.find(name);
    return it != m_particleTypes.end() ? it->second : nullptr;
}

bool ParticleManager::removeEffect(const ParticleEffectPtr& effect)
{
    return m_effects.remove(effect) > 0;
}

void ParticleManager::poll()
{
    for (auto it = m_effects.begin(); it != m_effects.end();) {
        if ((*it)->hasFinished()) {
            it = m_effects.erase(it);
            continue;
        }
        (*it)->update();
        ++it;
    }
}

void ParticleManager::terminate()
{
    m_effects.clear();
    m_effectTypes.clear();
    m_particleTypes.clear();
}
