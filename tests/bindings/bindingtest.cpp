/*
 * Starts resources, configuration and Lua before each test and takes them down in reverse order
 * afterwards. Tests send Lua code through the run and eval helpers, and run and runCaseScript turn
 * a Lua exception into a test failure. The log path, the manifest rows and the generated catalog
 * folders are function statics shared by the whole process, while the bindings and loaded thing
 * types belong to one test. Thing types come in after SetUp and leave before Lua does, so TearDown
 * calls unloadCatalog first.
 */
#include "bindingtest.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "assets/thingtypemanager.h"
#include "base/core/clock.h"
#include "base/core/dispatcher.h"
#include "base/log/logger.h"
#include "bindings/registration.h"
#include "game/game.h"
#include "lua/luabinder.h"
#include "lua/luaexception.h"
#include "lua/luainterface.h"
#include "base/resources/resourcemanager.h"
#include "markup/configmanager.h"
#include "net/connection.h"
#include "support/luachunks.h"
#include "support/makeassets.h"
#include "support/tempdir.h"
#include "world/gameconfig.h"
#include "support/paths.h"

namespace {

std::string logPath()
{
    // The process id in the folder name keeps test programs running at the same time out of each
    // other's log.
    static const std::string path = [] {
        const auto dir = std::filesystem::temp_directory_path() / ("test_bindings." + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        return (dir / "log.txt").string();
    }();
    return path;
}

} // namespace

const std::vector<ManifestRow>& BindingTest::manifest()
{
    static const std::vector<ManifestRow> rows = readManifest(dvtest::sourceDir() + "/src/bindings/manifest.tsv");
    return rows;
}

std::string BindingTest::fixture(std::string_view name)
{
    return std::string(dvtest::sourceDir() + "/tests/fixtures/bindings/") + std::string(name);
}

std::string BindingTest::logged()
{
    // Reads from the start on each call. For new lines only, note logged().size() beforehand and
    // pass it to loggedSince.
    std::ifstream in(logPath(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void BindingTest::SetUp()
{
    // SetUp runs for each test, but the static's initializer runs once, so the log file is set a
    // single time.
    static const bool logFileSet = [] {
        g_logger.setLogFile(logPath());
        return true;
    }();
    (void)logFileSet;
    g_resources.init(nullptr);
    g_configs.init();
    g_lua.init();
    // The fixtures are read through the resources, as scripts are.
    g_resources.addSearchPath(dvtest::sourceDir() + "/tests/fixtures/bindings");
    g_lua.bindGlobalFunction("logged", [] { return logged(); });
    g_lua.bindGlobalFunction("fixturePath", [](const std::string& name) { return "/" + name; });
    // Taken after the two helpers above and before the registration, so a later comparison shows
    // only the names that the bindings added.
    m_globalsBefore = globalNames();
    bindings::registerFramework();
    bindings::registerGame();
}

void BindingTest::TearDown()
{
    unloadCatalog();
    g_lua.terminate();
    g_configs.terminate();
    g_resources.terminate();
}

void BindingTest::resetGame()
{
    g_game.setClientVersion(0);
    g_game.setProtocolVersion(0);
    for (int f = 0; f < GameInfo::FeatureCount; ++f)
        g_game.setFeature(uint8_t(f), false);
    g_game.setWalkMaxSteps(1);
    g_gameConfig.setLastSupportedVersion(740);
}

void BindingTest::pumpOnce()
{
    // The clock goes first so that the polls work with the current time; the dispatcher goes last
    // so that events queued by the network poll can run in the same round.
    g_clock.update();
    Connection::poll();
    g_dispatcher.poll();
}

bool BindingTest::pumpUntil(const std::function<bool()>& condition)
{
    // The condition is tested before the first pump, so one that already holds returns at once.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        pumpOnce();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void BindingTest::run(std::string_view code)
{
    try {
        // The leading "=" makes Lua use the rest as the chunk name verbatim, so messages begin
        // with "test:1:".
        g_lua.runBuffer(code, "=test");
    } catch (const stdext::exception& e) {
        ADD_FAILURE() << e.what();
    }
}

std::string BindingTest::eval(std::string_view expression)
{
    return dvtest::luaEval(expression);
}

void BindingTest::expectTrue(const std::string& expression)
{
    EXPECT_EQ(eval(expression), "true") << expression;
}

std::string BindingTest::errorOf(const std::string& code)
{
    // On success pcall returns just true, select(2, ...) yields nothing and '' is used. The code
    // should return no value, as that would come out in place of an error text.
    return eval("select(2, pcall(function() " + code + " end)) or ''");
}

void BindingTest::setGlobal(const char* name, const std::shared_ptr<LuaObject>& object)
{
    g_lua.pushObject(object);
    g_lua.setGlobal(name);
}

void BindingTest::loadCatalog(const std::filesystem::path& root)
{
    ASSERT_TRUE(g_resources.addSearchPath(root.string()));
    g_things.init();
    // Set before the load, so that TearDown terminates g_things even when loading fails.
    m_catalogLoaded = true;
    ASSERT_EQ(eval("g_things.loadAppearances('/cat/')"), "true");
}

void BindingTest::loadAppearances(std::string_view appearances)
{
    // Keyed by the whole text, so tests with equal appearances share one folder, which lasts until
    // the program ends.
    static std::map<std::string, std::unique_ptr<dvtest::TempDir>, std::less<>> made;
    auto& dir = made[std::string(appearances)];
    if (!dir) {
        dir = std::make_unique<dvtest::TempDir>("catalog");
        dvtest::makeAppearancesFolder(dir->path() / "cat", appearances);
    }
    loadCatalog(dir->path());
}

void BindingTest::unloadCatalog()
{
    if (!m_catalogLoaded)
        return;
    m_catalogLoaded = false;
    // Queued events run while the thing types still exist.
    g_dispatcher.poll();
    g_things.terminate();
}

void BindingTest::runCaseScript(std::string_view name)
{
    try {
        const std::vector<std::string> failures = dvtest::luaCaseFailures(name);
        for (const std::string& failure : failures)
            ADD_FAILURE() << name << ": " << failure;
        if (failures.empty())
            SUCCEED();
    } catch (const stdext::exception& e) {
        ADD_FAILURE() << name << ": " << e.what();
    }
}
