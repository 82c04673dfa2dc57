#pragma once
// What /proc tells of a process: its resident and peak resident memory and
// the CPU time it has used.
#include <cstdint>
#include <optional>
#include <sys/types.h>

namespace dvtest {

// VmHWM of /proc/PID/status, in KiB.
std::optional<long> peakRssKiB(pid_t pid);
// VmRSS of /proc/PID/status, in KiB.
std::optional<long> rssKiB(pid_t pid);
// VmRSS of /proc/self/status in bytes; 0 when it cannot be read.
int64_t residentBytes();
// User plus system time of /proc/PID/stat (threads included), in seconds.
std::optional<double> cpuSeconds(pid_t pid);

} // namespace dvtest
