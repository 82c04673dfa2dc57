/*
 * Parses the text files under /proc for memory and CPU figures. The memory functions share one
 * line search and differ in key, process and unit; a process that has gone yields an empty
 * optional, or 0 from residentBytes().
 */
#include "support/procstat.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace dvtest {

namespace {

// A "Key:  N kB" line of a status file, in KiB.
std::optional<long> statusKiB(const std::string& path, const std::string& key)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size()));
    return std::nullopt;
}

} // namespace

std::optional<long> peakRssKiB(pid_t pid)
{
    return statusKiB("/proc/" + std::to_string(pid) + "/status", "VmHWM:");
}

std::optional<long> rssKiB(pid_t pid)
{
    return statusKiB("/proc/" + std::to_string(pid) + "/status", "VmRSS:");
}

int64_t residentBytes()
{
    return int64_t(statusKiB("/proc/self/status", "VmRSS:").value_or(0)) * 1024;
}

std::optional<double> cpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The name may hold spaces and parentheses: fields count from its last ')'.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    // Skips ") " so that the first word read is field 3, the state; utime and stime are then
    // fields 14 and 15.
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    if (!fields)
        return std::nullopt;
    // At 100 ticks a second, 150 user and 50 system ticks make 2.0 seconds.
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

} // namespace dvtest
