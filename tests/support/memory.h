#pragma once
// The process's resident memory, as the kernel reports it.
#include <cstdint>

namespace dvtest {

// VmRSS of /proc/self/status in bytes; 0 when it cannot be read.
int64_t residentBytes();

} // namespace dvtest
