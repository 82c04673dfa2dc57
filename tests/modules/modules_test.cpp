// Modules and the module manager on temporary work directories with small
// fixture modules, in the real Lua engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/core/clock.h"
#include "base/core/dispatcher.h"
#include "base/core/threadpool.h"
#include "base/platform/platform.h"
#include "base/resources/resourcemanager.h"
#include "lua/luainterface.h"
#include "markup/modulemanager.h"

namespace fs = std::filesystem;

namespace {

// Matches do not overlap. Tests compare the count with 1 and do not merely search, so a message
// that is logged twice fails too.
int countOf(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// The first call of text() ends both captures and keeps the result: later calls return the same
// text, and output written in between is not in it. The destructor calls it as well, so that the
// next capture can start.
class LogCapture
{
public:
    LogCapture()
    {
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
    }
    ~LogCapture() { text(); }
    std::string text()
    {
        if (!m_done) {
            m_text = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
            m_done = true;
        }
        return m_text;
    }

private:
    bool m_done = false;
    std::string m_text;
};

// The managers used here are global and outlive a test. Each test therefore gets its own
// directory, home and Lua state, and TearDown has to undo all of it, or modules, search paths and
// the device would leak into the next test.
class Modules : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
        // string, and it holds the directory's real name afterwards.
        std::string pattern = (fs::temp_directory_path() / "dvmodules-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // Links in the path are resolved once here, and everything below is built from the
        // resolved path.
        m_root = fs::canonical(pattern);
        fs::create_directories(m_root / "home");
        // Set before the managers start, so that whatever asks for the home directory from here on
        // gets the one in the temporary tree.
        setenv("HOME", (m_root / "home").c_str(), 1);
        fs::create_directories(m_root / "work");
        g_resources.init(nullptr);
        // The work directory becomes the root of the resource paths, which is why tests write
        // client/client.qvmod but discover /client/client.qvmod.
        ASSERT_TRUE(g_resources.addSearchPath((m_root / "work").string()));
        g_lua.init();
        noteEvents();
    }
    // Every fixture script records what ran here.
    void noteEvents() { lua("events = {}; function note(what) events[#events + 1] = what end"); }
    // The client's shutdown, and a new state as the next run's.
    void newState()
    {
        // Unloading comes first because unload hooks are Lua code and need the state. The modules
        // are cleared before the state ends, and events has to be defined again because it lived
        // in the old state.
        g_modules.unloadModules();
        g_modules.clear();
        g_lua.terminate();
        g_lua.init();
        noteEvents();
    }
    void TearDown() override
    {
        // Loads, unloads and their failures leave the Lua stack as they found it.
        EXPECT_EQ(g_lua.getTop(), 0);
        // Unloads while the Lua state still exists, as hooks may run here. The second look at the
        // stack covers what these hooks and the unloading itself leave behind.
        g_modules.unloadModules();
        EXPECT_EQ(g_lua.getTop(), 0);
        g_modules.clear();
        // One test switches to a mobile device. The setting is global and decides which modules
        // load, so it is put back for the tests that follow.
        g_platform.setDevice(Device{});
        g_lua.terminate();
        g_resources.terminate();
        std::error_code ec;
        // The overload with an error code does not throw, so a directory that cannot be removed
        // does not fail the test.
        fs::remove_all(m_root, ec);
    }

    void write(const std::string& relative, const std::string& text)
    {
        const fs::path path = m_root / "work" / relative;
        fs::create_directories(path.parent_path());
        // Replaces a file that is there already, which tests use to change a module between two
        // loads. The temporary stream closes at the end of the statement, so the text is on disk
        // before the caller goes on.
        std::ofstream(path, std::ios::binary) << text;
    }

    // A module description; `body` holds more keys, two blanks deep.
    void module(const std::string& name, const std::string& stem, const std::string& body)
    {
        write(name + "/" + stem + ".qvmod", "Module\n  name: " + name + "\n" + body);
    }

    // Runs Lua text; the text of a result when it returns one.
    std::string lua(const std::string& code)
    {
        const int top = g_lua.getTop();
        // The equals sign makes Lua use the rest, test, as the chunk's name in messages exactly as
        // written.
        g_lua.loadBuffer(code, "=test");
        // Asks for one result, so code that returns nothing yields nil. That nil comes back as the
        // text "nil", the same as if the code had returned that word.
        g_lua.safeCall(0, 1);
        std::string result = g_lua.isNil() ? "nil" : g_lua.toString();
        // Pops down to the height at the start, whatever the call left there, since TearDown
        // expects an empty stack.
        g_lua.pop(g_lua.getTop() - top);
        return result;
    }
    // One string in the order of the calls, with a blank between the entries; it is empty when
    // nothing was noted.
    std::string events() { return lua("return table.concat(events, ' ')"); }

    // The order is part of what the tests check: loading moves a module to the front of the list,
    // unloading moves it to the back.
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (const ModulePtr& m : g_modules.getModules())
            out.push_back(m->getName());
        return out;
    }

    fs::path m_root;
};

TEST(ModuleAllowList, NamesAndPaths)
{
    // Name and path have to match together. Backslashes count as slashes, and leading slashes may
    // be missing or repeated, but case matters. The file often has another name than its folder:
    // game_battle belongs to battle.qvmod, and game_battle.qvmod in the same folder is refused.
    const struct
    {
        const char* name;
        const char* path;
        bool allowed;
    } cases[] = {
        {"client", "/client/client.qvmod", true},
        {"client_background", "/client_background/background.qvmod", true},
        {"game_hotkeys", "/game_hotkeys/hotkeys_manager.qvmod", true},
        {"game_market", "/game_market/t_market.qvmod", true},
        {"game_npctrade", "/game_npctrade/game_npctrader.qvmod", true},
        {"game_taskboard", "/game_taskboard/tasks.qvmod", true},
        {"game_wheel", "/game_wheel/wheel.qvmod", true},
        {"gamelib", "gamelib/gamelib.qvmod", true},
        {"game_battle", "\\game_battle\\battle.qvmod", true},
        {"game_battle", "///game_battle/battle.qvmod", true},
        {"game_battle", "/game_battle/game_battle.qvmod", false},
        {"game_battle", "/other/battle.qvmod", false},
        {"client", "/client/Client.qvmod", false},
        {"Client", "/Client/Client.qvmod", false},
        {"evil", "/evil/evil.qvmod", false},
        {"", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ModuleManager::isModuleAllowed(c.name, c.path), c.allowed) << c.name << " " << c.path;
}

TEST_F(Modules, DiscoveryHonoursTheAllowList)
{
    // One good module among four bad ones: two that the list refuses, one without a name and one
    // whose autoload is not a boolean. Each bad one costs one log line and must not stop the
    // search, so client still has to be found.
    module("client", "client", "  autoload: true\n");
    module("evil", "evil", "");
    module("game_battle", "game_battle", "");      // the list wants battle.qvmod
    write("game_skills/skills.qvmod", "Module\n  description: no name\n");
    write("game_walk/walk.qvmod", "Module\n  name: game_walk\n  autoload: maybe\n");
    LogCapture log;
    g_modules.discoverModules();
    const std::string text = log.text();
    EXPECT_EQ(countOf(text, "Ignoring unauthorized module 'evil'"), 1) << text;
    EXPECT_EQ(countOf(text, "Ignoring unauthorized module 'game_battle'"), 1) << text;
    EXPECT_EQ(countOf(text, "Unable to discover module from file '/game_skills/skills.qvmod': "), 1) << text;
    EXPECT_EQ(countOf(text, "Unable to discover module from file '/game_walk/walk.qvmod': "), 1) << text;
    EXPECT_EQ(names(), std::vector<std::string>{"client"});
    // An unknown name gives null, and a refused module is as unknown as one that does not exist.
    EXPECT_EQ(g_modules.getModule("evil"), nullptr);
}

TEST_F(Modules, DescriptionKeys)
{
    write("client/client.qvmod",
          "Module\n  name: client\n  description: Core\n  author: me\n  autoload: true\n"
          "  autoload-priority: 5\n  reloadable: false\n  sandboxed: true\n"
          "  dependencies: [corelib]\n  load-later:\n    - gamelib\n"
          "  scripts: [main.lua, /abs/other, sub/*, sub/b]\n  devices: [desktop:linux, mobile]\n"
          "  @onUnload: note('unload')\n");
    write("client/main.lua", "");
    write("client/sub/a.lua", "");
    write("client/sub/b.lua", "");
    write("client/sub/deep/c.lua", "");
    write("client/sub/notes.txt", "");
    const ModulePtr m = g_modules.discoverModule("/client/client.qvmod");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getDescription(), "Core");
    EXPECT_EQ(m->getWebsite(), "none");
    EXPECT_TRUE(m->isAutoLoad());
    EXPECT_EQ(m->getAutoLoadPriority(), 5);
    EXPECT_FALSE(m->isReloadable());
    EXPECT_TRUE(m->isSandboxed());
    EXPECT_EQ(m->getDependencies(), std::vector<std::string>{"corelib"});
    EXPECT_EQ(m->getLoadLaterModules(), std::vector<std::string>{"gamelib"});
    // A listed folder adds each .lua file below it once; plain items keep duplicates.
    EXPECT_EQ(m->getScripts(), (std::vector<std::string>{"/client/main", "/abs/other", "/client/sub/a", "/client/sub/b",
                                                         "/client/sub/deep/c", "/client/sub/b"}));
    ASSERT_EQ(m->getDevices().size(), 2u);
    EXPECT_EQ(m->getDevices()[0].type, DeviceType::Desktop);
    // The part after the colon is the system. mobile has none, and its entry holds None.
    EXPECT_EQ(m->getDevices()[0].os, OperatingSystem::Linux);
    EXPECT_EQ(m->getDevices()[1].os, OperatingSystem::None);
    // Discovering again reads into the same object; its lists are replaced.
    const std::vector<std::string> scripts = m->getScripts();
    EXPECT_EQ(g_modules.discoverModule("/client/client.qvmod"), m);
    EXPECT_EQ(m->getDependencies(), std::vector<std::string>{"corelib"});
    EXPECT_EQ(m->getLoadLaterModules(), std::vector<std::string>{"gamelib"});
    EXPECT_EQ(m->getScripts(), scripts);
    EXPECT_EQ(m->getDevices().size(), 2u);
    // The second half of the pair is the hook's code; the first half is the name under which Lua
    // reports errors in it.
    EXPECT_EQ(m->getOnUnload().second, "note('unload')");
    // A shorter description for the same object. Keys that are now missing must fall back to their
    // defaults, or the old description, devices and unload hook would live on.
    write("client/client.qvmod", "Module\n  name: client\n  dependencies: [gamelib]\n  scripts: [sub/*]\n");
    EXPECT_EQ(g_modules.discoverModule("/client/client.qvmod"), m);
    EXPECT_EQ(m->getDescription(), "none");
    EXPECT_EQ(m->getDependencies(), std::vector<std::string>{"gamelib"});
    EXPECT_EQ(m->getLoadLaterModules(), std::vector<std::string>{});
    EXPECT_EQ(m->getScripts(), (std::vector<std::string>{"/client/sub/a", "/client/sub/b", "/client/sub/deep/c"}));
    EXPECT_TRUE(m->getDevices().empty());
    EXPECT_TRUE(m->getOnUnload().second.empty());
    EXPECT_EQ(names(), std::vector<std::string>{"client"});
}

TEST_F(Modules, DefaultsOfAnEmptyDescription)
{
    module("client", "client", "");
    const ModulePtr m = g_modules.discoverModule("/client/client.qvmod");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getAuthor(), "none");
    // Modules that give no priority get 9999, so they load automatically once that limit is
    // reached, and after those with a smaller number.
    EXPECT_EQ(m->getAutoLoadPriority(), 9999);
    EXPECT_TRUE(m->isReloadable());
    EXPECT_FALSE(m->isAutoLoad());
    EXPECT_FALSE(m->isSandboxed());
    // The module was discovered but not loaded: canReload() is true already, canUnload() is not.
    EXPECT_TRUE(m->canReload());
    EXPECT_FALSE(m->canUnload());
}

TEST_F(Modules, AutoLoadByPriorityThenDiscoveryOrder)
{
    // The third column is the priority. A limit of 5 loads nothing. A limit of 20 includes 20
    // itself: the two modules with 10 run first, then the two with 20, each pair in the order of
    // discovery.
    const char* const mods[][3] = {
        {"client", "client", "20"}, {"corelib", "corelib", "10"}, {"gamelib", "gamelib", "20"},
        {"startup", "startup", "30"}, {"modulelib", "modulelib", "10"},
    };
    for (const auto& m : mods) {
        module(m[0], m[1], std::string("  autoload: true\n  autoload-priority: ") + m[2] + "\n  scripts: [s]\n");
        write(std::string(m[0]) + "/s.lua", std::string("note('") + m[0] + "')");
    }
    // Has no autoload key, so no limit loads it.
    module("game_shop", "game_shop", "  scripts: [s]\n");
    write("game_shop/s.lua", "note('game_shop')");
    g_modules.discoverModules();
    g_modules.autoLoadModules(5);
    EXPECT_EQ(events(), "");
    g_modules.autoLoadModules(20);
    // Folders are listed in name order: client, corelib, gamelib, modulelib.
    EXPECT_EQ(events(), "corelib modulelib client gamelib");
    // Raising the limit adds startup alone; modules that are loaded already do not run again.
    g_modules.autoLoadModules(100);
    EXPECT_EQ(events(), "corelib modulelib client gamelib startup");
    EXPECT_FALSE(g_modules.getModule("game_shop")->isLoaded());
    // Each load puts its module in front, so the list is the load order reversed, with game_shop,
    // which was not loaded, left at the end.
    EXPECT_EQ(names(), (std::vector<std::string>{"startup", "gamelib", "client", "modulelib", "corelib", "game_shop"}));
}

TEST_F(Modules, DependenciesLoadFirstAndUnloadInReverse)
{
    module("corelib", "corelib", "  scripts: [s]\n  @onUnload: note('-corelib')\n");
    write("corelib/s.lua", "note('corelib')");
    module("gamelib", "gamelib", "  dependencies: [corelib]\n  scripts: [s]\n  @onUnload: note('-gamelib')\n");
    write("gamelib/s.lua", "note('gamelib')");
    module("client", "client", "  dependencies: [gamelib]\n  scripts: [s]\n  @onUnload: note('-client')\n");
    write("client/s.lua", "note('client')");
    g_modules.discoverModules();
    // Loading client asks for gamelib, which asks for corelib, so the scripts run from the
    // innermost dependency outwards.
    ASSERT_TRUE(g_modules.getModule("client")->load());
    EXPECT_EQ(events(), "corelib gamelib client");
    EXPECT_EQ(names(), (std::vector<std::string>{"client", "gamelib", "corelib"}));
    EXPECT_TRUE(g_modules.getModule("corelib")->hasDependents());
    EXPECT_FALSE(g_modules.getModule("corelib")->canUnload());
    // With true the search follows dependencies of dependencies, here client to gamelib to
    // corelib. With false only the module's own list counts, and that names gamelib alone.
    EXPECT_TRUE(g_modules.getModule("client")->hasDependency("corelib", true));
    EXPECT_FALSE(g_modules.getModule("client")->hasDependency("corelib", false));
    // Goes through the list from the front, and the latest load stands there, so dependents are
    // unloaded before what they need.
    g_modules.unloadModules();
    EXPECT_EQ(events(), "corelib gamelib client -client -gamelib -corelib");
    // The order looks untouched, yet each unload moved its module to the back: client, then
    // gamelib, then corelib, and after three moves the list of three is back where it began.
    EXPECT_EQ(names(), (std::vector<std::string>{"client", "gamelib", "corelib"}));
}

TEST_F(Modules, UnloadMovesToTheBack)
{
    module("corelib", "corelib", "");
    module("gamelib", "gamelib", "");
    g_modules.discoverModules();
    g_modules.getModule("corelib")->load();
    g_modules.getModule("gamelib")->load();
    EXPECT_EQ(names(), (std::vector<std::string>{"gamelib", "corelib"}));
    // corelib is last already, so its move to the back cannot be seen. Unloading gamelib next puts
    // it behind corelib, and that shows the move.
    g_modules.getModule("corelib")->unload();
    EXPECT_EQ(names(), (std::vector<std::string>{"gamelib", "corelib"}));
    EXPECT_FALSE(g_modules.getModule("corelib")->isLoaded());
    g_modules.getModule("gamelib")->unload();
    EXPECT_EQ(names(), (std::vector<std::string>{"corelib", "gamelib"}));
}

TEST_F(Modules, DependencyFailures)
{
    // Four ways for a dependency to fail: the module itself, a name with no module behind it, a
    // circle of corelib and modulelib, and a module whose script raises. game_shop is on the allow
    // list but no file is written for it.
    const struct
    {
        const char* name;
        const char* stem;
        const char* body;
        const char* message;
    } cases[] = {
        {"client", "client", "  dependencies: [client]\n", "Unable to load module 'client': cannot depend on itself"},
        {"gamelib", "gamelib", "  dependencies: [game_shop]\n",
         "Unable to load module 'gamelib': dependency 'game_shop' was not found"},
        {"corelib", "corelib", "  dependencies: [modulelib]\n",
         "Unable to load module 'corelib': dependency 'modulelib' is recursively depending on itself"},
        {"startup", "startup", "  dependencies: [game_store]\n",
         "Unable to load module 'startup': dependency 'game_store' has failed to load"},
    };
    for (const auto& c : cases)
        module(c.name, c.stem, c.body);
    module("modulelib", "modulelib", "  dependencies: [corelib]\n");
    module("game_store", "game_store", "  scripts: [bad]\n");
    write("game_store/bad.lua", "error('store is broken')");
    g_modules.discoverModules();
    for (const auto& c : cases) {
        LogCapture log;
        EXPECT_FALSE(g_modules.getModule(c.name)->load()) << c.name;
        const std::string text = log.text();
        // In the circle and with the broken store, the inner module fails as well and may log its
        // own line. The count covers the outer module's message alone.
        EXPECT_EQ(countOf(text, c.message), 1) << text;
        EXPECT_FALSE(g_modules.getModule(c.name)->isLoaded());
        // A failed load must leave no trace: neither an entry in package.loaded nor a current
        // module.
        EXPECT_EQ(lua("return package.loaded['" + std::string(c.name) + "']"), "nil");
        EXPECT_EQ(g_modules.getCurrentModule(), nullptr);
    }
}

TEST_F(Modules, ScriptErrorIsReportedAndModuleStaysUnloaded)
{
    // Two scripts, so that the error comes halfway: a.lua has run and left a global in the sandbox
    // when b.lua fails on its second line.
    module("client", "client", "  sandboxed: true\n  scripts: [a, b]\n");
    write("client/a.lua", "partial = 1");
    write("client/b.lua", "local t = nil\nreturn t.field");
    g_modules.discoverModules();
    const ModulePtr m = g_modules.getModule("client");
    LogCapture log;
    EXPECT_FALSE(m->load());
    const std::string text = log.text();
    EXPECT_EQ(countOf(text, "Unable to load module 'client': "), 1) << text;
    EXPECT_NE(text.find("attempt to index local 't'"), std::string::npos) << text;
    EXPECT_FALSE(m->isLoaded());
    EXPECT_EQ(lua("return package.loaded.client"), "nil");
    // The real globals are back: a new global lands in them, not in the sandbox.
    lua("afterwards = 2");
    // rawget looks at the table of globals itself and passes by any metatable.
    EXPECT_EQ(lua("return rawget(_G, 'afterwards')"), "2");
    // What ran before the error stays done, inside the sandbox.
    EXPECT_EQ(lua("return rawget(_G, 'partial')"), "nil");
}

TEST_F(Modules, LoadErrorsAreLoggedOnceWithTheirTraceback)
{
    // A runtime error in a script, a syntax error and an error in a hook. In the last, 3 is the
    // line of the key in the description and 2 the line within the hook's own text.
    const struct
    {
        const char* name;
        const char* body;
        const char* script; // its scripts: [s] when set
        const char* error;  // where and what, as Lua reports it
    } cases[] = {
        {"client", "  sandboxed: true\n", "note('ran')\nlocal t = nil\nreturn t.field",
         "/client/s.lua:3: attempt to index local 't'"},
        {"gamelib", "", "x = = 1", "/gamelib/s.lua:1: unexpected symbol near '='"},
        {"corelib", "  @onLoad: |\n    note('hook')\n    error('hook broke')\n", nullptr,
         "/corelib/corelib.qvmod:3:[@onLoad]:2: hook broke"},
    };
    for (const auto& c : cases) {
        std::string body = c.body;
        if (c.script) {
            // Added behind the case's own keys, so those keep their line numbers.
            body += "  scripts: [s]\n";
            write(std::string(c.name) + "/s.lua", c.script);
        }
        module(c.name, c.name, body);
    }
    g_modules.discoverModules();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ModulePtr m = g_modules.getModule(c.name);
        LogCapture log;
        EXPECT_FALSE(m->load());
        const std::string text = log.text();
        // One line: the module, then the error, then its traceback.
        const std::string line = fmt::format("Unable to load module '{}': LUA ERROR:", c.name);
        EXPECT_EQ(countOf(text, line), 1) << text;
        EXPECT_EQ(countOf(text, c.error), 1) << text;
        EXPECT_EQ(countOf(text, "stack traceback:"), 1) << text;
        // This would be the sign of a second, general report of the same error.
        EXPECT_EQ(countOf(text, "Lua exception"), 0) << text;
        // The three positions show that the parts belong to one report in this order: module,
        // error, traceback.
        EXPECT_LT(text.find(line), text.find(c.error)) << text;
        EXPECT_LT(text.find(c.error), text.find("stack traceback:")) << text;
        EXPECT_FALSE(m->isLoaded());
        EXPECT_EQ(lua(fmt::format("return package.loaded['{}']", c.name)), "nil");
        EXPECT_EQ(g_modules.getCurrentModule(), nullptr);
    }
    // What ran before each error stays done.
    EXPECT_EQ(events(), "ran hook");
}

// A module may put anything in place of package, package.loaded or the
// traceback: the next load or unload still returns as usual, with the stack as
// it found it, instead of raising outside any protected call (which ends the
// program).
struct DamagedGlobals
{
    const char* what;
    const char* body;   // the client's description keys
    const char* script; // its scripts: [s] when set
    bool loads;
    int skipped; // warnings that the package.loaded entry was skipped
    const char* error; // the load's error, logged once when it fails
};

// GoogleTest finds this function by the argument's type and prints the name of the case, not the
// bytes of the struct.
void PrintTo(const DamagedGlobals& c, std::ostream* out) { *out << c.what; }

// Modules is a testing::Test already, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class ModulesWithDamagedGlobals : public Modules, public testing::WithParamInterface<DamagedGlobals>
{
};

TEST_P(ModulesWithDamagedGlobals, LoadAndUnloadReturn)
{
    const DamagedGlobals& c = GetParam();
    std::string body = c.body;
    if (c.script) {
        body += "  scripts: [s]\n";
        write("client/s.lua", c.script);
    }
    module("client", "client", body);
    g_modules.discoverModules();
    const ModulePtr m = g_modules.getModule("client");
    ASSERT_NE(m, nullptr);
    LogCapture log;
    EXPECT_EQ(m->load(), c.loads);
    EXPECT_EQ(g_lua.getTop(), 0);
    // Called after a failed load too, where nothing is left to unload and the call just has to
    // return.
    m->unload();
    EXPECT_EQ(g_lua.getTop(), 0);
    EXPECT_FALSE(m->isLoaded());
    EXPECT_EQ(g_modules.getCurrentModule(), nullptr);
    const std::string text = log.text();
    // The count covers both calls. When the load succeeds, the unload is what misses the table;
    // when it fails, its own clean-up does, and the unload that follows adds no second warning.
    EXPECT_EQ(countOf(text, "Module 'client': package.loaded is not a table, its entry is skipped"), c.skipped)
        << text;
    if (!c.loads) {
        EXPECT_EQ(countOf(text, "Unable to load module 'client': LUA ERROR:"), 1) << text;
        EXPECT_EQ(countOf(text, c.error), 1) << text;
    }
    // No entry is left behind where one can still be reached.
    EXPECT_NE(lua("local p = rawget(_G, 'package')\n"
                  "return type(p) == 'table' and type(p.loaded) == 'table' and type(rawget(p.loaded, 'client'))"),
              "table");
    // The real globals are in force again.
    EXPECT_EQ(lua("return tostring(rawget(_G, 'client_ran'))"), "true");
}

// client_ran proves that the code got as far as the damage, and the sandboxed case writes it
// through _G because a plain assignment would stay in the sandbox. For the same reason its package
// = 5 harms nothing and skips nothing. With the guarded table, an ordinary write would call
// __newindex and raise, so zero skips and no entry left behind require a raw one.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModulesWithDamagedGlobals,
    testing::Values(
        DamagedGlobals{"LoadedNilInOnLoad", "  @onLoad: |\n    client_ran = true\n    package.loaded = nil\n", nullptr,
                       true, 1, nullptr},
        DamagedGlobals{"LoadedNilThenError", "", "client_ran = true\npackage.loaded = nil\nerror('x')", false, 1,
                       "/client/s.lua:3: x"},
        DamagedGlobals{"LoadedANumber", "  @onLoad: |\n    client_ran = true\n    package.loaded = 5\n", nullptr, true,
                       1, nullptr},
        DamagedGlobals{"PackageNil", "  @onLoad: |\n    client_ran = true\n    package = nil\n", nullptr, true, 1,
                       nullptr},
        // A sandboxed module's own global named package is not the real one.
        DamagedGlobals{"SandboxOwnPackageThenError", "  sandboxed: true\n",
                       "_G.client_ran = true\npackage = 5\nerror('x')", false, 0,
                       "/client/s.lua:3: x"},
        DamagedGlobals{"PackageNilUnderStrictGlobals",
                       "  @onLoad: |\n    client_ran = true\n    package = nil\n"
                       "    setmetatable(_G, {__index = function(_, k) error('undeclared ' .. k) end})\n",
                       nullptr, true, 1, nullptr},
        // The entry is the engine's own: written raw, past a metatable's guard.
        DamagedGlobals{"LoadedGuardedByMetatable",
                       "  @onLoad: |\n    client_ran = true\n    package.loaded.client = nil\n"
                       "    setmetatable(package.loaded, {__newindex = function() error('read-only') end})\n",
                       nullptr, true, 0, nullptr},
        // The hook's syntax error is reported without the traceback it broke.
        DamagedGlobals{"TracebackRaises", "  @onLoad: x = = 1\n",
                       "client_ran = true\ndebug.traceback = function() error('no traceback') end", false, 0,
                       "/client/client.qvmod:3:[@onLoad]:1: unexpected symbol near '='"},
        DamagedGlobals{"DebugIndexRaises", "  @onLoad: x = = 1\n",
                       "client_ran = true\ndebug = setmetatable({}, {__index = function() error('no debug') end})",
                       false, 0,
                       "/client/client.qvmod:3:[@onLoad]:1: unexpected symbol near '='"}),
    [](const testing::TestParamInfo<DamagedGlobals>& info) { return std::string(info.param.what); });

TEST_F(Modules, SandboxedAndSharedEnvironments)
{
    // The hook runs after the script and in the same environment: it reads the script's seen, 41,
    // and stores 42 as hooked.
    module("client", "client", "  sandboxed: true\n  scripts: [s]\n  @onLoad: hooked = seen + 1\n");
    write("client/s.lua", "seen = 41\nfunction helper() return 'from client' end\nnote(tostring(shared))");
    module("gamelib", "gamelib", "  scripts: [s]\n");
    write("gamelib/s.lua", "shared = 'yes'");
    g_modules.discoverModules();
    // Loaded first, so that shared exists as a real global when the sandboxed script reads it.
    ASSERT_TRUE(g_modules.getModule("gamelib")->load());
    ASSERT_TRUE(g_modules.getModule("client")->load());
    // Reads fall through to the real globals; writes stay in the sandbox.
    EXPECT_EQ(events(), "yes");
    EXPECT_EQ(lua("return rawget(_G, 'seen')"), "nil");
    EXPECT_EQ(lua("return rawget(_G, 'hooked')"), "nil");
    EXPECT_EQ(lua("return package.loaded.client.hooked"), "42");
    EXPECT_EQ(lua("return package.loaded.client.helper()"), "from client");
    EXPECT_EQ(lua("return shared"), "yes");
    // A module without a sandbox still gets an entry in package.loaded, but the table stays empty
    // because its globals go to the real ones.
    EXPECT_EQ(lua("return tostring(package.loaded.gamelib ~= nil and next(package.loaded.gamelib) == nil)"), "true");

    // Pushes the table on the Lua stack. Whoever calls this has to pop it, or the check in
    // TearDown fails.
    g_modules.getModule("client")->getSandbox(&g_lua);
    ASSERT_TRUE(g_lua.isTable());
    g_lua.getField("seen");
    EXPECT_EQ(g_lua.popInteger(), 41);
    g_lua.pop();

    g_modules.getModule("client")->unload();
    EXPECT_EQ(lua("return package.loaded.client"), "nil");
    g_modules.getModule("client")->getSandbox(&g_lua);
    // A nil key asks next for the first entry. On an empty table Lua takes the key off and pushes
    // nothing, so the single pop below clears the stack.
    g_lua.pushNil();
    EXPECT_FALSE(g_lua.next(-2)); // emptied
    g_lua.pop();
}

TEST_F(Modules, HooksRunOnce)
{
    module("client", "client", "  @onLoad: |\n    note('load')\n  @onUnload: note('unload')\n");
    g_modules.discoverModules();
    const ModulePtr m = g_modules.getModule("client");
    EXPECT_TRUE(m->load());
    // Loading a loaded module succeeds without running the hook again, and a second unload does
    // nothing.
    EXPECT_TRUE(m->load());
    m->unload();
    m->unload();
    EXPECT_EQ(events(), "load unload");
    // The leading @ tells Lua that the name is a file's, so errors show it as a path, followed by
    // the line within the hook.
    EXPECT_EQ(m->getOnLoad().first, "@/client/client.qvmod:3:[@onLoad]");
}

TEST_F(Modules, HookErrorsNameTheDescriptionLine)
{
    module("client", "client", "  @onLoad: error('bad hook')\n  @onUnload: error('bad unload')\n");
    module("gamelib", "gamelib", "  @onUnload: error('bad unload')\n");
    g_modules.discoverModules();
    {
        LogCapture log;
        EXPECT_FALSE(g_modules.getModule("client")->load());
        EXPECT_NE(log.text().find("/client/client.qvmod:3"), std::string::npos) << log.text();
    }
    ASSERT_TRUE(g_modules.getModule("gamelib")->load());
    LogCapture log;
    // The hook fails, but the module still counts as unloaded afterwards: an error at this point
    // is logged and does not stop the unloading.
    g_modules.getModule("gamelib")->unload();
    EXPECT_EQ(countOf(log.text(), "Unable to unload module 'gamelib': "), 1) << log.text();
    // Its one line carries the error and its traceback.
    EXPECT_EQ(countOf(log.text(), "bad unload"), 1) << log.text();
    EXPECT_EQ(countOf(log.text(), "stack traceback:"), 1) << log.text();
    EXPECT_FALSE(g_modules.getModule("gamelib")->isLoaded());
}

TEST_F(Modules, DisabledAndOtherDevices)
{
    // Four modules, three of which have to be passed over: one is disabled, and two name devices
    // other than the one the test runs on.
    module("client", "client", "  enabled: false\n  @onLoad: note('client')\n");
    module("gamelib", "gamelib", "  devices: [mobile]\n  @onLoad: note('gamelib')\n");
    module("corelib", "corelib", "  devices: [desktop:windows, deskotp]\n  @onLoad: note('corelib')\n");
    module("startup", "startup", "  devices: [desktop:windows]\n  @onLoad: note('startup')\n");
    g_modules.discoverModules();
    // load() returns true for a module that is passed over as well, so the result alone does not
    // tell whether it was loaded; events and isLoaded() do.
    for (const char* name : {"client", "gamelib", "corelib", "startup"})
        EXPECT_TRUE(g_modules.getModule(name)->load()) << name;
    // A misspelled device name matches every device.
    EXPECT_EQ(events(), "corelib");
    // The module that was passed over before loads now without being discovered again, so devices
    // are compared at each load.
    g_platform.setDevice(Device{DeviceType::Mobile, OperatingSystem::Android});
    EXPECT_TRUE(g_modules.getModule("gamelib")->load());
    EXPECT_TRUE(g_modules.getModule("gamelib")->isLoaded());
}

TEST_F(Modules, LoadLaterModules)
{
    // game_shop has no file. Unlike a missing dependency, a missing module of this list is logged
    // and the load still succeeds.
    module("client", "client", "  load-later: [gamelib, game_shop]\n  @onLoad: note('client')\n");
    module("gamelib", "gamelib", "  @onLoad: note('gamelib')\n");
    g_modules.discoverModules();
    LogCapture log;
    EXPECT_TRUE(g_modules.getModule("client")->load());
    // gamelib follows client, the other way round from a dependency, which would run first.
    EXPECT_EQ(events(), "client gamelib");
    EXPECT_EQ(countOf(log.text(), "Unable to find module 'game_shop' required by 'client'"), 1) << log.text();
}

TEST_F(Modules, ReloadModulesRespectsDependents)
{
    module("corelib", "corelib", "  @onLoad: note('+corelib')\n  @onUnload: note('-corelib')\n");
    module("gamelib", "gamelib", "  dependencies: [corelib]\n  @onLoad: note('+gamelib')\n  @onUnload: note('-gamelib')\n");
    module("client", "client", "  reloadable: false\n  @onLoad: note('+client')\n");
    g_modules.discoverModules();
    g_modules.getModule("gamelib")->load();
    g_modules.getModule("client")->load();
    // Forgets the first loads, so that what follows is the work of the reload alone.
    lua("events = {}");
    g_modules.reloadModules();
    // gamelib depends on corelib, so it has to go before corelib and come back after it. client is
    // not reloadable and adds nothing.
    EXPECT_EQ(events(), "-gamelib -corelib +corelib +gamelib");
    EXPECT_TRUE(g_modules.getModule("client")->isLoaded());
}

TEST_F(Modules, ReloadRunsChangedScript)
{
    module("client", "client", "  scripts: [s]\n");
    write("client/s.lua", "note('v1')");
    g_modules.discoverModules();
    const ModulePtr m = g_modules.getModule("client");
    ASSERT_TRUE(m->load());
    // The module is still loaded with the old script. The reload has to read the file from disk
    // again, as a kept copy would note v1 twice.
    write("client/s.lua", "note('v2')");
    EXPECT_TRUE(m->reload());
    EXPECT_EQ(events(), "v1 v2");
}

// An event that a module's onLoad schedules counts its delay from the moment
// the hook runs: however long the start took before it, the event waits its
// whole delay on the injectable clock.
TEST_F(Modules, EventScheduledInOnLoadWaitsItsWholeDelay)
{
    ManualClock clock(0);
    g_clock.setSource(&clock); // the cached clock reads 0, as at program start
    int64_t firedAt = -1;
    // The callback pops its argument and returns 0, the number of results it leaves for Lua.
    g_lua.bindGlobalFunction("scheduleIn", [&firedAt, &clock](LuaInterface* lua) {
        const int delay = lua->popInteger();
        g_dispatcher.scheduleEvent([&firedAt, &clock] { firedAt = clock.nanos() / 1'000'000; }, delay);
        return 0;
    });
    module("client", "client", "  @onLoad: scheduleIn(250)\n");
    g_modules.discoverModules();
    // Moves the source while the cached time still reads 0. An event counted from the cached time
    // would be due at 250 and fire in the first round at 4000; counted from the hook it is due at
    // 4250.
    clock.setMillis(4000); // the start took four seconds; nothing updated the clock
    ASSERT_TRUE(g_modules.getModule("client")->load());
    // Steps of 10 ms hit 4250 exactly, and the loop ends as soon as the event fires. The bound of
    // 4300 ends it if that does not happen, and firedAt stays -1.
    for (int64_t now = 4000; now <= 4300 && firedAt < 0; now += 10) {
        clock.setMillis(now);
        g_clock.update();
        g_dispatcher.poll();
    }
    EXPECT_EQ(firedAt, 4250);
    // The manual clock is a local variable, so the global clock has to let go of it before the
    // test returns.
    g_clock.setSource(nullptr);
}

// Live reload: the 500 ms check runs on g_dispatcher under a manual clock, the
// file times are read on a pool worker and the reload is posted back.
TEST_F(Modules, LiveReloadAfterFilesChange)
{
    ManualClock clock(1'000'000'000);
    g_clock.setSource(&clock);
    module("client", "client", "  scripts: [s]\n");
    write("client/s.lua", "note('client')");
    module("gamelib", "gamelib", "  scripts: [s]\n");
    write("gamelib/s.lua", "note('gamelib')");
    module("corelib", "corelib", "  reloadable: false\n");
    g_modules.discoverModules();
    g_modules.getModule("client")->load();
    g_modules.getModule("gamelib")->load();
    g_dispatcher.poll();
    // Other events may be scheduled already, so the test compares with this count and not with
    // zero. Enabling twice must add one check, not two.
    const size_t scheduled = g_dispatcher.scheduledCount();
    g_modules.enableAutoReload();
    g_modules.enableAutoReload();
    EXPECT_TRUE(g_modules.isAutoReloadEnabled());
    g_dispatcher.poll(); // gathers what was scheduled; nothing is due yet
    EXPECT_EQ(g_dispatcher.scheduledCount(), scheduled + 1);

    // One full round of the check. The order matters: the first poll starts the work, wait() lets
    // the worker finish and post its result, and the second poll runs what was posted.
    auto check = [&] {
        clock.advanceMillis(500);
        g_clock.update();
        g_dispatcher.poll();  // the check event hands the walk to a worker
        g_threadPool.wait();
        g_dispatcher.poll();  // the reload it posted
    };
    // The first round just learns the times of the files, so nothing is reloaded yet.
    check();
    EXPECT_EQ(events(), "client gamelib");

    // Both change at once: one reload per check, in the order of the modules
    // list (the most recently loaded first).
    for (const char* file : {"client/s.lua", "gamelib/s.lua"}) {
        const fs::path path = m_root / "work" / file;
        // Moves the time forward by hand: files rewritten within the same moment could keep an
        // equal time, and the change would be missed.
        fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
    }
    {
        LogCapture log;
        check();
        // Counts any reload first and then the one of gamelib, so a second module reloaded in the
        // same round would show.
        EXPECT_EQ(countOf(log.text(), "Reloading "), 1) << log.text();
        EXPECT_EQ(countOf(log.text(), "Reloading gamelib"), 1) << log.text();
    }
    EXPECT_EQ(events(), "client gamelib gamelib");
    // The change to client was not lost: it is picked up in the next round. The round after that
    // finds nothing new and must leave the events as they are.
    check();
    EXPECT_EQ(events(), "client gamelib gamelib client");
    check();
    EXPECT_EQ(events(), "client gamelib gamelib client");
    g_clock.setSource(nullptr);
}

} // namespace

namespace {

// Its own module asked for again while its scripts or hooks run: the call is
// refused in one line, and the load or unload that runs goes on.
TEST_F(Modules, AModuleAskedForAgainWhileItLoadsOrUnloads)
{
    // loads is what the outer load returns and not the refused call inside it. The refusal names
    // the step that is running, so a reload asked for by the unload hook reads "unloading".
    const struct
    {
        const char* what;
        const char* body; // the client's keys; its script s.lua calls ask()
        const char* ask;  // what ask() does to the client
        bool loads;
        const char* refusal;
    } cases[] = {
        {"a script reloads it", "  scripts: [s]\n", "reload", true,
         "Unable to reload module 'client': it is loading already"},
        {"a script loads it", "  scripts: [s]\n", "load", true, "Unable to load module 'client': it is loading already"},
        {"its load hook reloads it", "  @onLoad: ask()\n", "reload", true,
         "Unable to reload module 'client': it is loading already"},
        {"its unload hook reloads it", "  @onUnload: ask()\n", "reload", true,
         "Unable to reload module 'client': it is unloading already"},
        {"its unload hook unloads it", "  @onUnload: ask()\n", "unload", true,
         "Unable to unload module 'client': it is unloading already"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one module name. A new state gives each a new module and removes the
        // functions of the case before.
        newState();
        module("client", "client", c.body);
        write("client/s.lua", "note('script') ask()");
        g_modules.discoverModules();
        const ModulePtr m = g_modules.getModule("client");
        ASSERT_NE(m, nullptr);
        const std::string ask = c.ask;
        int asked = 0;
        // asked is held by reference and the function stays bound after the round, so the client
        // has to be unloaded before the round ends, or its hook could call ask later.
        g_lua.bindGlobalFunction("ask", [m, ask, &asked](LuaInterface*) {
            ++asked;
            if (ask == "reload")
                m->reload();
            else if (ask == "load")
                m->load();
            else
                m->unload();
            return 0;
        });
        lua("events = {}");
        LogCapture log;
        EXPECT_EQ(m->load(), c.loads);
        EXPECT_TRUE(m->isLoaded());
        m->unload();
        EXPECT_FALSE(m->isLoaded());
        const std::string text = log.text();
        EXPECT_EQ(countOf(text, c.refusal), 1) << text;
        // The specific line was counted above. This one shows that the refusal caused no second
        // complaint, such as a failed load.
        EXPECT_EQ(countOf(text, "Unable to"), 1) << text;
        // Each script and hook ran once.
        const bool script = std::string(c.body).find("scripts") != std::string::npos;
        // Only the script notes anything; the hooks just call ask. A reload that was carried out
        // would show as a second "script" here or a second call below.
        EXPECT_EQ(events(), script ? "script" : "");
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(g_lua.getTop(), 0);
        EXPECT_EQ(g_modules.getCurrentModule(), nullptr);
    }
}

// A finalizer that raises when the failed load's clean-up takes a step of
// the collector: logged, and the load fails as usual.
TEST_F(Modules, AFinalizerRaisingAfterAFailedLoad)
{
    module("client", "client", "  scripts: [s]\n");
    // A pause of 0 starts a new collector cycle at once, and the large step size lets a single
    // step finish it. The proxy is reachable through the local p until the error leaves the
    // script, so its finalizer runs in the clean-up and not before.
    write("client/s.lua", "collectgarbage('setpause', 0)\n"
                          "collectgarbage('setstepmul', 1000000)\n"
                          "collectgarbage('collect')\n"
                          "local p = newproxy(true)\n"
                          "getmetatable(p).__gc = function() error('finalizer broke') end\n"
                          "error('load broke')\n");
    g_modules.discoverModules();
    LogCapture log;
    EXPECT_FALSE(g_modules.getModule("client")->load());
    const std::string text = log.text();
    EXPECT_EQ(countOf(text, "Unable to load module 'client': LUA ERROR:"), 1) << text;
    EXPECT_EQ(countOf(text, "load broke"), 1) << text;
    // The finalizer's error gets a line of its own. It must neither take the place of the load's
    // error above nor appear in it.
    EXPECT_EQ(countOf(text, "Lua exception: a finalizer failed: "), 1) << text;
    EXPECT_EQ(countOf(text, "finalizer broke"), 1) << text;
    EXPECT_EQ(lua("return package.loaded.client"), "nil");
}

} // namespace

namespace {

// The client's description read again by g_modules.discoverModule while it
// loads or unloads (from its own script, a dependency's script or a hook), or
// while it is idle (from a module it loads later, or before its load). A
// loading or unloading module refuses in one line and its load or unload goes
// on; an idle one takes the description again without doubling its lists.
struct Rediscovery
{
    const char* what;
    const char* client;  // the client's keys
    bool twice;          // the test rediscovers it twice before its first load
    const char* refusal; // the line of each rediscovery; none when it is read again
    int asked;           // rediscoveries by scripts and hooks
    const char* events;  // two loads and unloads of the client
};

void PrintTo(const Rediscovery& c, std::ostream* out) { *out << c.what; }

// The parameter comes in through the interface class, as the fixture has its Test base already.
class ModulesRediscovered : public Modules, public testing::WithParamInterface<Rediscovery>
{
};

TEST_P(ModulesRediscovered, WhileLoadingUnloadingOrIdle)
{
    const Rediscovery& c = GetParam();
    const std::string again = "g_modules.discoverModule('/client/client.qvmod')";
    module("client", "client", c.client);
    // Notes s before it asks, so the events show t only if the load went on after the refusal.
    write("client/s.lua", "note('s') " + again);
    write("client/t.lua", "note('t')");
    write("client/u.lua", "note('u')");
    module("corelib", "corelib", "  scripts: [c]\n");
    // The same script serves two situations: as a dependency it runs while client is loading, and
    // as a module loaded later it runs when that load is over.
    write("corelib/c.lua", "note('c') " + again);
    module("gamelib", "gamelib", "  scripts: [g]\n");
    write("gamelib/g.lua", "note('g')");
    g_modules.discoverModules();
    const ModulePtr m = g_modules.getModule("client");
    ASSERT_NE(m, nullptr);
    // Copies of the lists, to be compared at the end. A repeated read that added to the lists
    // would make them longer.
    const std::vector<std::string> scripts = m->getScripts();
    const std::vector<std::string> dependencies = m->getDependencies();
    const std::vector<std::string> later = m->getLoadLaterModules();
    int asked = 0;
    int same = 0;
    g_lua.bindGlobalFunction("discover", [m, &asked, &same](LuaInterface* lua) {
        const std::string path = lua->popString();
        // The argument is popped and whatever else the caller passed is dropped, so the discovery
        // starts with an empty stack.
        lua->clearStack();
        ++asked;
        // The comparison adds 1 when the same object comes back, so same has to end up equal to
        // asked.
        same += g_modules.discoverModule(path) == m;
        return 0;
    });
    // The call that the client's binding of g_modules makes.
    lua("g_modules = {discoverModule = discover}");
    for (int i = 0; i < (c.twice ? 2 : 0); ++i) {
        EXPECT_EQ(g_modules.discoverModule("/client/client.qvmod"), m);
    }

    LogCapture log;
    // The second round loads a module that was unloaded, which shows that the first round left it
    // usable. Dependencies and later modules stay loaded in between, so their scripts run once in
    // all.
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(m->load());
        EXPECT_TRUE(m->isLoaded());
        m->unload();
        EXPECT_FALSE(m->isLoaded());
    }
    const std::string text = log.text();
    EXPECT_EQ(events(), c.events);
    EXPECT_EQ(asked, c.asked);
    // The module itself comes back, read again or not.
    EXPECT_EQ(same, asked);
    // Without an expected refusal the log must hold no complaint at all, as the idle module was
    // simply read again.
    EXPECT_EQ(countOf(text, "Unable to"), c.refusal ? asked : 0) << text;
    if (c.refusal) {
        EXPECT_EQ(countOf(text, c.refusal), asked) << text;
    }
    EXPECT_EQ(m->getScripts(), scripts);
    EXPECT_EQ(m->getDependencies(), dependencies);
    EXPECT_EQ(m->getLoadLaterModules(), later);
    EXPECT_EQ(g_lua.getTop(), 0);
    EXPECT_EQ(g_modules.getCurrentModule(), nullptr);
    const std::vector<std::string> known = names();
    // However often it was read, the module stands in the list once.
    EXPECT_EQ(std::count(known.begin(), known.end(), "client"), 1);
}

// The events cover both rounds. ByItsFirstScript gives "s t" twice and two refusals.
// ByADependencysScript gives "c g t" and then t alone, as corelib stays loaded and asks once.
// ByAModuleItLoadsLater gives "t c g" and then t, with no refusal.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModulesRediscovered,
    testing::Values(
        Rediscovery{"ByItsFirstScript", "  scripts: [s, t]\n", false,
                    "Unable to discover module 'client': it is loading", 2, "s t s t"},
        Rediscovery{"ByADependencysScript", "  dependencies: [corelib, gamelib]\n  scripts: [t]\n", false,
                    "Unable to discover module 'client': it is loading", 1, "c g t t"},
        Rediscovery{"ByItsLoadHook", "  scripts: [t]\n  @onLoad: g_modules.discoverModule('/client/client.qvmod')\n",
                    false, "Unable to discover module 'client': it is loading", 2, "t t"},
        Rediscovery{"ByItsUnloadHook", "  scripts: [t]\n  @onUnload: g_modules.discoverModule('/client/client.qvmod')\n",
                    false, "Unable to discover module 'client': it is unloading", 2, "t t"},
        // Its load is over when the modules it loads later run.
        Rediscovery{"ByAModuleItLoadsLater", "  scripts: [t]\n  load-later: [corelib, gamelib]\n", false, nullptr, 1,
                    "t c g t"},
        Rediscovery{"TwiceBeforeItLoads", "  scripts: [t, u]\n  dependencies: [gamelib]\n  load-later: [gamelib]\n",
                    true, nullptr, 0, "g t u t u"}),
    [](const testing::TestParamInfo<Rediscovery>& info) { return std::string(info.param.what); });

} // namespace

namespace {

// A module's description read by a script's finalizer: while the manager makes
// a module of that name (the environment's table takes a collector step), or
// in the Lua state's close after the shutdown cleared the manager. One module
// per name comes of it, and none of a closed state is ever listed or loaded.
class ModulesRediscoveredByAFinalizer : public Modules
{
protected:
    void SetUp() override
    {
        // The base sets up the Lua state, the search path and events; the binding and the files
        // below need all three.
        Modules::SetUp();
        bindDiscover();
        // Sandboxed, so the test can see which table the script's marker ends up in.
        module("game_battle", "battle", "  scripts: [b]\n  sandboxed: true\n");
        write("game_battle/b.lua", "note('battle') marker = 'battle'");
    }
    // A plain function, so that the close has no userdata of it to collect first.
    static void bindDiscover()
    {
        g_lua.bindGlobalFunction("discover", [](lua_State* L) {
            return LuaInterface::nativeEntry(L, [] {
                const std::string path = g_lua.popString();
                // The path has been copied out by then, so the stack can be emptied before the
                // discovery uses it.
                g_lua.clearStack();
                ++s_discovered;
                g_modules.discoverModule(path);
                return 0;
            });
        });
    }
    // The bound function is a plain one without captures, so its counter has to be static. It
    // keeps its value between tests, and each test sets it to 0 before counting.
    static inline int s_discovered = 0;
};

TEST_F(ModulesRediscoveredByAFinalizer, WhileItsModuleIsMade)
{
    // The full collection runs while proxies still refers to all twenty, so none is finalized by
    // it. When the chunk ends they become garbage, and the eager settings make the next allocation
    // with a collector step run their finalizers, which is inside the discovery below.
    lua("local proxies = {}\n"
        "for i = 1, 20 do\n"
        "  proxies[i] = newproxy(true)\n"
        "  getmetatable(proxies[i]).__gc = function() discover('/game_battle/battle.qvmod') end\n"
        "end\n"
        "collectgarbage('setpause', 0)\n"
        "collectgarbage('setstepmul', 1000000)\n"
        "collectgarbage('collect')\n");
    // Set just before the call, so that the count covers the finalizers that run within it.
    s_discovered = 0;
    const ModulePtr made = g_modules.discoverModule("/game_battle/battle.qvmod");
    EXPECT_EQ(s_discovered, 20) << "the finalizers run while the module is made";
    // Back to 200, Lua's own default for both settings, so the rest of the test runs with an
    // ordinary collector.
    lua("collectgarbage('setpause', 200) collectgarbage('setstepmul', 200)");
    const std::vector<std::string> known = names();
    // Twenty nested discoveries and the outer one ask for the same name, and one module may come
    // of them. The next check makes sure that the outer call returned the listed one and not a
    // spare.
    EXPECT_EQ(known, std::vector<std::string>{"game_battle"});
    EXPECT_EQ(made, g_modules.getModule("game_battle"));
    for (const ModulePtr& m : g_modules.getModules())
        EXPECT_TRUE(m->load());
    EXPECT_EQ(events(), "battle");
    EXPECT_EQ(lua("return package.loaded.game_battle.marker"), "battle");
}

TEST_F(ModulesRediscoveredByAFinalizer, InTheStatesClose)
{
    module("client", "client", "  scripts: [s]\n");
    // keep is a global of the state, so the proxy stays reachable until the state closes, and its
    // finalizer runs there.
    write("client/s.lua", "keep = newproxy(true)\n"
                          "getmetatable(keep).__gc = function() discover('/game_battle/battle.qvmod') end\n");
    g_modules.discoverModules();
    ASSERT_TRUE(g_modules.getModule("client")->load());
    // Held past its state, as a script's object or a caller may hold one.
    ModulePtr held = g_modules.getModule("game_battle");
    ASSERT_NE(held, nullptr);
    s_discovered = 0;
    {
        LogCapture log;
        g_modules.unloadModules();
        // Cleared before the state ends, so the finalizer's call finds a manager that has shut
        // down. It has to refuse, as a module made now would belong to a state that is about to
        // disappear.
        g_modules.clear();
        g_lua.terminate();
        const std::string text = log.text();
        EXPECT_EQ(s_discovered, 1) << "the finalizer runs in the close";
        EXPECT_EQ(countOf(text, "Unable to discover module 'game_battle': the modules are shut down"), 1) << text;
        EXPECT_EQ(countOf(text, "Unable to"), 1) << text;
        // The late call must not have put a module into the emptied list.
        EXPECT_TRUE(names().empty());
    }

    g_lua.init();
    // Functions and globals went with the old state, so events and discover have to be set up
    // again before a script runs.
    noteEvents();
    bindDiscover();
    g_modules.discoverModules();
    const ModulePtr battle = g_modules.getModule("game_battle");
    ASSERT_NE(battle, nullptr);
    // The held object belongs to the closed state, so the manager has to make a new one and may
    // not bring the old one back.
    EXPECT_NE(battle, held);
    EXPECT_EQ(names().size(), 2u);
    {
        LogCapture log;
        // The name fits a module that is listed again, but the object is tied to its old state and
        // has to refuse, not run its script in the new one.
        EXPECT_FALSE(held->load());
        const std::string text = log.text();
        EXPECT_EQ(countOf(text, "Unable to load module 'game_battle': its Lua state is closed"), 1) << text;
        EXPECT_EQ(countOf(text, "Unable to"), 1) << text;
    }
    // Released in the new state, it gives back nothing of the new state's.
    held.reset();
    ASSERT_TRUE(g_modules.getModule("client")->load());
    EXPECT_TRUE(battle->load());
    EXPECT_EQ(events(), "battle");
    EXPECT_EQ(lua("return package.loaded.game_battle.marker"), "battle");
    // marker was written in the sandbox, so the real globals must not have it.
    EXPECT_EQ(lua("return marker"), "nil");
    // If releasing the held module had freed something that the new state uses, the two modules
    // could end up with one table. They must have separate ones.
    EXPECT_EQ(lua("return tostring(package.loaded.game_battle ~= package.loaded.client)"), "true");
}

} // namespace
