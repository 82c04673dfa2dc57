// Documents and files: reading through the resource manager, saving safely.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>

#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"
#include "markup/qvml.h"
#include "markup/qvmlparser.h"

namespace {

// The whole of `data` into a new file at `path`, synced; the reason of a
// failure otherwise (the system's words for errno, or what went short).
std::optional<std::string> writeSynced(const std::filesystem::path& path, const std::string& data)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        return std::generic_category().message(errno);
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            ::close(fd);
            return std::generic_category().message(error);
        }
        done += size_t(n);
    }
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        return std::generic_category().message(error);
    }
    if (::close(fd) != 0)
        return std::generic_category().message(errno);
    return std::nullopt;
}

// The files whose last save failed, by their path on disk.
// A module that saves often into a folder it cannot write would log a line at
// every save: the loss of a file is told once, and again only after a save of
// it has succeeded.
struct LostFiles
{
    std::mutex mutex;
    std::set<std::string> names;
};

LostFiles& lostFiles()
{
    static LostFiles lost;
    return lost;
}

void saveFailed(const std::string& path, const std::string& fileName, const std::string& reason)
{
    LostFiles& lost = lostFiles();
    const std::lock_guard lock(lost.mutex);
    if (lost.names.insert(path).second)
        g_logger.error("Unable to save file '{}': {}; what it was to hold is lost", fileName, reason);
}

void saved(const std::string& path)
{
    LostFiles& lost = lostFiles();
    const std::lock_guard lock(lost.mutex);
    lost.names.erase(path);
}

} // namespace

std::string writeDirRelative(std::string name)
{
    for (char& c : name)
        if (c == '\\')
            c = '/';
    const size_t first = name.find_first_not_of('/');
    return first == std::string::npos ? std::string() : name.substr(first);
}

bool saveFileReplacing(const std::string& fileName, const std::string& data)
{
    const std::string relative = writeDirRelative(fileName);
    const std::string writeDir = g_resources.getWriteDir();
    if (relative.empty() || writeDir.empty())
        return g_resources.writeFileContents(fileName, data);

    // Written here rather than through the resource manager, so that a
    // failure (a folder made read-only, a full disk) is told with the name
    // of the file whose contents it loses.
    const std::filesystem::path target = std::filesystem::path(writeDir) / relative;
    const std::filesystem::path temp = std::filesystem::path(writeDir) / (relative + ".tmp");
    std::error_code ec;
    if (const auto failure = writeSynced(temp, data)) {
        saveFailed(target, fileName, *failure);
        std::filesystem::remove(temp, ec);
        return false;
    }
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        saveFailed(target, fileName, ec.message());
        std::filesystem::remove(temp, ec);
        return false;
    }
    saved(target);
    return true;
}

QVMLDocumentPtr QVMLDocument::parse(const std::string& fileName)
{
    const std::string path = g_resources.resolvePath(fileName);
    const std::string data = g_resources.readFileContents(path);
    std::istringstream in(data);
    if (data.empty())
        in.setstate(std::ios::eofbit);
    return parse(in, path);
}

bool QVMLDocument::save(const std::string& fileName)
{
    setSource(fileName);
    return saveFileReplacing(fileName, emit());
}
