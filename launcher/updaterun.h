// One update run: brings the client folder in line with the signed manifest and
// decides whether the client starts. Returns the launcher's exit code.
#pragma once

#include "launcher/options.h"

#include <cstdint>
#include <string>

int UpdateRun(const LauncherOptions& options);

// The signature's address beside the manifest's: its last "/" segment replaced.
std::string signatureUrlFor(const std::string& manifestUrl);

// Bytes the update of these entries needs free: 2 x size + 1 MiB each, plus 32 MiB.
uint64_t requiredUpdateSpace(uint64_t totalSize, uint64_t entryCount);
