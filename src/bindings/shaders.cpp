// g_shaders: the named shader programs. Creation and setup post their GL work
// to the main thread themselves; clear is posted here, so programs are never
// dropped (and their GL names deleted) on the logic thread.
#include "base/core/dispatcher.h"
#include "bindings/bind.h"
#include "bindings/registration.h"
#include "graphics/shadermanager.h"

namespace bindings {

void registerShaders()
{
    constexpr std::string_view T = "g_shaders";
    g_lua.createGlobalTable(T);
    singleton<&ShaderManager::createShader, &g_shaders>(T, "createShader");
    singleton<&ShaderManager::createFragmentShader, &g_shaders>(T, "createFragmentShader");
    singleton<&ShaderManager::createFragmentShaderFromCode, &g_shaders>(T, "createFragmentShaderFromCode");
    singleton<&ShaderManager::setupMapShader, &g_shaders>(T, "setupMapShader");
    singleton<&ShaderManager::setupTextShader, &g_shaders>(T, "setupTextShader");
    singleton<&ShaderManager::setupItemShader, &g_shaders>(T, "setupItemShader");
    singleton<&ShaderManager::setupOutfitShader, &g_shaders>(T, "setupOutfitShader");
    singleton<&ShaderManager::setupMountShader, &g_shaders>(T, "setupMountShader");
    singleton<&ShaderManager::addMultiTexture, &g_shaders>(T, "addMultiTexture");
    singleton<&ShaderManager::getShader, &g_shaders>(T, "getShader");
    // terminate empties the name table and the program list.
    tableLambda(T, "clear", [] { g_renderDispatcher.addEvent([] { g_shaders.terminate(); }); });
}

} // namespace bindings
