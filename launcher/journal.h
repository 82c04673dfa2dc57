// The journal of the end of an update run. Before a live file is replaced its
// path is recorded; once every file is in place the commit record follows, with
// what the rest of the run does (pruning, the state file, the anchor). A start
// after a crash rolls an uncommitted journal back and completes a committed one,
// so the folder never holds two generations.
#pragma once

#include "launcher/options.h"
#include "launcher/state.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct JournalCommit
{
    UpdateState next;                       // the state of the applied manifest
    bool writeState = true;                 // false while a self-update is pending
    std::vector<std::string> previousFiles; // the recorded list before this run
};

class ApplyJournal
{
public:
    ApplyJournal() = default;
    ApplyJournal(const ApplyJournal&) = delete;
    ApplyJournal& operator=(const ApplyJournal&) = delete;
    ~ApplyJournal() { close(); }

    // Creates the journal fresh in folder (private folders made as needed).
    bool open(const std::filesystem::path& folder, int32_t generation);
    bool isOpen() const { return m_fd >= 0; }
    // Each record is on disk before the call returns.
    bool record(const std::filesystem::path& relative);
    bool commit(const JournalCommit& commit);
    void remove();
    void close();

private:
    std::filesystem::path m_path;
    int m_fd = -1;
};

// The end of a run that has an open journal: the journal and what its commit says.
struct RunEnd
{
    ApplyJournal journal;
    JournalCommit commit;
};

// An end of a run interrupted by a crash or power loss (or a roll-back that
// failed) left its journal in the backup folder.
enum RecoveryResult : int {
    RecoveryNone,      // no journal: nothing was interrupted
    RecoveryRestored,  // rolled back (or an unreadable journal); the backup may go
    RecoveryFailed,    // a file could not be put back: the backup and journal must stay
    RecoveryCompleted, // committed: pruned and recorded; the backup may go
};
RecoveryResult recoverInterruptedApply(const LauncherOptions& options);

// What follows the commit: prune what the previous list holds and the new one
// does not, record the state (when the commit says so) and raise the anchor.
void finishCommittedRun(const LauncherOptions& options, const JournalCommit& commit);
