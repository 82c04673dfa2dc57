// Starting the client and the outcome texts of a run that may end in play.
#pragma once

#include "launcher/options.h"
#include "launcher/state.h"

#include <filesystem>

// 0 started (or may be played, or skip-launch), 14 could not start, 27 the check
// failed and the update is mandatory.
int launchClient(const LauncherOptions& options, const UpdateState& state, bool checkFailed);
// Starts clientRoot/Dornavel with no arguments in clientRoot; true when it started.
bool startClientProcess(const std::filesystem::path& clientRoot);
// The log and the window say that the client could not start; a program
// missing from clientRoot is named with its path. RETRY and CLOSE are offered.
void reportClientStartFailure(const std::filesystem::path& clientRoot);
