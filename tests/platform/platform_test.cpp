/*
 * Runs the platform layer against the real Linux system and compares its answers with shell tools,
 * the file system and small scripts made for the purpose. Started programs run on their own, so a
 * script writes the arguments it received to a file and the test waits for that file. Deferred
 * requests are driven by a manual clock: it is advanced, g_clock is updated, and then the
 * dispatcher is polled. Environment variables, the working directory, the clock source and the
 * device are shared by the whole process, so the tests that change them put them back.
 */
#include <chrono>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/support.h"
#include "base/core/clock.h"
#include "base/core/dispatcher.h"
#include "base/platform/platform.h"

using namespace dvtest;

namespace {

IsolatedHome g_home;

// Waits until the file exists (the writer renames it into place when done).
bool waitForFile(const fs::path& path)
{
    return waitUntil([&] { return fs::exists(path); }, std::chrono::seconds(5));
}

// Splits on the NUL that ends each field, so "1\0\0" gives "1" and an empty string. Empty
// arguments therefore survive the round trip. Each field, the last included, must end in NUL, as
// the script's printf writes it.
std::vector<std::string> splitNul(const std::string& data)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start < data.size()) {
        const size_t end = data.find('\0', start);
        out.push_back(data.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// A script that records its arguments, NUL-separated, into the file named
// by its first argument (or by $DV_ARGS_LOG when that is set).
void writeArgsScript(const fs::path& path)
{
    // The count is written first, and after the shift, so a log path given as first argument is
    // not included. Everything goes to a .tmp file that mv then renames, so a reader that sees the
    // final name also sees the complete contents.
    writeFile(path, "#!/bin/sh\n"
                    "if [ -n \"$DV_ARGS_LOG\" ]; then out=\"$DV_ARGS_LOG\"; else out=\"$1\"; shift; fi\n"
                    "{ printf '%s\\0' \"$#\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } > \"$out.tmp\"\n"
                    "mv \"$out.tmp\" \"$out\"\n");
    // Without the execute permission the script could not be started as a program.
    fs::permissions(path, fs::perms::owner_all);
}

// Puts a recording script named xdg-open at the front of PATH, so opening an address or folder
// starts the script and no real application. DV_ARGS_LOG tells it where to write, since the
// opener's arguments hold no log path.
class PathWithStub : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_oldPath = getenv("PATH");
        writeArgsScript(m_bin / "xdg-open");
        // The old PATH stays behind the stub's directory because the script itself still needs mv.
        setenv("PATH", (m_bin.string() + ":" + m_oldPath).c_str(), 1);
        m_log = m_bin / "opened";
        setenv("DV_ARGS_LOG", m_log.c_str(), 1);
    }
    void TearDown() override
    {
        setenv("PATH", m_oldPath.c_str(), 1);
        unsetenv("DV_ARGS_LOG");
    }
    // What the stub received: the argument count, then the arguments.
    std::vector<std::string> opened()
    {
        // If nothing arrives within the five seconds, the empty result makes the caller's
        // comparison fail; a real record holds at least the count.
        if (!waitForFile(m_log))
            return {};
        std::vector<std::string> args = splitNul(readFile(m_log));
        // A test may open several things in turn. A log left in place would satisfy the next wait
        // at once with the previous call's arguments.
        fs::remove(m_log);
        return args;
    }

    TempDir m_bin;
    fs::path m_log;
    std::string m_oldPath;
};

} // namespace

TEST(Platform, SpawnPassesArgvIntact)
{
    TempDir dir;
    writeArgsScript(dir / "print args");
    const fs::path out = dir / "out";
    // Each entry would be changed, split, dropped or executed if the arguments passed through a
    // shell: blanks, quotes, a substitution, a backslash, an empty string, a separator, a wildcard
    // and a newline.
    const std::vector<std::string> args = {
        out.string(), "a", "b c", "\"quoted\"", "'single'", "$(touch pwned)", "back\\slash", "", "semi;colon", "*",
        "new\nline",
    };
    ASSERT_TRUE(g_platform.spawnProcess((dir / "print args").string(), args));
    ASSERT_TRUE(waitForFile(out));
    const std::vector<std::string> got = splitNul(readFile(out));
    // The script removes the output path and puts the count in front, so both lists hold 11
    // entries. got[0] is "10", and the other indexes line up.
    ASSERT_EQ(got.size(), args.size());
    EXPECT_EQ(got[0], std::to_string(args.size() - 1));
    for (size_t i = 1; i < args.size(); ++i)
        EXPECT_EQ(got[i], args[i]) << i;
    // A substitution that did run would create the file in the working directory of whoever ran
    // it, so both likely places are checked.
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    EXPECT_FALSE(fs::exists("pwned"));
}

TEST(Platform, SpawnFailures)
{
    TempDir dir;
    writeFile(dir / "not-executable", "#!/bin/sh\n");
    // Four ways to fail: no such file, a file without execute permission, an empty name, and a
    // bare name absent from PATH. All must show in the return value, although the program would
    // run in another process.
    EXPECT_FALSE(g_platform.spawnProcess((dir / "missing").string(), {}));
    EXPECT_FALSE(g_platform.spawnProcess((dir / "not-executable").string(), {}));
    EXPECT_FALSE(g_platform.spawnProcess("", {}));
    EXPECT_FALSE(g_platform.spawnProcess("dv-no-such-program-on-path", {}));
}

TEST_F(PathWithStub, SpawnFindsBareNamesOnPath)
{
    // The name has no slash, so it can only be found by searching PATH, where the stub's directory
    // comes first.
    ASSERT_TRUE(g_platform.spawnProcess("xdg-open", {"x y"}));
    EXPECT_EQ(opened(), (std::vector<std::string>{"1", "x y"}));
}

TEST_F(PathWithStub, OpenUrlPassesOneWebAddress)
{
    struct Case
    {
        std::string url;
        std::string expected; // empty: refused
    };
    const std::vector<Case> cases = {
        {"https://example.com/a b?q='x'&y=$(id)", "https://example.com/a b?q='x'&y=$(id)"},
        {"example.com/x", "http://example.com/x"},
        {"HTTP://Example.com", "HTTP://Example.com"},
        {"hTtPs://e.org", "hTtPs://e.org"},
        {"file:///etc/passwd", "http://file:///etc/passwd"},
        {"javascript:alert(1)//https://x", ""},
        {"-x https://a", ""},
        {"see https://a", ""},
        {"/etc/passwd http://a", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const bool ok = g_platform.openUrl(c.url, true);
        EXPECT_EQ(ok, !c.expected.empty());
        if (ok) {
            // The leading "1" shows that the address arrived as one argument despite its blanks
            // and quotes.
            EXPECT_EQ(opened(), (std::vector<std::string>{"1", c.expected}));
        } else {
            // The stub would run asynchronously, so it gets a moment to leave a log before its
            // absence counts.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_FALSE(fs::exists(m_log));
        }
    }
}

TEST_F(PathWithStub, DeferredOpenRunsFromTheDispatcher)
{
    ManualClock clock(1000 * 1000000LL);
    g_clock.setSource(&clock);
    EXPECT_TRUE(g_platform.openUrl("https://later.example", false));
    // A bad address is refused at the call even when opening is deferred.
    EXPECT_FALSE(g_platform.openUrl("nope https://x", false));
    // The delay is 50 ms: at 49 nothing may run, and one more millisecond makes the request due.
    clock.advanceMillis(49);
    g_clock.update();
    g_dispatcher.poll();
    // This sleep is in real time. The manual clock does not hold back a script that was started
    // too early, and such a script needs time to write its log.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(m_log)); // not due yet
    clock.advanceMillis(1);
    g_clock.update();
    g_dispatcher.poll();
    EXPECT_EQ(opened(), (std::vector<std::string>{"1", "https://later.example"}));

    TempDir folder;
    // The blank, the semicolon and the substitution show that a folder path also reaches the
    // opener as one untouched argument.
    const std::string path = (folder / "a folder; $(x)").string();
    fs::create_directories(path);
    EXPECT_TRUE(g_platform.openDir(path, true));
    EXPECT_EQ(opened(), (std::vector<std::string>{"1", path}));
    EXPECT_TRUE(g_platform.openDir(path, false));
    clock.advanceMillis(50);
    g_clock.update();
    g_dispatcher.poll();
    EXPECT_EQ(opened(), (std::vector<std::string>{"1", path}));
    // The manual clock is a local variable, so g_clock must let go of it before the function
    // returns.
    g_clock.setSource(nullptr);
}

TEST(Platform, OpenWithoutOpenerFails)
{
    TempDir empty;
    const std::string oldPath = getenv("PATH");
    // With only an empty directory on PATH, no opener can be found, whatever the machine has
    // installed.
    setenv("PATH", empty.c_str(), 1);
    EXPECT_FALSE(g_platform.openUrl("https://example.com", true));
    EXPECT_FALSE(g_platform.openDir(empty.string(), true));
    // Deferred, the failure is not reported: the request runs later and fails quietly.
    ManualClock clock;
    g_clock.setSource(&clock);
    EXPECT_TRUE(g_platform.openUrl("https://example.com", false));
    clock.advanceMillis(50);
    g_clock.update();
    g_dispatcher.poll();
    // A count of zero shows that the request was taken off the schedule and is not still waiting
    // or being retried.
    EXPECT_EQ(g_dispatcher.scheduledCount(), 0u);
    g_clock.setSource(nullptr);
    // Later tests run shell tools that are found through PATH.
    setenv("PATH", oldPath.c_str(), 1);
}

TEST(Platform, MachineFactsMatchTheSystem)
{
    // The expected text is what follows the colon on the first "model name" line, without its
    // newline, because the comparison is exact.
    EXPECT_EQ(g_platform.getCPUName(),
              sh("sed -n 's/^model name[[:space:]]*:[[:space:]]*//p' /proc/cpuinfo | head -n 1 | tr -d '\\n'"));

    const double total = std::stod(sh("free -b | awk '/^Mem:/ {print $2}'"));
    EXPECT_EQ(g_platform.getTotalSystemMemory(), total);

    // The process id is written into the path because /proc/self would name the awk process. VmRSS
    // is given in kB, hence the factor 1024 where it is compared.
    const auto rssKb = [] { return std::stod(sh("awk '/^VmRSS:/ {print $2}' /proc/" + std::to_string(getpid()) + "/status")); };
    const double before = g_platform.getMemoryUsage();
    // The two readings are taken at different moments, so they may differ by up to 8 MiB.
    EXPECT_NEAR(before, rssKb() * 1024, 8.0 * 1024 * 1024);
    {
        // Writing to all 64 MiB makes the pages resident, which is what the measurement counts.
        // Requiring growth of only 60 MiB leaves room for other memory being released meanwhile.
        std::vector<char> block(64 << 20);
        std::memset(block.data(), 1, block.size());
        const double after = g_platform.getMemoryUsage();
        EXPECT_GT(after - before, 60.0 * 1024 * 1024);
        EXPECT_NEAR(after, rssKb() * 1024, 8.0 * 1024 * 1024);
        EXPECT_EQ(block[block.size() / 2], 1);
    }

    const std::string pretty = sh("sh -c '. /etc/os-release; printf %s \"$PRETTY_NAME\"'");
    const std::string release = sh("uname -r | tr -d '\\n'");
    const std::string name = g_platform.getOSName();
    // The distribution name and kernel release must come first on any machine; the full text, with
    // its 64-bit suffix, is compared only on x86_64.
    EXPECT_EQ(name.rfind(pretty + " (build " + release + ")", 0), 0u) << name;
    if (sh("uname -m") == "x86_64\n") {
        EXPECT_EQ(name, pretty + " (build " + release + "), 64-bit");
    }
}

TEST(Platform, Folders)
{
    TempDir tmp;
    const char* old = getenv("TMPDIR");
    // Copied at once, since the pointer from getenv may become invalid when setenv changes the
    // variable.
    const std::string saved = old ? old : "";
    setenv("TMPDIR", tmp.c_str(), 1);
    EXPECT_EQ(g_platform.getTempPath(), tmp.dir());
    unsetenv("TMPDIR");
    EXPECT_EQ(g_platform.getTempPath(), "/tmp/");
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);

    const fs::path cwd = fs::current_path();
    fs::current_path(tmp.path());
    // The shell inherits the working directory, and pwd -P resolves symbolic links, so the
    // expected path is the physical one plus a closing slash.
    EXPECT_EQ(Platform::getCurrentDir(), sh("pwd -P | tr -d '\\n'") + "/");
    fs::current_path(cwd);
}

TEST(Platform, FileOperations)
{
    TempDir d;
    writeFile(d / "file", "content");
    fs::create_directories(d / "dir");
    fs::create_symlink(d / "file", d / "link");
    fs::create_symlink(d / "gone", d / "dangling");
    struct Case
    {
        std::string name;
        bool exists;
    };
    // Only a regular file counts as existing, and links are followed: a link to a file is true,
    // while a directory or a link to nothing is false.
    for (const Case& c : std::vector<Case>{{"file", true}, {"dir", false}, {"link", true}, {"dangling", false}, {"missing", false}})
        EXPECT_EQ(g_platform.fileExists((d / c.name).string()), c.exists) << c.name;

    // The old content is 31 bytes and the new only 7, so a copy that failed to truncate the target
    // would leave a tail and change the checksum.
    writeFile(d / "target", "old longer content that must go");
    ASSERT_TRUE(g_platform.copyFile((d / "file").string(), (d / "target").string()));
    EXPECT_EQ(sh("sha256sum < " + quote((d / "file").string())), sh("sha256sum < " + quote((d / "target").string())));
    EXPECT_TRUE(g_platform.copyFile((d / "file").string(), (d / "fresh").string()));
    EXPECT_FALSE(g_platform.copyFile((d / "missing").string(), (d / "x").string()));

    EXPECT_TRUE(g_platform.removeFile((d / "fresh").string()));
    EXPECT_FALSE(fs::exists(d / "fresh"));
    EXPECT_FALSE(g_platform.removeFile((d / "fresh").string()));
    // A directory is refused even though it is empty, and must still be there afterwards.
    EXPECT_FALSE(g_platform.removeFile((d / "dir").string()));
    EXPECT_TRUE(fs::is_directory(d / "dir"));

    sh("touch -d '1999-12-31 23:59:58.5 UTC' " + quote((d / "file").string()));
    const std::string stamp = lines(sh("stat -c '%.9Y' " + quote((d / "file").string())))[0];
    const size_t dot = stamp.find('.');
    // Seconds are shifted by 11644473600 and counted in units of 100 ns, for which the first seven
    // decimals suffice. The stamp 946684798.500000000 gives 12591158398 * 10000000 + 5000000 =
    // 125911583985000000.
    const int64_t expected =
        (std::stoll(stamp.substr(0, dot)) + 11644473600LL) * 10000000LL + std::stoll(stamp.substr(dot + 1, 7));
    EXPECT_EQ(Platform::getFileModificationTime((d / "file").string()), expected);
    EXPECT_EQ(Platform::getFileModificationTime((d / "missing").string()), 0);
}

TEST(Platform, FindsAndEndsProcessesByName)
{
    TempDir d;
    // Linux keeps only 15 characters of a process name. One name fits and the other is cut, so
    // both cases are covered; the process id makes a clash with other processes unlikely.
    const std::string shortName = "dvsl" + std::to_string(getpid() % 100000);
    const std::string longName = "dv-long-sleeper-" + std::to_string(getpid());
    ASSERT_LE(shortName.size(), 15u);
    ASSERT_GT(longName.size(), 15u);
    for (const std::string& name : {shortName, longName}) {
        SCOPED_TRACE(name);
        const fs::path exe = d / name;
        // A copy of sleep under the chosen name gives a harmless process that can be found by that
        // name.
        fs::copy_file("/bin/sleep", exe);
        const auto running = [&] { return g_platform.isProcessRunning(name); };
        const auto pgrep = [&] {
            // pgrep compares with the shortened name, so it is given 15 characters, while the
            // platform calls get the full one. It exits with an error when nothing matches, and
            // "|| true" hides that while the printed 0 remains.
            return sh("pgrep -c -u " + std::to_string(getuid()) + " -x " + quote(name.substr(0, 15)) + " || true");
        };
        EXPECT_FALSE(running());
        EXPECT_EQ(pgrep(), "0\n");
        ASSERT_TRUE(g_platform.spawnProcess(exe.string(), {"30"}));
        ASSERT_TRUE(waitUntil(running, std::chrono::seconds(5)));
        EXPECT_EQ(pgrep(), "1\n");
        EXPECT_TRUE(g_platform.killProcess(name));
        // The process ends some time after the kill call returns, so its disappearance is polled
        // for.
        EXPECT_TRUE(waitUntil([&] { return !running(); }, std::chrono::seconds(5)));
        EXPECT_TRUE(waitUntil([&] { return pgrep() == "0\n"; }, std::chrono::seconds(5)));
        // With no process of that name left, there is nothing to end and the call reports false.
        EXPECT_FALSE(g_platform.killProcess(name));
    }
    EXPECT_FALSE(g_platform.isProcessRunning(""));
    EXPECT_EQ(g_platform.getProcessId(), static_cast<int>(getpid()));
}

TEST(Platform, Device)
{
    std::vector<std::string> args = {"prog", "-x"};
    g_platform.init(args);
    EXPECT_EQ(args, (std::vector<std::string>{"prog", "-x"}));
    EXPECT_TRUE(g_platform.isDesktop());
    EXPECT_EQ(g_platform.getDeviceShortName(), "desktop");
    EXPECT_EQ(g_platform.getOsShortName(), "linux");
    // Overrides what init() chose, and the short names without an argument must follow the new
    // device.
    g_platform.setDevice(Device{DeviceType::Mobile, OperatingSystem::Android});
    EXPECT_TRUE(g_platform.isMobile());
    EXPECT_FALSE(g_platform.isDesktop());
    EXPECT_EQ(g_platform.getDeviceShortName(), "mobile");
    EXPECT_EQ(g_platform.getOsShortName(), "android");
    EXPECT_EQ(g_platform.getDeviceShortName(DeviceType::Console), "console");
    // A value without a known name gives an empty string.
    EXPECT_EQ(g_platform.getDeviceShortName(DeviceType{3}), "");
    EXPECT_EQ(g_platform.getOsShortName(OperatingSystem::Windows), "windows");
    // Calling init() again restores the Linux device, also for tests that run later in this
    // process.
    g_platform.init(args);
    EXPECT_EQ(g_platform.getDevice().os, OperatingSystem::Linux);
}
