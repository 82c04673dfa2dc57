/*
 * Brings up one client window for the whole test program and gives each test a Lua state of its
 * own. A googletest environment starts the engine's parts once and records either readiness or the
 * reason for failure, which the fixture and REQUIRE_DISPLAY consult. Without a ready session the
 * fixture's SetUp and TearDown return at once. Log messages pass through a hook into two strings
 * under one mutex, and a reader polls the dispatcher before it takes that mutex.
 */
#include "session.h"

#include <GL/glew.h>

#include <cstdlib>
#include <mutex>
#include <thread>

#include "base/core/dispatcher.h"
#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"
#include "base/window/x11window.h"
#include "bindings/registration.h"
#include "graphics/fontmanager.h"
#include "graphics/graphics.h"
#include "graphics/painter.h"
#include "graphics/windowpicture.h"
#include "lua/luabinder.h"
#include "lua/luainterface.h"
#include "lua/luavaluecasts.h"
#include "markup/configmanager.h"
#include "support/displaysession.h"
#include "support/leakcheck.h"
#include "support/luachunks.h"
#include "ui/uimanager.h"
#include "support/paths.h"

namespace bindgl {
namespace {

std::unique_ptr<dvtest::TempDir> g_folder;
bool g_ready = false;
// Holds the reason from the start, because SetUp returns early without a display and leaves this
// text as it is.
std::string g_failure = "no DISPLAY";
std::mutex g_logMutex;
std::string g_log;     // since the last takeLog
std::string g_allLog;  // since the test began: what scripts read through logged()

class Session : public ::testing::Environment
{
public:
    void SetUp() override
    {
        g_logger.setOnLog([](Fw::LogLevel, std::string_view message, int64_t) {
            std::lock_guard lock(g_logMutex);
            g_log.append(message).push_back('\n');
            g_allLog.append(message).push_back('\n');
        });
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            return;
        // Made only when a display is named; TearDown takes a set g_folder as the sign that the
        // parts below were started.
        g_folder = std::make_unique<dvtest::TempDir>("bindings-gl");
        g_resources.init("test_bindings_gl");
        g_resources.setWriteDir(g_folder->string());
        g_resources.addSearchPath(g_folder->string());
        g_configs.init();
        installWindowPictureLoader();
        g_window.init();
        g_graphics.init();
        g_fonts.init();
        g_ui.init();
        g_failure = check();
        g_ready = g_failure.empty();
        if (g_ready)
            pumpFor(100);
    }

    // Why the session cannot serve the tests, empty when it can.
    static std::string check()
    {
        if (!g_painter)
            return "g_graphics.init made no painter";
        // glGetError also reports errors raised earlier, so a fault anywhere in the set-up calls
        // shows here and not in the first test.
        if (const GLenum error = glGetError(); error != GL_NO_ERROR)
            return dvtest::glErrorName(error) + " after the graphics set-up";
        g_window.show();
        const int wait = dvtest::mapWaitMs();
        if (!pumpUntil([] { return g_window.isVisible(); }, wait))
            return "the window was not mapped within " + std::to_string(wait) + " ms";
        return {};
    }

    void TearDown() override
    {
        dvtest::checkLeaksBeforeDriverExit();
        if (g_folder) {
            // The reverse of the order in SetUp: the widgets end before the fonts and graphics,
            // and the window ends after both.
            g_ui.terminate();
            g_fonts.terminate();
            g_graphics.terminate();
            g_window.terminate();
            g_configs.terminate();
            g_resources.terminate();
        }
        g_logger.setOnLog({});
        g_folder.reset();
    }
};

// googletest takes ownership of the environment, so nothing here deletes it. The initialiser
// registers it before the tests run.
const auto* g_session = ::testing::AddGlobalTestEnvironment(new Session);

} // namespace

bool haveDisplay() { return g_ready; }
const std::string& sessionFailure() { return g_failure; }
std::string windowId() { return std::to_string(static_cast<X11Window&>(g_window).getWindowId()); }
const std::filesystem::path& workDir() { return g_folder->path(); }

int xwininfoValue(const std::string& field)
{
    const std::string out = dvtest::run("xwininfo -id " + windowId()).out;
    const size_t at = out.find(field + ":");
    // For "Width: 600" and the field "Width", 5 + 1 characters past the match is the space before
    // 600, which atoi skips. A missing field gives -1.
    return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + field.size() + 1);
}

} // namespace bindgl

void BindingGLTest::SetUp()
{
    if (!bindgl::haveDisplay())
        return;
    g_lua.init();
    g_resources.addSearchPath(dvtest::sourceDir() + "/tests/fixtures/bindings");
    g_lua.bindGlobalFunction("logged", [] {
        // Polled before the lock: the log hook takes the same mutex, which is not recursive, so
        // polling under the lock would deadlock.
        g_dispatcher.poll();
        std::lock_guard lock(bindgl::g_logMutex);
        return bindgl::g_allLog;
    });
    g_lua.bindGlobalFunction("fixturePath", [](const std::string& name) { return "/" + name; });
    bindings::registerFramework();
    bindgl::pumpFor(0);
    // Drops what the set-up logged, so a test's first takeLog returns its own messages.
    takeLog();
}

void BindingGLTest::TearDown()
{
    if (!bindgl::haveDisplay())
        return;
    // Pumped while the Lua state is still up, since terminate() ends it a few lines below.
    bindgl::pumpFor(0);
    // The root widget outlives this test's Lua state: a fields table a script
    // gave it would name a reference of the next state.
    if (const auto& root = g_ui.getRootWidget())
        root->releaseLuaFieldsTable();
    g_lua.terminate();
    g_resources.removeSearchPath(dvtest::sourceDir() + "/tests/fixtures/bindings");
}

void BindingGLTest::runCaseScript(std::string_view name)
{
    try {
        for (const std::string& failure : dvtest::luaCaseFailures(name))
            ADD_FAILURE() << name << ": " << failure;
    } catch (const std::exception& e) {
        ADD_FAILURE() << name << ": " << e.what();
    }
}

void BindingGLTest::run(std::string_view code)
{
    const std::string error = errorOf(code);
    EXPECT_EQ(error, "") << code;
}

void BindingGLTest::runOnLogicThread(std::string_view code)
{
    std::string error;
    // The lambda writes error by reference; the join makes it complete before it is read, and
    // keeps this thread out of g_lua meanwhile.
    std::thread logic([&] { error = errorOf(code); });
    logic.join();
    EXPECT_EQ(error, "") << code;
}

std::string BindingGLTest::eval(std::string_view expression)
{
    return dvtest::luaEval(expression);
}

std::string BindingGLTest::errorOf(std::string_view code)
{
    try {
        g_lua.runBuffer(code, "=test");
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

std::string BindingGLTest::takeLog()
{
    g_dispatcher.poll(); // the logger hands messages over there
    std::lock_guard lock(bindgl::g_logMutex);
    return std::exchange(bindgl::g_log, {});
}
