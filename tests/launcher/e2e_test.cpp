// End-to-end runs of the launcher program (built with the test key) on
// temporary client folders, against local update folders signed by openssl.
#include "world.h"

#include "launcher/crypto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using namespace lt;

namespace {

// Byte i is seed + 7 i + i / 4099. Within a run of 4099 bytes that is
// 7 (m + k) for one m (7 is odd, so 183 = 1/7 modulo 256 finds it): each run
// is copied out of one table, where writing a byte at a time takes seconds
// under the sanitizers.
std::string big(size_t size, char seed)
{
    constexpr size_t run = 4099;
    std::string table(run + 256, '\0');
    for (size_t j = 0; j < table.size(); ++j)
        table[j] = static_cast<char>(j * 7);
    std::string s(size, '\0');
    for (size_t at = 0; at < size; at += run) {
        const auto first = static_cast<unsigned char>(seed + at * 7 + at / run);
        std::memcpy(s.data() + at, table.data() + (first * 183u & 0xFF), std::min(run, size - at));
    }
    return s;
}

} // namespace

TEST_F(LauncherWorld, FreshInstallThenUpToDateShortcut)
{
    const Files files = {{"Dornavel", stubClient}, {"data/things.dat", "things"}, {"modules/game/init.lua", "-- lua"}};
    publish(files, 3);
    Outcome o = runLauncher();
    ASSERT_EQ(o.code, 0) << o.out << o.err;
    expectClientHolds(files);
    EXPECT_EQ(fs::status(client / "Dornavel").permissions() & fs::perms::all, static_cast<fs::perms>(0755));
    EXPECT_NE(log().find("NOVO data/things.dat"), std::string::npos);
    EXPECT_NE(log().find("UPDATE_OK arquivos=3"), std::string::npos);
    EXPECT_NE(log().find("skip-launch ativo"), std::string::npos);
    EXPECT_FALSE(fs::exists(client / ".update-staging"));
    EXPECT_FALSE(fs::exists(backupFolder()));
    const std::string state = readFile(client / "data" / "update-state.json");
    EXPECT_NE(state.find("\"generation\": 3,"), std::string::npos);
    EXPECT_NE(state.find(sha256sum(server / "manifest.json")), std::string::npos);

    // Unchanged generation and digest: no file is hashed, so a local change stays...
    writeFile(client / "data" / "things.dat", "edited");
    o = runLauncher();
    EXPECT_EQ(o.code, 0);
    EXPECT_NE(log().find("generation inalterada; skip hash completo"), std::string::npos);
    EXPECT_EQ(readFile(client / "data" / "things.dat"), "edited");
    // ...until a full scan repairs it.
    o = runLauncher({"--full-scan"});
    EXPECT_EQ(o.code, 0);
    EXPECT_NE(log().find("DIFERENTE data/things.dat"), std::string::npos);
    expectClientHolds(files);
    // "YYYY-MM-DD HH:MM:SS [LEVEL] message", LF line ends ('#' stands for a digit).
    const std::string pattern = "####-##-## ##:##:## [INFO] ==== launcher start ====";
    const std::string first = log().substr(0, log().find('\n'));
    ASSERT_EQ(first.size(), pattern.size()) << first;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '#') {
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(first[i]))) << first;
        } else {
            EXPECT_EQ(first[i], pattern[i]) << first;
        }
    }
    EXPECT_EQ(log().find('\r'), std::string::npos);
    // Each run of the log file starts with its own line.
    size_t starts = 0;
    for (size_t p = 0; (p = log().find("] ==== launcher start ====\n", p)) != std::string::npos; ++p)
        ++starts;
    EXPECT_EQ(starts, 3u);
}

TEST_F(LauncherWorld, ChangedNewAndRemovedFiles)
{
    publish({{"a.txt", "a1"}, {"b.txt", "b"}, {"data/old.txt", "old"}, {"modules/x/y/z.lua", "z"}}, 1);
    ASSERT_EQ(runLauncher().code, 0);
    writeFile(client / "data" / "user.txt", "mine");     // never listed: never touched
    writeFile(client / "notes.txt", "mine");
    writeFile(client / "modules" / "x" / "keep.lua", "mine");

    const Files next = {{"a.txt", "a2"}, {"b.txt", "b"}, {"data/new.txt", "new"}};
    publish(next, 2);
    const Outcome o = runLauncher();
    ASSERT_EQ(o.code, 0) << o.out << o.err;
    expectClientHolds(next);
    EXPECT_FALSE(fs::exists(client / "data" / "old.txt"));
    EXPECT_FALSE(fs::exists(client / "modules" / "x" / "y")); // emptied folder removed
    EXPECT_TRUE(fs::exists(client / "modules" / "x" / "keep.lua"));
    EXPECT_EQ(readFile(client / "data" / "user.txt"), "mine");
    EXPECT_EQ(readFile(client / "notes.txt"), "mine");
    const std::string text = log();
    EXPECT_NE(text.find("DIFERENTE a.txt"), std::string::npos);
    EXPECT_NE(text.find("NOVO data/new.txt"), std::string::npos);
    EXPECT_NE(text.find("identicos=1 paraAtualizar=2 launcherSelfUpdate=0"), std::string::npos);
    EXPECT_NE(text.find("prune: removido data/old.txt"), std::string::npos);
    EXPECT_NE(text.find("prune: total removidos=2"), std::string::npos);
}

TEST_F(LauncherWorld, RefusedManifestsChangeNothing)
{
    const Files installed = {{"a.txt", "a1"}};
    publish(installed, 5);
    ASSERT_EQ(runLauncher().code, 0);

    struct Case { const char* name; std::function<void()> prepare; int code; const char* logText; };
    const Case cases[] = {
        {"tampered manifest", [&] {
             publish({{"a.txt", "evil"}}, 6);
             std::string m = readFile(server / "manifest.json");
             m[m.find("v6")] = 'w';
             writeFile(server / "manifest.json", m);
         }, 21, "assinatura do manifesto invalida"},
        {"tampered signature", [&] {
             publish({{"a.txt", "evil"}}, 6);
             std::string s = readFile(server / "manifest.sig");
             s[40] = static_cast<char>(s[40] ^ 1);
             writeFile(server / "manifest.sig", s);
         }, 21, "assinatura do manifesto invalida"},
        {"missing signature", [&] {
             publish({{"a.txt", "evil"}}, 6);
             fs::remove(server / "manifest.sig");
         }, 21, "manifest.sig ausente"},
        {"unsafe path", [&] { publish({{"a.txt", "a1"}, {"data/../escape.txt", "x"}}, 6); }, 4,
         "manifesto invalido: path inseguro no manifesto: data/../escape.txt"},
        {"downgrade", [&] { publish({{"a.txt", "old"}}, 4); }, 4, "menor que a instalada 5"},
        {"corrupted file", [&] { publish({{"a.txt", "a2"}}, 6, 1, {{"a.txt", "a2 but cut"}}); }, 22,
         "SHA-256/tamanho invalido no staging: a.txt"},
        {"file missing from the update folder", [&] {
             publish({{"a.txt", "a2"}}, 6);
             fs::remove(server / "files" / "a.txt");
         }, 23, "arquivo ausente no UpdateServer: a.txt"},
    };
    for (const Case& c : cases) {
        c.prepare();
        const Outcome o = runLauncher();
        EXPECT_EQ(o.code, c.code) << c.name << "\n" << o.out;
        EXPECT_NE(log().find(c.logText), std::string::npos) << c.name;
        EXPECT_NE(o.err.find(c.logText), std::string::npos) << c.name; // errors also go to stderr
        expectClientHolds(installed);
        EXPECT_FALSE(fs::exists(base / "escape.txt")) << c.name;
        EXPECT_FALSE(fs::exists(client / ".update-staging")) << c.name;
    }
}

TEST_F(LauncherWorld, PathLeadingOutsideThroughALinkIsBlocked)
{
    fs::create_directories(base / "outside");
    fs::create_directory_symlink(base / "outside", client / "data");
    publish({{"data/evil.txt", "x"}}, 1);
    const Outcome o = runLauncher();
    EXPECT_EQ(o.code, 5);
    EXPECT_NE(log().find("path traversal bloqueado: data/evil.txt"), std::string::npos);
    EXPECT_FALSE(fs::exists(base / "outside" / "evil.txt"));
}

TEST_F(LauncherWorld, SimulatedApplyFailureRollsEveryFileBack)
{
    const Files original = {{"a.txt", "a1"}, {"b.txt", "b1"}, {"c/d.txt", "d1"}};
    publish(original, 1);
    ASSERT_EQ(runLauncher().code, 0);
    publish({{"a.txt", "a2"}, {"b.txt", "b2"}, {"c/d.txt", "d2"}}, 2);
    const Outcome o = runLauncher({"--simulate-apply-fail"});
    EXPECT_EQ(o.code, 23);
    const std::string text = log();
    EXPECT_NE(text.find("APPLY_OK a.txt"), std::string::npos);
    EXPECT_NE(text.find("SIMULACAO: falha de apply apos o primeiro arquivo"), std::string::npos);
    expectClientHolds(original);
    EXPECT_FALSE(fs::exists(backupFolder()));
    EXPECT_FALSE(fs::exists(client / ".update-staging"));
    EXPECT_NE(readFile(client / "data" / "update-state.json").find("\"generation\": 1,"), std::string::npos);
}

// Where the backup folder may be: on the client folder's file system, or on
// another one (a memory file system). On the same one the backups and the
// roll-back write no data, so no lack of room or file-size limit can fail
// them: the program put back is the very file that was there. On another they
// are copies. Either way the old files are back byte for byte, the program
// can run, and nothing of the run is left.
class BackupPlaceWorld : public LauncherWorld
{
protected:
    std::vector<std::string> environment() const override
    {
        std::vector<std::string> env = LauncherWorld::environment();
        for (std::string& e : env)
            if (e.starts_with("XDG_STATE_HOME=") && !stateHome.empty())
                e = "XDG_STATE_HOME=" + stateHome.string();
        return env;
    }

    fs::path stateHome; // empty: the world's own, beside the client folder
};

TEST_F(BackupPlaceWorld, ARollBackPutsTheOldFilesBackWhereverTheBackupIs)
{
    TempDir memory("state", "/dev/shm");
    struct stat here{}, there{};
    ASSERT_EQ(::stat(base.c_str(), &here), 0);
    ASSERT_EQ(::stat(memory.c_str(), &there), 0);
    ASSERT_NE(here.st_dev, there.st_dev) << "/dev/shm is on the test folder's file system";
    for (const bool elsewhere : {false, true}) {
        SCOPED_TRACE(elsewhere ? "the backup folder on another file system" : "the backup folder on the same one");
        stateHome = elsewhere ? memory.path() : fs::path();
        fs::remove_all(client);
        fs::create_directories(client);
        const Files original = {{"Dornavel", stubClient}, {"a.txt", "a1"}, {"c/d.txt", "d1"}};
        publish(original, 1);
        ASSERT_EQ(runLauncher().code, 0);
        // Held open, the program's file keeps its number while the run goes on.
        const int held = ::open((client / "Dornavel").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        struct stat before{};
        const int statted = ::fstat(held, &before);
        // The program comes first and is the one file replaced when the apply fails.
        publish({{"Dornavel", stubClient + "# 2\n"}, {"a.txt", "a2"}, {"c/d.txt", "d2"}}, 2);
        fs::remove(logFile);
        const Outcome o = runLauncher({"--simulate-apply-fail"});
        EXPECT_EQ(o.code, 23) << o.err;
        EXPECT_NE(log().find("APPLY_OK Dornavel"), std::string::npos) << log();
        expectClientHolds(original);
        struct stat after{};
        const int found = ::stat((client / "Dornavel").c_str(), &after);
        ::close(held);
        ASSERT_EQ(statted, 0);
        ASSERT_EQ(found, 0);
        EXPECT_EQ(after.st_mode & 0777, 0755u);
        EXPECT_EQ(after.st_nlink, 1u);
        if (!elsewhere) {
            EXPECT_EQ(after.st_ino, before.st_ino) << "the program put back is the file that was there";
        }
        EXPECT_FALSE(fs::exists(client / "Dornavel.tmp"));
        EXPECT_FALSE(fs::exists(client / ".update-staging"));
        const fs::path backups = (elsewhere ? memory.path() : base / "state") / "Dornavel" / "update-backup";
        EXPECT_TRUE(!fs::exists(backups) || fs::is_empty(backups)) << "no backup or journal is left behind";
        EXPECT_NE(readFile(client / "data" / "update-state.json").find("\"generation\": 1,"), std::string::npos);
    }
}

TEST_F(LauncherWorld, CrashMidApplyIsRolledBackAtNextStart)
{
    Files original, next;
    for (int i = 0; i < 4; ++i) {
        original["f" + std::to_string(i)] = big(12 * 1048576 + i, static_cast<char>('a' + i));
        next["f" + std::to_string(i)] = big(12 * 1048576 + i, static_cast<char>('A' + i));
    }
    publish(original, 1);
    ASSERT_EQ(runLauncher().code, 0);
    publish(next, 2);

    // Kill the launcher as soon as its journal records the first replaced file.
    const fs::path journal = backupFolder() / "apply-journal";
    const pid_t pid = start(testLauncher(), {"--client-root", client.string(), "--skip-launch", "--log-file",
                                               logFile.string(), "--local-update-test", server.string()});
    bool killed = false;
    for (int i = 0; i < 600000 && !killed; ++i) {
        std::error_code ec;
        if (fs::exists(journal, ec) && readFile(journal).find('\0') != std::string::npos) {
            ::kill(pid, SIGKILL);
            killed = true;
        } else {
            int status;
            if (::waitpid(pid, &status, WNOHANG) == pid)
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    ASSERT_TRUE(killed) << "the apply finished before it could be interrupted";
    EXPECT_EQ(finish(pid).code, 128 + SIGKILL);
    ASSERT_TRUE(fs::exists(journal));

    // The next start finds no update folder, but first restores the backup.
    fs::rename(server, base / "server-away");
    const Outcome o = runLauncher();
    EXPECT_EQ(o.code, 0);
    EXPECT_NE(log().find("apply interrompido encontrado (generation=2)"), std::string::npos);
    EXPECT_NE(log().find("ROLLBACK_OK arquivos="), std::string::npos);
    EXPECT_NE(log().find("Nao foi possivel verificar atualizacoes."), std::string::npos);
    expectClientHolds(original);
    EXPECT_FALSE(fs::exists(backupFolder()));
    for (const auto& [path, content] : original)
        EXPECT_FALSE(fs::exists(client / (path + ".tmp"))) << path;

    // And the update then goes through.
    fs::rename(base / "server-away", server);
    EXPECT_EQ(runLauncher().code, 0);
    expectClientHolds(next);
}

TEST_F(LauncherWorld, BackupFolderIsPrivate)
{
    publish({{"a.txt", "a1"}, {"b.txt", "b1"}}, 1);
    ASSERT_EQ(runLauncher().code, 0);
    publish({{"a.txt", "a2"}, {"b.txt", "b2"}}, 2);
    // The simulated failure leaves the folders of the backup tree behind (only its
    // per-client folder is removed), so their modes can be seen.
    EXPECT_EQ(runLauncher({"--simulate-apply-fail"}).code, 23);
    const fs::path tree = base / "state" / "Dornavel" / "update-backup";
    ASSERT_TRUE(fs::exists(tree));
    EXPECT_EQ(fs::status(tree).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(tree.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(LauncherWorld, RunningClientBlocksItsOwnReplacement)
{
    publish({{"Dornavel", "old client"}, {"a.txt", "a1"}}, 1);
    ASSERT_EQ(runLauncher().code, 0);
    // The installed client is a real program that is running.
    fs::copy_file("/bin/sleep", client / "Dornavel", fs::copy_options::overwrite_existing);
    const pid_t sleeper = start(client / "Dornavel", {"30"});
    ASSERT_TRUE(waitFor([&] {
        std::error_code ec;
        return fs::read_symlink("/proc/" + std::to_string(sleeper) + "/exe", ec) == client / "Dornavel";
    }, 5000));
    publish({{"Dornavel", "new client"}, {"a.txt", "a2"}}, 2);
    Outcome o = runLauncher();
    EXPECT_EQ(o.code, 26);
    EXPECT_EQ(readFile(client / "a.txt"), "a1");
    ::kill(sleeper, SIGKILL);
    ::waitpid(sleeper, nullptr, 0);

    o = runLauncher();
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(readFile(client / "Dornavel"), "new client");
}

TEST_F(LauncherWorld, StartsTheClientInItsFolder)
{
    publish({{"Dornavel", stubClient}}, 1);
    const pid_t pid = start(testLauncher(), {"--client-root", client.string(), "--log-file", logFile.string(),
                                               "--local-update-test", server.string()});
    const Outcome o = finish(pid);
    EXPECT_EQ(o.code, 0) << o.out << o.err;
    ASSERT_TRUE(waitFor([&] { return fs::exists(base / "stub.out"); }, 20000));
    const std::string record = readFile(base / "stub.out");
    EXPECT_EQ(record.substr(0, record.find('\n')), fs::canonical(client).string());
    EXPECT_NE(record.find("args=0\n"), std::string::npos);
    // Nothing of the launcher is inherited: neither the lock nor the log.
    EXPECT_EQ(record.find("DornavelLauncher.lock"), std::string::npos) << record;
    EXPECT_EQ(record.find("launcher.log"), std::string::npos) << record;
    EXPECT_NE(log().find("Dornavel iniciado"), std::string::npos);
}

TEST_F(LauncherWorld, ClientThatCannotStart)
{
    publish({{"a.txt", "a"}}, 1);
    const Outcome o = finish(start(testLauncher(), {"--client-root", client.string(), "--log-file",
                                                      logFile.string(), "--local-update-test", server.string()}));
    EXPECT_EQ(o.code, 14);
    EXPECT_NE(o.err.find("falha ao abrir Dornavel"), std::string::npos);
    // The program is missing: the log names the path it was looked for at.
    EXPECT_NE(log().find("programa do cliente nao encontrado: " + (client / "Dornavel").string()), std::string::npos)
        << log();
}

TEST_F(LauncherWorld, FailedCheckAndMandatoryUpdate)
{
    // No update folder at all: the installed client may be played.
    Outcome o = runLauncher();
    EXPECT_EQ(o.code, 0);
    EXPECT_NE(log().find("nao foi possivel ler manifesto local"), std::string::npos);
    EXPECT_NE(log().find("[INFO] Nao foi possivel verificar atualizacoes."), std::string::npos);
    o = runLauncher({"--require-update"});
    EXPECT_EQ(o.code, 27);
    EXPECT_NE(log().find("[ERROR] Nao foi possivel verificar atualizacoes."), std::string::npos);

    // Generation 1 installed; generation 3 demands at least 3 but cannot be
    // installed; offline afterwards, the old client is no longer allowed.
    publish({{"a.txt", "a1"}}, 1);
    ASSERT_EQ(runLauncher().code, 0);
    publish({{"a.txt", "a3"}}, 3, 3, {{"a.txt", "broken"}});
    EXPECT_EQ(runLauncher().code, 22);
    fs::remove_all(server);
    o = runLauncher();
    EXPECT_EQ(o.code, 27);
    EXPECT_EQ(readFile(client / "a.txt"), "a1");
}

TEST_F(LauncherWorld, HttpsModeWithoutReachableHostOffersTheLocalClient)
{
    const Outcome o = runLauncher({}, false);
    EXPECT_EQ(o.code, 0);
    EXPECT_NE(log().find("mode=https"), std::string::npos);
    EXPECT_NE(log().find("Nao foi possivel verificar atualizacoes: "), std::string::npos);
}

TEST_F(LauncherWorld, EntryEdgeCases)
{
    // An empty root.
    Outcome o = finish(start(testLauncher(), {"--client-root", "", "--skip-launch", "--log-file", logFile.string()}));
    EXPECT_EQ(o.code, 24);
    EXPECT_NE(log().find("[ERROR] clientRoot invalido"), std::string::npos);

    // A second launcher while one holds the lock exits at once, writing no log.
    const int fd = ::open((base / "run" / "DornavelLauncher.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const fs::path otherLog = base / "other.log";
    o = finish(start(testLauncher(), {"--client-root", client.string(), "--skip-launch", "--log-file",
                                        otherLog.string()}));
    EXPECT_EQ(o.code, 0);
    EXPECT_NE(o.err.find("O Dornavel Launcher ja esta em execucao."), std::string::npos);
    EXPECT_FALSE(fs::exists(otherLog));
    ::close(fd);

    // A client folder that cannot be written.
    writeFile(base / "file", "x");
    o = finish(start(testLauncher(), {"--client-root", (base / "file").string(), "--skip-launch"}));
    EXPECT_EQ(o.code, 24);
    EXPECT_NE(o.err.find("sem permissao de escrita no client root"), std::string::npos);

    // An integer beyond 64 bits in the state file ends the run with 99.
    writeFile(client / "data" / "update-state.json", "{\"generation\": 123456789012345678901}");
    o = runLauncher();
    EXPECT_EQ(o.code, 99);
    EXPECT_NE(o.err.find("excecao: stoll argument out of range"), std::string::npos);
}

TEST_F(LauncherWorld, SelfUpdateReplacesTheRunningLauncher)
{
    const std::string oldLauncher = readFile(testLauncher());
    // Trailing bytes leave the program runnable and give it another digest.
    const std::string newLauncher = oldLauncher + "\nnew launcher build\n";
    writeFile(client / "DornavelLauncher", oldLauncher);
    fs::permissions(client / "DornavelLauncher", static_cast<fs::perms>(0755));
    const Files files = {{"DornavelLauncher", newLauncher}, {"a.txt", "a1"}};
    publish(files, 7);

    // No --client-root: the launcher serves its own folder, and so does its successor.
    const Outcome o = finish(start(client / "DornavelLauncher", {"--skip-launch", "--log-file", logFile.string(),
                                                                 "--local-update-test", server.string()}));
    EXPECT_EQ(o.code, 0) << o.out << o.err;
    EXPECT_NE(log().find("self-update: finalizador iniciado; esta instancia vai encerrar"), std::string::npos);
    // The restarted launcher runs again and records the state once it is in place.
    ASSERT_TRUE(waitFor([&] { return fs::exists(client / "data" / "update-state.json"); }, 120000)) << log();
    ASSERT_TRUE(waitFor([&] { return log().find("skip-launch ativo") != std::string::npos; }, 120000)) << log();
    const std::string text = log();
    EXPECT_NE(text.find("finalizer: " + std::string("DornavelLauncher substituido pelo novo binario")), std::string::npos);
    EXPECT_NE(text.find("finalizer: launcher novo iniciado"), std::string::npos);
    EXPECT_NE(text.find("identicos=2 paraAtualizar=0 launcherSelfUpdate=0"), std::string::npos) << text;
    expectClientHolds(files);
    EXPECT_EQ(fs::status(client / "DornavelLauncher").permissions() & fs::perms::all, static_cast<fs::perms>(0755));
    EXPECT_FALSE(fs::exists(client / "DornavelLauncher.new"));
    EXPECT_NE(readFile(client / "data" / "update-state.json").find("\"generation\": 7,"), std::string::npos);
}

TEST_F(LauncherWorld, FailedSelfUpdateKeepsTheLauncherAndGoesOn)
{
    writeFile(client / "DornavelLauncher", "old");
    publish({{"DornavelLauncher", "new"}, {"a.txt", "a1"}}, 2);
    fs::remove(server / "files" / "DornavelLauncher");
    const Outcome o = runLauncher();
    EXPECT_EQ(o.code, 0);
    EXPECT_NE(log().find("self-update: novo launcher ausente no UpdateServer local"), std::string::npos);
    EXPECT_NE(log().find("self-update do launcher falhou (rc=1); mantendo launcher atual e seguindo"), std::string::npos);
    EXPECT_EQ(readFile(client / "DornavelLauncher"), "old");
    EXPECT_EQ(readFile(client / "a.txt"), "a1");
    EXPECT_FALSE(fs::exists(client / "DornavelLauncher.new"));
}

TEST_F(LauncherWorld, FailedFinalizerIsRetriedByTheNextRun)
{
    // The "new launcher" here only records how it was started and replaces nothing.
    const std::string recorder = "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$DV_STUB_OUT.tmp\"\nmv \"$DV_STUB_OUT.tmp\" \"$DV_STUB_OUT\"\n";
    writeFile(client / "DornavelLauncher", "old launcher");
    publish({{"DornavelLauncher", recorder}, {"a.txt", "a1"}}, 4);
    const pid_t pid = start(testLauncher(), {"--client-root", client.string(), "--skip-launch", "--log-file",
                                               logFile.string(), "--local-update-test", server.string()});
    EXPECT_EQ(finish(pid).code, 0);
    ASSERT_TRUE(waitFor([&] { return fs::exists(base / "stub.out"); }, 20000));
    EXPECT_EQ(readFile(base / "stub.out"),
              "--finalize-self-update\n" + fs::canonical(client).string() + "\n" + std::to_string(pid)
                  + "\n--skip-launch\n--log-file\n" + logFile.string() + "\n--local-update-test\n"
                  + fs::canonical(server).string() + "\n");
    EXPECT_EQ(readFile(client / "a.txt"), "a1");
    // The new manifest is not recorded while the old launcher is still in place...
    EXPECT_FALSE(fs::exists(client / "data" / "update-state.json"));

    // ...so the next run compares the launcher again and retries.
    fs::remove(base / "stub.out");
    EXPECT_EQ(runLauncher().code, 0);
    const std::string text = log();
    const size_t first = text.find("DIFERENTE (launcher/self-update) DornavelLauncher");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(text.find("DIFERENTE (launcher/self-update) DornavelLauncher", first + 1), std::string::npos);
    EXPECT_TRUE(waitFor([&] { return fs::exists(base / "stub.out"); }, 20000));
}

TEST_F(LauncherWorld, EntryWithoutSizeIsCheckedByItsDigest)
{
    fs::create_directories(server / "files");
    writeFile(server / "files" / "a.txt", "content");
    writeFile(server / "manifest.json", "{\"schema\": 1, \"channel\": \"release\", \"generation\": 1, \"files\": [{\"path\": "
                                        "\"a.txt\", \"sha256\": \"" + sha256Hex("content") + "\"}]}");
    opensslSign(testPrivateKey(), server / "manifest.json", server / "manifest.sig");
    const Outcome o = runLauncher();
    EXPECT_EQ(o.code, 0) << o.out;
    EXPECT_EQ(readFile(client / "a.txt"), "content");
    EXPECT_EQ(fs::status(client / "a.txt").permissions() & fs::perms::all, static_cast<fs::perms>(0644));
}

TEST_F(LauncherWorld, ListedPathThatIsAFolderCannotBeHashed)
{
    fs::create_directories(client / "data" / "things.dat");
    publish({{"data/things.dat", "x"}}, 1);
    const Outcome o = runLauncher();
    EXPECT_EQ(o.code, 6);
    EXPECT_NE(o.err.find("falha ao hashear local: data/things.dat"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(client / "data" / "things.dat"));
}
