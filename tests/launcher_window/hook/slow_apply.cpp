// Linked into the window tests' launcher variant only: while files are being
// applied, every fsync waits DV_TEST_SLOW_APPLY_MS milliseconds first, so a test
// can act in the middle of an apply.
#include "launcher/ui.h"

#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>

extern "C" int fsync(int fd)
{
    using Fsync = int (*)(int);
    static const Fsync real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    static const long delay = [] {
        const char* value = std::getenv("DV_TEST_SLOW_APPLY_MS");
        return value ? std::strtol(value, nullptr, 10) : 0L;
    }();
    if (delay > 0 && applyInProgress.load() == 1)
        ::usleep(static_cast<useconds_t>(delay) * 1000);
    return real ? real(fd) : -1;
}
