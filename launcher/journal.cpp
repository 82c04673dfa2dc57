#include "launcher/journal.h"

#include "launcher/anchor.h"
#include "launcher/log.h"
#include "launcher/paths.h"
#include "launcher/prune.h"
#include "launcher/staging.h"

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kJournalName = "apply-journal";
constexpr std::string_view kJournalMagic = "dornavel-apply-journal 1\n";
// Record names that no relative path can be (they begin with a separator).
constexpr std::string_view kCommitRecord = "/commit";
constexpr std::string_view kEndRecord = "/end";

std::string sized(const std::string& text) { return std::to_string(text.size()) + "\n" + text; }

// Reads "<length>\n<bytes>" at pos; false when cut short.
bool takeSized(std::string_view data, size_t& pos, std::string& out)
{
    const size_t eol = data.find('\n', pos);
    if (eol == std::string_view::npos || eol == pos || eol - pos > 12)
        return false;
    size_t length = 0;
    for (size_t i = pos; i < eol; ++i) {
        if (data[i] < '0' || data[i] > '9')
            return false;
        length = length * 10 + static_cast<size_t>(data[i] - '0');
    }
    if (data.size() - (eol + 1) < length)
        return false;
    out.assign(data.substr(eol + 1, length));
    pos = eol + 1 + length;
    return true;
}

// The commit record after "/commit\0"; false when it was cut short by the crash.
bool parseCommit(std::string_view data, size_t pos, JournalCommit& commit)
{
    if (data.size() < pos + 2 || (data[pos] != '0' && data[pos] != '1') || data[pos + 1] != '\n')
        return false;
    commit.writeState = data[pos] == '1';
    pos += 2;
    std::string next, previous;
    if (!takeSized(data, pos, next) || !takeSized(data, pos, previous))
        return false;
    if (data.substr(pos) != std::string(kEndRecord) + '\0')
        return false;
    commit.next = parseUpdateState(next);
    commit.previousFiles = parseUpdateState(previous).files;
    return true;
}

UpdateManifest manifestOfState(const UpdateState& state)
{
    UpdateManifest manifest;
    manifest.generation = state.generation;
    manifest.minimumGeneration = state.minimumGeneration;
    manifest.files.reserve(state.files.size());
    for (const std::string& path : state.files) {
        ManifestEntry entry;
        entry.path = path;
        entry.widePath = toRelativeWidePath(path);
        manifest.files.push_back(std::move(entry));
    }
    return manifest;
}

} // namespace

bool ApplyJournal::open(const fs::path& folder, int32_t generation)
{
    close();
    createPrivateFolders(folder);
    m_path = folder / kJournalName;
    m_fd = createFreshFile(m_path, 0600);
    if (m_fd < 0)
        return false;
    const std::string header = std::string(kJournalMagic) + std::to_string(generation) + "\n";
    if (!writeAll(m_fd, header.data(), header.size()) || ::fdatasync(m_fd) != 0) {
        remove();
        return false;
    }
    syncFolder(folder);
    return true;
}

bool ApplyJournal::record(const fs::path& relative)
{
    const std::string& s = relative.native();
    return m_fd >= 0 && writeAll(m_fd, s.c_str(), s.size() + 1) && ::fdatasync(m_fd) == 0;
}

bool ApplyJournal::commit(const JournalCommit& commit)
{
    UpdateState previous;
    previous.files = commit.previousFiles;
    std::string record = std::string(kCommitRecord) + '\0' + (commit.writeState ? "1\n" : "0\n");
    record += sized(formatUpdateState(commit.next)) + sized(formatUpdateState(previous));
    record += std::string(kEndRecord) + '\0';
    return m_fd >= 0 && writeAll(m_fd, record.data(), record.size()) && ::fdatasync(m_fd) == 0;
}

void ApplyJournal::remove()
{
    close();
    if (!m_path.empty()) {
        ::unlink(m_path.c_str());
        syncFolder(m_path.parent_path());
    }
}

void ApplyJournal::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void finishCommittedRun(const LauncherOptions& options, const JournalCommit& commit)
{
    const fs::path& root = options.clientRoot;
    pruneRemovedFiles(root, commit.previousFiles, manifestOfState(commit.next));
    if (commit.writeState) {
        const fs::path statePath = updateStatePath(root);
        if (!isInsideRoot(root, statePath) || !writeUpdateState(statePath, commit.next))
            logError("falha ao gravar " + statePath.string());
    }
    if (!raiseAnchor(root, commit.next.generation, commit.next.minimumGeneration))
        logError("falha ao gravar a ancora de generation");
}

RecoveryResult recoverInterruptedApply(const LauncherOptions& options)
{
    const fs::path folder = backupFolderFor(options.clientRoot);
    if (folder.empty())
        return RecoveryNone;
    std::string journal;
    if (!readWholeFile(folder / kJournalName, journal))
        return RecoveryNone;
    const size_t headerEnd = journal.find('\n', kJournalMagic.size());
    if (journal.compare(0, kJournalMagic.size(), kJournalMagic) != 0 || headerEnd == std::string::npos) {
        logError("journal de apply ilegivel; nada restaurado");
        return RecoveryRestored;
    }
    const std::string generation = journal.substr(kJournalMagic.size(), headerEnd - kJournalMagic.size());
    const fs::path backupRoot = folder / generation;
    size_t pos = headerEnd + 1;
    std::vector<ManifestEntry> applied;
    bool committed = false;
    JournalCommit commit;
    while (pos < journal.size()) {
        const size_t end = journal.find('\0', pos);
        if (end == std::string::npos)
            break; // a record cut short: its file was never touched
        ManifestEntry entry;
        entry.path = journal.substr(pos, end - pos);
        pos = end + 1;
        if (entry.path == kCommitRecord) {
            committed = parseCommit(journal, pos, commit);
            break;
        }
        entry.widePath = entry.path;
        if (!isSafeRelativePath(entry.widePath) || !isInsideRoot(options.clientRoot, options.clientRoot / entry.widePath)
            || !isInsideRoot(backupRoot, backupRoot / entry.widePath)) {
            logError("journal: caminho recusado: " + entry.path);
            continue;
        }
        applied.push_back(std::move(entry));
    }

    if (committed) {
        // Every file was in place: the run is completed, never half undone.
        logLine("INFO", "fim de update interrompido encontrado (generation=" + generation + "); concluindo");
        finishCommittedRun(options, commit);
        logLine("INFO", "COMMIT_OK generation=" + generation);
        return RecoveryCompleted;
    }
    logLine("INFO", "apply interrompido encontrado (generation=" + generation + "); restaurando backup");
    for (const ManifestEntry& entry : applied) {
        // A replacement cut short leaves its temporary copy beside the target.
        fs::path tmp = options.clientRoot / entry.widePath;
        tmp += ".tmp";
        ::unlink(tmp.c_str());
    }
    if (!restoreFilesFrom(generation, options, applied)) {
        logError("falha ao restaurar backup do apply interrompido");
        return RecoveryFailed;
    }
    logLine("INFO", "ROLLBACK_OK arquivos=" + std::to_string(applied.size()));
    return RecoveryRestored;
}
