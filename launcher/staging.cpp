#include "launcher/staging.h"

#include "launcher/crypto.h"
#include "launcher/https.h"
#include "launcher/log.h"
#include "launcher/paths.h"
#include "launcher/state.h"
#include "launcher/ui.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kJournalName = "apply-journal";
constexpr const char* kJournalMagic = "dornavel-apply-journal 1\n";

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Creates the folders of path with mode 0700 (for the private backup tree).
void createPrivateFolders(const fs::path& path)
{
    fs::path current;
    for (const fs::path& part : path) {
        current /= part;
        if (::mkdir(current.c_str(), 0700) != 0 && errno != EEXIST)
            return;
    }
}

fs::path stateHome()
{
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        if (const passwd* pw = ::getpwuid(::getuid()))
            home = pw->pw_dir;
    }
    if (!home || !*home)
        return {};
    return fs::path(home) / ".local" / "state";
}

// The apply journal: a header, the generation, then one record per file about to
// be replaced (its relative path and a NUL), each synced before the file is touched.
class ApplyJournal
{
public:
    bool open(const fs::path& folder, int32_t generation)
    {
        createPrivateFolders(folder);
        m_path = folder / kJournalName;
        m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (m_fd < 0)
            return false;
        const std::string header = std::string(kJournalMagic) + std::to_string(generation) + "\n";
        if (!writeAll(m_fd, header.data(), header.size()) || ::fdatasync(m_fd) != 0)
            return false;
        syncFolder(folder);
        return true;
    }

    bool record(const fs::path& relative)
    {
        const std::string& s = relative.native();
        return m_fd >= 0 && writeAll(m_fd, s.c_str(), s.size() + 1) && ::fdatasync(m_fd) == 0;
    }

    // The commit point: once the journal is gone, nothing is rolled back.
    void remove()
    {
        close();
        if (!m_path.empty()) {
            ::unlink(m_path.c_str());
            syncFolder(m_path.parent_path());
        }
    }

    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    ~ApplyJournal() { close(); }

private:
    fs::path m_path;
    int m_fd = -1;
};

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

} // namespace

std::string fileDownloadUrl(const std::string& filesBaseUrl, const std::string& manifestPath)
{
    std::string path = manifestPath;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return filesBaseUrl + percentEncodePath(path);
}

bool isProgramFile(const fs::path& relative)
{
    const std::string& s = relative.native();
    return s == kClientProgram || s == kLauncherProgram;
}

bool copyFileDurably(const fs::path& source, const fs::path& target)
{
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st{};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    const mode_t mode = st.st_mode & 0777;
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = ::fchmod(out, mode) == 0;
    std::vector<char> buffer(262144);
    while (ok) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        ok = writeAll(out, buffer.data(), static_cast<size_t>(n));
    }
    ok = ok && ::fsync(out) == 0;
    ok = (::close(out) == 0) && ok;
    ::close(in);
    return ok;
}

fs::path backupFolderFor(const fs::path& clientRoot)
{
    uint64_t hash = 14695981039346656037ull;
    for (const char c : clientRoot.native()) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char name[17];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
    const fs::path base = stateHome();
    if (base.empty())
        return {};
    return base / "Dornavel" / "update-backup" / name;
}

void removeBackupFolder(const LauncherOptions& options)
{
    const fs::path folder = backupFolderFor(options.clientRoot);
    if (folder.empty())
        return;
    std::error_code ec;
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
    if (!copyFileDurably(source, tmp) || (executable && ::chmod(tmp.c_str(), 0755) != 0)) {
        ::unlink(tmp.c_str());
        return false;
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    syncFolder(target.parent_path());
    return true;
}

bool restoreFilesFrom(const fs::path& backupRoot, const LauncherOptions& options,
                      const std::vector<ManifestEntry>& applied)
{
    bool ok = true;
    for (const ManifestEntry& entry : applied) {
        const fs::path backup = backupRoot / entry.widePath;
        if (existsOrThrow(backup)) {
            const fs::path target = options.clientRoot / entry.widePath;
            if (!replaceFileAtomically(backup, target, isProgramFile(entry.widePath)))
                ok = false;
        }
    }
    return ok;
}

RecoveryResult recoverInterruptedApply(const LauncherOptions& options)
{
    const fs::path folder = backupFolderFor(options.clientRoot);
    if (folder.empty())
        return RecoveryNone;
    std::string journal;
    if (!readWholeFile(folder / kJournalName, journal))
        return RecoveryNone;
    const std::string_view magic = kJournalMagic;
    const size_t headerEnd = journal.find('\n', magic.size());
    if (journal.compare(0, magic.size(), magic) != 0 || headerEnd == std::string::npos) {
        logError("journal de apply ilegivel; nada restaurado");
        return RecoveryRestored;
    }
    const std::string generation = journal.substr(magic.size(), headerEnd - magic.size());
    logLine("INFO", "apply interrompido encontrado (generation=" + generation + "); restaurando backup");
    const fs::path backupRoot = folder / generation;
    size_t pos = headerEnd + 1;
    std::vector<ManifestEntry> applied;
    while (pos < journal.size()) {
        const size_t end = journal.find('\0', pos);
        if (end == std::string::npos)
            break; // a record cut short: its file was never touched
        ManifestEntry entry;
        entry.path = journal.substr(pos, end - pos);
        entry.widePath = entry.path;
        pos = end + 1;
        if (!isSafeRelativePath(entry.widePath) || !isInsideRoot(options.clientRoot, options.clientRoot / entry.widePath)
            || !isInsideRoot(backupRoot, backupRoot / entry.widePath)) {
            logError("journal: caminho recusado: " + entry.path);
            continue;
        }
        // A replacement cut short leaves its temporary copy beside the target.
        fs::path tmp = options.clientRoot / entry.widePath;
        tmp += ".tmp";
        ::unlink(tmp.c_str());
        applied.push_back(std::move(entry));
    }
    if (!restoreFilesFrom(backupRoot, options, applied)) {
        logError("falha ao restaurar backup do apply interrompido");
        return RecoveryFailed;
    }
    logLine("INFO", "ROLLBACK_OK arquivos=" + std::to_string(applied.size()));
    return RecoveryRestored;
}

int stageAndApplyUpdate(const LauncherOptions& options, const UpdateManifest& manifest,
                        const std::vector<ManifestEntry>& entries)
{
    const fs::path staging = options.clientRoot / kStagingFolder;
    const fs::path backupFolder = backupFolderFor(options.clientRoot);
    const fs::path backupRoot = backupFolder / std::to_string(manifest.generation);
    std::error_code ec;
    fs::remove_all(staging, ec);
    fs::create_directories(staging, ec);
    applyInProgress.exchange(0);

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
            fetched = httpsGet(address, nullptr, &staged, error);
            if (!fetched)
                logError("download HTTPS falhou " + entry.path + ": " + error);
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
    applyInProgress.exchange(1);
    setUiStatus("Finalizing...", "");
    setUiProgress(1, 1);
    std::vector<ManifestEntry> applied;
    ApplyJournal journal;
    int failure = StagingOk;
    bool restored = true;
    try {
        if (!entries.empty() && (backupFolder.empty() || !journal.open(backupFolder, manifest.generation))) {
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
                const fs::path backup = backupRoot / entry.widePath;
                createPrivateFolders(backup.parent_path());
                // The backup is complete before its name exists, so a restore never reads
                // half a file; the copy goes through one name outside the mirrored tree.
                const fs::path backupTmp = backupFolder / "partial-copy";
                const bool copied = copyFileDurably(target, backupTmp) && ::rename(backupTmp.c_str(), backup.c_str()) == 0;
                if (!copied) {
                    ::unlink(backupTmp.c_str());
                    logError("falha no backup: " + entry.path);
                    failure = StagingBackupFailed;
                    break;
                }
                syncFolder(backup.parent_path());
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
        if (failure != StagingOk)
            restored = restoreFilesFrom(backupRoot, options, applied);
    } catch (...) {
        applyInProgress.exchange(0);
        throw;
    }

    if (restored) {
        journal.remove();
        removeBackupFolder(options);
    } else {
        // The user's files live only in the backup now: keep it and its journal so
        // the next start tries the roll-back again.
        journal.close();
        logError("falha ao restaurar o backup; mantido para a proxima execucao");
    }
    removeStaging(staging);
    if (failure != StagingOk)
        return failure;
    applyInProgress.exchange(0);
    logLine("INFO", "UPDATE_OK arquivos=" + std::to_string(applied.size()));
    return StagingOk;
}
