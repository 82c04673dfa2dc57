// Removal of the files that the previous update installed and the new manifest
// no longer lists, and of the folders that this leaves empty.
#pragma once

#include "launcher/manifest.h"

#include <filesystem>
#include <string>
#include <vector>

void pruneRemovedFiles(const std::filesystem::path& clientRoot, const std::vector<std::string>& previousFiles,
                       const UpdateManifest& manifest);
