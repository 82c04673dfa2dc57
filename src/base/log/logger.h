#pragma once
// The one logger of the client. Kept light: spdlog stays inside logger.cpp.
#include <atomic>
#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "base/log/loglevel.h"

struct LogEntry
{
    Fw::LogLevel level;
    std::string message;
    int64_t when; // seconds since 1970-01-01 UTC
};

class Logger
{
public:
    using OnLogCallback = std::function<void(Fw::LogLevel, std::string_view, int64_t)>;
    using FatalBox = std::function<void(std::string_view)>;

    static constexpr size_t MAX_HISTORY = 1000;
    // The kept messages' text in all: the newest that fit, so a few long
    // lines cannot hold megabytes each; a line longer than this is not kept.
    static constexpr size_t MAX_HISTORY_BYTES = size_t(1) << 20;

    void log(Fw::LogLevel level, std::string_view message);
    void logFunc(Fw::LogLevel level, std::string_view message, std::string_view function);

    void debug(std::string_view what) { log(Fw::LogDebug, what); }
    void info(std::string_view what) { log(Fw::LogInfo, what); }
    void warning(std::string_view what) { log(Fw::LogWarning, what); }
    void error(std::string_view what) { log(Fw::LogError, what); }
    void fatal(std::string_view what) { log(Fw::LogFatal, what); }

    // Formatted forms: the format text is checked at compile time, so text from
    // outside can never act as a format string.
    template<typename... Args> requires(sizeof...(Args) > 0)
    void debug(fmt::format_string<Args...> f, Args&&... a) { log(Fw::LogDebug, fmt::format(f, std::forward<Args>(a)...)); }
    template<typename... Args> requires(sizeof...(Args) > 0)
    void info(fmt::format_string<Args...> f, Args&&... a) { log(Fw::LogInfo, fmt::format(f, std::forward<Args>(a)...)); }
    template<typename... Args> requires(sizeof...(Args) > 0)
    void warning(fmt::format_string<Args...> f, Args&&... a) { log(Fw::LogWarning, fmt::format(f, std::forward<Args>(a)...)); }
    template<typename... Args> requires(sizeof...(Args) > 0)
    void error(fmt::format_string<Args...> f, Args&&... a) { log(Fw::LogError, fmt::format(f, std::forward<Args>(a)...)); }

    void traceDebug(std::string_view what);
    void traceWarning(std::string_view what);
    void traceError(std::string_view what);
    template<typename... Args> requires(sizeof...(Args) > 0)
    void traceDebug(fmt::format_string<Args...> f, Args&&... a) { traceDebug(std::string_view(fmt::format(f, std::forward<Args>(a)...))); }
    template<typename... Args> requires(sizeof...(Args) > 0)
    void traceError(fmt::format_string<Args...> f, Args&&... a) { traceError(std::string_view(fmt::format(f, std::forward<Args>(a)...))); }
    template<typename... Args> requires(sizeof...(Args) > 0)
    void traceWarning(fmt::format_string<Args...> f, Args&&... a) { traceWarning(std::string_view(fmt::format(f, std::forward<Args>(a)...))); }

    // Starts writing the log to a file on disk (not through the virtual file system).
    void setLogFile(std::string_view file);
    void setOnLog(const OnLogCallback& onLog);
    // Replays the kept messages to onLog, oldest first, directly.
    void fireOldMessages();

    void setLevel(Fw::LogLevel level) { m_level.store(level, std::memory_order_relaxed); }
    Fw::LogLevel getLevel() const { return m_level.load(std::memory_order_relaxed); }

    // The box a fatal message is shown in before the process ends (the client
    // installs one at start); without one the message goes to standard error only.
    void setFatalErrorBox(const FatalBox& box) { m_fatalBox = box; }

    // Writes a message below the fatal level at once on the calling thread,
    // even while the logic loop runs on another: for a line that must be out
    // before the process ends.
    void logNow(Fw::LogLevel level, std::string_view message);

    // The script traceback appended to traced messages. The Lua engine sits
    // above the logger and installs it at start-up; null means none.
    using TracebackProvider = std::string (*)();
    void setTracebackProvider(TracebackProvider provider) { m_traceback.store(provider, std::memory_order_release); }

private:
    void write(Fw::LogLevel level, std::string_view message);
    // Appends to the history within its bounds; under the state lock.
    void keep(LogEntry entry);
    [[noreturn]] void endProcess(std::string_view message);

    std::atomic<TracebackProvider> m_traceback{nullptr};
    std::deque<LogEntry> m_history;
    size_t m_historyBytes = 0; // of the messages in m_history
    OnLogCallback m_onLog;
    std::ofstream m_fallbackFile;
    std::atomic<Fw::LogLevel> m_level{Fw::LogDebug};
    FatalBox m_fatalBox;
};

extern Logger g_logger;
// Set once a fatal message is ending the process.
extern std::atomic<bool> g_fatalErrorInProgress;
