// g_logger: messages by level, the log file and the script's log callback.
// Message texts reach the logger as data, never as a format.
#include "base/log/logger.h"
#include "bindings/bind.h"
#include "bindings/registration.h"

namespace {
using Message = void (Logger::*)(std::string_view);
constexpr Message Debug = &Logger::debug;
constexpr Message Info = &Logger::info;
constexpr Message Warning = &Logger::warning;
constexpr Message Error = &Logger::error;
constexpr Message Fatal = &Logger::fatal;
} // namespace

namespace bindings {

void registerLogger()
{
    constexpr std::string_view T = "g_logger";
    g_lua.createGlobalTable(T);
    singleton<&Logger::log, &g_logger>(T, "log");
    singleton<&Logger::fireOldMessages, &g_logger>(T, "fireOldMessages");
    singleton<&Logger::setLogFile, &g_logger>(T, "setLogFile");
    singleton<&Logger::setOnLog, &g_logger>(T, "setOnLog");
    singleton<Debug, &g_logger>(T, "debug");
    singleton<Info, &g_logger>(T, "info");
    singleton<Warning, &g_logger>(T, "warning");
    singleton<Error, &g_logger>(T, "error");
    singleton<Fatal, &g_logger>(T, "fatal");
    singleton<&Logger::setLevel, &g_logger>(T, "setLevel");
    singleton<&Logger::getLevel, &g_logger>(T, "getLevel");
}

} // namespace bindings
