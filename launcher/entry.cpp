#include "launcher/entry.h"

#include "launcher/log.h"
#include "launcher/options.h"
#include "launcher/process.h"
#include "launcher/selfupdate.h"
#include "launcher/ui.h"
#include "launcher/updaterun.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

enum class Instance { Only, Other, Unknown };

// One launcher per login session: an exclusive flock on a file in the runtime
// folder, held until the process ends (close-on-exec, so the client never holds it).
Instance takeSingleInstanceLock()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || *runtime != '/')
        return Instance::Unknown;
    const fs::path lockPath = fs::path(runtime) / "DornavelLauncher.lock";
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return Instance::Unknown;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? Instance::Other : Instance::Unknown;
    }
    return Instance::Only; // the descriptor stays open for the life of the process
}

void makeWeaklyCanonical(fs::path& path)
{
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(path, ec);
    if (!ec && !canonical.empty()) {
        // "/a/b/" and "/a/b" name one folder; the backup folder's name hashes the text.
        std::string text = canonical.native();
        while (text.size() > 1 && text.back() == '/')
            text.pop_back();
        path = text;
    }
}

} // namespace

int launcherMain(int argc, char** argv)
{
    // Before any thread starts: a log line to an output whose reader has gone, or
    // a write past the file-size limit, fails as a write, and the run goes on.
    ignoreWriteSignals();
    std::setlocale(LC_ALL, "C");
    LauncherOptions options = parseLauncherOptions(argc, argv);

    if (options.finalizeSelfUpdate) {
        makeWeaklyCanonical(options.clientRoot);
        return runSelfUpdateFinalizer(options);
    }

    if (takeSingleInstanceLock() == Instance::Other) {
        if (!raiseExistingLauncherWindow())
            std::fputs("O Dornavel Launcher ja esta em execucao.\n", stderr);
        return 0;
    }

    makeWeaklyCanonical(options.clientRoot);
    if (options.clientRoot.empty()) {
        if (!options.logFile.empty())
            openLauncherLog(options.logFile);
        logError("clientRoot invalido");
        return 24;
    }
    if (options.localUpdateTest)
        makeWeaklyCanonical(options.localUpdateRoot);
    if (!options.logFile.empty())
        openLauncherLog(options.logFile);
    launcherOptions() = options;

    if (options.skipLaunch) {
        try {
            return UpdateRun(launcherOptions());
        } catch (const std::exception& e) {
            logError(std::string("excecao: ") + e.what());
            return 99;
        }
    }

    // With a window the run goes to a worker; without one (no display) it runs here.
    if (createLauncherWindow()) {
        std::thread worker(updateThreadMain);
        runLauncherWindowLoop();
        worker.join();
        if (launcherDisplayLost())
            return 1;
    } else {
        updateThreadMain();
    }
    return launcherExitCode.load();
}
