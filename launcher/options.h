// The launcher's command line and settings.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

struct LauncherOptions
{
    std::filesystem::path clientRoot;
    std::filesystem::path localUpdateRoot;
    std::filesystem::path logFile;
    std::string manifestUrl;
    std::string filesBaseUrl;
    bool localUpdateTest = false;
    bool skipLaunch = false;
    bool simulateApplyFail = false;
    bool requireUpdate = false;
    bool fullScan = false;
    bool finalizeSelfUpdate = false;
    int32_t parentPid = 0;
};

// The folder that holds the running program (empty when it cannot be read).
std::filesystem::path launcherProgramFolder();
// Defaults plus the arguments (argv[0] is the program and is skipped).
LauncherOptions parseLauncherOptions(int argc, const char* const* argv);

// The process-wide options: written by launcherMain before any worker starts.
LauncherOptions& launcherOptions();
