// The state file data/update-state.json, the launcher's fixed names and the
// start-of-run clean-up of leftovers.
#pragma once

#include "launcher/manifest.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Names of the client folder.
inline constexpr const char* kClientProgram = "Dornavel";
inline constexpr const char* kLauncherProgram = "DornavelLauncher";
inline constexpr const char* kStagingFolder = ".update-staging";
inline constexpr const char* kWriteProbe = ".dornavel-write-probe";

struct UpdateState
{
    int32_t generation = -1;
    int32_t minimumGeneration = 1;
    std::string version;
    std::string manifestSha256;
    std::vector<std::string> files;
    bool valid = false;
};

std::filesystem::path updateStatePath(const std::filesystem::path& clientRoot);

// Never fails: defaults when the file is missing, unreadable, empty or malformed.
// Integers beyond 64 bits throw std::out_of_range.
UpdateState readUpdateState(const std::filesystem::path& path);
// The exact bytes of the state file for a state.
std::string formatUpdateState(const UpdateState& state);
// Writes the state through a synced temporary file and a rename; false on failure.
bool writeUpdateState(const std::filesystem::path& path, const UpdateState& state);
bool writeUpdateState(const std::filesystem::path& path, const UpdateManifest& manifest);

void cleanStrayFiles(const std::filesystem::path& clientRoot);
bool readWholeFile(const std::filesystem::path& path, std::string& out);
bool isSha256Hex(std::string_view text);

// Writes bytes to path through path + ".tmp", fsync and rename, then syncs the
// folder; mode is the new file's permission bits.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, unsigned mode = 0644);
// fsync of a folder, so that a rename inside it is durable.
void syncFolder(const std::filesystem::path& folder);
