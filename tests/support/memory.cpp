/*
 * Reads the calling process's own status line by line and scales its first VmRSS figure to bytes.
 */
#include "support/memory.h"

#include <fstream>
#include <string>

namespace dvtest {

int64_t residentBytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024; // the kernel writes kB
    return 0;
}

} // namespace dvtest
