// An update killed at each of its durable steps: the next start, offline and
// then online, leaves the client folder exactly the old version or exactly the
// new one. strace stops the launcher with SIGKILL on entering the n-th call of
// one system call that changes what is on disk, so every step is hit once,
// in order, whatever the machine's load.
#include "world.h"

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

using namespace lt;

namespace {

// The calls by which the launcher changes the disk: names put in place or
// removed, and data made durable (the journal's records among them).
constexpr const char* kSteps[] = {"rename", "renameat", "renameat2", "unlink", "unlinkat", "fdatasync", "fsync"};

// A memory file system where the machine has one: a killed process loses
// nothing there that a disk would keep, so every step ends the same way, and the
// launcher's many flushes do not wait on the disk in each of the runs.
fs::path memoryFolder()
{
    const fs::path shm = "/dev/shm";
    return ::access(shm.c_str(), W_OK | X_OK) == 0 ? shm : fs::temp_directory_path();
}

class KillPoints : public LauncherWorld
{
protected:
    KillPoints() : LauncherWorld(memoryFolder()) {}

    // Every regular file under the client folder, but the launcher's own record.
    Files clientFiles() const
    {
        Files found;
        for (const auto& e : fs::recursive_directory_iterator(client)) {
            if (!e.is_regular_file())
                continue;
            const std::string relative = fs::relative(e.path(), client).generic_string();
            if (relative != "data/update-state.json")
                found[relative] = readFile(e.path());
        }
        return found;
    }

    // A killed run under strace; leak checks need ptrace of their own.
    Outcome runKilledAt(const char* call, int n)
    {
        // Only that call is traced: strace still stops at every call, but it
        // decodes none of the others.
        std::vector<std::string> args = {"-f", "-qq", "-o", "/dev/null", "-e", std::string("trace=") + call, "-e",
                                         "signal=none", "-e",
                                         std::string("inject=") + call + ":signal=SIGKILL:when=" + std::to_string(n),
                                         testLauncher(), "--client-root", client.string(), "--skip-launch",
                                         "--log-file", logFile.string(), "--local-update-test", server.string()};
        noLeakCheck = true;
        Outcome o = finish(start("/usr/bin/strace", args));
        noLeakCheck = false;
        return o;
    }

    std::vector<std::string> environment() const override
    {
        std::vector<std::string> env = LauncherWorld::environment();
        if (noLeakCheck)
            for (std::string& e : env)
                if (e.rfind("ASAN_OPTIONS=", 0) == 0)
                    e += ":detect_leaks=0";
        return env;
    }

    void copyTree(const fs::path& from, const fs::path& to)
    {
        fs::remove_all(to);
        fs::create_directories(to);
        fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }

    bool noLeakCheck = false;
};

} // namespace

TEST_F(KillPoints, EveryStepOfAnUpdateEndsOldOrNew)
{
    // Kept, replaced, added (one in a new folder) and pruned files.
    const Files original = {{"keep.txt", "same"},   {"data/r1.bin", "old r1"}, {"data/r2.bin", "old r2"},
                            {"gone/p1.txt", "p1"},  {"p2.txt", "p2"}};
    const Files next = {{"keep.txt", "same"},      {"data/r1.bin", "new r1"}, {"data/r2.bin", "new r2"},
                        {"data/new/n1.bin", "n1"}, {"data/new/n2.bin", "n2"}, {"a.txt", "added"}};
    publish(original, 1);
    ASSERT_EQ(runLauncher().code, 0);
    ASSERT_EQ(clientFiles(), original);
    const fs::path saved = base / "saved";
    copyTree(client, saved / "client");
    copyTree(base / "state", saved / "state");
    publish(next, 2);

    int killPoints = 0;
    for (const char* call : kSteps) {
        for (int n = 1;; ++n) {
            copyTree(saved / "client", client);
            copyTree(saved / "state", base / "state");
            const Outcome killed = runKilledAt(call, n);
            if (killed.code != 128 + SIGKILL) {
                // The run got past its last such call: the update went through.
                ASSERT_EQ(killed.code, 0) << call << " #" << n << "\n" << killed.err;
                EXPECT_EQ(clientFiles(), next) << call << " #" << n;
                break;
            }
            ++killPoints;
            SCOPED_TRACE(std::string("killed on ") + call + " #" + std::to_string(n));

            fs::rename(server, base / "server-away");
            const Outcome offline = runLauncher();
            fs::rename(base / "server-away", server);
            EXPECT_EQ(offline.code, 0) << offline.err;
            const Files after = clientFiles();
            EXPECT_TRUE(after == original || after == next) << log();
            if (after != original && after != next)
                return; // one mixed folder tells enough

            const Outcome online = runLauncher();
            EXPECT_EQ(online.code, 0) << online.err;
            EXPECT_EQ(clientFiles(), next);
        }
    }
    // Backups, the journal's records, the placements and the prunes were each hit.
    EXPECT_GT(killPoints, 20);
    std::printf("kill points tried: %d\n", killPoints);
}
