// The launcher's fixed names inside the client folder: which of them a manifest
// may not list, and the start-of-run clean-up of their leftovers.
#pragma once

#include <filesystem>

inline constexpr const char* kClientProgram = "Dornavel";
inline constexpr const char* kLauncherProgram = "DornavelLauncher";
inline constexpr const char* kStagingFolder = ".update-staging";
// Backups that cannot be a second name in the state folder: on the client
// folder's own file system, so that the roll-back is a rename.
inline constexpr const char* kBackupBesideFolder = ".update-backup";
inline constexpr const char* kWriteProbe = ".dornavel-write-probe";

// True for a relative path (as made from a manifest path) that names one of the
// launcher's own files or folders: the state file, the staging and backup
// folders and what lies below them, the write probe, the self-update files and
// the temporary names that the clean-up removes.
bool isReservedPath(const std::filesystem::path& relative);

void cleanStrayFiles(const std::filesystem::path& clientRoot);
