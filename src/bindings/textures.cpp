// g_textures: the texture cache.
#include "bindings/bind.h"
#include "bindings/registration.h"
#include "graphics/texturemanager.h"

namespace bindings {

void registerTextures()
{
    constexpr std::string_view T = "g_textures";
    g_lua.createGlobalTable(T);
    singleton<&TextureManager::preload, &g_textures>(T, "preload");
    singleton<&TextureManager::clearCache, &g_textures>(T, "clearCache");
    singleton<&TextureManager::liveReload, &g_textures>(T, "liveReload");
}

} // namespace bindings
