#pragma once
// Writes "crashreport.log" when the process dies of a fault.
#include <string_view>

// Installs the fault handlers (once) with their own signal stack.
void installCrashHandler();
// The application name the next report prints; called again when it changes.
void setCrashReportAppName(std::string_view name);
// Name of a fault signal as the report prints it.
const char* crashSignalName(int signal);
