// Documents and files: reading through the resource manager, saving safely.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <system_error>

#include "base/log/logger.h"
#include "base/resources/resourcemanager.h"
#include "markup/qvml.h"
#include "markup/qvmlparser.h"

namespace {

bool syncFile(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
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

    const std::string tempName = relative + ".tmp";
    if (!g_resources.writeFileContents(tempName, data))
        return false;

    const std::filesystem::path target = std::filesystem::path(writeDir) / relative;
    const std::filesystem::path temp = std::filesystem::path(writeDir) / tempName;
    std::error_code ec;
    // The writer does not report short writes: check before replacing anything.
    const auto written = std::filesystem::file_size(temp, ec);
    if (ec || written != data.size() || !syncFile(temp)) {
        g_logger.error("Unable to write file '{}': incomplete write", fileName);
        std::filesystem::remove(temp, ec);
        return false;
    }
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        g_logger.error("Unable to replace file '{}': {}", fileName, ec.message());
        std::filesystem::remove(temp, ec);
        return false;
    }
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
