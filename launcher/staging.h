// Staging, verification, backup, apply and roll-back of the changed files.
#pragma once

#include "launcher/files.h"
#include "launcher/journal.h"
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

// Without runEnd the journal is the call's own and goes with the backup on
// success. With it, the journal (opened here) ends with runEnd's commit record
// and stays open, the backup stays and applyInProgress stays set: the caller
// finishes the run (finishCommittedRun), then removes both.
int stageAndApplyUpdate(const LauncherOptions& options, const UpdateManifest& manifest,
                        const std::vector<ManifestEntry>& entries, RunEnd* runEnd = nullptr);

// $XDG_STATE_HOME (default ~/.local/state)/Dornavel/update-backup/<FNV-1a 64 of
// the client root's bytes, 16 hex digits>. Never under a shared temporary folder.
std::filesystem::path backupFolderFor(const std::filesystem::path& clientRoot);
void removeBackupFolder(const LauncherOptions& options);

// Copies source to a fresh target + ".tmp" (synced; mode 0755 when executable)
// and renames it over target; the folder is synced so the rename survives a power
// loss. A target that is a symbolic link is refused.
bool replaceFileAtomically(const std::filesystem::path& source, const std::filesystem::path& target,
                           bool executable = false);
// Puts a backup back at target without writing data where it can: a further
// name for the backup, renamed over target (mode 0755 when executable). The
// backup stays, so a roll-back cut short can run again. A copy where the two
// are on different file systems.
bool restoreFromBackup(const std::filesystem::path& backup, const std::filesystem::path& target, bool executable);
bool copyFileCreatingFolders(const std::filesystem::path& source, const std::filesystem::path& target);
// Puts back the applied files of the generation's backup, from the state
// folder or from beside the client's files, and removes those it added.
bool restoreFilesFrom(const std::string& generation, const LauncherOptions& options,
                      const std::vector<ManifestEntry>& applied);

// The most bytes a download of the entry may bring: its size, or without one
// the largest size a manifest may give.
uint64_t entryDownloadLimit(const ManifestEntry& entry);

// The download address of a manifest path: "\\" turned into "/", percent-encoded.
std::string fileDownloadUrl(const std::string& filesBaseUrl, const std::string& manifestPath);

// True for the program files at the top of the client folder (they must run).
bool isProgramFile(const std::filesystem::path& relative);
