#include "markup/module.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

#include "base/core/clock.h"
#include "base/log/logger.h"
#include "base/platform/platform.h"
#include "base/resources/resourcemanager.h"
#include "base/stdext/string.h"
#include "lua/luainterface.h"
#include "markup/modulemanager.h"

namespace {

// The path without the extension of its file name; a name that starts with
// its only '.' keeps it.
std::string withoutExtension(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot <= nameStart)
        return path;
    return path.substr(0, dot);
}

std::vector<std::string> listValues(const QVMLNodePtr& node)
{
    std::vector<std::string> values;
    if (node)
        for (const QVMLNodePtr& item : node->children())
            values.push_back(item->value<std::string>());
    return values;
}

void addScripts(const QVMLNodePtr& scriptsNode, std::vector<std::string>& scripts)
{
    for (const std::string& item : listValues(scriptsNode)) {
        std::string path = stdext::resolve_relative_path(item, scriptsNode->source());
        if (!path.empty() && path.back() == '*') {
            path.pop_back();
            if (!path.empty() && path.back() == '/')
                path.pop_back();
            for (const std::string& file : g_resources.listDirectoryFiles(path, true, false, true)) {
                if (!file.ends_with(".lua"))
                    continue;
                std::string script = withoutExtension(file);
                if (std::find(scripts.begin(), scripts.end(), script) == scripts.end())
                    scripts.push_back(std::move(script));
            }
        } else {
            scripts.push_back(withoutExtension(path));
        }
    }
}

} // namespace

Module::Module(std::string name) : m_name(std::move(name))
{
    if (g_lua.hasState()) {
        m_stateSerial = g_lua.getStateSerial();
        m_sandboxEnv = g_lua.newSandboxEnv();
    }
}

Module::~Module()
{
    if (m_sandboxEnv != -1 && isOfCurrentState())
        g_lua.unref(m_sandboxEnv);
}

bool Module::isOfCurrentState() const
{
    return m_stateSerial != 0 && g_lua.hasState() && m_stateSerial == g_lua.getStateSerial();
}

bool Module::discover(const QVMLNodePtr& node)
{
    // Its load or unload walks the lists and hooks that reading would replace.
    if (m_loading || m_unloading) {
        g_logger.error("Unable to discover module '{}': it is {}", m_name, m_loading ? "loading" : "unloading");
        return false;
    }
    m_description = node->childValue<std::string>("description", "none");
    m_author = node->childValue<std::string>("author", "none");
    m_website = node->childValue<std::string>("website", "none");
    m_version = node->childValue<std::string>("version", "none");
    m_enabled = node->childValue<bool>("enabled", true);
    m_autoLoad = node->childValue<bool>("autoload", false);
    m_reloadable = node->childValue<bool>("reloadable", true);
    m_sandboxed = node->childValue<bool>("sandboxed", false);
    m_autoLoadPriority = node->childValue<int>("autoload-priority", 9999);

    // Each list is the description's, whole: a module read again does not
    // run its scripts twice.
    std::vector<Device> devices;
    for (const std::string& item : listValues(node->findChild("devices"))) {
        const std::vector<std::string> pieces = stdext::split(item, ":");
        if (pieces.empty())
            continue;
        Device device{deviceTypeFromName(pieces[0]), OperatingSystem::None};
        if (pieces.size() > 1)
            device.os = osFromName(pieces[1]);
        devices.push_back(device);
    }
    m_devices = std::move(devices);
    m_dependencies = listValues(node->findChild("dependencies"));
    std::vector<std::string> scripts;
    if (const QVMLNodePtr scriptsNode = node->findChild("scripts"))
        addScripts(scriptsNode, scripts);
    m_scripts = std::move(scripts);
    m_loadLaterModules = listValues(node->findChild("load-later"));

    m_onLoad = {};
    m_onUnload = {};
    if (const QVMLNodePtr hook = node->findChild("@onLoad"))
        m_onLoad = {"@" + hook->source() + ":[" + hook->tag() + "]", hook->value<std::string>()};
    if (const QVMLNodePtr hook = node->findChild("@onUnload"))
        m_onUnload = {"@" + hook->source() + ":[" + hook->tag() + "]", hook->value<std::string>()};
    return true;
}

bool Module::matchesDevice() const
{
    if (m_devices.empty())
        return true;
    const Device current = g_platform.getDevice();
    return std::any_of(m_devices.begin(), m_devices.end(), [&](const Device& d) {
        return (d.type == DeviceType::None || d.type == current.type) &&
               (d.os == OperatingSystem::None || d.os == current.os);
    });
}

// package.loaded[name] = the environment table, or nil. This runs outside
// any protected call, where a Lua error ends the program, and scripts may have
// put anything in place of these tables or given them metatables: so every
// step is raw, from the real globals, and runs no script code.
void Module::setLoadedEntry(bool present)
{
    g_lua.getRef(g_lua.getGlobalEnvironment());
    for (const char* key : {"package", "loaded"}) {
        if (!g_lua.isTable())
            break;
        g_lua.pushString(key);
        g_lua.rawGet(-2);
        g_lua.remove(-2);
    }
    if (!g_lua.isTable()) {
        g_lua.pop();
        g_logger.warning("Module '{}': package.loaded is not a table, its entry is skipped", m_name);
        return;
    }
    g_lua.pushString(m_name);
    if (present)
        g_lua.getRef(m_sandboxEnv);
    else
        g_lua.pushNil();
    g_lua.rawSet(-3);
    g_lua.pop();
}

void Module::runHook(const std::pair<std::string, std::string>& hook, bool setEnvironment)
{
    g_lua.loadBuffer(hook.second, hook.first);
    if (setEnvironment) {
        g_lua.getRef(m_sandboxEnv);
        g_lua.setEnv(-2);
    }
    g_lua.unloggedCall(0, 0);
}

bool Module::load()
{
    if (m_loaded || !m_enabled || !matchesDevice())
        return true;
    if (!isOfCurrentState()) {
        g_logger.error("Unable to load module '{}': its Lua state is closed", m_name);
        return false;
    }
    // Cleared for the state's close: what a finalizer asks for then would
    // outlive the state.
    if (g_modules.isShutDown()) {
        g_logger.error("Unable to load module '{}': the modules are shut down", m_name);
        return false;
    }
    // Its script or hook asked for it again: loading it anew would run that
    // script again, without end.
    if (m_loading) {
        g_logger.error("Unable to load module '{}': it is loading already", m_name);
        return false;
    }

    const int64_t start = g_clock.realMillis();
    const ModulePtr self = std::static_pointer_cast<Module>(shared_from_this());
    g_modules.setCurrentModule(self);
    const int top = g_lua.getTop();
    m_loading = true;
    std::optional<std::string> failure;
    try {
        setLoadedEntry(true);
        for (const std::string& name : m_dependencies) {
            if (name == m_name)
                throw stdext::exception("cannot depend on itself");
            const ModulePtr dependency = g_modules.getModule(name);
            if (!dependency)
                throw stdext::exception("dependency '{}' was not found", name);
            if (dependency->hasDependency(m_name, true))
                throw stdext::exception("dependency '{}' is recursively depending on itself", name);
            if (!dependency->isLoaded() && !dependency->load())
                throw stdext::exception("dependency '{}' has failed to load", name);
        }
        if (m_sandboxed)
            g_lua.setGlobalEnvironment(m_sandboxEnv);
        for (const std::string& script : m_scripts) {
            g_lua.loadScript(script);
            g_lua.unloggedCall(0, 0);
        }
        if (!m_onLoad.second.empty()) {
            // The loops have not run yet, or loading took its time: events
            // that the hook schedules count from the moment it runs.
            g_clock.update();
            runHook(m_onLoad, m_sandboxed);
        }
        if (m_sandboxed)
            g_lua.resetGlobalEnvironment();
    } catch (const stdext::exception& e) {
        failure = e.what();
    }
    m_loading = false;
    if (failure) {
        // The one line of a failed load: a script's error reaches it with its
        // traceback, unlogged. Whatever the failed step left on the stack
        // goes with it. Out of the handler: the steps below call Lua.
        if (g_lua.getTop() > top)
            g_lua.pop(g_lua.getTop() - top);
        setLoadedEntry(false);
        if (m_sandboxed)
            g_lua.resetGlobalEnvironment();
        g_logger.error("Unable to load module '{}': {}", m_name, *failure);
        g_modules.setCurrentModule(nullptr);
        return false;
    }
    m_loaded = true;
    g_logger.debug("Loaded module '{}' ({:.2f}s)", m_name, (g_clock.realMillis() - start) / 1000.0);

    g_modules.updateModuleLoadOrder(self);
    // Their scripts may read this module's description again.
    const std::vector<std::string> later = m_loadLaterModules;
    for (const std::string& name : later) {
        const ModulePtr module = g_modules.getModule(name);
        if (!module)
            g_logger.error("Unable to find module '{}' required by '{}'", name, m_name);
        else if (!module->isLoaded())
            module->load();
    }
    g_modules.setCurrentModule(nullptr);
    return true;
}

void Module::unload()
{
    if (!m_loaded)
        return;
    // Its state is gone, and all it held with it.
    if (!isOfCurrentState()) {
        m_loaded = false;
        return;
    }
    // Its unload hook asked for it again.
    if (m_unloading) {
        g_logger.error("Unable to unload module '{}': it is unloading already", m_name);
        return;
    }
    m_unloading = true;
    const int top = g_lua.getTop();
    try {
        if (m_sandboxed)
            g_lua.setGlobalEnvironment(m_sandboxEnv);
        if (!m_onUnload.second.empty())
            runHook(m_onUnload, false);
        if (m_sandboxed)
            g_lua.resetGlobalEnvironment();
    } catch (const stdext::exception& e) {
        if (g_lua.getTop() > top)
            g_lua.pop(g_lua.getTop() - top);
        if (m_sandboxed)
            g_lua.resetGlobalEnvironment();
        g_logger.error("Unable to unload module '{}': {}", m_name, e.what());
    }
    g_lua.getRef(m_sandboxEnv);
    g_lua.clearTable();
    g_lua.pop();
    setLoadedEntry(false);
    m_loaded = false;
    m_unloading = false;
    g_modules.updateModuleLoadOrder(std::static_pointer_cast<Module>(shared_from_this()));
}

bool Module::reload()
{
    if (m_loading || m_unloading) {
        g_logger.error("Unable to reload module '{}': it is {} already", m_name, m_loading ? "loading" : "unloading");
        return false;
    }
    unload();
    return load();
}

bool Module::canReload()
{
    return m_reloadable && !hasDependents();
}

bool Module::hasDependents()
{
    for (const ModulePtr& module : g_modules.getModules()) {
        if (!module->isLoaded())
            continue;
        const auto& deps = module->getDependencies();
        if (std::find(deps.begin(), deps.end(), m_name) != deps.end())
            return true;
    }
    return false;
}

bool Module::hasDependency(const std::string& name, bool recursive)
{
    if (std::find(m_dependencies.begin(), m_dependencies.end(), name) != m_dependencies.end())
        return true;
    if (!recursive)
        return false;
    // Breadth-first over the known dependencies; each module is visited once,
    // so a cycle that does not pass through `name` still ends.
    std::unordered_set<std::string> visited{m_name};
    std::vector<std::string> pending(m_dependencies.begin(), m_dependencies.end());
    while (!pending.empty()) {
        const std::string current = std::move(pending.back());
        pending.pop_back();
        if (!visited.insert(current).second)
            continue;
        const ModulePtr module = g_modules.getModule(current);
        if (!module)
            continue;
        for (const std::string& dependency : module->getDependencies()) {
            if (dependency == name)
                return true;
            pending.push_back(dependency);
        }
    }
    return false;
}

int Module::getSandbox(LuaInterface* lua)
{
    if (isOfCurrentState())
        lua->getRef(m_sandboxEnv);
    else
        lua->pushNil();
    return 1;
}
