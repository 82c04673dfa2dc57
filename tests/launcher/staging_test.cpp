#include "helpers.h"

#include "launcher/crypto.h"
#include "launcher/staging.h"
#include "launcher/ui.h"
#include "launcher/updaterun.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace lt;

namespace {

// Local-mode options over a temporary client and update folder, with the backup
// tree under a temporary state folder.
class Staging : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* old = std::getenv("XDG_STATE_HOME");
        m_savedState = old ? old : "";
        m_hadState = old != nullptr;
        ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
        options.clientRoot = dir / "client";
        options.localUpdateRoot = dir / "server";
        options.localUpdateTest = true;
        fs::create_directories(options.clientRoot);
        closeRequested.store(0);
    }

    void TearDown() override
    {
        closeRequested.store(0);
        applyInProgress.store(0);
        if (m_hadState)
            ::setenv("XDG_STATE_HOME", m_savedState.c_str(), 1);
        else
            ::unsetenv("XDG_STATE_HOME");
    }

    ManifestEntry offer(const std::string& path, const std::string& content)
    {
        writeFile(options.localUpdateRoot / "files" / path, content);
        ManifestEntry e;
        e.path = path;
        e.widePath = path;
        e.size = static_cast<int64_t>(content.size());
        e.hasSize = true;
        e.sha256 = sha256Hex(content);
        return e;
    }

    TempDir dir;
    LauncherOptions options;
    UpdateManifest manifest;

private:
    std::string m_savedState;
    bool m_hadState = false;
};

} // namespace

TEST_F(Staging, EmptyListSucceeds)
{
    EXPECT_EQ(stageAndApplyUpdate(options, manifest, {}), StagingOk);
    EXPECT_FALSE(fs::exists(options.clientRoot / ".update-staging"));
    EXPECT_EQ(applyInProgress.load(), 0);
}

TEST_F(Staging, CloseRequestStopsBeforeTheNextDownload)
{
    const std::vector<ManifestEntry> entries = {offer("a.txt", "a"), offer("b.txt", "b")};
    closeRequested.store(1);
    EXPECT_EQ(stageAndApplyUpdate(options, manifest, entries), StagingFetchFailed);
    EXPECT_FALSE(fs::exists(options.clientRoot / ".update-staging"));
    EXPECT_FALSE(fs::exists(options.clientRoot / "a.txt"));
}

TEST_F(Staging, SizeAndDigestAreBothChecked)
{
    ManifestEntry wrongSize = offer("a.txt", "abc");
    wrongSize.size = 4;
    EXPECT_EQ(stageAndApplyUpdate(options, manifest, {wrongSize}), StagingBadFile);
    ManifestEntry wrongDigest = offer("a.txt", "abc");
    wrongDigest.sha256 = sha256Hex("abd");
    EXPECT_EQ(stageAndApplyUpdate(options, manifest, {wrongDigest}), StagingBadFile);
    EXPECT_FALSE(fs::exists(options.clientRoot / "a.txt"));
}

TEST_F(Staging, UiShowsTheApplyPhase)
{
    LauncherUi& ui = launcherUi();
    {
        std::lock_guard guard(ui.lock);
        ui.ready = true;
    }
    const ManifestEntry a = offer("a.txt", std::string(3000, 'a'));
    EXPECT_EQ(stageAndApplyUpdate(options, manifest, {a}), StagingOk);
    {
        std::lock_guard guard(ui.lock);
        EXPECT_EQ(ui.statusTitle, "Finalizing...");
        EXPECT_EQ(ui.progressDone, 1);
        EXPECT_EQ(ui.progressTotal, 1);
        ui.ready = false;
    }
    EXPECT_EQ(readFile(options.clientRoot / "a.txt"), std::string(3000, 'a'));
}

TEST(DownloadAddresses, FilesAndSignature)
{
    EXPECT_EQ(fileDownloadUrl("https://h/files/", "data\\my file.png"), "https://h/files/data/my%20file.png");
    EXPECT_EQ(fileDownloadUrl("https://h/files/", "m/\xc3\xa7+.lua"), "https://h/files/m/%C3%A7%2B.lua");
    EXPECT_EQ(signatureUrlFor("https://h/client/update/manifest.json"), "https://h/client/update/manifest.sig");
    EXPECT_EQ(signatureUrlFor("https://h/client/"), "https://h/client/manifest.sig");
    EXPECT_EQ(signatureUrlFor("manifest"), "manifest/manifest.sig");
}

// A roll-back that cannot put a file back leaves the backup and its journal, and
// the next start neither goes on nor removes them until the file is restored.
TEST_F(Staging, FailedRollBackKeepsTheBackupForTheNextStart)
{
    const fs::path folder = backupFolderFor(options.clientRoot);
    writeFile(folder / "7" / "data" / "a.txt", "old");
    const std::string journal = std::string("dornavel-apply-journal 1\n7\n") + std::string("data/a.txt\0", 11);
    writeFile(folder / "apply-journal", journal);
    // A folder where the file was makes the restore's rename fail, even for root.
    writeFile(options.clientRoot / "data" / "a.txt" / "blocker", "x");

    EXPECT_EQ(recoverInterruptedApply(options), RecoveryFailed);
    EXPECT_EQ(UpdateRun(options), 23);
    EXPECT_EQ(readFile(folder / "7" / "data" / "a.txt"), "old");
    EXPECT_EQ(readFile(folder / "apply-journal"), journal);

    fs::remove_all(options.clientRoot / "data" / "a.txt");
    writeFile(options.clientRoot / "data" / "a.txt", "half-applied");
    EXPECT_EQ(recoverInterruptedApply(options), RecoveryRestored);
    EXPECT_EQ(readFile(options.clientRoot / "data" / "a.txt"), "old");
    EXPECT_EQ(recoverInterruptedApply(options), RecoveryRestored) << "the journal stays until the run removes it";
    removeBackupFolder(options);
    EXPECT_EQ(recoverInterruptedApply(options), RecoveryNone);
}

// The same within one run: when the roll-back after a failed apply cannot put a
// file back, its backup and the journal stay for the next start.
TEST_F(Staging, RollBackThatFailsKeepsTheBackup)
{
    writeFile(options.clientRoot / "a", "old");
    const ManifestEntry a = offer("a", "new");
    // A new file in a folder "a.tmp": that folder blocks the restore of "a".
    const ManifestEntry blocker = offer("a.tmp/x", "x");
    // A folder where the manifest lists a file cannot be backed up: the apply fails there.
    writeFile(options.clientRoot / "d" / "y", "y");
    const ManifestEntry folderEntry = offer("d", "d");
    manifest.generation = 3;
    EXPECT_EQ(stageAndApplyUpdate(options, manifest, {a, blocker, folderEntry}), StagingBackupFailed);

    const fs::path folder = backupFolderFor(options.clientRoot);
    EXPECT_EQ(readFile(folder / "3" / "a"), "old");
    EXPECT_TRUE(fs::exists(folder / "apply-journal"));
    EXPECT_FALSE(fs::exists(options.clientRoot / ".update-staging"));
    // The roll-back removed the file the update added, but not the user's "a" yet.
    EXPECT_FALSE(fs::exists(options.clientRoot / "a.tmp"));
    EXPECT_EQ(readFile(options.clientRoot / "a"), "new");

    // A start that is blocked again keeps the backup; once free, it restores.
    writeFile(options.clientRoot / "a.tmp" / "user", "u");
    EXPECT_EQ(recoverInterruptedApply(options), RecoveryFailed);
    EXPECT_EQ(readFile(folder / "3" / "a"), "old");
    fs::remove_all(options.clientRoot / "a.tmp");
    EXPECT_EQ(recoverInterruptedApply(options), RecoveryRestored);
    EXPECT_EQ(readFile(options.clientRoot / "a"), "old");
}
