// The state file data/update-state.json.
#pragma once

#include "launcher/files.h"
#include "launcher/manifest.h"
#include "launcher/names.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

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
// The same for the text of a state file.
UpdateState parseUpdateState(std::string_view text);
// The exact bytes of the state file for a state.
std::string formatUpdateState(const UpdateState& state);
// The state that records a manifest.
UpdateState stateOfManifest(const UpdateManifest& manifest);
// Writes the state through a fresh synced temporary file and a rename; false on
// failure (also when the state file's name is a symbolic link).
bool writeUpdateState(const std::filesystem::path& path, const UpdateState& state);
bool writeUpdateState(const std::filesystem::path& path, const UpdateManifest& manifest);

bool isSha256Hex(std::string_view text);
