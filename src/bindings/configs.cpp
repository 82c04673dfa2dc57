// g_configs: the settings file and the other loaded configurations.
#include "bindings/bind.h"
#include "bindings/registration.h"
#include "markup/config.h"
#include "markup/configmanager.h"

namespace bindings {

void registerConfigs()
{
    constexpr std::string_view T = "g_configs";
    g_lua.createGlobalTable(T);
    singleton<&ConfigManager::getSettings, &g_configs>(T, "getSettings");
    singleton<&ConfigManager::get, &g_configs>(T, "get");
    singleton<&ConfigManager::loadSettings, &g_configs>(T, "loadSettings");
    singleton<&ConfigManager::load, &g_configs>(T, "load");
    singleton<&ConfigManager::unload, &g_configs>(T, "unload");
    singleton<&ConfigManager::create, &g_configs>(T, "create");
    singleton<&ConfigManager::saveSettings, &g_configs>(T, "saveSettings");
}

} // namespace bindings
