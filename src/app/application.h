#pragma once
// The one application object of the process and the engine services every
// kind of application starts and stops.
#include <atomic>
#include <memory>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class ApplicationContext
{
public:
    virtual ~ApplicationContext() = default;
};

class Application
{
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    virtual void init(std::vector<std::string>& args, ApplicationContext* context);
    virtual void deinit();
    virtual void terminate();
    virtual void run() = 0;
    virtual void poll();
    virtual void exit();
    virtual void close();
    virtual void restart();

    void setName(std::string_view name);
    void setCompactName(std::string_view name) { m_compactName = name; }
    void setOrganizationName(std::string_view name) { m_organizationName = name; }
    const std::string& getName() const { return m_name; }
    const std::string& getCompactName() const { return m_compactName; }
    const std::string& getOrganizationName() const { return m_organizationName; }
    const std::string& getCharset() const { return m_charset; }
    std::string getStartupOptions() const { return m_startupOptions; }
    const std::vector<std::string>& getStartupArgs() const { return m_startupArgs; }

    bool isRunning() const { return m_running.load(std::memory_order_acquire); }
    bool isStopping() const { return m_stopping.load(std::memory_order_acquire); }
    bool isTerminated() const { return m_terminated.load(std::memory_order_acquire); }

    // The logic loop polls this: a termination signal only sets a flag, and
    // the loop turns it into one close request.
    static bool takeExitSignal();

protected:
    void registerLuaFunctions();
    // Before the dispatchers' last run: what posts itself again every pass stops.
    virtual void stopMotion() {}

    std::string m_charset = "cp1252";
    std::string m_organizationName = "zelb";
    std::string m_name = "Pallirex - Sarvane";
    std::string m_compactName = "pallirex";
    std::string m_startupOptions;
    std::vector<std::string> m_startupArgs;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_terminated{false};
    std::atomic<bool> m_stopping{false};
    std::unique_ptr<ApplicationContext> m_context;
    std::atomic<bool> m_restartRequested{false};
    std::string m_restartBinary;
};

// Raises g_app.<event> through a guarded call; true when a handler returned true.
bool raiseAppEvent(const char* event);
bool raiseAppEvent(const char* event, uint16_t argument);
