// Replacement of the launcher's own program through a finalizer process.
#pragma once

#include "launcher/manifest.h"
#include "launcher/options.h"

#include <filesystem>
#include <string>
#include <vector>

// 0 finalizer started (this instance must end), 1 new program not obtained,
// 2 digest or size wrong, 3 finalizer not started.
int selfUpdateLauncher(const LauncherOptions& options, const ManifestEntry& entry);
// Exit codes: 0 new launcher started, 12 replacement failed, 14 restart failed.
int runSelfUpdateFinalizer(const LauncherOptions& options);
void removeSelfUpdateLeftovers(const std::filesystem::path& clientRoot);

// The options passed on to the finalizer and to the restarted launcher.
std::vector<std::string> forwardedOptions(const LauncherOptions& options);
