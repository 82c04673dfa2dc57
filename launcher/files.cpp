/*
 * Reads, creates, copies, links and replaces files with plain POSIX calls. Writers build on
 * createFreshFile, which clears the name and returns a new descriptor; data goes through writeAll,
 * is synced, and is then either left in place or renamed over its target by installFreshFile.
 * Calls interrupted by a signal are repeated in the read and write loops. Functions that return a
 * descriptor pass its ownership to the caller, who must close it.
 */
#include "launcher/files.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

bool readWholeFile(const fs::path& path, std::string& out, size_t maxBytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string bytes;
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        // bytes never grows past maxBytes, so the subtraction cannot wrap, while a sum could
        // overflow with the default limit. With a limit of 100 and 90 bytes held, a read of 10
        // passes and one of 11 fails.
        if (static_cast<size_t>(n) > maxBytes - bytes.size()) {
            ok = false;
            break;
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    if (ok)
        out = std::move(bytes);
    return ok;
}

void syncFolder(const fs::path& folder)
{
    // parent_path() of a bare file name is empty, which here means the current folder.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void createPrivateFolders(const fs::path& path)
{
    fs::path current;
    for (const fs::path& part : path) {
        current /= part;
        // "/a/b" tries "/", "/a" and "/a/b" in turn. Folders that exist keep their mode, and the
        // first other error stops the walk without a report, so a caller learns of it only when it
        // uses the path.
        if (::mkdir(current.c_str(), 0700) != 0 && errno != EEXIST)
            return;
    }
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

int createFreshFile(const fs::path& path, unsigned mode)
{
    // The first round may find the name taken and clear it; the second creates the file. If the
    // name is taken again in between, the call gives up instead of looping.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
        // Only a file or a link goes (unlink removes a link itself, symbolic or
        // hard, never what it names); a folder or a device stays and fails.
        struct stat st{};
        if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
            errno = EEXIST;
            return -1;
        }
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            return -1;
    }
    return -1;
}

bool linkToFreshName(const fs::path& existing, const fs::path& name)
{
    struct stat st{}, linked{};
    // lstat looks at the name itself, so a symbolic link is refused even when it leads to a
    // regular file.
    if (::lstat(existing.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (::lstat(name.c_str(), &linked) == 0 && !S_ISREG(linked.st_mode) && !S_ISLNK(linked.st_mode))
        return false;
    if (::unlink(name.c_str()) != 0 && errno != ENOENT)
        return false;
    if (::link(existing.c_str(), name.c_str()) != 0)
        return false;
    // The name holds the file that was looked at, not one swapped in meanwhile.
    if (::lstat(name.c_str(), &linked) != 0 || linked.st_dev != st.st_dev || linked.st_ino != st.st_ino) {
        ::unlink(name.c_str());
        return false;
    }
    return true;
}

bool installFreshFile(int fd, const fs::path& temporary, const fs::path& target)
{
    // Device and inode identify the file behind fd whatever its name becomes; they are compared
    // with the installed name after the rename.
    struct stat mine{}, st{};
    if (::fstat(fd, &mine) != 0 || (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    if (::lstat(target.c_str(), &st) != 0 || st.st_dev != mine.st_dev || st.st_ino != mine.st_ino) {
        ::unlink(target.c_str());
        syncFolder(target.parent_path());
        return false;
    }
    syncFolder(target.parent_path());
    return true;
}

bool writeFileAtomically(const fs::path& path, std::string_view bytes, unsigned mode)
{
    fs::path tmp = path;
    tmp += ".tmp";
    const int fd = createFreshFile(tmp, mode);
    if (fd < 0)
        return false;
    // The umask trims the mode given to open, so fchmod sets the exact bits: 0666 under umask 022
    // would otherwise become 0644. The fsync must precede the rename, or a crash could leave the
    // final name on incomplete data.
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    ok = ok && installFreshFile(fd, tmp, path);
    if (!ok)
        ::unlink(tmp.c_str());
    return (::close(fd) == 0) && ok;
}

int copyToFreshFile(const fs::path& source, const fs::path& target, size_t maxBytes)
{
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return -1;
    struct stat st{};
    // Checked on the open descriptor, so the file examined is the one that gets copied. The open
    // follows links, so a link to a regular file is accepted as source.
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return -1;
    }
    const mode_t mode = st.st_mode & 0777;
    const int out = createFreshFile(target, mode);
    if (out < 0) {
        ::close(in);
        return -1;
    }
    bool ok = ::fchmod(out, mode) == 0;
    std::vector<char> buffer(262144);
    size_t copied = 0;
    while (ok) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        copied += static_cast<size_t>(n);
        // The total is tested before the write, so the copy never holds more than maxBytes bytes.
        ok = copied <= maxBytes && writeAll(out, buffer.data(), static_cast<size_t>(n));
    }
    ::close(in);
    if (ok && ::fsync(out) == 0)
        return out;
    ::close(out);
    ::unlink(target.c_str());
    return -1;
}

bool copyFileDurably(const fs::path& source, const fs::path& target, size_t maxBytes)
{
    const int fd = copyToFreshFile(source, target, maxBytes);
    if (fd < 0)
        return false;
    // A close can still report a write error, so the copy counts only once this succeeds.
    if (::close(fd) != 0) {
        ::unlink(target.c_str());
        return false;
    }
    return true;
}
