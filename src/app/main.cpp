// The client's entry point: start-up, the run, and teardown in a fixed order.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/crashhandler.h"
#include "app/graphicalapplication.h"
#include "base/log/logger.h"
#include "base/platform/platform.h"
#include "base/resources/resourcemanager.h"
#include "base/window/messagebox.h"
#include "base/window/platformwindow.h"
#include "base/stdext/heap.h"
#include "app/client.h"
#include "world/gameconfig.h"
#include "base/core/clock.h"
#include "base/core/threadpool.h"
#include "app/worldhostforwarding.h"
#include "lua/luainterface.h"
#include "net/http.h"

namespace {

constexpr const char* USAGE_BODY =
    "\n"
    "General options:\n"
    "  --help, -h, /?              Show this help message and exit\n"
    "  --user-dir=<path>           Use <path> for configs/profiles instead of the default user dir\n"
    "  --encrypt <password>        Encrypt assets (requires ENABLE_ENCRYPTION == 1 && ENABLE_ENCRYPTION_BUILDER == 1 build)\n"
    "\n"
    "DAT debugging:\n"
    "  --dump-dat-to-json=<path|ver> Dump the specified Morva DAT file or version as JSON (requires FRAMEWORK_EDITOR build)\n"
    "    --dump-dat-output=<path>    Write JSON to file instead of stdout\n"
    "    --dump-dat-compact          Emit compact (single-line) JSON\n";

std::string startTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char buffer[64];
    if (!localtime_r(&now, &local) || std::strftime(buffer, sizeof(buffer), "%b %d %Y %H:%M:%S", &local) == 0)
        return "unknown";
    return buffer;
}

std::string userDirOption(const std::vector<std::string>& args)
{
    for (const std::string& arg : args)
        if (arg.starts_with("--user-dir="))
            return arg.substr(11);
    return {};
}

bool wantsHelp(const std::vector<std::string>& args)
{
    for (const std::string& arg : args)
        if (arg == "--help" || arg == "-h" || arg == "/?")
            return true;
    return false;
}

} // namespace

// Test-only faults in exported functions of their own, so a test can check
// the crash report's frames against the symbols. The pointer and the store
// are both volatile: with either alone the release build dropped the store.
[[gnu::noinline]] __attribute__((no_sanitize("address", "undefined"))) void dornavelCrashForTest()
{
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

namespace {
// Never reached; the optimiser cannot tell, so the recursion stays.
volatile int s_overflowDepthLimit = -1;
}

// Recursion that is no tail call, with a frame the optimiser must keep.
[[gnu::noinline]] __attribute__((no_sanitize("address", "undefined"))) int dornavelOverflowForTest(int depth)
{
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (depth == s_overflowDepthLimit)
        return frame[0];
    return dornavelOverflowForTest(depth + 1) + frame[0];
}

namespace {
// DORNAVEL_TEST_CRASH: "1" faults on the main thread, "overflow" overflows a pool worker's stack.
void crashIfAsked()
{
    const char* crash = std::getenv("DORNAVEL_TEST_CRASH");
    if (!crash)
        return;
    if (std::string_view(crash) == "1")
        dornavelCrashForTest();
    else if (std::string_view(crash) == "overflow")
        g_threadPool.submit([] { return dornavelOverflowForTest(0); }).get();
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv, argv + argc);
    if (runCrashBox(args))
        return 0;
    stdext::retain_freed_heap();
    enableCrashBox();
    // A fatal error is shown in a box where there is a display; a termination
    // signal closes it, and the process ends with the fatal status.
    g_logger.setFatalErrorBox([](std::string_view message) {
        showX11MessageBox("Fatal error", message, &Application::takeExitSignal);
    });

    g_logger.info("Application started at {}", startTime());
    g_platform.init(args);
    g_resources.init(args.empty() ? "" : args[0].c_str());

    if (const std::string userDir = userDirOption(args); !userDir.empty())
        g_resources.setCustomUserDir(userDir);

    if (g_resources.launchNewerExecutable(args))
        return 0;

    if (!g_resources.discoverWorkDir("init.lua"))
        g_logger.fatal("Unable to find work directory, the application cannot be initialized.");

    if (wantsHelp(args)) {
        std::fputs(("Usage: " + (args.empty() ? std::string() : args[0]) + " [options]\n").c_str(), stdout);
        std::fputs(USAGE_BODY, stdout);
        std::fflush(stdout);
        return 0;
    }

    setWorldHost(&appWorldHost());
    std::shared_ptr<ApplicationDrawEvents> drawEvents(&g_client, [](ApplicationDrawEvents*) {});
    // The setup is read only by Client::init, which needs the application's
    // resources: the pools start at the configuration's default sprite size
    // and Client::init hands them the setup's.
    const uint8_t defaultSpriteSize = GameConfig().getSpriteSize();
    g_app.init(args, new GraphicalApplicationContext(defaultSpriteSize, drawEvents));
    g_client.init();
    g_http.init();

    crashIfAsked();

    // Timers that init.lua schedules count from now, not from program start.
    g_clock.update();
    if (!g_lua.safeRunScript("init.lua"))
        g_logger.fatal("Unable to run script init.lua!");

    g_app.run();
    g_app.deinit();
    g_client.terminate();
    g_app.terminate();
    g_http.terminate();
    drawEvents.reset();
    // A run cut short by the display's loss is no success.
    return g_window.isDisplayLost() ? 1 : 0;
}
