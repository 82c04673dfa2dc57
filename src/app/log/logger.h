/*
 * Takes messages by level and funnels them all into log, which alone decides whether to print. A
 * call with one argument passes its text on untouched, while further arguments select the fmt
 * overloads, which build the text first. The trace methods go through logFunc, which appends a
 * function name before calling log.
 */
#pragma once
// The one logger of the client. Kept light: spdlog stays inside logger.cpp.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "app/log/loglevel.h"

class Logger
{
public:
    using OnLogCallback = std::function<void(Fw::LogLevel, std::string_view, int64_t)>;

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
    // The requires clause keeps calls without arguments on the plain overload, so braces in such
    // text print as they are. Formatting runs before the level test, so a dropped message still
    // costs it.
    template<typename... Args> requires(sizeof...(Args) > 0)
    void info(fmt::format_string<Args...> f, Args&&... a) { log(Fw::LogInfo, fmt::format(f, std::forward<Args>(a)...)); }
    template<typename... Args> requires(sizeof...(Args) > 0)
    void warning(fmt::format_string<Args...> f, Args&&... a) { log(Fw::LogWarning, fmt::format(f, std::forward<Args>(a)...)); }
    template<typename... Args> requires(sizeof...(Args) > 0)
    void error(fmt::format_string<Args...> f, Args&&... a) { log(Fw::LogError, fmt::format(f, std::forward<Args>(a)...)); }

    void traceDebug(std::string_view what);
    void traceWarning(std::string_view what);
    void traceError(std::string_view what);
    // The formatted string is a temporary that lives until the inner call returns, which keeps the
    // view valid.
    template<typename... Args> requires(sizeof...(Args) > 0)
    void traceError(fmt::format_string<Args...> f, Args&&... a) { traceError(std::string_view(fmt::format(f, std::forward<Args>(a)...))); }
    template<typename... Args> requires(sizeof...(Args) > 0)
    void traceWarning(fmt::format_string<Args...> f, Args&&... a) { traceWarning(std::string_view(fmt::format(f, std::forward<Args>(a)...))); }

    // Messages below this level are dropped; the level itself still prints.
    void setLevel(Fw::LogLevel level) { m_level = level; }
    Fw::LogLevel getLevel() const { return m_level; }

private:
    Fw::LogLevel m_level = Fw::LogDebug;
};

extern Logger g_logger;
