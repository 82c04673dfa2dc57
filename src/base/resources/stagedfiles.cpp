/*
 * Writes files into private temporary folders and renames them over their targets as one batch.
 * Each file goes through open, any number of write calls, then finish, which queues it in
 * m_finished; commit syncs the queue, renames each entry and clears the temporaries. These steps
 * share one descriptor, m_fd, which is -1 while no file is being written, and that is how abandon
 * knows there is nothing to drop.
 */
#include "base/resources/stagedfiles.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <set>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Write-back of a large file starts every this many bytes, so the final sync
// has little left to wait for and no more than this is dirty at once.
constexpr std::size_t WritebackStep = 8u << 20;
// Up to this many files are synced one by one; more with one syncfs.
constexpr std::size_t SyncEach = 8;

bool syncPath(const std::filesystem::path& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}
}

StagedFiles::~StagedFiles()
{
    // The open file goes first: its descriptor has to be closed here, as removeTemporaries only
    // deletes folders and clears the lists.
    abandon();
    removeTemporaries();
}

bool StagedFiles::fail(const std::string& what)
{
    m_error = what + ": " + std::strerror(errno);
    return false;
}

std::filesystem::path StagedFiles::ownFolders(const std::filesystem::path& folder) const
{
    std::filesystem::path own;
    std::error_code ec;
    for (const std::filesystem::path& part : folder) {
        // symlink_status does not follow links, so a link to a folder ends the walk just as a
        // missing step does. For a/b/c where b is a link the result is a; when the first step
        // already fails it is empty, which stands for the root itself.
        if (!std::filesystem::is_directory(std::filesystem::symlink_status(m_root / own / part, ec)))
            break;
        own /= part;
    }
    return own;
}

std::filesystem::path StagedFiles::privateFolder(const std::filesystem::path& relative)
{
    // Not through a link: a folder it leads to is no part of the tree, and
    // a later file may replace the link and leave the private folder behind.
    const std::filesystem::path base = ownFolders(relative.parent_path());
    // Targets with the same nearest real folder share one temporary folder, made on first use and
    // kept until removeTemporaries.
    if (const auto it = m_private.find(base); it != m_private.end())
        return it->second;
    std::string name = (m_root / base / ".staged\\XXXXXX").string();
    // mkdtemp replaces the six X in place, so afterwards name holds the path that was really
    // created.
    if (!::mkdtemp(name.data())) {
        fail("cannot create '" + name + "'");
        return {};
    }
    return m_private.emplace(base, name).first->second;
}

bool StagedFiles::open(const std::filesystem::path& relative)
{
    abandon();
    if (m_root.empty()) {
        m_error = "no folder to write in";
        return false;
    }
    const std::filesystem::path folder = privateFolder(relative);
    if (folder.empty())
        return false;
    // The counter is never reset, so a/x and b/x staged in one folder get distinct names such as 0
    // and 1.
    m_current = {folder / std::to_string(m_opened++), relative};
    // The umask trims 0666 as for an ordinary new file, and the rename in commit carries that mode
    // over to the target.
    m_fd = ::open(m_current.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    m_written = m_flushed = 0;
    return m_fd >= 0 || fail("cannot create '" + m_current.temp.string() + "'");
}

bool StagedFiles::write(const void* data, std::size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // The kernel may take fewer bytes than asked, so the loop moves on by n and writes the
        // rest; an interrupted call is simply repeated.
        const ssize_t n = ::write(m_fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail("cannot write '" + m_current.temp.string() + "'");
        }
        p += n;
        size -= std::size_t(n);
        m_written += std::size_t(n);
    }
    // Only starts write-back and does not wait; durability comes from syncAll. Two writes of 5 MiB
    // pass the first check at 5 and trigger at 10, which sends the range from 0 to 10 MiB and
    // moves m_flushed there.
    if (m_written - m_flushed >= WritebackStep) {
        ::sync_file_range(m_fd, off64_t(m_flushed), off64_t(m_written - m_flushed), SYNC_FILE_RANGE_WRITE);
        m_flushed = m_written;
    }
    return true;
}

bool StagedFiles::finish()
{
    const int fd = m_fd;
    // Cleared before the close, so a later abandon cannot close the same number again after it may
    // have been reused.
    m_fd = -1;
    if (::close(fd) != 0) {
        std::error_code ec;
        std::filesystem::remove(m_current.temp, ec);
        return fail("cannot write '" + m_current.temp.string() + "'");
    }
    m_finished.push_back(std::move(m_current));
    return true;
}

void StagedFiles::abandon()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
    std::error_code ec;
    std::filesystem::remove(m_current.temp, ec);
}

void StagedFiles::removeTemporaries()
{
    std::error_code ec;
    for (const auto& [base, folder] : m_private)
        std::filesystem::remove_all(folder, ec);
    m_private.clear();
    m_finished.clear();
}

bool StagedFiles::syncAll()
{
    // With 8 finished files each is synced alone; from 9 on, syncfs covers them together. If any
    // step of that fails, control falls through to the file by file loop, which then decides the
    // result.
    if (m_finished.size() > SyncEach) {
        // One syncfs per file system that holds temporary files.
        std::set<dev_t> synced;
        bool ok = true;
        for (auto it = m_private.begin(); ok && it != m_private.end(); ++it) {
            const int fd = ::open(it->second.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            struct stat st{};
            ok = fd >= 0 && ::fstat(fd, &st) == 0;
            if (ok && synced.insert(st.st_dev).second)
                ok = ::syncfs(fd) == 0;
            if (fd >= 0)
                ::close(fd);
        }
        if (ok)
            return true;
    }
    for (const Staged& s : m_finished)
        if (!syncPath(s.temp, O_RDONLY))
            return fail("cannot sync '" + s.temp.string() + "'");
    return true;
}

bool StagedFiles::commit(const MakeFolders& makeFolders)
{
    abandon();
    m_error.clear();
    if (!syncAll()) {
        removeTemporaries();
        return false;
    }
    bool ok = true;
    std::set<std::filesystem::path> folders;
    for (const Staged& s : m_finished) {
        const std::filesystem::path folder = s.relative.parent_path();
        // Runs before ownFolders below, so folders created here already count as part of the tree.
        // A refusal adds nothing to m_error.
        if (makeFolders && !folder.empty() && !makeFolders(folder)) {
            ok = false;
            continue;
        }
        const std::filesystem::path target = m_root / s.relative;
        // A move through a link would write outside the tree.
        if (const std::filesystem::path own = ownFolders(folder); own != folder) {
            // own is a leading part of folder, so skipping as many steps as it has lands on the
            // first one that failed. For folder a/b/c and own a, that is b, and stop is a/b under
            // the root.
            auto step = folder.begin();
            std::advance(step, std::distance(own.begin(), own.end()));
            const std::filesystem::path stop = m_root / own / *step;
            std::error_code ec;
            const auto type = std::filesystem::symlink_status(stop, ec).type();
            const char* what = type == std::filesystem::file_type::not_found ? "is missing"
                               : type == std::filesystem::file_type::symlink ? "is a link"
                                                                              : "is not a folder";
            m_error += (m_error.empty() ? "" : "; ") +
                       ("cannot replace '" + target.string() + "': '" + stop.string() + "' " + what);
            ok = false;
            continue;
        }
        std::error_code ec;
        // rename replaces an existing target in one step, so a reader sees either the old file or
        // the new one.
        std::filesystem::rename(s.temp, target, ec);
        if (ec) {
            m_error += (m_error.empty() ? "" : "; ") + ("cannot replace '" + target.string() + "': " + ec.message());
            ok = false;
            continue;
        }
        folders.insert(target.parent_path());
    }
    // Moved files have already left these folders, so this deletes just the dropped ones and
    // empties the queue for the next batch.
    removeTemporaries();
    // The moves themselves become durable with their folders.
    for (const std::filesystem::path& folder : folders)
        syncPath(folder, O_RDONLY | O_DIRECTORY);
    return ok;
}
