#pragma once
// Files written under temporary names and moved into place together, only
// once their contents are on disk: a crash leaves either the previous version
// or the whole new one, never part of a file, and the batch costs one sync
// instead of one per file.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

class StagedFiles
{
public:
    // Files of the folder tree `root` (a disk path; empty refuses every file),
    // named by their paths relative to it.
    explicit StagedFiles(std::filesystem::path root) : m_root(std::move(root)) {}
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;
    // Deletes every temporary file that was not committed, and their folders.
    ~StagedFiles();

    // Starts the temporary file of `relative` (a plain relative path); its
    // folders need not exist yet.
    bool open(const std::filesystem::path& relative);
    bool write(const void* data, std::size_t size);
    // Closes the current file and keeps it for commit().
    bool finish();
    // Closes and deletes the current file.
    void abandon();
    // Makes a folder (relative to the root) that a file moves into; reports its
    // own failure.
    using MakeFolders = std::function<bool(const std::filesystem::path& folder)>;
    // Syncs the finished files and moves each over its target in the order they
    // were finished, after `makeFolders` of its folder when it has one. A file
    // whose folder or move fails, or whose folders are not all folders of the
    // tree itself (a link), is dropped and the others still move. False
    // when any failed; error() then tells of the failed syncs and moves.
    bool commit(const MakeFolders& makeFolders = {});

    const std::string& error() const { return m_error; }

private:
    struct Staged
    {
        std::filesystem::path temp, relative;
    };
    bool fail(const std::string& what);
    // The leading part of `folder` whose every step is a folder itself, not
    // a link to one.
    std::filesystem::path ownFolders(const std::filesystem::path& folder) const;
    std::filesystem::path privateFolder(const std::filesystem::path& relative);
    bool syncAll();
    void removeTemporaries();

    std::filesystem::path m_root;
    // Folders of the temporary files, one in each nearest existing folder of
    // the targets (reached without a link), so that every move stays on one
    // file system. Their names
    // hold a '\\', which no archive entry, manifest or virtual path can.
    std::map<std::filesystem::path, std::filesystem::path> m_private;
    std::vector<Staged> m_finished;
    std::size_t m_opened = 0;
    Staged m_current;
    int m_fd = -1;
    std::size_t m_written = 0;
    std::size_t m_flushed = 0;
    std::string m_error;
};
