// The real client binary, run the way a user runs it.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "support/gamecredentials.h"
#include "support/gamepeer.h"
#include "support/paths.h"
#include "support/support.h"
#include "support/xwindows.h"

using namespace dvtest;
using namespace std::chrono_literals;

namespace {

const char* const USAGE_BODY =
    "\n"
    "General options:\n"
    "  --help, -h, /?              Show this help message and exit\n"
    "  --user-dir=<path>           Use <path> for configs/profiles instead of the default user dir\n"
    "  --encrypt <password>        Encrypt assets (requires ENABLE_ENCRYPTION == 1 && ENABLE_ENCRYPTION_BUILDER == 1 build)\n"
    "\n"
    "DAT debugging:\n"
    "  --dump-dat-to-json=<path|ver> Dump the specified Morva DAT file or version as JSON (requires FRAMEWORK_EDITOR build)\n"
    "    --dump-dat-output=<path>    Write JSON to file instead of stdout\n"
    "    --dump-dat-compact          Emit compact (single-line) JSON\n";

// Standard output without the console log's lines ("[date] [level] text").
std::string withoutLogLines(const std::string& out)
{
    std::string kept;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line, '\n')) {
        if (line.rfind("[20", 0) == 0)
            continue;
        kept += line;
        kept += '\n';
    }
    return kept;
}

std::string binary() { return dvtest::binaryDir() + "/src/Dornavel"; }

// The client's command line with these arguments.
std::vector<std::string> client(std::vector<std::string> args)
{
    args.insert(args.begin(), binary());
    return args;
}

size_t count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

bool haveDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

// The child runs in `cwd` with a private home, so it never touches the real user's folders.
// Small atlases: the default map atlas is 8192x8192 RGBA, 256 MiB on llvmpipe.
RunOptions isolated(const fs::path& cwd, const TempDir& home, bool display)
{
    if (!fs::exists(cwd / "config.ini"))
        writeFile(cwd / "config.ini", "[graphics]\nmaxAtlasSize = 2048\nmapAtlasSize = 512\nforegroundAtlasSize = 512\n");
    RunOptions options;
    options.cwd = cwd;
    options.env = {
        {"HOME", home.path().string()},
        {"XDG_CONFIG_HOME", (home.path() / ".config").string()},
        {"XDG_DATA_HOME", (home.path() / ".local/share").string()},
        {"XDG_STATE_HOME", (home.path() / ".local/state").string()},
        {"XDG_CACHE_HOME", (home.path() / ".cache").string()},
        {"ALSOFT_DRIVERS", "null"},
    };
    if (!display)
        options.unset.push_back("DISPLAY");
    return options;
}

// The windows of the crash box that a child of the client shows (decimal ids,
// a line each); `then` is an xdotool command for all of them.
std::string crashBoxCommand(const Process& child, const std::string& then = "")
{
    return fmt::format("for box in $(pgrep -P {}); do xdotool search --all --pid $box --name '^Application crashed$' {}; "
                       "done 2>/dev/null",
                       child.pid(), then);
}

// Closes the child's message boxes, and its crash box, whenever one shows up.
std::function<void()> closeMessageBoxes(const Process& child)
{
    const std::string command = fmt::format(
        "xdotool search --all --pid {} --name '^(Fatal error|FATAL ERROR)$' key --window %@ Escape >/dev/null 2>&1; {} >/dev/null",
        child.pid(), crashBoxCommand(child, "key --window %@ Return"));
    return [command] { run(command); };
}

// Runs the client in `work` with the deliberate fault `kind`, closing its
// boxes; it must end by SIGSEGV. Its standard error.
std::string crashClient(const TempDir& work, const std::string& kind)
{
    TempDir home("crash_home");
    writeFile(work / "init.lua", "g_logger.info('not reached')\n");
    RunOptions options = isolated(work.path(), home, true);
    options.env["DORNAVEL_TEST_CRASH"] = kind;
    Process child(client({}), options);
    const auto result = child.wait(60s, closeMessageBoxes(child));
    if (!result) {
        ADD_FAILURE() << "the client did not end";
        return {};
    }
    EXPECT_FALSE(result->exited) << "exit status " << result->status << ", standard error:\n" << result->err;
    EXPECT_EQ(result->signal, SIGSEGV);
    return result->err;
}

} // namespace

TEST(Application, UsageTextAndStatusZero)
{
    TempDir work("usage"), home("usage_home");
    writeFile(work / "init.lua", "error('never run')\n");
    const std::vector<std::vector<std::string>> cases = {
        {"--help"}, {"-h"}, {"/?"}, {"--user-dir=" + (home.path() / "u").string(), "-x", "--help"}};
    for (const auto& args : cases) {
        SCOPED_TRACE(args.back());
        Process child(client(args), isolated(work.path(), home, false));
        const auto result = child.wait(60s);
        ASSERT_TRUE(result);
        EXPECT_TRUE(result->exited);
        EXPECT_EQ(result->status, 0) << result->err;
        EXPECT_EQ(withoutLogLines(result->out), "Usage: " + binary() + " [options]\n" + USAGE_BODY);
        EXPECT_NE(result->out.find("info\x1b[m] Application started at "), std::string::npos) << result->out;
    }
}

TEST(Application, NoWorkDirectoryIsFatal)
{
    TempDir work("nowork"), home("nowork_home");
    // "--help" does not help: the work directory comes first.
    Process child(client({"--help"}), isolated(work.path(), home, false));
    const auto result = child.wait(60s);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->exited);
    EXPECT_EQ(result->status, 255);
    EXPECT_NE(result->err.find("FATAL ERROR: Unable to find work directory, the application cannot be initialized.\n"),
              std::string::npos)
        << result->err;
    EXPECT_EQ(result->out.find("Usage:"), std::string::npos);
}

TEST(Application, FatalMessageBoxBlocksUntilClosed)
{
    if (!haveDisplay())
        DV_SESSION_MISSING("needs DISPLAY");
    TempDir work("box"), home("box_home");
    Process child(client({}), isolated(work.path(), home, true));
    // The box holds the process until it is closed.
    ASSERT_FALSE(child.wait(1500ms));
    ASSERT_NE(waitForWindowsOf(child.pid(), "^Fatal error$", 20s), "");
    const auto result = child.wait(30s, closeMessageBoxes(child));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 255);
    EXPECT_NE(result->err.find("FATAL ERROR: Unable to find work directory"), std::string::npos);
}

TEST(Application, FailingInitScriptIsFatal)
{
    if (!haveDisplay())
        DV_SESSION_MISSING("needs DISPLAY");
    TempDir work("badinit"), home("badinit_home");
    // Text from scripts is never a format: the braces are printed as they are.
    writeFile(work / "init.lua", "g_logger.info('before the error {} {:x} %s')\nerror('sample failure')\n");
    Process child(client({}), isolated(work.path(), home, true));
    const auto result = child.wait(60s, closeMessageBoxes(child));
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->exited);
    EXPECT_EQ(result->status, 255);
    EXPECT_NE(result->err.find("FATAL ERROR: Unable to run script init.lua!\n"), std::string::npos) << result->err;
    EXPECT_NE(result->out.find("sample failure"), std::string::npos);
    EXPECT_NE(result->out.find("before the error {} {:x} %s\n"), std::string::npos) << result->out;
}

// A timer that init.lua starts waits its whole delay, however long the start
// took before init.lua ran (the cached clock is brought up to date first).
TEST(Application, EventScheduledInInitLuaWaitsItsWholeDelay)
{
    if (!haveDisplay())
        DV_SESSION_MISSING("needs DISPLAY");
    TempDir work("delay"), home("delay_home");
    writeFile(work / "init.lua", R"(
local scheduledAt = g_clock.realMillis()
g_logger.info(string.format("[delay] cached clock behind by %d ms", scheduledAt - g_clock.millis()))
g_dispatcher.scheduleEvent(function()
  g_logger.info(string.format("[delay] fired after %d ms", g_clock.realMillis() - scheduledAt))
  g_app.exit()
end, 250)
)");
    Process child(client({}), isolated(work.path(), home, true));
    const auto result = child.wait(120s, closeMessageBoxes(child));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 0) << result->err;
    int behind = -1, fired = -1;
    const size_t b = result->out.find("[delay] cached clock behind by "), f = result->out.find("[delay] fired after ");
    ASSERT_NE(b, std::string::npos) << result->out;
    ASSERT_NE(f, std::string::npos) << result->out;
    std::sscanf(result->out.c_str() + b, "[delay] cached clock behind by %d ms", &behind);
    std::sscanf(result->out.c_str() + f, "[delay] fired after %d ms", &fired);
    EXPECT_GE(fired, 250) << result->out;
    EXPECT_GE(behind, 0);
    EXPECT_LT(behind, 1000) << "the clock was not brought up to date before init.lua";
}

// The box of a failed start-up does not hold a process that is told to end:
// SIGTERM ends it with the fatal status, with no key pressed.
TEST(Application, TerminationSignalEndsTheFatalBox)
{
    if (!haveDisplay())
        DV_SESSION_MISSING("needs DISPLAY");
    TempDir work("boxterm"), home("boxterm_home");
    writeFile(work / "init.lua", "error('x')\n");
    Process child(client({}), isolated(work.path(), home, true));
    ASSERT_NE(waitForWindowsOf(child.pid(), "^Fatal error$", 60s), "")
        << child.err();
    ::kill(child.pid(), SIGTERM);
    const auto result = child.wait(2s);
    ASSERT_TRUE(result) << "still running 2 s after SIGTERM";
    EXPECT_TRUE(result->exited);
    EXPECT_EQ(result->status, 255);
    EXPECT_NE(result->err.find("FATAL ERROR: Unable to run script init.lua!\n"), std::string::npos) << result->err;
}

TEST(Application, SampleRunsAndExitsByItself)
{
    if (!haveDisplay())
        DV_SESSION_MISSING("needs DISPLAY");
    TempDir home("sample_home");
    Process child(client({"--sample-exit-after=2", "--encrypt", "secret-word"}), isolated(fs::path(dvtest::sourceDir()) / "sample", home, true));
    const auto result = child.wait(120s, closeMessageBoxes(child));
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->exited);
    EXPECT_EQ(result->status, 0) << result->out << result->err;
    const std::string& out = result->out;
    const size_t run = out.find("[sample] running");
    const size_t fps1 = out.find("[sample] fps ", run);
    const size_t fps2 = out.find("[sample] fps ", fps1 + 1);
    const size_t end = out.find("[sample] terminating after 2 reports", fps2);
    EXPECT_NE(run, std::string::npos) << out;
    EXPECT_NE(fps1, std::string::npos);
    EXPECT_NE(fps2, std::string::npos);
    EXPECT_NE(end, std::string::npos);
    // The secret never reaches the log.
    EXPECT_NE(out.find("Startup options:  --sample-exit-after=2 --encrypt ***\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("secret-word"), std::string::npos);
}

TEST(Application, SecondTerminationSignalIsIgnored)
{
    if (!haveDisplay())
        DV_SESSION_MISSING("needs DISPLAY");
    TempDir work("signal"), home("signal_home");
    writeFile(work / "init.lua", R"(
g_app.onRun = function() g_logger.info("ready for signals") end
g_app.onClose = function() g_logger.info("onClose heard") end
g_app.onExit = function() g_logger.info("onExit heard") end
)");
    Process child(client({}), isolated(work.path(), home, true));
    ASSERT_TRUE(child.waitForOutput("ready for signals", 60s)) << child.out() << child.err();
    ::kill(child.pid(), SIGTERM);
    ::kill(child.pid(), SIGTERM);
    const auto result = child.wait(60s, closeMessageBoxes(child));
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->exited);
    EXPECT_EQ(result->status, 0) << result->err;
    EXPECT_EQ(count(result->out, "onClose heard"), 1u) << result->out;
    EXPECT_EQ(count(result->out, "onExit heard"), 1u);
    // Without arguments there are no startup options to log.
    EXPECT_EQ(result->out.find("Startup options:"), std::string::npos);
}

// Runs the client on `script` with `user` as its user folder: it must end
// cleanly with a screenshot written there.
void runUntilScreenshot(const std::string& tag, const std::string& script, const TempDir& user)
{
    TempDir work(tag), home(tag + "_home");
    writeFile(work / "init.lua", script);
    Process child(client({"--user-dir=" + user.path().string()}), isolated(work.path(), home, true));
    const auto result = child.wait(120s, closeMessageBoxes(child));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 0) << result->err;
    ASSERT_TRUE(fs::exists(user.path() / "screenshot.png")) << result->out << result->err;
}

// What Python's imaging library prints of the image `png` opened as `im`.
std::string imagingReport(const fs::path& png, const std::string& statements)
{
    return sh("/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); " + statements +
              "\" " + quote(png));
}

TEST(Application, ScreenshotHoldsTheClearColour)
{
    if (!haveDisplay())
        DV_SESSION_MISSING("needs DISPLAY");
    TempDir user("shot_user");
    ASSERT_NO_FATAL_FAILURE(runUntilScreenshot("shot", R"(
g_resources.setupUserWriteDir("dornavel/")
local reports = 0
g_app.onFps = function()
  reports = reports + 1
  if reports == 1 then g_app.doScreenshot("") end
  if reports == 2 then g_app.exit() end
end
)", user));
    // Python's imaging library reads the file: every pixel is the clear colour, opaque.
    const std::string report = imagingReport(
        user / "screenshot.png", "print(im.format, im.mode, im.size[0] > 0 and im.size[1] > 0, sorted(set(im.getdata())))");
    EXPECT_EQ(report, "PNG RGBA True [(32, 64, 96, 255)]\n");
}

// Exiting while a screenshot is being written waits for it: the file is whole
// and the client ends cleanly (the writer used the resources after they ended).
TEST(Application, ExitWaitsForAScreenshotBeingWritten)
{
    if (!haveDisplay())
        DV_SESSION_MISSING("needs DISPLAY");
    TempDir user("shotexit_user");
    ASSERT_NO_FATAL_FAILURE(runUntilScreenshot("shotexit", R"(
g_resources.setupUserWriteDir("dornavel/")
local reports = 0
g_app.onFps = function()
  reports = reports + 1
  if reports ~= 1 then return end
  g_app.doScreenshot("")
  -- The writer creates the file first and fills it after encoding.
  local check
  check = g_dispatcher.cycleEvent(function()
    if g_resources.fileExists("screenshot.png") then
      check:cancel()
      g_app.exit()
    end
  end, 1)
end
)", user));
    const std::string report = imagingReport(user / "screenshot.png", "im.load(); print(im.format, im.size[0] > 0)");
    EXPECT_EQ(report, "PNG True\n");
}

TEST(Application, CrashWritesAReportWithSymbolisedFrames)
{
    if (!haveDisplay())
        DV_SESSION_MISSING("needs DISPLAY");
    TempDir work("crash");
    writeFile(work / "crashreport.log", "earlier report\n");
    const std::string err = crashClient(work, "1");

    const std::string report = readFile(work.path() / "crashreport.log");
    ASSERT_EQ(report.rfind("earlier report\n== application crashed\napp name: Pallirex - Sarvane\napp version: 4.x\n", 0), 0u)
        << report;
    EXPECT_NE(report.find("\nbuild revision: 0.000 (desenv)\ncrash date: "), std::string::npos);
    EXPECT_NE(report.find("\nexception: Access violation (0x0000000B)\nexception address: 0x00000000\n  backtrace:\n"),
              std::string::npos)
        << report;
    EXPECT_NE(err.find("Crash report saved to file " + (work.path() / "crashreport.log").string()), std::string::npos);

    // Each frame of the binary names a symbol and an offset; addr2line, given
    // the symbol's address from nm plus that offset, must agree.
    const std::string nm = sh("nm --defined-only " + quote(binary()));
    std::map<std::string, unsigned long> symbols;
    {
        std::istringstream lines(nm);
        std::string address, type, name;
        while (lines >> address >> type >> name)
            symbols[name] = std::stoul(address, nullptr, 16);
    }
    // "<binary>(<symbol>+0x<offset>)[0x<address>]"
    const std::string prefix = binary() + "(";
    std::istringstream lines(report);
    std::string line;
    int checked = 0;
    bool sawCrashFunction = false;
    while (std::getline(lines, line)) {
        const size_t plus = line.find("+0x"), close = line.find(")[0x");
        if (line.rfind(prefix, 0) != 0 || plus == std::string::npos || close == std::string::npos || plus < prefix.size() ||
            close < plus || line.back() != ']')
            continue;
        const std::string symbol = line.substr(prefix.size(), plus - prefix.size());
        const std::string offset = line.substr(plus + 3, close - plus - 3);
        if (symbol.empty())
            continue;
        ASSERT_TRUE(symbols.count(symbol)) << symbol;
        // A return address points after its call; the faulting frame's is the
        // instruction itself.
        const unsigned long delta = std::stoul(offset, nullptr, 16);
        const unsigned long address = symbols[symbol] + (delta > 0 ? delta - 1 : 0);
        const std::string names = sh(fmt::format("addr2line -f -i -e {} 0x{:x}", quote(binary()), address));
        EXPECT_NE(names.find(symbol + "\n"), std::string::npos) << line << "\n" << names;
        sawCrashFunction |= symbol == "_Z20dornavelCrashForTestv";
        ++checked;
    }
    EXPECT_TRUE(sawCrashFunction) << report;
    EXPECT_GE(checked, 2) << report;
}

// The box tells the user; the process waits for it, then ends by the signal.
TEST(Application, CrashBoxHoldsTheProcessUntilClosed)
{
    if (!haveDisplay())
        DV_SESSION_MISSING("needs DISPLAY");
    TempDir work("crashbox"), home("crashbox_home");
    writeFile(work / "init.lua", "g_logger.info('not reached')\n");
    RunOptions options = isolated(work.path(), home, true);
    options.env["DORNAVEL_TEST_CRASH"] = "1";
    Process child(client({}), options);
    std::string boxes;
    ASSERT_TRUE(waitUntil([&] { return !(boxes = run(crashBoxCommand(child)).out).empty() || !child.running(); }, 60s, 100ms))
        << "no crash box";
    ASSERT_FALSE(boxes.empty()) << "the client ended without a box:\n" << child.err();
    EXPECT_EQ(lines(boxes).size(), 1u) << boxes;
    // The report is written before the user is told.
    EXPECT_EQ(readFile(work.path() / "crashreport.log").rfind("== application crashed\n", 0), 0u);
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(child.running()) << "the process did not wait for the box";
    // The box holds none of the client's sockets and files.
    const auto openFiles = [](const std::string& pid) {
        std::set<std::string> targets;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator("/proc/" + pid + "/fd", error))
            if (const fs::path target = fs::read_symlink(entry.path(), error);
                !error && std::stoi(entry.path().filename().string()) > 2) // not the standard streams
                targets.insert(target.string());
        return targets;
    };
    const std::set<std::string> clientFiles = openFiles(std::to_string(child.pid()));
    EXPECT_FALSE(clientFiles.empty());
    for (const std::string& boxPid : lines(run(fmt::format("pgrep -P {}", child.pid())).out))
        for (const std::string& file : openFiles(boxPid))
            EXPECT_EQ(clientFiles.count(file), 0u) << file;

    run(crashBoxCommand(child, "key --window %@ Return"));
    const auto result = child.wait(20s);
    ASSERT_TRUE(result) << "the process did not end once the box was closed";
    EXPECT_FALSE(result->exited) << "exit status " << result->status;
    EXPECT_EQ(result->signal, SIGSEGV);
    EXPECT_EQ(count(result->err, "Crash report saved to file " + (work.path() / "crashreport.log").string()), 1u);
    // The box went with the key.
    const std::string box = lines(boxes)[0];
    EXPECT_TRUE(waitUntil([&] { return !run("xwininfo -id " + box + " >/dev/null 2>&1").ok(); }, 5s, 100ms)) << box;
}

// A stack overflow on a pool worker has a signal stack to report on.
TEST(Application, WorkerOverflowWritesAReportNamingTheRecursion)
{
    if (!haveDisplay())
        DV_SESSION_MISSING("needs DISPLAY");
    TempDir work("overflow");
    const std::string err = crashClient(work, "overflow");

    const std::string report = readFile(work.path() / "crashreport.log");
    ASSERT_EQ(report.rfind("== application crashed\napp name: Pallirex - Sarvane\n", 0), 0u) << err;
    EXPECT_NE(report.find("\nexception: Access violation (0x0000000B)\nexception address: 0x"), std::string::npos) << report;
    // Most of the frames are the recursion's, each naming it.
    EXPECT_GE(count(report, binary() + "(_Z23dornavelOverflowForTesti+0x"), 64u) << report;
    EXPECT_TRUE(report.ends_with("]\n\n")) << report;
}

TEST(Application, RestartStartsTheNewProcessAfterTeardown)
{
    if (!haveDisplay())
        DV_SESSION_MISSING("needs DISPLAY");
    TempDir work("restart"), home("restart_home");
    writeFile(work / "init.lua", R"(
local function exists(name) local f = io.open(name, "r") if f then f:close() end return f ~= nil end
local function write(name, text) local f = io.open(name, "w") f:write(text) f:close() end
if exists("first.txt") then
  -- The second process: tell what it saw and leave.
  write("second.txt", g_app.getStartupOptions() .. "|" .. tostring(exists("first-terminated.txt")))
  g_app.exit()
  return
end
write("first.txt", "")
g_app.onRun = function() g_app.restart() end
g_app.onRestart = function() g_logger.info("onRestart heard") end
g_app.onTerminate = function() write("first-terminated.txt", "") end
)");
    Process child(client({"-x", "two words"}), isolated(work.path(), home, true));
    const auto result = child.wait(60s, closeMessageBoxes(child));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 0) << result->err;
    EXPECT_EQ(count(result->out, "onRestart heard"), 1u);
    const fs::path second = work.path() / "second.txt";
    for (int i = 0; i < 600 && !fs::exists(second); ++i)
        std::this_thread::sleep_for(100ms);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(readFile(second), " -x two words|true");
    // Let the second process finish before its folder goes.
    const auto runningIn = [](const fs::path& dir) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator("/proc", ec)) {
            std::error_code linkError;
            if (fs::read_symlink(entry.path() / "cwd", linkError) == dir)
                return true;
        }
        return false;
    };
    for (int i = 0; i < 100 && runningIn(work.path()); ++i)
        std::this_thread::sleep_for(100ms);
}

namespace {

// The client's ends of the loopback connections to `port`, as /proc/net/tcp
// shows them: how many are established, and the bytes their send queues hold.
struct ClientSockets
{
    int established = 0;
    long unsent = 0;
};

ClientSockets clientSocketsTo(uint16_t port)
{
    ClientSockets found;
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line); // the header
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues;
        fields >> slot >> local >> remote >> state >> queues;
        if (remote.size() < 5 || std::stoul(remote.substr(remote.find(':') + 1), nullptr, 16) != port)
            continue;
        if (state == "01") { // established
            ++found.established;
            found.unsent += std::stol(queues.substr(0, queues.find(':')), nullptr, 16);
        }
    }
    return found;
}

} // namespace

// Logged in to a server that stopped reading, after saying more than the
// server's window and both kernel buffers take: quitting ends the process at
// once, and logging out closes the connection at once; waiting for that
// output to go would hold either until a write time-out.
TEST(Application, QuitAndLogoutEndAtOnceOnAServerThatDoesNotRead)
{
    if (!haveDisplay())
        DV_SESSION_MISSING("needs DISPLAY");
    constexpr int Version = 1098;
    const nlohmann::json session = {
        {"client", Version},
        {"features", nlohmann::json::array()},
        {"receive_buffer", 4096},
        {"steps", {{{"login", nlohmann::json::object()}}, {{"send", "9a"}}, {{"wait", 60000}}}}};
    const AuthSettings auth = testAuthSettings();
    const std::string key = toHex(auth.key.data(), auth.key.size()), tag = toHex(auth.tag.data(), auth.tag.size());
    std::string n, e;
    std::ifstream(GamePeer::keyNumbersFile()) >> n >> e;
    ASSERT_FALSE(e.empty());
    struct Row
    {
        const char* name;
        const char* then; // Lua, once the output waits
    };
    const Row rows[] = {
        {"quit", "g_app.exit()"},
        {"logout", "g_game.forceLogout() g_dispatcher.scheduleEvent(function() g_app.exit() end, 3000)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GamePeer peer(nlohmann::json::array({session}), key + ":" + tag);
        ASSERT_NE(peer.port(), 0) << peer.output();
        TempDir work("quit"), home("quit_home");
        writeFile(work / "config.ini",
                  fmt::format("[graphics]\nmaxAtlasSize = 2048\nmapAtlasSize = 512\nforegroundAtlasSize = 512\n"
                              "[auth]\nkey = {}\ntag = {}\n",
                              key, tag));
        // 10 MiB of says (of the longest a say may be): past what the kernel
        // holds, below the bound of unsent output that would end the
        // connection by itself.
        writeFile(work / "init.lua", fmt::format(R"(
g_gameConfig.setLastSupportedVersion({0})
g_game.setClientVersion({0})
g_game.setProtocolVersion({0})
g_crypt.rsaSetPublicKey("{1}", "{2}")
g_game.loginWorld("acc", "pw", "Testworld", "127.0.0.1", {3}, "Knight", "", "")
local said = false
g_dispatcher.cycleEvent(function()
  if said or not g_game.isOnline() then return end
  said = true
  local text = string.rep("w", 255)
  for i = 1, 40000 do g_game.talk(text) end
  g_logger.info("[quit] said")
  g_dispatcher.scheduleEvent(function()
    g_logger.info("[quit] online " .. tostring(g_game.isOnline()) .. ", then {4}")
    {5}
  end, 1500)
end, 20)
)", Version, n, e, peer.port(), row.name, row.then));
        Process child(client({}), isolated(work.path(), home, true));
        ASSERT_TRUE(child.waitForOutput("[quit] said", 90s)) << child.out() << child.err() << peer.output();
        // The window is full: output waits in the client's send queue.
        std::this_thread::sleep_for(500ms);
        const ClientSockets before = clientSocketsTo(peer.port());
        EXPECT_EQ(before.established, 1);
        EXPECT_GT(before.unsent, 0) << "the server took all that was said";
        ASSERT_TRUE(child.waitForOutput(std::string("[quit] online true, then ") + row.name, 30s)) << child.out();
        const auto then = std::chrono::steady_clock::now();
        if (std::string_view(row.name) == "logout") {
            while (clientSocketsTo(peer.port()).established > 0 && std::chrono::steady_clock::now() - then < 5s)
                std::this_thread::sleep_for(20ms);
            const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - then);
            EXPECT_LT(took, 1s) << took.count() << " ms from the logout to the connection's close";
        }
        const auto result = child.wait(10s);
        ASSERT_TRUE(result) << "still running 10 s after g_app.exit()";
        if (std::string_view(row.name) == "quit") {
            const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - then);
            EXPECT_LT(took, 2s) << took.count() << " ms from g_app.exit() to the end of the process";
        }
        EXPECT_TRUE(result->exited);
        EXPECT_EQ(result->status, 0) << result->err;
    }
}

namespace {

// A bare GLX program of the client's window size: "quad" draws one textured
// quad a frame, "clear" only clears, "composite" blends a window-sized
// texture over the whole window as the client composites its interface; all
// swap at most 60 times a second.
const char* const BARE_GLX = R"glx(
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <cstring>
#include <ctime>
int main(int argc, char** argv)
{
    const bool quad = argc > 1 && std::strcmp(argv[1], "quad") == 0;
    const bool composite = argc > 1 && std::strcmp(argv[1], "composite") == 0;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, None};
    XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes);
    if (!visual)
        return 1;
    XSetWindowAttributes wa{};
    wa.colormap = XCreateColormap(display, RootWindow(display, visual->screen), visual->visual, AllocNone);
    const Window window = XCreateWindow(display, RootWindow(display, visual->screen), 0, 0, 600, 480, 0, visual->depth,
                                        InputOutput, visual->visual, CWColormap, &wa);
    XMapWindow(display, window);
    GLXContext context = glXCreateContext(display, visual, nullptr, True);
    glXMakeCurrent(display, window, context);
    using SwapInterval = int (*)(unsigned);
    if (auto swapInterval = SwapInterval(glXGetProcAddress((const GLubyte*)"glXSwapIntervalMESA")))
        swapInterval(1);
    const int side = composite ? 1024 : 64; // a window-sized frame buffer, or a sprite
    static unsigned char pixels[1024 * 1024 * 4];
    for (int i = 0; i < side * side * 4; ++i)
        pixels[i] = (unsigned char)(i * 7);
    GLuint texture;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    if (composite) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    const float extent = composite ? 1.0f : 0.5f;
    timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (;;) {
        glClear(GL_COLOR_BUFFER_BIT);
        if (quad || composite) {
            glEnable(GL_TEXTURE_2D);
            glBegin(GL_QUADS);
            glTexCoord2f(0, 0), glVertex2f(-extent, -extent);
            glTexCoord2f(1, 0), glVertex2f(extent, -extent);
            glTexCoord2f(1, 1), glVertex2f(extent, extent);
            glTexCoord2f(0, 1), glVertex2f(-extent, extent);
            glEnd();
        }
        glXSwapBuffers(display, window);
        next.tv_nsec += 1000000000 / 60;
        if (next.tv_nsec >= 1000000000)
            next.tv_nsec -= 1000000000, ++next.tv_sec;
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
}
)glx";

struct Usage
{
    double peakMiB = 0;
    double cpus = 0; // CPU seconds per second over the window
};

// Peak memory after `settle` and the CPU used over the next three seconds.
Usage measure(Process& child, std::chrono::milliseconds settle)
{
    std::this_thread::sleep_for(settle);
    const auto before = cpuSeconds(child.pid());
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(3s);
    const auto after = cpuSeconds(child.pid());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto peak = peakRssKiB(child.pid());
    EXPECT_TRUE(before && after && peak) << "no /proc entry for " << child.pid();
    Usage usage;
    if (before && after && peak) {
        usage.peakMiB = double(*peak) / 1024.0;
        usage.cpus = (*after - *before) / seconds;
    }
    return usage;
}

} // namespace

// The sample at rest against a bare GLX program built here: its peak memory
// against one drawing one textured quad, its CPU against one that only
// clears and swaps. The sample's atlases make no layer it does not fill and
// its interface frame buffer is drawn again only where the particles move.
// The bounds leave room for a busy machine and for the sanitizers' memory.
TEST(Application, SampleAtRestAgainstABareGlxProgram)
{
    if (!haveDisplay())
        DV_SESSION_MISSING("needs DISPLAY");
    TempDir dir("bare_glx");
    writeFile(dir.path() / "bare.cpp", BARE_GLX);
    const auto bare = dir.path() / "bare";
    const auto built = runProgram({"c++", "-O2", "-o", bare.string(), (dir.path() / "bare.cpp").string(), "-lGL", "-lX11"});
    ASSERT_TRUE(built.ok()) << built.err;

    Usage quad, clear;
    {
        Process child({bare.string(), "quad"});
        ASSERT_TRUE(child.started());
        quad = measure(child, 1s);
        ASSERT_TRUE(child.running()) << child.err();
    }
    Usage composite;
    for (const auto& [mode, usage] : {std::pair{"clear", &clear}, std::pair{"composite", &composite}}) {
        Process child({bare.string(), mode});
        *usage = measure(child, 1s);
        ASSERT_TRUE(child.running()) << mode << ": " << child.err();
    }
    TempDir home("sample_rest_home");
    Process sample(client({}), isolated(fs::path(dvtest::sourceDir()) / "sample", home, true));
    ASSERT_TRUE(sample.waitForOutput("[sample] running", 60s)) << sample.out() << sample.err();
    const Usage rest = measure(sample, 2s);
    ASSERT_TRUE(sample.running()) << sample.out() << sample.err();
    sample.stop();

    const double memory = rest.peakMiB / quad.peakMiB;
    const double cpu = rest.cpus / std::max(clear.cpus, 0.01);
    std::printf("peak memory: sample %.1f MiB, bare quad %.1f MiB: %.2fx\n"
                "CPU at rest: sample %.3f, bare clear %.3f CPUs: %.2fx; a clear and a composite %.3f CPUs: %.2fx\n",
                rest.peakMiB, quad.peakMiB, memory, rest.cpus, clear.cpus, cpu, composite.cpus,
                rest.cpus / std::max(composite.cpus, 0.01));
    testing::Test::RecordProperty("peak_memory_ratio", std::to_string(memory));
    testing::Test::RecordProperty("idle_cpu_ratio", std::to_string(cpu));
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const double memoryBound = 10.0; // shadow memory and quarantine are the sample's alone, and vary
#else
    const double memoryBound = 2.5;
#endif
    EXPECT_LT(memory, memoryBound);
    // Under llvmpipe the composite of the interface's frame buffer is most of
    // what a frame at rest costs: the sample stays near that floor (the
    // redrawn damage itself is checked pixel by pixel in test_graphics_gl).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers slow the client's own threads, not llvmpipe's.
    EXPECT_LT(rest.cpus, 6.0 * composite.cpus + 0.5);
#else
    EXPECT_LT(rest.cpus, 1.6 * composite.cpus + 0.05);
#endif
}
