/*
 * Carries out one update run, from undoing an interrupted apply to starting the client or handing
 * over to a new launcher. Control runs straight down: recovery, cleanup, fetching the manifest and
 * its signature, checking them, comparing local files by hash, staging and applying the
 * differences, then recording the state. The manifest is parsed only after its signature has been
 * verified over the raw bytes. The journal in the RunEnd record must outlive the final state
 * write, because the next start relies on it after a crash. A run that stops early returns its own
 * code, usually after setting a status and buttons.
 */
#include "launcher/updaterun.h"

#include "launcher/anchor.h"
#include "launcher/applyguard.h"
#include "launcher/crypto.h"
#include "launcher/https.h"
#include "launcher/journal.h"
#include "launcher/launch.h"
#include "launcher/log.h"
#include "launcher/manifest.h"
#include "launcher/paths.h"
#include "launcher/process.h"
#include "launcher/prune.h"
#include "launcher/selfupdate.h"
#include "launcher/staging.h"
#include "launcher/state.h"
#include "launcher/ui.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Ends the signature and manifest checks that fail: the caller returns 21 or 4 right after it, and
// the installed client is not started.
void refuseCheck(const std::string& logText)
{
    logError(logText);
    setUiStatus("Nao foi possivel validar a atualizacao.", "");
    setUiButtons(true, false, true);
}

bool probeWritable(const fs::path& root)
{
    const fs::path probe = root / kWriteProbe;
    // O_EXCL lets the open succeed only when it creates the file, so nothing that already has this
    // name, a symbolic link included, is opened or changed.
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

// The state file is written only where it belongs: not through a folder that
// leads out of the client folder.
void writeStateFile(const fs::path& root, const UpdateState& state)
{
    const fs::path path = updateStatePath(root);
    if (!isInsideRoot(root, path) || !writeUpdateState(path, state))
        logError("falha ao gravar " + path.string());
}

} // namespace

// "x/y/manifest.json" gives "x/y/manifest.sig"; an address without any slash, such as "m", gives
// "m/manifest.sig".
std::string signatureUrlFor(const std::string& manifestUrl)
{
    const size_t slash = manifestUrl.rfind('/');
    return slash == std::string::npos ? manifestUrl + "/manifest.sig" : manifestUrl.substr(0, slash + 1) + "manifest.sig";
}

uint64_t requiredUpdateSpace(uint64_t totalSize, uint64_t entryCount)
{
    // Two entries of 10 MiB together need 20 + 2 + 32 = 54 MiB, which is 56623104 bytes.
    return 2 * totalSize + entryCount * 1048576ull + 33554432ull;
}

int UpdateRun(const LauncherOptions& options)
{
    const fs::path& root = options.clientRoot;
    const ApplyScope applyScope; // whatever way the run ends, an apply it opened is closed
    logLine("INFO", "clientRoot=" + root.string());
    logLine("INFO", std::string("mode=") + (options.localUpdateTest ? "local" : "https"));
    if (!options.localUpdateTest) {
        // Tested before recovery and cleanup, so this return leaves the client folder untouched. A
        // local run needs neither address.
        if (options.manifestUrl.empty() || options.filesBaseUrl.empty()) {
            logError("URL de teste deve ser https://");
            return 16;
        }
        logLine("INFO", "manifestUrl=" + options.manifestUrl);
        logLine("INFO", "filesBaseUrl=" + options.filesBaseUrl);
    }

    const fs::path statePath = updateStatePath(root);
    std::error_code ec;
    // A crash mid-apply is undone from its backup before anything removes the backup.
    if (recoverInterruptedApply(options) == RecoveryFailed) {
        // Going on would remove the backup that still holds the user's files.
        setUiStatus("Nao foi possivel aplicar a atualizacao.", "");
        setUiButtons(true, false, true);
        return 23;
    }
    // The state and the anchor are read after recovery, so they describe the folder as recovery
    // left it.
    const UpdateState previous = readUpdateState(statePath);
    const GenerationAnchor anchor = readAnchor(root);
    // The larger of the state file's and the anchor's generations holds.
    const UpdateState trusted = trustedState(previous, anchor);
    fs::remove_all(root / kStagingFolder, ec);
    removeBackupFolder(options);
    const fs::path stray = root / "data" / "autopublish-validation.txt";
    // symlink_status looks at the entry itself, and remove does not follow links either, so a
    // symbolic link of this name is removed and its target stays.
    if (fs::exists(fs::symlink_status(stray, ec)) && fs::remove(stray, ec) && !ec)
        logLine("INFO", "removed stray internal file: data/autopublish-validation.txt");
    removeSelfUpdateLeftovers(root);
    cleanStrayFiles(root);

    if (!probeWritable(root)) {
        logError("sem permissao de escrita no client root");
        setUiStatus("O Dornavel nao possui permissao para atualizar esta pasta.", "");
        setUiButtons(false, false, true);
        return 24;
    }
    setUiStatus("Checking for updates...", "");

    std::string manifestBytes, signature;
    if (options.localUpdateTest) {
        // A manifest that cannot be read only means that no update is known, so the installed
        // client may still be launched. Once a manifest is there, a missing signature refuses the
        // run instead. The https branch below makes the same distinction.
        if (!readWholeFile(options.localUpdateRoot / "manifest.json", manifestBytes, kManifestDownloadLimit)) {
            logError("nao foi possivel ler manifesto local");
            return launchClient(options, trusted, true);
        }
        if (!readWholeFile(options.localUpdateRoot / "manifest.sig", signature, kSignatureDownloadLimit)) {
            refuseCheck("manifest.sig ausente");
            return 21;
        }
    } else {
        std::string error;
        if (!httpsGet(options.manifestUrl, &manifestBytes, nullptr, error, kManifestDownloadLimit)) {
            logError("Nao foi possivel verificar atualizacoes: " + error);
            return launchClient(options, trusted, true);
        }
        error.clear();
        if (!httpsGet(signatureUrlFor(options.manifestUrl), &signature, nullptr, error, kSignatureDownloadLimit)) {
            refuseCheck("manifest.sig ausente: " + error);
            return 21;
        }
    }

    // The signature covers the bytes exactly as they were read, so they must reach this check
    // unchanged and before parseManifest sees them.
    if (!verifyManifestSignature(manifestBytes, signature)) {
        refuseCheck("assinatura do manifesto invalida");
        return 21;
    }
    logLine("INFO", "assinatura Ed25519 valida");

    UpdateManifest manifest;
    std::string parseError;
    if (!parseManifest(manifestBytes, manifest, parseError)) {
        refuseCheck("manifesto invalido: " + parseError);
        return 4;
    }
    logLine("INFO", "manifest version=" + manifest.version + " generation=" + std::to_string(manifest.generation)
                        + " minGen=" + std::to_string(manifest.minimumGeneration)
                        + " files=" + std::to_string(manifest.files.size()) + " sha256=" + manifest.manifestSha256);

    // A genuine but older manifest (a replay) never takes the folder back.
    if (trusted.valid && manifest.generation < trusted.generation) {
        // An equal generation is let through: with 7 installed, a manifest of 6 is refused, while
        // one of 7 goes on to the comparisons below.
        refuseCheck("manifesto invalido: generation " + std::to_string(manifest.generation) + " menor que a instalada "
                    + std::to_string(trusted.generation));
        return 4;
    }
    // Remember the newest minimum generation, so that a later offline start can
    // tell that the installed client is no longer allowed. The anchor takes only
    // what the launcher itself applied or a signed manifest said.
    if (previous.valid && manifest.minimumGeneration > previous.minimumGeneration) {
        // Only the minimum generation changes in the copy. Generation, hash and file list still
        // describe the installed manifest, since no file has been updated yet.
        UpdateState raised = previous;
        raised.minimumGeneration = manifest.minimumGeneration;
        writeStateFile(root, raised);
    }
    if (manifest.minimumGeneration > (anchor.present ? anchor.minimumGeneration : 1))
        raiseAnchor(root, anchor.present ? anchor.generation : -1, manifest.minimumGeneration);

    // Both the generation and the manifest hash must match, so a manifest reissued under the same
    // generation with other content is still scanned. The comparison uses the state file's record,
    // as the hash is stored there. fullScan forces the hashing in any case.
    if (!options.fullScan && previous.valid && previous.generation == manifest.generation
        && previous.manifestSha256 == manifest.manifestSha256) {
        logLine("INFO", "generation inalterada; skip hash completo");
        // The pair is the signed manifest's: an anchor missing so far is made.
        raiseAnchor(root, manifest.generation, manifest.minimumGeneration);
        setUiStatus("Client is up to date", "");
        setUiProgress(1, 1);
        return launchClient(options, trusted, false);
    }

    std::vector<ManifestEntry> updates;
    ManifestEntry launcherEntry;
    bool launcherSelfUpdate = false;
    size_t identical = 0;
    for (const ManifestEntry& entry : manifest.files) {
        if (closeRequested.load() != 0)
            return 8; // closed while hashing: nothing was changed
        const fs::path local = root / entry.widePath;
        if (!isInsideRoot(root, local)) {
            logError("path traversal bloqueado: " + entry.path);
            return 5;
        }
        const bool exists = existsOrThrow(local);
        if (exists) {
            const std::string digest = sha256File(local);
            // An empty digest means that the file could not be hashed. The run stops rather than
            // treating the file as different and replacing it.
            if (digest.empty()) {
                logError("falha ao hashear local: " + entry.path);
                return 6;
            }
            if (digest == entry.sha256) {
                ++identical;
                continue;
            }
        }
        // The launcher's own program is kept out of the ordinary updates, because
        // selfUpdateLauncher replaces it after the other files are in place. It only gets here
        // when it is missing or its hash differs.
        if (entry.widePath.native() == kLauncherProgram) {
            logLine("INFO", "DIFERENTE (launcher/self-update) " + entry.path);
            launcherEntry = entry;
            launcherSelfUpdate = true;
        } else {
            logLine("INFO", (exists ? "DIFERENTE " : "NOVO ") + entry.path);
            updates.push_back(entry);
        }
    }
    logLine("INFO", "identicos=" + std::to_string(identical) + " paraAtualizar=" + std::to_string(updates.size())
                        + " launcherSelfUpdate=" + (launcherSelfUpdate ? "1" : "0"));

    if (!updates.empty()) {
        uint64_t total = 0;
        bool clientListed = false;
        for (const ManifestEntry& entry : updates) {
            total += static_cast<uint64_t>(entry.size);
            clientListed = clientListed || entry.widePath.native() == kClientProgram;
        }
        struct statvfs vfs{};
        // If the free space cannot be read, the check is skipped and the run goes on. f_bavail
        // counts the blocks open to unprivileged users, in units of f_frsize.
        if (::statvfs(root.c_str(), &vfs) == 0) {
            const uint64_t available = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
            if (available < requiredUpdateSpace(total, updates.size())) {
                setUiStatus("Espaco em disco insuficiente para atualizar o Dornavel.", "");
                setUiButtons(false, false, true);
                return 25;
            }
        }
        // A running client blocks the run only when its own program is among the changed files.
        // RETRY lets the player close it and go on from the same window.
        if (clientListed && isProgramRunning(root / kClientProgram)) {
            setUiStatus("Feche o Dornavel para concluir a atualizacao.", "");
            setUiButtons(true, false, true);
            return 26;
        }
    }

    // From the first replaced file to the state write the journal covers the run:
    // a crash in between is rolled back or completed at the next start.
    RunEnd end;
    // The commit record is filled before staging starts, because stageAndApplyUpdate receives it
    // through the pointer to end.
    end.commit.next = stateOfManifest(manifest);
    end.commit.writeState = !launcherSelfUpdate;
    end.commit.previousFiles = previous.files;
    if (!updates.empty()) {
        setUiStatus("Updating...", "");
        const int staged = stageAndApplyUpdate(options, manifest, updates, &end);
        if (staged != StagingOk) {
            // The apply is closed before any status is shown, so that a window close which was
            // held back can go ahead. Of these failures only a failed download offers RETRY.
            endApply();
            if (staged == StagingBadFile) {
                setUiStatus("Um arquivo da atualizacao esta corrompido.", "");
                setUiButtons(false, false, true);
                return 22;
            }
            if (staged == StagingFetchFailed) {
                setUiStatus("Nao foi possivel conectar ao servidor de atualizacoes.", "");
                setUiButtons(true, false, true);
                return 20;
            }
            setUiStatus("Nao foi possivel aplicar a atualizacao.", "");
            setUiButtons(false, false, true);
            return 23;
        }
    } else {
        const fs::path backupFolder = backupFolderFor(root);
        beginApply();
        // With no file to replace, the journal is still opened and committed, so that
        // finishCommittedRun has the same cover as after a real apply. The conditions run in this
        // order: folder, open, commit.
        if (backupFolder.empty() || !end.journal.open(backupFolder, manifest.generation) || !end.journal.commit(end.commit)) {
            logError("falha no backup: journal de apply");
            end.journal.remove();
            endApply();
            setUiStatus("Nao foi possivel aplicar a atualizacao.", "");
            setUiButtons(false, false, true);
            return 23;
        }
    }
    setUiStatus("Client is up to date", "");
    setUiProgress(1, 1);
    // The order matters: the journal goes only after the commit is finished, and the backup only
    // after the journal. A crash in between thus still finds what the next start needs to complete
    // the run.
    finishCommittedRun(options, end.commit);
    end.journal.remove();
    removeBackupFolder(options);
    endApply();

    if (launcherSelfUpdate) {
        setUiStatus("Updating launcher...", "");
        const int rc = selfUpdateLauncher(options, launcherEntry);
        if (rc == 0) {
            // The state keeps the previous manifest until the new launcher is in
            // place: its run scans again, so a failed finalizer is retried.
            logLine("INFO", "self-update do launcher em andamento; encerrando instancia atual");
            setUiStatus("Restarting...", "");
            requestLauncherWindowClose();
            return 0;
        }
        logError("self-update do launcher falhou (rc=" + std::to_string(rc) + "); mantendo launcher atual e seguindo");
        // The commit left the state unwritten while the self-update was pending. The other files
        // are in place, so the manifest is recorded now and the client starts below.
        writeStateFile(root, end.commit.next);
    }
    // Read back from disk instead of taken from memory, so the launch decision rests on what was
    // really saved, even when a write failed.
    const UpdateState written = trustedState(readUpdateState(statePath), readAnchor(root));
    return launchClient(options, written, false);
}
