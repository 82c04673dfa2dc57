// The fuzz build leaves out the application (dispatcher, Lua, window) that the
// real logger reports to: messages are dropped.
#include "base/log/logger.h"

Logger g_logger;
std::atomic<bool> g_fatalErrorInProgress{false};

void Logger::log(Fw::LogLevel, std::string_view) {}
