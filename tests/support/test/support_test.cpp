// The test-support library on real programs: shell, coreutils, python3.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "support/support.h"

using namespace dvtest;
using namespace std::chrono_literals;

// Runs each command through run() and compares the whole result, so output that lands on the wrong
// stream fails as well.
TEST(Run, StatusOutputAndErrorAreKeptApart)
{
    // `status` counts only after a normal exit. The shell that sends itself SIGTERM gives exited
    // false, status -1 and the signal's number, while exit 255 stays an ordinary status.
    struct Case { const char* command; bool exited; int status; int signal; const char* out; const char* err; };
    const Case cases[] = {
        {"printf 'a\\nb'", true, 0, 0, "a\nb", ""},
        {"echo out; echo err >&2; exit 3", true, 3, 0, "out\n", "err\n"},
        {"kill -TERM $$", false, -1, SIGTERM, "", ""},
        {"exit 255", true, 255, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const CommandResult r = run(c.command);
        EXPECT_EQ(r.exited, c.exited);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.signal, c.signal);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.ok(), c.exited && c.status == 0);
    }
}

// One command checks four options: pwd shows the folder, echo the added and the removed variable,
// and wc the number of input bytes that arrived.
TEST(Run, OptionsReachTheChild)
{
    TempDir dir("opts");
    ::setenv("DV_SUPPORT_UNSET_ME", "here", 1);
    RunOptions options;
    options.cwd = dir.path();
    options.env = {{"DV_SUPPORT_SET", "a b"}};
    options.unset = {"DV_SUPPORT_UNSET_ME"};
    options.input = std::string(300000, 'x'); // more than a pipe holds
    // ${NAME-gone} without a colon gives "gone" only for an unset variable. One that was merely
    // emptied would print nothing, so this proves a real removal.
    const CommandResult r = run("pwd; echo \"$DV_SUPPORT_SET|${DV_SUPPORT_UNSET_ME-gone}\"; wc -c", options);
    ::unsetenv("DV_SUPPORT_UNSET_ME");
    ASSERT_TRUE(r.ok()) << r.err;
    EXPECT_EQ(r.out, dir.string() + "\na b|gone\n300000\n");
}

// Both amounts exceed what a pipe holds, and standard output is written first. A parent that read
// one stream to its end before the other would deadlock: the child blocks on standard error while
// the parent waits for standard output to close.
TEST(Run, LargeOutputOnBothStreams)
{
    const CommandResult r = run("head -c 1000000 /dev/zero; head -c 700000 /dev/zero >&2");
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.out.size(), 1000000u);
    EXPECT_EQ(r.err.size(), 700000u);
}

// head leaves after three bytes of a 1 MiB input, so the parent's writing meets a closed pipe.
// That has to count as a normal end, with the child's status and output kept.
TEST(Run, AChildThatClosesItsInputEarly)
{
    RunOptions options;
    options.input = std::string(1 << 20, 'y');
    const CommandResult r = run("head -c 3", options); // must not kill the test with SIGPIPE
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.out, "yyy");
}

TEST(Run, TimeOutKills)
{
    RunOptions options;
    options.timeout = 200ms;
    const auto start = std::chrono::steady_clock::now();
    const CommandResult r = runProgram({"sleep", "30"}, options);
    // Far above the 200 ms time-out to allow for a slow machine, yet well below the 30 s the child
    // would sleep.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_TRUE(r.timedOut);
    EXPECT_FALSE(r.exited);
    EXPECT_EQ(r.signal, SIGKILL);
}

TEST(Run, ProgramsWithoutAShell)
{
    // printf repeats its format for each argument, so the bars show where one ends. The blank, the
    // $(no) and the quotes come through untouched because no shell reads them.
    const CommandResult args = runProgram({"printf", "%s|", "a b", "$(no)", "'q'"});
    EXPECT_EQ(args.out, "a b|$(no)|'q'|");
    const CommandResult missing = runProgram({"dv-no-such-program"});
    // 127 is the status a shell gives for a command it can't find; a direct start reports the
    // same.
    EXPECT_EQ(missing.status, 127);
    EXPECT_NE(missing.err.find("dv-no-such-program"), std::string::npos) << missing.err;
}

TEST(Sh, OutputOrAnException)
{
    // The text has both an apostrophe and a dollar sign, so quote() must keep the shell from
    // ending the string early and from expanding HOME.
    EXPECT_EQ(sh("echo " + quote("it's $HOME")), "it's $HOME\n");
    try {
        sh("echo why >&2; exit 2");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("why"), std::string::npos) << e.what();
    }
}

// A newline ends a line rather than starting another: "a\nb\n" gives two lines, not three. An
// empty line in the middle is kept, and empty text gives no lines.
TEST(Lines, SplitAtNewlines)
{
    EXPECT_EQ(lines("a\nb\n"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(lines("a\n\nb"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_TRUE(lines("").empty());
}

TEST(Process, OutputWhileRunningThenStop)
{
    // -u turns off Python's buffering. On a pipe "ready" would otherwise stay in the program's
    // buffer, and waitForOutput would run into its time-out.
    Process p({"/usr/bin/python3", "-u", "-c", "import sys, time\nprint('ready')\nsys.stdin.read()\ntime.sleep(60)"},
              {.input = "x"});
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.waitForOutput("ready", 20s)) << p.err();
    EXPECT_TRUE(p.running());
    // A wait that times out returns no result and leaves the process alone, so stop() still finds
    // it running.
    EXPECT_FALSE(p.wait(50ms));
    // The result of stop() also holds the output from before the stop, and the signal shows that
    // SIGTERM was enough.
    const CommandResult r = p.stop();
    EXPECT_FALSE(r.exited);
    EXPECT_EQ(r.signal, SIGTERM);
    EXPECT_EQ(r.out, "ready\n");
    EXPECT_FALSE(p.running());
}

TEST(Process, IdleRunsWhileWaiting)
{
    Process p({"sleep", "0.3"});
    int idles = 0;
    const auto r = p.wait(20s, [&] { ++idles; });
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->ok());
    // Two calls within 0.3 s show that the callback runs repeatedly during the wait, not just once
    // at its start or end.
    EXPECT_GE(idles, 2);
}

TEST(Process, AGrandchildHoldingThePipesDoesNotHang)
{
    const auto start = std::chrono::steady_clock::now();
    {
        // The background sleep inherits the output pipe and keeps it open for 5 s after the shell
        // has gone. Waiting for end of file would take that long; the 4 s limit below covers
        // wait() and the destructor.
        Process p({"sh", "-c", "sleep 5 & echo parent"});
        const auto r = p.wait(20s);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->out, "parent\n");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
}

TEST(Folders, TempDirCleansUpAndWorkDirComesBack)
{
    fs::path kept;
    const fs::path before = fs::current_path();
    {
        TempDir dir("folders");
        kept = dir.path();
        EXPECT_TRUE(fs::is_directory(kept));
        EXPECT_EQ(dir.dir(), kept.string() + "/");
        writeFile(dir / "a/b/c.txt", "deep");
        // Declared after `dir` and so destroyed first: the old working folder is back before the
        // temporary one is removed.
        WorkDir work(dir.path());
        EXPECT_EQ(fs::current_path(), kept);
        EXPECT_EQ(readFile("a/b/c.txt"), "deep");
    }
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_EQ(fs::current_path(), before);
}

// Checks the variables in this process and through a child shell, since programs under test
// inherit them.
TEST(Folders, IsolatedHomeIsPrivateAndRestored)
{
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    {
        IsolatedHome isolated;
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME",
                                 "XDG_RUNTIME_DIR"}) {
            SCOPED_TRACE(name);
            const fs::path value = std::getenv(name);
            EXPECT_EQ(value.parent_path(), isolated.root());
            EXPECT_TRUE(fs::is_directory(value));
        }
        // The mask leaves just the nine permission bits. The runtime folder must be open to its
        // owner alone, mode 0700.
        EXPECT_EQ(fs::status(std::getenv("XDG_RUNTIME_DIR")).permissions() & fs::perms::all, fs::perms::owner_all);
        EXPECT_EQ(sh("printf %s \"$HOME\""), (isolated.root() / "home").string());
    }
    EXPECT_EQ(std::getenv("HOME") ? std::getenv("HOME") : "", home);
}

TEST(Files, ReadWriteAndFailures)
{
    TempDir dir("files");
    // The length is given because the bytes include a zero, at which a plain C string would end.
    const std::string bytes("a\0b\xff", 4);
    writeFile(dir / "bin", bytes);
    EXPECT_EQ(readFile(dir / "bin"), bytes);
    writeFile(dir / "bin", "");
    EXPECT_EQ(readFile(dir / "bin"), "");
    // A missing file reads as empty text, so readFile alone can't tell it from an empty file;
    // writeFile does throw on failure.
    EXPECT_EQ(readFile(dir / "missing"), "");
    EXPECT_THROW(writeFile(dir / "bin" / "under-a-file", "x"), std::exception);
}

TEST(Wait, UntilOrTimeOut)
{
    int calls = 0;
    EXPECT_TRUE(waitUntil([&] { return ++calls == 3; }, 5s, 1ms));
    // Exactly three: the condition is not asked again once it has held, which matters for
    // conditions with side effects.
    EXPECT_EQ(calls, 3);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(waitUntil([] { return false; }, 100ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
}
