#include "launcher/prune.h"

#include "launcher/log.h"
#include "launcher/paths.h"

#include <unordered_set>

namespace fs = std::filesystem;

void pruneRemovedFiles(const fs::path& clientRoot, const std::vector<std::string>& previousFiles,
                       const UpdateManifest& manifest)
{
    if (previousFiles.empty())
        return;
    // Listed paths by their relative form too, so "a\b" or "/a/b" never prunes a listed "a/b".
    std::unordered_set<std::string> listed;
    for (const ManifestEntry& entry : manifest.files) {
        listed.insert(entry.path);
        listed.insert(entry.widePath.native());
    }

    std::vector<fs::path> folders;
    size_t removed = 0;
    std::error_code ec;
    for (const std::string& path : previousFiles) {
        if (listed.count(path))
            continue;
        std::string slashed = path;
        for (char& c : slashed)
            if (c == '\\')
                c = '/';
        if (slashed == "data/update-state.json")
            continue;
        const fs::path relative = toRelativeWidePath(path);
        if (!isSafeRelativePath(relative)) {
            logError("prune: caminho recusado: " + path);
            continue;
        }
        if (listed.count(relative.native()) || relative.native() == "data/update-state.json")
            continue;
        const fs::path full = clientRoot / relative;
        if (!isInsideRoot(clientRoot, full)) {
            logError("prune: fora do clientRoot: " + path);
            continue;
        }
        const fs::file_status st = fs::status(full, ec);
        if (ec || !fs::is_regular_file(st))
            continue;
        if (!fs::remove(full, ec) || ec)
            continue;
        ++removed;
        logLine("INFO", "prune: removido " + path);
        folders.push_back(full.parent_path());
    }

    const fs::path root = fs::weakly_canonical(clientRoot, ec);
    for (fs::path folder : folders) {
        if (!isInsideRoot(clientRoot, folder))
            continue;
        for (;;) {
            const fs::path canonical = fs::weakly_canonical(folder, ec);
            if (ec || canonical == root)
                break;
            if (!fs::is_directory(fs::symlink_status(folder, ec)) || ec)
                break;
            if (!fs::is_empty(folder, ec) || ec)
                break;
            const fs::path parent = folder.parent_path();
            if (!fs::remove(folder, ec) || ec)
                break;
            logLine("INFO", "prune: diretorio vazio removido " + folder.string());
            if (!isInsideRoot(clientRoot, parent))
                break;
            folder = parent;
        }
    }
    if (removed > 0)
        logLine("INFO", "prune: total removidos=" + std::to_string(removed));
}
