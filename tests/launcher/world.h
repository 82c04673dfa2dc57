// The launcher world of the end-to-end tests: a temporary client folder, a
// local update folder signed by openssl, and the launcher program (built with the
// test key) started as a real process.
#pragma once

#include "helpers.h"

#include "launcher/crypto.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <map>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace lt {

using Files = std::map<std::string, std::string>;

// How a launcher process ended. out and err are read from the redirected files after the exit, so
// they are complete.
struct Outcome
{
    // The exit code, or 128 plus the signal number when a signal ended the process. It stays -1
    // when waitpid could not collect the child.
    int code = -1;
    std::string out;
    std::string err;
};

class LauncherWorld : public ::testing::Test
{
protected:
    // The world's folders are made under parent.
    explicit LauncherWorld(const fs::path& parent = fs::temp_directory_path()) : dir("test", parent) {}

    // Derived fixtures that override this must call it first, since the paths below are set
    // nowhere else. The server folder is only named here: publish makes it.
    void SetUp() override
    {
        client = base / "client dir";
        server = base / "server";
        fs::create_directories(client);
        fs::create_directories(base / "state");
        fs::create_directories(base / "run");
        // The runtime folder has to belong to its owner alone (mode 0700), whatever the umask of
        // the test run gave it.
        fs::permissions(base / "run", fs::perms::owner_all, fs::perm_options::replace);
        logFile = base / "logs" / "launcher.log";
        // A stub client that records where and how it was started.
        stubClient = "#!/bin/sh\n{ pwd -P; echo \"args=$#\"; ls -l /proc/$$/fd; } > \"$DV_STUB_OUT.tmp\"\n"
                     "mv \"$DV_STUB_OUT.tmp\" \"$DV_STUB_OUT\"\n";
    }

    // The child's whole environment: start passes this list in place of the test's own, so a
    // variable of the developer's shell reaches the launcher only when it is named here. Derived
    // fixtures can override it to add or change entries.
    virtual std::vector<std::string> environment() const
    {
        std::vector<std::string> env = {
            "PATH=/usr/bin:/bin",
            "HOME=" + (base / "home").string(),
            "XDG_STATE_HOME=" + (base / "state").string(),
            "XDG_RUNTIME_DIR=" + (base / "run").string(),
            "DV_STUB_OUT=" + (base / "stub.out").string(),
        };
        // Sanitizer options are handed through, so a sanitized launcher follows the same settings
        // as the test program.
        for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
            if (const char* v = std::getenv(name))
                env.push_back(std::string(name) + "=" + v);
        return env;
    }

    // Starts program without waiting for it; finish collects the result. Both output files are
    // truncated at each start, so finish one process before starting the next or its output is
    // lost.
    pid_t start(const fs::path& program, const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = {program.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        // These arrays point into the strings of argv and env. Both vectors must be complete
        // before the pointers are taken, because a later push_back could move the strings.
        std::vector<char*> cargv, cenv;
        for (std::string& a : argv)
            cargv.push_back(a.data());
        cargv.push_back(nullptr);
        std::vector<std::string> env = environment();
        for (std::string& e : env)
            cenv.push_back(e.data());
        cenv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, (base / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, (base / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, cargv.data(), cenv.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(rc, 0) << program;
        return pid;
    }

    // Blocks until the process ends and only then reads its output. A child killed by SIGKILL (9)
    // gives code 137, as in a shell.
    Outcome finish(pid_t pid)
    {
        int status = 0;
        Outcome o;
        if (::waitpid(pid, &status, 0) == pid)
            o.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        o.out = readFile(base / "stdout.txt");
        o.err = readFile(base / "stderr.txt");
        return o;
    }

    // A headless run in local mode with a log file, unless args say otherwise.
    Outcome runLauncher(std::vector<std::string> extra = {}, bool local = true)
    {
        std::vector<std::string> args = {"--client-root", client.string(), "--skip-launch", "--log-file",
                                          logFile.string()};
        if (local) {
            args.push_back("--local-update-test");
            args.push_back(server.string());
        }
        // The extra arguments come last, after the defaults.
        args.insert(args.end(), extra.begin(), extra.end());
        return finish(start(testLauncher(), args));
    }

    // Publishes files (path -> content) as generation gen into the update folder.
    void publish(const Files& files, int gen, int minGen = 1, const Files& overrides = {})
    {
        // Starts from an empty folder, so a file of an earlier generation that is not in files is
        // gone from the server too.
        fs::remove_all(server);
        fs::create_directories(server / "files");
        std::string json = "{\n  \"schema\": 1,\n  \"channel\": \"release\",\n  \"version\": \"v" + std::to_string(gen)
            + "\",\n  \"generation\": " + std::to_string(gen) + ",\n  \"minimumGeneration\": " + std::to_string(minGen)
            + ",\n  \"files\": [";
        bool first = true;
        for (const auto& [path, content] : files) {
            const auto o = overrides.find(path);
            // An override changes only the bytes that are served. The hash and size below still
            // come from content, which makes a file that contradicts its signed manifest.
            // Overrides for paths outside files have no effect.
            writeFile(server / "files" / path, o == overrides.end() ? content : o->second);
            json += std::string(first ? "\n" : ",\n") + "    {\"path\": \"" + path + "\", \"sha256\": \""
                + sha256Hex(content) + "\", \"size\": " + std::to_string(content.size()) + "}";
            first = false;
        }
        json += "\n  ]\n}\n";
        writeFile(server / "manifest.json", json);
        // Signed last, because the signature covers the exact bytes of the manifest just written.
        opensslSign(testPrivateKey(), server / "manifest.json", server / "manifest.sig");
    }

    // Checks the listed files only; others in the client folder go unnoticed. A missing file ends
    // this method, not the calling test.
    void expectClientHolds(const Files& files)
    {
        for (const auto& [path, content] : files) {
            ASSERT_TRUE(fs::exists(client / path)) << path;
            EXPECT_TRUE(readFile(client / path) == content) << path << " differs";
        }
    }

    std::string log() const { return readFile(logFile); }

    // Computes the backup folder's name: the 64-bit FNV-1a hash of the client path's bytes, as 16
    // hex digits. Another client path therefore gives another folder.
    fs::path backupFolder() const
    {
        uint64_t h = 14695981039346656037ull;
        for (const char c : client.string()) {
            // Without the cast a byte such as 0xC3 would be sign-extended where char is signed,
            // and would flip the upper 56 bits as well.
            h ^= static_cast<unsigned char>(c);
            h *= 1099511628211ull;
        }
        // 16 digits, zero-padded, and the terminating null.
        char name[17];
        std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(h));
        return base / "state" / "Dornavel" / "update-backup" / name;
    }

    static bool waitFor(const std::function<bool()>& ready, int ms)
    {
        return dvtest::waitUntil(ready, std::chrono::milliseconds(ms));
    }

    TempDir dir;
    // Refers into dir, so dir has to stay declared before it: members are initialised in the order
    // of declaration.
    const fs::path& base = dir.path();
    fs::path client, server, logFile;
    std::string stubClient;
};

} // namespace lt
