// Staging, verification, backup, apply and roll-back of the changed files.
#pragma once

#include "launcher/manifest.h"
#include "launcher/options.h"

#include <filesystem>
#include <string>
#include <vector>

// Result codes of stageAndApplyUpdate.
enum StagingResult : int {
    StagingOk = 0,
    StagingOutsideFolder = 5,
    StagingLocalSourceMissing = 7,
    StagingFetchFailed = 8,
    StagingBadFile = 9,
    StagingSimulatedFailure = 10,
    StagingBackupFailed = 11,
    StagingApplyFailed = 12,
    StagingFinalHashFailed = 13,
};

int stageAndApplyUpdate(const LauncherOptions& options, const UpdateManifest& manifest,
                        const std::vector<ManifestEntry>& entries);

// $XDG_STATE_HOME (default ~/.local/state)/Dornavel/update-backup/<FNV-1a 64 of
// the client root's bytes, 16 hex digits>. Never under a shared temporary folder.
std::filesystem::path backupFolderFor(const std::filesystem::path& clientRoot);
void removeBackupFolder(const LauncherOptions& options);

// An apply interrupted by a crash or power loss (or a roll-back that failed) left
// its journal in the backup folder: put every replaced file back from its backup.
enum RecoveryResult : int {
    RecoveryNone,     // no journal: nothing was interrupted
    RecoveryRestored, // a journal was found and dealt with; the backup may go
    RecoveryFailed,   // a file could not be put back: the backup and journal must stay
};
RecoveryResult recoverInterruptedApply(const LauncherOptions& options);

// Copies source to target + ".tmp" (synced; mode 0755 when executable) and renames
// it over target; the folder is synced so the rename survives a power loss.
bool replaceFileAtomically(const std::filesystem::path& source, const std::filesystem::path& target,
                           bool executable = false);
bool copyFileCreatingFolders(const std::filesystem::path& source, const std::filesystem::path& target);
bool restoreFilesFrom(const std::filesystem::path& backupRoot, const LauncherOptions& options,
                      const std::vector<ManifestEntry>& applied);

// Copies source to target (replaced), with the source's permission bits, and
// syncs the data to disk before returning.
bool copyFileDurably(const std::filesystem::path& source, const std::filesystem::path& target);
// The download address of a manifest path: "\\" turned into "/", percent-encoded.
std::string fileDownloadUrl(const std::string& filesBaseUrl, const std::string& manifestPath);

// True for the program files at the top of the client folder (they must run).
bool isProgramFile(const std::filesystem::path& relative);
