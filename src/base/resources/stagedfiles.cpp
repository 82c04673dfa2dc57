#include "base/resources/stagedfiles.h"

#include <cerrno>
#include <cstring>
#include <set>
#include <system_error>

#include <fcntl.h>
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
    abandon();
    std::error_code ec;
    for (const Staged& s : m_finished)
        std::filesystem::remove(s.temp, ec);
}

bool StagedFiles::fail(const std::string& what)
{
    m_error = what + ": " + std::strerror(errno);
    return false;
}

bool StagedFiles::open(const std::filesystem::path& target)
{
    abandon();
    // A counter keeps the temporary files of one batch apart, and apart from
    // its earlier targets, whose renames would replace a file of that name.
    std::filesystem::path temp;
    for (std::size_t n = m_finished.size(); temp.empty() || m_taken.count(temp); ++n)
        temp = target.parent_path() / ("." + target.filename().string() + "." + std::to_string(n) + ".part");
    m_current = {temp, target};
    m_fd = ::open(m_current.temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    m_written = m_flushed = 0;
    return m_fd >= 0 || fail("cannot create '" + m_current.temp.string() + "'");
}

bool StagedFiles::write(const void* data, std::size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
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
    if (m_written - m_flushed >= WritebackStep) {
        ::sync_file_range(m_fd, off64_t(m_flushed), off64_t(m_written - m_flushed), SYNC_FILE_RANGE_WRITE);
        m_flushed = m_written;
    }
    return true;
}

bool StagedFiles::finish()
{
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        std::error_code ec;
        std::filesystem::remove(m_current.temp, ec);
        return fail("cannot write '" + m_current.temp.string() + "'");
    }
    m_taken.insert(m_current.target);
    m_taken.insert(m_current.temp);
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

bool StagedFiles::syncAll()
{
    if (m_finished.size() > SyncEach) {
        const int fd = ::open(m_finished.front().temp.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool ok = fd >= 0 && ::syncfs(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        if (ok)
            return true;
    }
    for (const Staged& s : m_finished)
        if (!syncPath(s.temp, O_RDONLY))
            return fail("cannot sync '" + s.temp.string() + "'");
    return true;
}

bool StagedFiles::commit()
{
    abandon();
    if (m_finished.empty())
        return true;
    if (!syncAll())
        return false;
    std::set<std::filesystem::path> folders;
    for (const Staged& s : m_finished) {
        std::error_code ec;
        std::filesystem::rename(s.temp, s.target, ec);
        if (ec) {
            m_error = "cannot replace '" + s.target.string() + "': " + ec.message();
            return false;
        }
        folders.insert(s.target.parent_path());
    }
    m_finished.clear();
    m_taken.clear();
    // The renames themselves become durable with their folders.
    for (const std::filesystem::path& folder : folders)
        syncPath(folder, O_RDONLY | O_DIRECTORY);
    return true;
}
