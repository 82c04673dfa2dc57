/*
 * Keeps two generation numbers per client folder in a small JSON file outside that folder, and
 * merges them with the folder's own state. Reading yields an absent anchor on any failure, so
 * callers test present and not an error. Raising reads the old file first and takes the larger of
 * each number, so a stored value that reads back is never lowered.
 */
#include "launcher/anchor.h"

#include "launcher/crypto.h"
#include "launcher/json.h"
#include "launcher/paths.h"

#include <algorithm>

namespace fs = std::filesystem;

fs::path anchorPathFor(const fs::path& clientRoot)
{
    const fs::path folder = launcherStateFolder();
    if (folder.empty())
        return {};
    return folder / "update-anchor" / (clientFolderKey(clientRoot) + ".json");
}

GenerationAnchor readAnchor(const fs::path& clientRoot)
{
    GenerationAnchor anchor;
    const fs::path path = anchorPathFor(clientRoot);
    std::string text;
    JsonValue root;
    if (path.empty() || !readWholeFile(path, text, 65536) || !parseJson(text, root) || !root.isObject())
        return anchor;
    std::string folder;
    int64_t generation = 0, minimum = 0;
    // The stored path must match this folder, so a file kept under the same key for another one is
    // refused. The numbers are read as 64-bit and checked before the casts, which could otherwise
    // wrap.
    if (!jsonFindString(root, "clientRootHex", folder) || folder != toHex(clientRoot.native())
        || !jsonFindInteger(root, "generation", generation) || !jsonFindInteger(root, "minimumGeneration", minimum)
        || generation < -1 || generation > INT32_MAX || minimum < 1 || minimum > INT32_MAX)
        return anchor;
    anchor.generation = static_cast<int32_t>(generation);
    anchor.minimumGeneration = static_cast<int32_t>(minimum);
    anchor.present = true;
    return anchor;
}

bool raiseAnchor(const fs::path& clientRoot, int32_t generation, int32_t minimumGeneration)
{
    const fs::path path = anchorPathFor(clientRoot);
    if (path.empty())
        return false;
    const GenerationAnchor old = readAnchor(clientRoot);
    if (old.present && old.generation >= generation && old.minimumGeneration >= minimumGeneration)
        return true;
    if (old.present) {
        // Each number is raised on its own: old (7, 3) with new (5, 4) writes (7, 4).
        generation = std::max(generation, old.generation);
        minimumGeneration = std::max(minimumGeneration, old.minimumGeneration);
    }
    createPrivateFolders(path.parent_path());
    const std::string text = "{\n  \"clientRootHex\": \"" + toHex(clientRoot.native()) + "\",\n  \"generation\": "
        + std::to_string(generation) + ",\n  \"minimumGeneration\": " + std::to_string(minimumGeneration) + "\n}\n";
    return writeFileAtomically(path, text, 0600);
}

UpdateState trustedState(const UpdateState& stateFile, const GenerationAnchor& anchor)
{
    UpdateState trusted = stateFile;
    if (!anchor.present)
        return trusted;
    // An invalid state file's numbers are not compared at all; the anchor's replace them, and the
    // result becomes valid only if the anchor's generation is above 0.
    if (!trusted.valid) {
        trusted.generation = anchor.generation;
        trusted.minimumGeneration = anchor.minimumGeneration;
    } else {
        trusted.generation = std::max(trusted.generation, anchor.generation);
        trusted.minimumGeneration = std::max(trusted.minimumGeneration, anchor.minimumGeneration);
    }
    trusted.valid = trusted.valid || anchor.generation > 0;
    return trusted;
}
