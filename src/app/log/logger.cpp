// Least logger: writes to standard error. The full logger replaces this file.
#include "app/log/logger.h"

#include <cstdio>
#include <cstdlib>

Logger g_logger;

void Logger::log(Fw::LogLevel level, std::string_view message)
{
    // LogInfo is the floor: a lower m_level still lets nothing beneath it through.
    if (level < Fw::LogInfo || level < m_level)
        return;
    static const char* const prefixes[] = {"", "", "", "WARNING: ", "ERROR: ", "FATAL ERROR: "};
    // The length is passed along because a string_view need not end in a null character.
    std::fprintf(stderr, "%s%.*s\n", level <= Fw::LogFatal ? prefixes[level] : "", int(message.size()), message.data());
    std::fflush(stderr);
    // Comes after the flush, so the message is out before the process ends; a fatal call that gets
    // here does not return.
    if (level == Fw::LogFatal)
        std::exit(-1);
}

void Logger::logFunc(Fw::LogLevel level, std::string_view message, std::string_view function)
{
    log(level, std::string(message) + "\nat:\n\t[C++]: " + std::string(function));
}

void Logger::traceDebug(std::string_view what) { logFunc(Fw::LogDebug, what, __func__); }
void Logger::traceWarning(std::string_view what) { logFunc(Fw::LogWarning, what, __func__); }
void Logger::traceError(std::string_view what) { logFunc(Fw::LogError, what, __func__); }
