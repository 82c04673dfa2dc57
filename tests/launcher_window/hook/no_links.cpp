// Linked into the window tests' launcher variant only: with DV_TEST_NO_LINKS
// set, every hard link is refused as a file system without them (vfat) refuses
// it, so a test sees the backups that must be copies.
#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool linksRefused()
{
    static const bool refused = std::getenv("DV_TEST_NO_LINKS") != nullptr;
    return refused;
}

} // namespace

extern "C" int link(const char* existing, const char* name)
{
    using Link = int (*)(const char*, const char*);
    static const Link real = reinterpret_cast<Link>(::dlsym(RTLD_NEXT, "link"));
    if (linksRefused() || !real) {
        errno = EPERM;
        return -1;
    }
    return real(existing, name);
}

extern "C" int linkat(int fromFolder, const char* existing, int toFolder, const char* name, int flags)
{
    using Linkat = int (*)(int, const char*, int, const char*, int);
    static const Linkat real = reinterpret_cast<Linkat>(::dlsym(RTLD_NEXT, "linkat"));
    if (linksRefused() || !real) {
        errno = EPERM;
        return -1;
    }
    return real(fromFolder, existing, toFolder, name, flags);
}
