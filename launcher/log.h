// The launcher's log: standard output, and a file when one is opened.
#pragma once

#include <filesystem>
#include <string_view>

// Creates the log file's folder, opens it for appending (close-on-exec) and
// writes the start line. An empty path does nothing; a failed open is silent.
void openLauncherLog(const std::filesystem::path& path);
// "%Y-%m-%d %H:%M:%S [LEVEL] message\n" on standard output and in the log file.
void logLine(std::string_view level, std::string_view message);
// logLine at "ERROR", plus the message on standard error.
void logError(std::string_view message);
