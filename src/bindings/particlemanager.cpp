// g_particles: the imported particle and effect types.
#include "bindings/bind.h"
#include "bindings/registration.h"
#include "graphics/particlemanager.h"

namespace bindings {

void registerParticleManager()
{
    constexpr std::string_view T = "g_particles";
    g_lua.createGlobalTable(T);
    singleton<&ParticleManager::importParticle, &g_particles>(T, "importParticle");
    // A fresh table on each call: scripts never alias the manager's map.
    singleton<&ParticleManager::getEffectsTypes, &g_particles>(T, "getEffectsTypes");
    singleton<&ParticleManager::terminate, &g_particles>(T, "terminate");
}

} // namespace bindings
