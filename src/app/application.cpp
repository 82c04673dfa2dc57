#include "app/application.h"

#include <csignal>
#include <clocale>
#include <locale>

#include "base/core/clock.h"
#include "base/core/dispatcher.h"
#include "base/core/thread.h"
#include "base/core/threadpool.h"
#include "app/crashhandler.h"
#include "app/graphicalapplication.h"
#include "base/log/logger.h"
#include "base/platform/platform.h"
#include "base/resources/resourcemanager.h"
#include "lua/luacallfield.h"
#include "lua/luaexception.h"
#include "lua/luainterface.h"
#include "markup/configmanager.h"
#include "markup/modulemanager.h"
#include "net/connection.h"
#include "net/loginhttp.h"
#include "net/proxymanager.h"

namespace {

std::atomic<bool> s_exitSignalTaken{false};
std::atomic<bool> s_exitSignalPending{false};
Application* s_application = nullptr;

// Only flags: posting from a signal handler could deadlock on the
// dispatcher's lock held by the interrupted thread.
void exitSignalHandler(int signal)
{
    if (signal != SIGINT && signal != SIGTERM)
        return;
    if (s_exitSignalTaken.load(std::memory_order_relaxed))
        return;
    if (s_application && (s_application->isStopping() || s_application->isTerminated()))
        return;
    s_exitSignalTaken.store(true, std::memory_order_relaxed);
    s_exitSignalPending.store(true, std::memory_order_release);
}

static_assert(std::atomic<bool>::is_always_lock_free);

// The start-up line never shows a secret: the value after "--encrypt" is masked.
std::string loggableOptions(const std::vector<std::string>& args)
{
    std::string text;
    for (size_t i = 1; i < args.size(); ++i) {
        text += ' ';
        if (args[i].starts_with("--encrypt=")) {
            text += "--encrypt=***";
        } else if (i > 1 && args[i - 1] == "--encrypt") {
            text += "***";
        } else {
            text += args[i];
        }
    }
    return text;
}

} // namespace

bool raiseAppEvent(const char* event)
{
    return g_lua.hasState() && g_lua.callGlobalField<bool>("g_app", event);
}

bool raiseAppEvent(const char* event, uint16_t argument)
{
    return g_lua.hasState() && g_lua.callGlobalField<bool>("g_app", event, argument);
}

Application::Application()
{
    s_application = this;
}

Application::~Application()
{
    if (s_application == this)
        s_application = nullptr;
}

void Application::setName(std::string_view name)
{
    m_name = name;
    setCrashReportAppName(m_name);
}

bool Application::takeExitSignal()
{
    return s_exitSignalPending.exchange(false, std::memory_order_acq_rel);
}

void Application::init(std::vector<std::string>& args, ApplicationContext* context)
{
    m_context.reset(context);

    struct sigaction action{};
    action.sa_handler = exitSignalHandler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    setCrashReportAppName(m_name);
    installCrashHandler();

    // The classic "C" locale: numbers are read and written the same everywhere.
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");

    g_dispatcher.init();
    g_mapTextDispatcher.init();
    g_renderDispatcher.init();

    std::string options;
    for (size_t i = 1; i < args.size(); ++i)
        options += " " + args[i];
    if (!options.empty())
        g_logger.info("Startup options: {}", loggableOptions(args));
    m_startupOptions = options;
    m_startupArgs = args;

    if (m_startupOptions.find("-mobile") != std::string::npos)
        g_platform.setDevice(Device{DeviceType::Mobile, OperatingSystem::Android});

    g_configs.init();
    g_lua.init();
    // The network context ignores SIGPIPE from its creation on.
    Connection::context();
    g_modules.setAppNameProvider([] { return g_app.getName(); });
    registerLuaFunctions();
    g_proxy.init();
}

void Application::deinit()
{
    raiseAppEvent("onTerminate");
    poll(); // through the virtual table: the concrete poll
    Application::poll();
    stopMotion();

    g_mapTextDispatcher.shutdown();
    g_dispatcher.shutdown();
    g_renderDispatcher.shutdown();

    g_modules.unloadModules();
    g_modules.clear();

    g_lua.collectGarbage();
}

void Application::terminate()
{
    // Ending the relay sessions posts jobs that hold protocols: run them here,
    // on the logic thread while Lua lives, before the network context goes.
    g_proxy.terminate();
    Connection::drain();
    Connection::terminate();
    g_configs.terminate();
    // The settings are saved: a requested restart may start the new process.
    if (m_restartRequested.exchange(false)) {
        std::vector<std::string> args;
        if (m_startupArgs.size() > 1)
            args.assign(m_startupArgs.begin() + 1, m_startupArgs.end());
        if (!g_platform.spawnProcess(m_restartBinary, args))
            g_logger.error("Unable to restart '{}'", m_restartBinary);
    }
    // Pool tasks (screenshots being written, sounds being read) use the
    // resources: they finish before the resources end. A login waiting on its
    // server is not worth the wait.
    LoginHttp::cancelAll();
    g_threadPool.wait();
    g_resources.terminate();
    g_lua.terminate();
    g_threadPool.shutdown();
    m_terminated = true;

    struct sigaction action{};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

void Application::poll()
{
    g_clock.update();
    Connection::poll();
    g_dispatcher.poll();
    Connection::poll();
    g_clock.update();
}

void Application::exit()
{
    raiseAppEvent("onExit");
    m_stopping = true;
}

void Application::close()
{
    if (raiseAppEvent("onClose"))
        return; // the scripts refused
    exit();
}

void Application::restart()
{
    raiseAppEvent("onRestart");
    // Stop first so the settings are saved by the normal teardown; main starts
    // the new process once they are.
    m_restartBinary = g_resources.getBinaryPath().string();
    m_restartRequested = true;
    exit();
}
