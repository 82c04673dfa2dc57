// Linked into the window tests' launcher variant only: while files are being
// applied, every fsync waits DV_TEST_SLOW_APPLY_MS milliseconds first, so a test
// can act in the middle of an apply. With DV_TEST_APPLY_GATE naming a file, the
// wait also ends once that file is gone: the test lets the rest of the apply run
// at full speed when it has done what it came for.
#include "launcher/ui.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>

extern "C" int fsync(int fd)
{
    using Fsync = int (*)(int);
    using Clock = std::chrono::steady_clock;
    static const Fsync real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    static const long delay = [] {
        const char* value = std::getenv("DV_TEST_SLOW_APPLY_MS");
        return value ? std::strtol(value, nullptr, 10) : 0L;
    }();
    static const char* const gate = std::getenv("DV_TEST_APPLY_GATE");
    if (delay > 0 && applyInProgress.load() == 1) {
        const auto end = Clock::now() + std::chrono::milliseconds(delay);
        for (auto now = Clock::now(); now < end && (!gate || ::access(gate, F_OK) == 0); now = Clock::now()) {
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(end - now).count();
            ::usleep(static_cast<useconds_t>(gate ? std::min<long long>(left, 2000) : left));
        }
    }
    return real ? real(fd) : -1;
}
