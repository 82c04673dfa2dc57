#pragma once
// Files written under temporary names beside their targets and moved into
// place together, only once their contents are on disk: a crash leaves either
// the previous version or the whole new one, never part of a file, and the
// batch costs one sync instead of one per file.
#include <cstddef>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

class StagedFiles
{
public:
    StagedFiles() = default;
    StagedFiles(const StagedFiles&) = delete;
    StagedFiles& operator=(const StagedFiles&) = delete;
    // Deletes every temporary file that was not committed.
    ~StagedFiles();

    // Starts the temporary file of `target` (a disk path).
    bool open(const std::filesystem::path& target);
    bool write(const void* data, std::size_t size);
    // Closes the current file and keeps it for commit().
    bool finish();
    // Closes and deletes the current file.
    void abandon();
    // Syncs the finished files, renames each over its target in the order
    // they were finished, and syncs their folders.
    bool commit();

    const std::string& error() const { return m_error; }

private:
    struct Staged
    {
        std::filesystem::path temp, target;
    };
    bool fail(const std::string& what);
    bool syncAll();

    std::vector<Staged> m_finished;
    std::set<std::filesystem::path> m_taken; // the temporary and target paths of m_finished
    Staged m_current;
    int m_fd = -1;
    std::size_t m_written = 0;
    std::size_t m_flushed = 0;
    std::string m_error;
};
