#include "launcher/selfupdate.h"

#include "launcher/crypto.h"
#include "launcher/https.h"
#include "launcher/log.h"
#include "launcher/paths.h"
#include "launcher/process.h"
#include "launcher/staging.h"
#include "launcher/state.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path newLauncherPath(const fs::path& root) { return root / (std::string(kLauncherProgram) + ".new"); }
fs::path oldLauncherPath(const fs::path& root) { return root / (std::string(kLauncherProgram) + ".bak"); }

void removeQuietly(const fs::path& path)
{
    std::error_code ec;
    fs::remove(path, ec);
}

} // namespace

void removeSelfUpdateLeftovers(const fs::path& clientRoot)
{
    removeQuietly(newLauncherPath(clientRoot));
    removeQuietly(oldLauncherPath(clientRoot));
}

std::vector<std::string> forwardedOptions(const LauncherOptions& options)
{
    std::vector<std::string> args;
    if (options.skipLaunch)
        args.push_back("--skip-launch");
    if (!options.logFile.empty()) {
        // The next processes run in the client folder: a relative log path must not move.
        std::error_code ec;
        const fs::path absolute = fs::absolute(options.logFile, ec);
        args.push_back("--log-file");
        args.push_back((ec ? options.logFile : absolute).string());
    }
    if (options.localUpdateTest && !options.localUpdateRoot.empty()) {
        args.push_back("--local-update-test");
        args.push_back(options.localUpdateRoot.string());
    }
    return args;
}

int selfUpdateLauncher(const LauncherOptions& options, const ManifestEntry& entry)
{
    const fs::path newFile = newLauncherPath(options.clientRoot);
    removeQuietly(newFile);

    if (options.localUpdateTest) {
        const fs::path filesRoot = options.localUpdateRoot / "files";
        const fs::path source = filesRoot / entry.widePath;
        const bool ok = existsOrThrow(source) && isInsideRoot(filesRoot, source) && copyFileDurably(source, newFile);
        if (!ok) {
            logError("self-update: novo launcher ausente no UpdateServer local");
            removeQuietly(newFile);
            return 1;
        }
    } else {
        const std::string address = fileDownloadUrl(options.filesBaseUrl, entry.path);
        std::string error;
        if (!httpsGet(address, nullptr, &newFile, error, entryDownloadLimit(entry))) {
            removeQuietly(newFile);
            if (error == kHttpsTooLarge) {
                logError("self-update: tamanho do novo launcher invalido");
                return 2;
            }
            logError("self-update: download do novo launcher falhou: " + error);
            return 1;
        }
    }

    const std::string digest = sha256File(newFile);
    if (digest != entry.sha256) {
        logError("self-update: SHA-256 do novo launcher invalido got=" + digest + " esperado=" + entry.sha256);
        removeQuietly(newFile);
        return 2;
    }
    std::error_code ec;
    const uintmax_t size = fs::file_size(newFile, ec);
    if (entry.hasSize && !ec && size != static_cast<uintmax_t>(entry.size)) {
        logError("self-update: tamanho do novo launcher invalido");
        removeQuietly(newFile);
        return 2;
    }
    ::chmod(newFile.c_str(), 0755);
    logLine("INFO", "self-update: novo launcher validado (" + digest + ")");

    std::vector<std::string> argv = {newFile.string(), "--finalize-self-update", options.clientRoot.string(),
                                     std::to_string(::getpid())};
    for (std::string& a : forwardedOptions(options))
        argv.push_back(std::move(a));
    const int rc = spawnProcess(newFile, argv, options.clientRoot, true);
    if (rc != 0) {
        logError("self-update: falha ao iniciar o finalizador (" + std::to_string(rc) + ")");
        removeQuietly(newFile);
        return 3;
    }
    logLine("INFO", "self-update: finalizador iniciado; esta instancia vai encerrar");
    return 0;
}

int runSelfUpdateFinalizer(const LauncherOptions& options)
{
    if (!options.logFile.empty())
        openLauncherLog(options.logFile);
    logLine("INFO", "finalizer: pid=" + std::to_string(::getpid()) + " parentPid=" + std::to_string(options.parentPid)
                        + " root=" + options.clientRoot.string());

    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    const fs::path target = options.clientRoot / kLauncherProgram;

    if (options.parentPid != 0)
        waitForProcessExit(options.parentPid, 30000);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));

    int lastError = ec ? ec.value() : 0;
    bool moved = false;
    for (int attempt = 0; !ec && attempt < 40; ++attempt) {
        if (::rename(self.c_str(), target.c_str()) == 0) {
            moved = true;
            break;
        }
        lastError = errno;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    if (!moved) {
        logError("finalizer: nao consegui substituir " + std::string(kLauncherProgram) + " (" + std::to_string(lastError)
                 + ")");
        return 12;
    }
    syncFolder(target.parent_path());
    logLine("INFO", "finalizer: " + std::string(kLauncherProgram) + " substituido pelo novo binario");
    removeQuietly(newLauncherPath(options.clientRoot));
    removeQuietly(oldLauncherPath(options.clientRoot));

    std::vector<std::string> argv = {target.string()};
    for (std::string& a : forwardedOptions(options))
        argv.push_back(std::move(a));
    const int rc = spawnProcess(target, argv, options.clientRoot, false);
    if (rc != 0) {
        logError("finalizer: falha ao reiniciar o launcher novo (" + std::to_string(rc) + ")");
        return 14;
    }
    logLine("INFO", "finalizer: launcher novo iniciado");
    return 0;
}
