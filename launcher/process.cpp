#include "launcher/process.h"

#include <cerrno>
#include <cstdlib>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Written once before any thread starts: the signals the launcher ignores of
// its own accord, which the programs it starts get at their default action.
sigset_t g_defaultForChildren;
bool g_anyDefaultForChildren = false;

} // namespace

void ignoreWriteSignals()
{
    sigemptyset(&g_defaultForChildren);
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (const int signo : {SIGPIPE, SIGXFSZ}) {
        struct sigaction previous{};
        if (sigaction(signo, &ignore, &previous) == 0
            && ((previous.sa_flags & SA_SIGINFO) != 0 || previous.sa_handler != SIG_IGN)) {
            sigaddset(&g_defaultForChildren, signo);
            g_anyDefaultForChildren = true;
        }
    }
}

int spawnProcess(const fs::path& program, const std::vector<std::string>& argv, const fs::path& workDir, bool detach)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    int rc = posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    short flags = POSIX_SPAWN_SETSIGMASK;
    // An ignored action is inherited; the launcher's own ignoring of SIGPIPE
    // and SIGXFSZ is not.
    if (g_anyDefaultForChildren) {
        posix_spawnattr_setsigdefault(&attr, &g_defaultForChildren);
        flags |= POSIX_SPAWN_SETSIGDEF;
    }
    if (detach)
        flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attr, flags);

    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (rc == 0)
        rc = posix_spawn(&pid, program.c_str(), &actions, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return rc;
}

bool isProgramRunning(const fs::path& program)
{
    std::error_code ec;
    const std::string wanted = fs::weakly_canonical(program, ec).string();
    if (ec)
        return false;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string pid = it->path().filename().string();
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code linkError;
        std::string exe = fs::read_symlink(it->path() / "exe", linkError).string();
        if (linkError)
            continue; // a kernel thread, or a process of another user
        constexpr std::string_view deleted = " (deleted)";
        if (exe.size() > deleted.size() && exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0)
            exe.resize(exe.size() - deleted.size());
        if (exe == wanted)
            return true;
    }
    return false;
}

void waitForProcessExit(int pid, int timeoutMs)
{
    if (pid <= 0)
        return;
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return;
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, timeoutMs) < 0 && errno == EINTR) {
    }
    ::close(fd);
}
