// The launcher program against a client folder that a less trusted program can
// write into, against signed but unwanted manifests, and killed at every step of
// the end of a run (strace stops it at the exact system call).
#include "world.h"

#include "launcher/names.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using namespace lt;

namespace {

class HostileWorld : public LauncherWorld
{
protected:
    fs::path anchorFile() const
    {
        return base / "state" / "Dornavel" / "update-anchor" / (backupFolder().filename().string() + ".json");
    }

    std::vector<std::string> launcherArgs() const
    {
        return {"--client-root", client.string(), "--skip-launch", "--log-file", logFile.string(),
                "--local-update-test", server.string()};
    }

    // Runs the launcher under strace, which kills it as it enters the first of
    // the system calls `calls` whose first path is path (the call never runs).
    // LeakSanitizer cannot work under a tracer.
    Outcome runKilledAt(const fs::path& path, const std::string& calls)
    {
        const char* asan = std::getenv("ASAN_OPTIONS");
        std::vector<std::string> args = {"-f", "-qq", "-o", "/dev/null", "-E",
                                         "ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":detect_leaks=0", "-P",
                                         path.string(), "-e", "trace=" + calls, "-e",
                                         "inject=" + calls + ":error=EIO:signal=KILL", testLauncher()};
        for (const std::string& a : launcherArgs())
            args.push_back(a);
        return finish(start("/usr/bin/strace", args));
    }

    // Every listed file holds exactly the bytes of one side (sha256sum judges).
    void expectFolderIs(const Files& files, const std::vector<std::string>& absent, const char* label)
    {
        for (const auto& [path, content] : files) {
            ASSERT_TRUE(fs::exists(client / path)) << label << ": " << path;
            EXPECT_EQ(sha256sum(client / path), sha256Hex(content)) << label << ": " << path;
        }
        for (const std::string& path : absent)
            EXPECT_FALSE(fs::exists(fs::symlink_status(client / path))) << label << ": " << path;
    }
};

struct stat lstatOf(const fs::path& p)
{
    struct stat st{};
    ::lstat(p.c_str(), &st);
    return st;
}

} // namespace

// A link planted at a name the launcher writes (a listed file's temporary copy,
// a new file's, the state file's) is removed, never written through: the file it
// points to stays as it was, and the listed file becomes a plain file.
TEST_F(HostileWorld, LinksAtTemporaryNamesAreNeverWrittenThrough)
{
    struct Case { const char* name; const char* planted; bool installedFirst; bool hard; };
    const Case cases[] = {
        {"symbolic link at a replaced file's copy", "a.txt.tmp", true, false},
        {"hard link at a replaced file's copy", "a.txt.tmp", true, true},
        {"symbolic link at a new file's copy", "data/new.txt.tmp", true, false},
        {"hard link at a new file's copy", "data/new.txt.tmp", true, true},
        {"symbolic link at the state file's copy", "data/update-state.json.tmp", false, false},
        {"hard link at the state file's copy", "data/update-state.json.tmp", false, true},
    };
    const fs::path victim = base / "outside" / "victim.txt";
    for (const Case& c : cases) {
        fs::remove_all(client);
        fs::create_directories(client / "data");
        fs::remove_all(base / "state" / "Dornavel");
        writeFile(victim, "victim");
        if (c.installedFirst) {
            publish({{"a.txt", "a1"}}, 1);
            ASSERT_EQ(runLauncher().code, 0) << c.name;
        }
        const Files next = {{"a.txt", "a2"}, {"data/new.txt", "new"}};
        publish(next, 2);
        const fs::path planted = client / c.planted;
        if (c.hard)
            fs::create_hard_link(victim, planted);
        else
            fs::create_symlink(victim, planted);

        const Outcome o = runLauncher();
        EXPECT_EQ(o.code, 0) << c.name << "\n" << o.err;
        EXPECT_EQ(readFile(victim), "victim") << c.name;
        EXPECT_EQ(lstatOf(victim).st_nlink, 1u) << c.name;
        for (const char* path : {"a.txt", "data/new.txt", "data/update-state.json"}) {
            const struct stat st = lstatOf(client / path);
            EXPECT_TRUE(S_ISREG(st.st_mode)) << c.name << ": " << path;
            EXPECT_EQ(st.st_nlink, 1u) << c.name << ": " << path;
        }
        expectClientHolds(next);
        EXPECT_EQ(runLauncher({"--full-scan"}).code, 0) << c.name;
    }
}

// A kill at any step of the end of a run, then a start without any update
// folder: before the commit point the old generation is back, after it the new
// one is complete (files, removals, state), and nothing of the run is left.
TEST_F(HostileWorld, KillAtEachStepOfTheEndThenOfflineStart)
{
    const Files v1 = {{"a.txt", "a1"}, {"b.txt", "b1"}, {"keep.txt", "k"}, {"old1.txt", "o1"}, {"old2/x.txt", "o2"}};
    const Files v2 = {{"a.txt", "a2"}, {"b.txt", "b2"}, {"keep.txt", "k"}, {"new/n.txt", "n"}};
    // Renames are caught by their source: the temporary copy beside the target.
    struct Case { const char* name; fs::path path; const char* calls; bool completed; };
    const char* renames = "rename,renameat,renameat2";
    const char* unlinks = "unlink,unlinkat";
    const Case cases[] = {
        {"the last replacement", client / "new" / "n.txt.tmp", renames, false},
        {"the first removal", client / "old1.txt", unlinks, true},
        {"the second removal", client / "old2" / "x.txt", unlinks, true},
        {"the state write", client / "data" / "update-state.json.tmp", renames, true},
        {"the anchor write", anchorFile().string() + ".tmp", renames, true},
        {"the journal's removal", backupFolder() / "apply-journal", unlinks, true},
    };
    for (const Case& c : cases) {
        fs::remove_all(client);
        fs::create_directories(client);
        fs::remove_all(base / "state" / "Dornavel");
        publish(v1, 1);
        ASSERT_EQ(runLauncher().code, 0) << c.name;
        publish(v2, 2);

        const Outcome killed = runKilledAt(c.path, c.calls);
        ASSERT_EQ(killed.code, 128 + SIGKILL) << c.name << ": the run was not stopped there\n" << log();
        ASSERT_TRUE(fs::exists(backupFolder() / "apply-journal")) << c.name;

        fs::rename(server, base / "server-away");
        const Outcome o = runLauncher();
        fs::rename(base / "server-away", server);
        EXPECT_EQ(o.code, 0) << c.name << "\n" << o.err;
        if (c.completed) {
            expectFolderIs(v2, {"old1.txt", "old2"}, c.name);
            EXPECT_NE(readFile(client / "data" / "update-state.json").find("\"generation\": 2,"), std::string::npos)
                << c.name;
        } else {
            expectFolderIs(v1, {"new/n.txt"}, c.name);
            EXPECT_NE(readFile(client / "data" / "update-state.json").find("\"generation\": 1,"), std::string::npos)
                << c.name;
        }
        EXPECT_FALSE(fs::exists(backupFolder())) << c.name;
        EXPECT_FALSE(fs::exists(client / ".update-staging")) << c.name;
        for (const auto& [path, content] : v2)
            EXPECT_FALSE(fs::exists(client / (path + ".tmp"))) << c.name << ": " << path;
    }
}

// With the state file gone or set back, an older validly signed generation is
// still refused: the anchor outside the client folder remembers the newer one.
TEST_F(HostileWorld, OlderGenerationStaysRefusedWithoutTheStateFile)
{
    const std::string oldState = "{\"generation\": 1, \"minimumGeneration\": 1, \"manifestSha256\": \""
        + std::string(64, 'a') + "\", \"files\": [\"a.txt\"]}";
    struct Case { const char* name; std::function<void()> tamper; };
    const Case cases[] = {
        {"state file removed", [&] { fs::remove(client / "data" / "update-state.json"); }},
        {"state file set back", [&] { writeFile(client / "data" / "update-state.json", oldState); }},
    };
    for (const Case& c : cases) {
        fs::remove_all(client);
        fs::create_directories(client);
        fs::remove_all(base / "state" / "Dornavel");
        publish({{"a.txt", "a1"}}, 1);
        ASSERT_EQ(runLauncher().code, 0);
        publish({{"a.txt", "a5"}}, 5, 3);
        ASSERT_EQ(runLauncher().code, 0);
        c.tamper();

        publish({{"a.txt", "a4"}}, 4);
        const Outcome o = runLauncher();
        EXPECT_EQ(o.code, 4) << c.name;
        EXPECT_NE(o.err.find("manifesto invalido: generation 4 menor que a instalada 5"), std::string::npos) << c.name;
        EXPECT_EQ(readFile(client / "a.txt"), "a5") << c.name;

        // A newer generation demands itself but cannot be installed: offline
        // afterwards, the remembered minimum keeps the old client from play.
        publish({{"a.txt", "a6"}}, 6, 6, {{"a.txt", "broken"}});
        EXPECT_EQ(runLauncher().code, 22) << c.name;
        fs::remove_all(server);
        EXPECT_EQ(runLauncher().code, 27) << c.name;
        EXPECT_EQ(readFile(client / "a.txt"), "a5") << c.name;
    }
}

// A signed manifest may not list the launcher's own names.
TEST_F(HostileWorld, ManifestNamingTheLaunchersOwnFilesIsRefused)
{
    const Files installed = {{"a.txt", "a1"}};
    publish(installed, 1);
    ASSERT_EQ(runLauncher().code, 0);
    const std::string state = readFile(client / "data" / "update-state.json");
    for (const char* path : {"data/update-state.json", ".update-staging/a.txt", ".update-backup/x", ".dornavel-write-probe",
                             "DornavelLauncher.new", "DornavelLauncher.bak", "Dornavel.tmp", "data/a.png.tmp",
                             "modules/m.lua.tmp", ".dornavel-update-state.json"}) {
        publish({{"a.txt", "a2"}, {path, "planted"}}, 2);
        const Outcome o = runLauncher();
        EXPECT_EQ(o.code, 4) << path;
        EXPECT_NE(o.err.find(std::string("manifesto invalido: path reservado do launcher no manifesto: ") + path),
                  std::string::npos)
            << path << "\n" << o.err;
        expectClientHolds(installed);
        EXPECT_EQ(readFile(client / "data" / "update-state.json"), state) << path;
    }
}

TEST(LauncherNames, ReservedPaths)
{
    struct Case { const char* path; bool reserved; };
    const Case cases[] = {
        {"data/update-state.json", true},     {".update-staging", true},       {".update-staging/a/b", true},
        {".update-backup/x", true},           {".dornavel-write-probe", true}, {"DornavelLauncher.new", true},
        {"DornavelLauncher.bak", true},       {"cacert.pem.tmp", true},        {"data/x.tmp", true},
        {"modules/x.tmp", true},              {"data/autopublish-validation.txt", true},
        {"data/update-state.json.bak", false}, {"data/sub/x.tmp", false},      {"other.tmp", false},
        {"data/.tmp", false},                 {"data/x.TMP", false},           {"Data/update-state.json", false},
        {".update-staging2/a", false},        {"DornavelLauncher", false},     {"datax/y.tmp", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isReservedPath(c.path), c.reserved) << c.path;
}
