#include "launcher/staging.h"

#include "launcher/applyguard.h"
#include "launcher/crypto.h"
#include "launcher/https.h"
#include "launcher/log.h"
#include "launcher/names.h"
#include "launcher/paths.h"
#include "launcher/state.h"
#include "launcher/ui.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatText(const char* format, ...)
{
    char buffer[192];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

int32_t scaled(uint64_t done, uint64_t total, uint64_t scale)
{
    return static_cast<int32_t>(static_cast<unsigned __int128>(done) * scale / total);
}

void removeStaging(const fs::path& staging)
{
    std::error_code ec;
    fs::remove_all(staging, ec);
}

// A further name for a live file, with its data on disk as a copy's would be.
bool linkDurably(const fs::path& existing, const fs::path& name)
{
    if (!linkToFreshName(existing, name))
        return false;
    const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    const bool ok = fd >= 0 && ::fdatasync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!ok)
        ::unlink(name.c_str());
    return ok;
}

// The backup of a live file at backup, made under folder's one temporary name:
// a second name, or with mayCopy a copy where none can be given.
bool backUp(const fs::path& live, const fs::path& folder, const fs::path& backup, bool mayCopy)
{
    if (folder.empty())
        return false;
    createPrivateFolders(backup.parent_path());
    const fs::path tmp = folder / "partial-copy";
    const bool made = (linkDurably(live, tmp) || (mayCopy && copyFileDurably(live, tmp)))
        && ::rename(tmp.c_str(), backup.c_str()) == 0;
    if (!made) {
        ::unlink(tmp.c_str());
        return false;
    }
    syncFolder(backup.parent_path());
    return true;
}

} // namespace

std::string fileDownloadUrl(const std::string& filesBaseUrl, const std::string& manifestPath)
{
    std::string path = manifestPath;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return filesBaseUrl + percentEncodePath(path);
}

uint64_t entryDownloadLimit(const ManifestEntry& entry)
{
    return static_cast<uint64_t>(entry.hasSize ? entry.size : kMaxEntrySize);
}

bool isProgramFile(const fs::path& relative)
{
    const std::string& s = relative.native();
    return s == kClientProgram || s == kLauncherProgram;
}

fs::path backupFolderFor(const fs::path& clientRoot)
{
    const fs::path base = launcherStateFolder();
    if (base.empty())
        return {};
    return base / "update-backup" / clientFolderKey(clientRoot);
}

void removeBackupFolder(const LauncherOptions& options)
{
    std::error_code ec;
    fs::remove_all(options.clientRoot / kBackupBesideFolder, ec);
    const fs::path folder = backupFolderFor(options.clientRoot);
    if (!folder.empty())
        fs::remove_all(folder, ec);
}

bool copyFileCreatingFolders(const fs::path& source, const fs::path& target)
{
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    return copyFileDurably(source, target);
}

bool replaceFileAtomically(const fs::path& source, const fs::path& target, bool executable)
{
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    fs::path tmp = target;
    tmp += ".tmp";
    const int fd = copyToFreshFile(source, tmp);
    if (fd < 0)
        return false;
    bool ok = !executable || ::fchmod(fd, 0755) == 0;
    ok = ok && installFreshFile(fd, tmp, target);
    if (!ok)
        ::unlink(tmp.c_str());
    ::close(fd);
    return ok;
}

bool restoreFromBackup(const fs::path& backup, const fs::path& target, bool executable)
{
    struct stat kept{}, live{};
    if (::lstat(backup.c_str(), &kept) == 0 && ::lstat(target.c_str(), &live) == 0 && kept.st_dev == live.st_dev
        && kept.st_ino == live.st_ino) {
        // Cut short between the backup and the replacement: the file is in place.
        return !executable || ::chmod(target.c_str(), 0755) == 0;
    }
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    fs::path tmp = target;
    tmp += ".tmp";
    if (!linkToFreshName(backup, tmp))
        return replaceFileAtomically(backup, target, executable);
    const int fd = ::open(tmp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    const bool ok = fd >= 0 && (!executable || ::fchmod(fd, 0755) == 0) && installFreshFile(fd, tmp, target);
    if (!ok)
        ::unlink(tmp.c_str());
    if (fd >= 0)
        ::close(fd);
    return ok;
}

namespace {

// Backups beside the client's files, and the marks of those renamed back.
fs::path besideRoot(const fs::path& clientRoot, const std::string& generation)
{
    return clientRoot / kBackupBesideFolder / generation;
}

fs::path putBackRoot(const fs::path& clientRoot, const std::string& generation)
{
    return clientRoot / kBackupBesideFolder / (generation + ".back");
}

// A backup beside the client's files: a second name where the file system has
// links, else a copy that only a rename puts back. Where no second name can be
// given, the copy goes back by that rename, once its mark is on disk: a
// roll-back cut short and run again finds the mark, not an added file.
bool restoreFromBeside(const fs::path& backup, const fs::path& mark, const fs::path& target, bool executable)
{
    fs::path tmp = target;
    tmp += ".tmp";
    if (linkToFreshName(backup, tmp)) {
        ::unlink(tmp.c_str());
        return restoreFromBackup(backup, target, executable);
    }
    createPrivateFolders(mark.parent_path());
    const int fd = createFreshFile(mark, 0600);
    if (fd < 0 || ::fsync(fd) != 0) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    syncFolder(mark.parent_path());
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    struct stat kept{}, st{};
    if (::lstat(backup.c_str(), &kept) != 0 || !S_ISREG(kept.st_mode)
        || (executable && (kept.st_mode & 0777) != 0755 && ::chmod(backup.c_str(), 0755) != 0)
        || (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) || ::rename(backup.c_str(), target.c_str()) != 0)
        return false;
    syncFolder(target.parent_path());
    return true;
}

// A file the update added has no backup: rolling back removes it, and the
// folders it alone needed.
bool removeAddedFile(const fs::path& root, const fs::path& target)
{
    if (::unlink(target.c_str()) != 0 && errno != ENOENT)
        return false;
    fs::path folder = target.parent_path();
    while (folder != root && isInsideRoot(root, folder) && ::rmdir(folder.c_str()) == 0)
        folder = folder.parent_path();
    syncFolder(folder);
    return true;
}

} // namespace

bool restoreFilesFrom(const std::string& generation, const LauncherOptions& options,
                      const std::vector<ManifestEntry>& applied)
{
    const fs::path folder = backupFolderFor(options.clientRoot);
    const fs::path backupRoot = folder.empty() ? fs::path() : folder / generation;
    const fs::path beside = besideRoot(options.clientRoot, generation);
    const fs::path putBack = putBackRoot(options.clientRoot, generation);
    bool ok = true;
    for (const ManifestEntry& entry : applied) {
        const fs::path backup = backupRoot / entry.widePath;
        const fs::path target = options.clientRoot / entry.widePath;
        const bool executable = isProgramFile(entry.widePath);
        if (!backupRoot.empty() && existsOrThrow(backup)) {
            ok = restoreFromBackup(backup, target, executable) && ok;
        } else if (existsOrThrow(beside / entry.widePath)) {
            ok = restoreFromBeside(beside / entry.widePath, putBack / entry.widePath, target, executable) && ok;
        } else if (!existsOrThrow(putBack / entry.widePath) && !removeAddedFile(options.clientRoot, target)) {
            ok = false;
        }
    }
    return ok;
}

int stageAndApplyUpdate(const LauncherOptions& options, const UpdateManifest& manifest,
                        const std::vector<ManifestEntry>& entries, RunEnd* runEnd)
{
    const fs::path staging = options.clientRoot / kStagingFolder;
    const fs::path backupFolder = backupFolderFor(options.clientRoot);
    const std::string generation = std::to_string(manifest.generation);
    const fs::path backupRoot = backupFolder / generation;
    std::error_code ec;
    fs::remove_all(staging, ec);
    fs::create_directories(staging, ec);

    uint64_t total = 0;
    for (const ManifestEntry& entry : entries)
        total += static_cast<uint64_t>(entry.size);
    uint64_t done = 0;
    const uint64_t scale = total < 2000000000ull ? total : 2000000000ull;
    auto percent = [&] { return total == 0 ? 0 : static_cast<int>(static_cast<unsigned __int128>(done) * 100 / total); };

    // Staging: every file fetched and proved before any live file changes.
    const size_t count = entries.size();
    for (size_t n = 1; n <= count; ++n) {
        const ManifestEntry& entry = entries[n - 1];
        if (closeRequested.load()) {
            removeStaging(staging);
            return StagingFetchFailed;
        }
        setUiStatus(formatText("Downloading... %d%%", percent()),
                    formatText("Arquivo %zu de %zu  (%.1f MB / %.1f MB)", n, count, done / 1048576.0, total / 1048576.0));
        if (total == 0)
            setUiProgress(0, 1);
        else
            setUiProgress(scaled(done, total, scale), static_cast<int32_t>(scale));

        const fs::path staged = staging / entry.widePath;
        if (!isInsideRoot(staging, staged)) {
            logError("path traversal no staging: " + entry.path);
            removeStaging(staging);
            return StagingOutsideFolder;
        }

        bool fetched;
        if (options.localUpdateTest) {
            const fs::path filesRoot = options.localUpdateRoot / "files";
            const fs::path source = filesRoot / entry.widePath;
            if (!existsOrThrow(source) || !isInsideRoot(filesRoot, source)) {
                logError("arquivo ausente no UpdateServer: " + entry.path);
                removeStaging(staging);
                return StagingLocalSourceMissing;
            }
            fetched = copyFileCreatingFolders(source, staged);
        } else {
            const std::string address = fileDownloadUrl(options.filesBaseUrl, entry.path);
            std::string error;
            fs::create_directories(staged.parent_path(), ec);
            fetched = httpsGet(address, nullptr, &staged, error, entryDownloadLimit(entry));
            if (!fetched) {
                logError("download HTTPS falhou " + entry.path + ": " + error);
                if (error == kHttpsTooLarge) {
                    removeStaging(staging);
                    return StagingBadFile; // longer than the manifest allows
                }
            }
        }
        if (!fetched) {
            removeStaging(staging);
            return StagingFetchFailed;
        }

        const std::string hash = sha256File(staged);
        bool good = hash == entry.sha256;
        if (good && entry.hasSize) {
            const uintmax_t size = fs::file_size(staged, ec);
            if (!ec)
                good = size == static_cast<uintmax_t>(entry.size);
        }
        if (!good) {
            logError("SHA-256/tamanho invalido no staging: " + entry.path + " got=" + hash);
            removeStaging(staging);
            return StagingBadFile;
        }
        logLine("INFO", "STAGING_OK " + entry.path + " sha256=" + hash);
        done += static_cast<uint64_t>(entry.size);
        if (total == 0) {
            setUiProgress(1, 1);
            setUiStatus("Downloading... 100%", "");
        } else {
            setUiProgress(scaled(done, total, scale), static_cast<int32_t>(scale));
            setUiStatus(formatText("Downloading... %d%%", percent()), "");
        }
    }

    // Apply: back up, replace, re-hash; the journal lets a crash be rolled back.
    beginApply();
    setUiStatus("Finalizing...", "");
    setUiProgress(1, 1);
    std::vector<ManifestEntry> applied;
    ApplyJournal ownJournal;
    ApplyJournal& journal = runEnd ? runEnd->journal : ownJournal;
    int failure = StagingOk;
    bool restored = true;
    try {
        if ((!entries.empty() || runEnd) && (backupFolder.empty() || !journal.open(backupFolder, manifest.generation))) {
            logError("falha no backup: journal de apply");
            failure = StagingBackupFailed;
        }
        for (size_t i = 0; failure == StagingOk && i < entries.size(); ++i) {
            const ManifestEntry& entry = entries[i];
            if (options.simulateApplyFail && i == 1) {
                logError("SIMULACAO: falha de apply apos o primeiro arquivo");
                failure = StagingSimulatedFailure;
                break;
            }
            const fs::path target = options.clientRoot / entry.widePath;
            const fs::path staged = staging / entry.widePath;
            if (existsOrThrow(target)) {
                // The live file is never written in place (its replacement is a fresh
                // file renamed over it), so a second name for it is a backup that
                // writes no data: it needs no room and no file-size limit can fail
                // it. Where the state folder is on another file system or links are
                // refused, the backup goes beside the client's files: a second name
                // there, or a copy, which the roll-back renames back without writing.
                // The backup is complete before its name exists, so a restore never
                // reads half a file; it is made under one name outside the mirrored
                // tree. A backup that fails stops the apply before its file changes.
                if (!backUp(target, backupFolder, backupRoot / entry.widePath, false)
                    && !backUp(target, options.clientRoot / kBackupBesideFolder,
                               besideRoot(options.clientRoot, generation) / entry.widePath, true)) {
                    logError("falha no backup: " + entry.path);
                    failure = StagingBackupFailed;
                    break;
                }
                logLine("INFO", "BACKUP " + entry.path);
            }
            if (!journal.record(entry.widePath)) {
                logError("falha no backup: " + entry.path);
                failure = StagingBackupFailed;
                break;
            }
            if (!replaceFileAtomically(staged, target, isProgramFile(entry.widePath))) {
                logError("falha no apply: " + entry.path);
                failure = StagingApplyFailed;
                break;
            }
            applied.push_back(entry);
            if (sha256File(target) != entry.sha256) {
                logError("hash final invalido: " + entry.path);
                failure = StagingFinalHashFailed;
                break;
            }
            logLine("INFO", "APPLY_OK " + entry.path);
        }
        // The commit point: from here on a crash is completed, not rolled back.
        if (failure == StagingOk && runEnd && !journal.commit(runEnd->commit)) {
            logError("falha no backup: journal de apply");
            failure = StagingBackupFailed;
        }
        if (failure != StagingOk)
            restored = restoreFilesFrom(generation, options, applied);
    } catch (...) {
        endApply();
        throw;
    }

    if (restored && (failure != StagingOk || !runEnd)) {
        journal.remove();
        removeBackupFolder(options);
    } else if (!restored) {
        // The user's files live only in the backup now: keep it and its journal so
        // the next start tries the roll-back again.
        journal.close();
        logError("falha ao restaurar o backup; mantido para a proxima execucao");
    }
    removeStaging(staging);
    if (failure != StagingOk)
        return failure;
    if (!runEnd)
        endApply();
    logLine("INFO", "UPDATE_OK arquivos=" + std::to_string(applied.size()));
    return StagingOk;
}
