/*
 * Finds module descriptions in the resource folders, admits those that match a fixed table of
 * names and paths, and keeps the resulting modules in a list that loading and unloading reorder.
 * The lists belong to one Lua state: followState empties them once the state's serial changes.
 * Discovery comes first and fills the autoload map that autoLoadModules walks; Module calls back
 * here to find its dependencies and report its new load state. Live reload compares file times on
 * a pool worker and hands the reload itself to the dispatcher.
 */
#include "markup/modulemanager.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <vector>

#include "base/core/dispatcher.h"
#include "base/window/platformwindow.h"
#include "base/core/threadpool.h"
#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"
#include "lua/luainterface.h"

ModuleManager g_modules;

namespace {

using AllowedModule = ModuleManager::AllowedModule;

// The only modules the client runs, each from its own description file.
constexpr std::array<AllowedModule, 75> allowedModules = {{
    {"client", "/client/client.qvmod"},
    {"client_assets", "/client_assets/client_assets.qvmod"},
    {"client_background", "/client_background/background.qvmod"},
    {"client_bottommenu", "/client_bottommenu/bottommenu.qvmod"},
    {"client_entergame", "/client_entergame/entergame.qvmod"},
    {"client_locales", "/client_locales/locales.qvmod"},
    {"client_options", "/client_options/options.qvmod"},
    {"client_serverlist", "/client_serverlist/serverlist.qvmod"},
    {"client_styles", "/client_styles/styles.qvmod"},
    {"client_topmenu", "/client_topmenu/topmenu.qvmod"},
    {"corelib", "/corelib/corelib.qvmod"},
    {"game_actionbar", "/game_actionbar/game_actionbar.qvmod"},
    {"game_analyser", "/game_analyser/analyser.qvmod"},
    {"game_attachedeffects", "/game_attachedeffects/attachedeffects.qvmod"},
    {"game_autohelper", "/game_autohelper/autohelper.qvmod"},
    {"game_battle", "/game_battle/battle.qvmod"},
    {"game_blessing", "/game_blessing/blessing.qvmod"},
    {"game_bugreport", "/game_bugreport/bugreport.qvmod"},
    {"game_console", "/game_console/console.qvmod"},
    {"game_containers", "/game_containers/containers.qvmod"},
    {"game_cooldown", "/game_cooldown/cooldown.qvmod"},
    {"game_creatureinformation", "/game_creatureinformation/creatureinformation.qvmod"},
    {"game_cyclopedia", "/game_cyclopedia/game_cyclopedia.qvmod"},
    {"game_features", "/game_features/features.qvmod"},
    {"game_forge", "/game_forge/game_forge.qvmod"},
    {"game_healthcircle", "/game_healthcircle/game_healthcircle.qvmod"},
    {"game_healthinfo", "/game_healthinfo/healthinfo.qvmod"},
    {"game_highscore", "/game_highscore/game_highscore.qvmod"},
    {"game_hotkeys", "/game_hotkeys/hotkeys_manager.qvmod"},
    {"game_imbuementtracker", "/game_imbuementtracker/imbuementtracker.qvmod"},
    {"game_imbuing", "/game_imbuing/imbuing.qvmod"},
    {"game_inspect", "/game_inspect/inspect.qvmod"},
    {"game_interface", "/game_interface/interface.qvmod"},
    {"game_inventory", "/game_inventory/inventory.qvmod"},
    {"game_lootsplitter", "/game_lootsplitter/lootsplitter.qvmod"},
    {"game_mainpanel", "/game_mainpanel/mainpanel.qvmod"},
    {"game_market", "/game_market/t_market.qvmod"},
    {"game_minimap", "/game_minimap/minimap.qvmod"},
    {"game_modaldialog", "/game_modaldialog/modaldialog.qvmod"},
    {"game_news", "/game_news/news.qvmod"},
    {"game_notifications", "/game_notifications/game_notifications.qvmod"},
    {"game_npctrade", "/game_npctrade/game_npctrader.qvmod"},
    {"game_outfit", "/game_outfit/outfit.qvmod"},
    {"game_paperdolls", "/game_paperdolls/paperdolls.qvmod"},
    {"game_partylist", "/game_partylist/partylist.qvmod"},
    {"game_playerdeath", "/game_playerdeath/playerdeath.qvmod"},
    {"game_playerguide", "/game_playerguide/playerguide.qvmod"},
    {"game_playermount", "/game_playermount/playermount.qvmod"},
    {"game_playertrade", "/game_playertrade/playertrade.qvmod"},
    {"game_prey", "/game_prey/prey.qvmod"},
    {"game_proficiency", "/game_proficiency/proficiency.qvmod"},
    {"game_questlog", "/game_questlog/game_questlog.qvmod"},
    {"game_quickloot", "/game_quickloot/quickloot.qvmod"},
    {"game_rewardwall", "/game_rewardwall/game_rewardwall.qvmod"},
    {"game_ruleviolation", "/game_ruleviolation/ruleviolation.qvmod"},
    {"game_shaders", "/game_shaders/shaders.qvmod"},
    {"game_shop", "/game_shop/game_shop.qvmod"},
    {"game_shortcuts", "/game_shortcuts/shortcuts.qvmod"},
    {"game_skills", "/game_skills/skills.qvmod"},
    {"game_social", "/game_social/social.qvmod"},
    {"game_spelllist", "/game_spelllist/spelllist.qvmod"},
    {"game_stash", "/game_stash/game_stash.qvmod"},
    {"game_store", "/game_store/game_store.qvmod"},
    {"game_taskboard", "/game_taskboard/tasks.qvmod"},
    {"game_textmessage", "/game_textmessage/textmessage.qvmod"},
    {"game_textwindow", "/game_textwindow/textwindow.qvmod"},
    {"game_things", "/game_things/things.qvmod"},
    {"game_tutorial", "/game_tutorial/game_tutorial.qvmod"},
    {"game_unjustifiedpoints", "/game_unjustifiedpoints/unjustifiedpoints.qvmod"},
    {"game_viplist", "/game_viplist/viplist.qvmod"},
    {"game_walk", "/game_walk/walk.qvmod"},
    {"game_wheel", "/game_wheel/wheel.qvmod"},
    {"gamelib", "/gamelib/gamelib.qvmod"},
    {"modulelib", "/modulelib/modulelib.qvmod"},
    {"startup", "/startup/startup.qvmod"},
}};
// isModuleAllowed searches it by name.
static_assert(std::is_sorted(allowedModules.begin(), allowedModules.end(),
                             [](const AllowedModule& a, const AllowedModule& b) { return a.name < b.name; }));

// A file of a watched module and its last seen modification time. Only the
// one running check task reads and writes the time.
struct WatchedFile
{
    std::string path;
    int64_t time = 0;
};

// The module is held weakly, so watching it does not keep it alive. The files are held by shared
// pointer because each check works on a copy of the list: the copies must see the same stored
// times, or one change would be reported again and again.
struct WatchedModule
{
    std::weak_ptr<Module> module;
    std::vector<std::shared_ptr<WatchedFile>> files;
};

std::vector<WatchedModule> g_watchList;
std::atomic<bool> g_checkRunning{false};

// On a pool worker: the first file found newer than its stored time gets
// the new time and its module a reload on the logic thread.
void checkWatchedFiles(const std::vector<WatchedModule>& watchList)
{
    for (const WatchedModule& watched : watchList) {
        for (const std::shared_ptr<WatchedFile>& file : watched.files) {
            const int64_t time = g_resources.getFileTime(file->path);
            if (time <= file->time)
                continue;
            // Stored before the reload is queued, so the next check does not report the same
            // change again. With 100 stored, a file time of 100 is skipped, while 105 is stored
            // and queues one reload.
            file->time = time;
            g_dispatcher.addEvent([module = watched.module] {
                if (const ModulePtr m = module.lock()) {
                    g_logger.info("Reloading " + m->getName());
                    m->reload();
                }
            });
            // One change ends the check. When two files were saved together, the second still has
            // its old stored time and is left for a later check, which queues another reload.
            return;
        }
    }
}

} // namespace

std::span<const ModuleManager::AllowedModule> ModuleManager::allowList() { return allowedModules; }

bool ModuleManager::isModuleAllowed(std::string_view name, std::string_view descriptionPath)
{
    const auto row = std::lower_bound(allowedModules.begin(), allowedModules.end(), name,
                                      [](const AllowedModule& m, std::string_view n) { return m.name < n; });
    // lower_bound gives the first name not less than the one sought, which may be a different one:
    // game_a lands on game_actionbar. Hence the equality test, after the test for the end.
    if (row == allowedModules.end() || row->name != name)
        return false;
    std::string path(descriptionPath);
    std::replace(path.begin(), path.end(), '\\', '/');
    while (path.starts_with("//"))
        path.erase(0, 1);
    if (!path.empty() && path.front() != '/')
        path.insert(0, 1, '/');
    return path == row->path;
}

// A module's environment is a reference into the registry of one Lua state, so modules made in an
// earlier state cannot be used in the next. Their destructors compare serials too and leave the
// new state's registry alone.
void ModuleManager::followState()
{
    const uint64_t serial = g_lua.getStateSerial();
    if (serial == m_stateSerial)
        return;
    m_stateSerial = serial;
    m_shutDown = false;
    m_modules.clear();
    m_autoLoadModules.clear();
    m_currentModule = nullptr;
}

bool ModuleManager::isShutDown()
{
    followState();
    return m_shutDown;
}

void ModuleManager::discoverModules()
{
    followState();
    // Rebuilt on each scan, so a module found again is not entered twice. m_modules is kept, and
    // modules listed there are reused with their load state.
    m_autoLoadModules.clear();
    for (const std::string& entry : g_resources.listDirectoryFiles("/")) {
        for (const std::string& file : g_resources.listDirectoryFiles("/" + entry)) {
            if (!file.ends_with(".qvmod"))
                continue;
            const ModulePtr module = discoverModule("/" + entry + "/" + file);
            if (module && module->isAutoLoad())
                m_autoLoadModules.emplace(module->getAutoLoadPriority(), module);
        }
    }
}

ModulePtr ModuleManager::discoverModule(const std::string& moduleFile)
{
    ModulePtr module;
    try {
        const QVMLDocumentPtr doc = QVMLDocument::parse(moduleFile);
        const QVMLNodePtr moduleNode = doc->requireChild("Module");
        const std::string name = moduleNode->childValue<std::string>("name");
        // Checked before a Module is made, since its constructor already creates an environment in
        // the Lua state.
        if (!isModuleAllowed(name, moduleFile)) {
            g_logger.warning("Ignoring unauthorized module '{}'", name);
            return nullptr;
        }
        if (isShutDown()) {
            g_logger.error("Unable to discover module '{}': the modules are shut down", name);
            return nullptr;
        }
        module = getModule(name);
        bool created = !module;
        if (created) {
            module = std::make_shared<Module>(name);
            // Making its environment takes a step of the collector, and a
            // finalizer run there may have listed the module meanwhile.
            if (const ModulePtr listed = getModule(name)) {
                module = listed;
                created = false;
            }
        }
        // One that is loading or unloading is left as it is, and returned.
        module->discover(moduleNode);
        if (created)
            m_modules.push_back(module);
    } catch (const stdext::exception& e) {
        g_logger.error("Unable to discover module from file '{}': {}", moduleFile, e.what());
    }
    return module;
}

void ModuleManager::autoLoadModules(int maxPriority)
{
    followState();
    // Loads may discover nothing new, but work on a copy all the same.
    const std::multimap<int, ModulePtr> modules = m_autoLoadModules;
    // The map is sorted by priority, so the first one above the limit ends the walk. With
    // maxPriority 99, priorities 10 and 99 load and 100 does not. The result of load is not looked
    // at: one failure does not stop the rest.
    for (const auto& [priority, module] : modules) {
        if (priority > maxPriority)
            break;
        module->load();
    }
}

void ModuleManager::ensureModuleLoaded(const std::string& moduleName)
{
    // load also returns true for a module that is disabled or meant for another device, so getting
    // past this line does not prove that its scripts ran.
    const ModulePtr module = getModule(moduleName);
    if (!module || !module->load())
        g_logger.fatal(fmt::format("Unable to load '{}' module", moduleName));
}

void ModuleManager::unloadModules()
{
    followState();
    // A copy, because unloading a module moves it within m_modules. Loaded modules stand latest
    // first, so dependents unload before what they depend on.
    const std::deque<ModulePtr> modules = m_modules;
    for (const ModulePtr& module : modules)
        module->unload();
}

void ModuleManager::reloadModules()
{
    followState();
    std::deque<ModulePtr> toLoad;
    // Unloading one module may free its dependencies for unloading, and those may stand earlier in
    // the list, so it is walked again. A loaded module that is not reloadable stays and, through
    // hasDependents, keeps its dependencies loaded too.
    for (int pass = 0; pass < 10; ++pass) {
        const std::deque<ModulePtr> modules = m_modules;
        for (const ModulePtr& module : modules) {
            if (module->isLoaded() && module->isReloadable() && !module->hasDependents()) {
                module->unload();
                // Added at the front, so loading runs in reverse: if A depends on B, A is unloaded
                // first and B is loaded first.
                toLoad.push_front(module);
            }
        }
    }
    for (const ModulePtr& module : toLoad)
        module->load();
}

ModulePtr ModuleManager::getModule(const std::string& moduleName)
{
    followState();
    for (const ModulePtr& module : m_modules)
        if (module->getName() == moduleName)
            return module;
    return nullptr;
}

std::deque<ModulePtr> ModuleManager::getModules()
{
    followState();
    return m_modules;
}

ModulePtr ModuleManager::getCurrentModule()
{
    followState();
    return m_currentModule;
}

// Puts a loaded module at the front and an unloaded one at the back. If A depends on B, B finishes
// loading first and goes to the front, then A goes before it, giving A, B; unloadModules relies on
// this order.
void ModuleManager::updateModuleLoadOrder(const ModulePtr& module)
{
    const auto it = std::find(m_modules.begin(), m_modules.end(), module);
    if (it != m_modules.end())
        m_modules.erase(it);
    else if (isShutDown())
        return; // unloaded in the close: it stays off the cleared lists
    if (module->isLoaded())
        m_modules.push_front(module);
    else
        m_modules.push_back(module);
}

void ModuleManager::enableAutoReload()
{
    // A second call would watch each file twice and start another repeating check.
    if (m_reloadEnabled)
        return;
    g_window.setTitle((m_appName ? m_appName() : std::string()) + " (LIVE RELOAD ENABLED)");
    m_reloadEnabled = true;

    const std::deque<ModulePtr> modules = m_modules;
    for (const ModulePtr& module : modules) {
        if (!module->isReloadable())
            continue;
        WatchedModule watched{module, {}};
        for (const std::string& file : g_resources.listDirectoryFiles("/" + module->getName(), true, false, true)) {
            const int64_t time = g_resources.getFileTime(file);
            if (time > 0)
                watched.files.push_back(std::make_shared<WatchedFile>(WatchedFile{file, time}));
        }
        if (watched.files.empty())
            g_logger.warning("ERROR: unable to find any file for module(" + module->getName() + ")");
        else
            g_watchList.push_back(std::move(watched));
    }

    g_dispatcher.cycleEvent([] {
        // exchange returns the old value: true means the previous check is still running, so this
        // cycle is skipped and two workers do not write the same stored times. The worker clears
        // the flag when it is done.
        if (g_checkRunning.exchange(true))
            return;
        g_threadPool.detach([watchList = g_watchList] {
            checkWatchedFiles(watchList);
            g_checkRunning.store(false);
        });
    }, 500);
}

void ModuleManager::clear()
{
    // Must come before the flag is set: otherwise the next followState could see a changed serial
    // and reset m_shutDown to false.
    followState();
    m_modules.clear();
    m_autoLoadModules.clear();
    // From here until another state is followed, discoverModule and Module::load refuse, so script
    // code run while the state closes cannot list or load modules again.
    m_shutDown = true;
}
