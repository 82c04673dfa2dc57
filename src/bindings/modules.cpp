// g_modules: discovery, loading and lookup of modules.
#include "bindings/bind.h"
#include "bindings/registration.h"
#include "markup/module.h"
#include "markup/modulemanager.h"

namespace bindings {

void registerModules()
{
    constexpr std::string_view T = "g_modules";
    g_lua.createGlobalTable(T);
    singleton<&ModuleManager::discoverModules, &g_modules>(T, "discoverModules");
    singleton<&ModuleManager::autoLoadModules, &g_modules>(T, "autoLoadModules");
    singleton<&ModuleManager::discoverModule, &g_modules>(T, "discoverModule");
    singleton<&ModuleManager::ensureModuleLoaded, &g_modules>(T, "ensureModuleLoaded");
    singleton<&ModuleManager::unloadModules, &g_modules>(T, "unloadModules");
    singleton<&ModuleManager::reloadModules, &g_modules>(T, "reloadModules");
    singleton<&ModuleManager::getModule, &g_modules>(T, "getModule");
    singleton<&ModuleManager::getModules, &g_modules>(T, "getModules");
    singleton<&ModuleManager::getCurrentModule, &g_modules>(T, "getCurrentModule");
    singleton<&ModuleManager::enableAutoReload, &g_modules>(T, "enableAutoReload");
}

} // namespace bindings
