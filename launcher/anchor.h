// The anti-rollback anchor: the installed and minimum generation of a client
// folder, kept in the launcher's own folder outside it (keyed by its path), so
// that removing or editing the state file inside the client folder does not let
// an older signed generation back in.
#pragma once

#include "launcher/state.h"

#include <cstdint>
#include <filesystem>

struct GenerationAnchor
{
    int32_t generation = -1;
    int32_t minimumGeneration = 1;
    bool present = false;
};

// launcherStateFolder()/update-anchor/<clientFolderKey>.json; empty without a home.
std::filesystem::path anchorPathFor(const std::filesystem::path& clientRoot);
// Absent when missing, unreadable or kept for another folder.
GenerationAnchor readAnchor(const std::filesystem::path& clientRoot);
// Raises the anchor to at least these values (it never goes down); false when
// it could not be written.
bool raiseAnchor(const std::filesystem::path& clientRoot, int32_t generation, int32_t minimumGeneration);

// The state the run trusts: the state file's, with the larger generation and the
// larger minimum generation of it and the anchor. Valid when either is.
UpdateState trustedState(const UpdateState& stateFile, const GenerationAnchor& anchor);
