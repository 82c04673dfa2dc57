#pragma once
// Writes "crashreport.log" when the process dies of a fault.
#include <string>
#include <string_view>
#include <vector>

// Installs the fault handlers (once) with their own signal stack.
void installCrashHandler();
// The application name the next report prints; called again when it changes.
void setCrashReportAppName(std::string_view name);
// Name of a fault signal as the report prints it.
const char* crashSignalName(int signal);
// After a saved report the user is told in a box, which this executable
// shows when started with the options runCrashBox answers. Only the client
// calls it; without a display there is no box.
void enableCrashBox();
// Shows the box for "<program> --crash-box <report path>" and returns true;
// false for any other command line.
bool runCrashBox(const std::vector<std::string>& args);
