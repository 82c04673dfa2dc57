#pragma once
// What /proc tells of a running process: its peak resident memory and the
// CPU time it has used.
#include <optional>
#include <sys/types.h>

namespace dvtest {

// VmHWM of /proc/PID/status, in KiB.
std::optional<long> peakRssKiB(pid_t pid);
// User plus system time of /proc/PID/stat (threads included), in seconds.
std::optional<double> cpuSeconds(pid_t pid);

} // namespace dvtest
