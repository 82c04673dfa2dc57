#pragma once
// One Lua module: a folder with a .qvmod description and scripts, loaded into
// the shared Lua state, optionally inside an environment table of its own.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/core/device.h"
#include "base/core/luaobject.h"
#include "markup/qvml.h"

class LuaInterface;
class Module;
using ModulePtr = std::shared_ptr<Module>;

class Module : public LuaObject
{
public:
    explicit Module(std::string name);
    ~Module() override;

    // True also when there is nothing to do (already loaded, disabled, another device).
    bool load();
    void unload();
    bool reload();

    // Reloadable and no loaded module depends on it.
    bool canReload();
    bool canUnload() { return m_loaded && canReload(); }
    bool isLoaded() const { return m_loaded; }
    bool isEnabled() const { return m_enabled; }
    bool isReloadable() const { return m_reloadable; }
    bool isSandboxed() const { return m_sandboxed; }
    bool isAutoLoad() const { return m_autoLoad; }
    int getAutoLoadPriority() const { return m_autoLoadPriority; }
    const std::string& getName() const { return m_name; }
    const std::string& getDescription() const { return m_description; }
    const std::string& getAuthor() const { return m_author; }
    const std::string& getWebsite() const { return m_website; }
    const std::string& getVersion() const { return m_version; }
    const std::vector<std::string>& getDependencies() const { return m_dependencies; }
    const std::vector<std::string>& getScripts() const { return m_scripts; }
    const std::vector<std::string>& getLoadLaterModules() const { return m_loadLaterModules; }
    const std::vector<Device>& getDevices() const { return m_devices; }
    // The hooks: chunk name and code.
    const std::pair<std::string, std::string>& getOnLoad() const { return m_onLoad; }
    const std::pair<std::string, std::string>& getOnUnload() const { return m_onUnload; }
    // Registry reference of the environment table.
    int getSandboxEnv() const { return m_sandboxEnv; }
    // Pushes the environment table (nil outside its state); one result.
    int getSandbox(LuaInterface* lua);
    // Made in the Lua state that runs now: its references are of this state.
    bool isOfCurrentState() const;

    // A loaded module of the manager lists this one among its dependencies.
    bool hasDependents();
    // `name` is a dependency; with `recursive`, also a dependency of a dependency.
    bool hasDependency(const std::string& name, bool recursive = false);
    bool matchesDevice() const;

    // Reads the "Module" node of a description; its lists and hooks replace
    // the ones read before. False, and logged, while the module loads or
    // unloads: it is left as it is then.
    bool discover(const QVMLNodePtr& moduleNode);

private:
    void runHook(const std::pair<std::string, std::string>& hook, bool setEnvironment);
    void setLoadedEntry(bool present);

    bool m_enabled = true;
    bool m_loaded = false;
    // Its scripts and hooks run: they may ask for the same module again.
    bool m_loading = false;
    bool m_unloading = false;
    bool m_autoLoad = false;
    bool m_reloadable = false;
    bool m_sandboxed = false;
    int m_autoLoadPriority = 0;
    int m_sandboxEnv = -1;
    // The Lua state its environment was made in (0: none); the registry of
    // another state holds something else under the same reference.
    uint64_t m_stateSerial = 0;
    std::pair<std::string, std::string> m_onLoad;
    std::pair<std::string, std::string> m_onUnload;
    std::string m_name;
    std::string m_description;
    std::string m_author;
    std::string m_website;
    std::string m_version;
    std::vector<std::string> m_dependencies;
    std::vector<std::string> m_scripts;
    std::vector<std::string> m_loadLaterModules;
    std::vector<Device> m_devices;
};
