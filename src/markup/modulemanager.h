#pragma once
// g_modules: every module found in the work directory, in load order, the
// automatic loading by priority, reloads, and live reload of changed files.
#include <deque>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "markup/module.h"

class ModuleManager
{
public:
    // Finds the descriptions in the folders at the root of the search path.
    void discoverModules();
    // Loads the automatic modules whose priority is not above `maxPriority`.
    void autoLoadModules(int maxPriority);
    ModulePtr discoverModule(const std::string& moduleFile);
    // Loads the module or ends the program.
    void ensureModuleLoaded(const std::string& moduleName);
    void unloadModules();
    void reloadModules();
    ModulePtr getModule(const std::string& moduleName);
    // Loaded modules first, the most recently loaded first.
    std::deque<ModulePtr> getModules();
    ModulePtr getCurrentModule();
    // Watches the reloadable modules' files and reloads a module when one changes.
    void enableAutoReload();
    // The application's name for the window title while live reload is on;
    // the application sits above this floor and installs it.
    using AppNameProvider = std::string (*)();
    void setAppNameProvider(AppNameProvider provider) { m_appName = provider; }
    bool isAutoReloadEnabled() const { return m_reloadEnabled; }

    void updateModuleLoadOrder(const ModulePtr& module);
    void setCurrentModule(const ModulePtr& module) { m_currentModule = module; }
    // Only the modules of the built-in list, each from its own description path.
    static bool isModuleAllowed(std::string_view name, std::string_view descriptionPath);
    struct AllowedModule
    {
        std::string_view name;
        std::string_view path;
    };
    // The built-in list, sorted by name: what the README's table gives authors.
    static std::span<const AllowedModule> allowList();
    // Forgets every module, for the Lua state's close: until a new state is
    // made, discoveries and loads (a finalizer's in the close) are refused.
    void clear();
    bool isShutDown();

private:
    // Modules are of the state that runs: the lists of a closed one are
    // dropped when a new state is met, and the refusals end.
    void followState();

    AppNameProvider m_appName = nullptr;
    std::deque<ModulePtr> m_modules;
    std::multimap<int, ModulePtr> m_autoLoadModules;
    ModulePtr m_currentModule;
    bool m_reloadEnabled = false;
    uint64_t m_stateSerial = 0;
    bool m_shutDown = false;
};

extern ModuleManager g_modules;
