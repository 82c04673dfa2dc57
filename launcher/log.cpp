#include "launcher/log.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

int g_logFd = -1;

void writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

} // namespace

void openLauncherLog(const std::filesystem::path& path)
{
    if (path.empty() || g_logFd >= 0)
        return;
    if (path.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
    }
    g_logFd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    logLine("INFO", "==== launcher start ====");
}

void logLine(std::string_view level, std::string_view message)
{
    char stamp[32] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local))
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::string line;
    line.reserve(message.size() + 40);
    line += stamp;
    line += " [";
    line += level;
    line += "] ";
    line += message;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    if (g_logFd >= 0) {
        // stdout is buffered; the file gets each line whole at once (O_APPEND), so
        // the finalizer and the launcher can share one log.
        writeAll(g_logFd, line);
    }
}

void logError(std::string_view message)
{
    logLine("ERROR", message);
    std::string line(message);
    line += '\n';
    std::fflush(stdout);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}
