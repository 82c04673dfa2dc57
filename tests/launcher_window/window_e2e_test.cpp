// The real launcher window on the test display, seen and driven from outside:
// xwininfo, xprop and the SHAPE extension read it, xdotool clicks it, ImageMagick
// takes its picture.
#include "helpers.h"

#include "launcher/crypto.h"
#include "launcher/window.h"

#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <optional>
#include <spawn.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include "support/cutdisplay.h"
#include "support/displaysession.h"
#include "support/paths.h"
#include "support/privatedisplay.h"
#include "support/text.h"

using namespace lt;

namespace {

using Files = std::map<std::string, std::string>;

// The picture the window draws its background from, as committed.
std::string backgroundPng()
{
    return dvtest::inSourceDir("launcher/assets/launcher-background.png");
}
using namespace std::chrono_literals;

struct Shell
{
    int status = -1;
    std::string out;
};

Shell shell(const std::string& command)
{
    const dvtest::CommandResult r = dvtest::run(command);
    return {r.exited ? r.status : -1, r.out};
}

// The number after "label" in a tool's output, or -1.
long field(const std::string& text, const std::string& label)
{
    const size_t at = text.find(label);
    return at == std::string::npos ? -1 : std::strtol(text.c_str() + at + label.size(), nullptr, 10);
}

bool waitFor(const std::function<bool()>& ready, std::chrono::milliseconds limit)
{
    return dvtest::waitUntil(ready, limit, 20ms);
}

// How a process ended, from its wait status: "exit N" or "signal N"; "running"
// when it had not ended.
std::string describeStatus(std::optional<int> status)
{
    if (!status)
        return "running";
    return WIFEXITED(*status) ? "exit " + std::to_string(WEXITSTATUS(*status))
                              : "signal " + std::to_string(WTERMSIG(*status));
}

// The close a window manager sends when the user closes the window.
void sendDeleteWindow(const std::string& displayName, Window window)
{
    Display* d = XOpenDisplay(displayName.c_str());
    ASSERT_NE(d, nullptr) << "cannot open " << displayName;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window, False, NoEventMask, &e);
    XCloseDisplay(d);
}

class LauncherWindowWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            DV_SESSION_MISSING("no DISPLAY");
        x = XOpenDisplay(nullptr);
        ASSERT_NE(x, nullptr) << "cannot open " << display;
        // One launcher window of these tests at a time: the pointer is shared.
        lockFd = ::open((dvtest::binaryDir() + "/launcher-window-tests.lock").c_str(),
                        O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(lockFd, 0);
        ASSERT_EQ(::flock(lockFd, LOCK_EX), 0);

        client = base / "client";
        server = base / "server";
        fs::create_directories(client);
        fs::create_directories(server);
        fs::create_directories(base / "state");
        fs::create_directories(base / "run");
        fs::permissions(base / "run", fs::perms::owner_all, fs::perm_options::replace);
        logFile = base / "launcher.log";
        // The stub client records the signals it was started to ignore.
        stubClient = "#!/bin/sh\ngrep SigIgn /proc/$$/status > \"$DV_STUB_OUT.tmp\"\nmv \"$DV_STUB_OUT.tmp\" \"$DV_STUB_OUT\"\n";
    }

    void TearDown() override
    {
        if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (x)
            XCloseDisplay(x);
        if (lockFd >= 0)
            ::close(lockFd);
    }

    // The launcher's standard output goes to stdout.txt, or to the descriptor output.
    void start(std::vector<std::string> extra, std::vector<std::string> env = {}, int output = -1)
    {
        std::vector<std::string> argv = {testLauncher(), "--client-root", client.string(), "--log-file",
                                         logFile.string(), "--local-update-test", server.string()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        env.insert(env.end(), {"PATH=/usr/bin:/bin", "HOME=" + (base / "home").string(),
                               "XDG_STATE_HOME=" + stateHome().string(),
                               "XDG_RUNTIME_DIR=" + (base / "run").string(),
                               "DV_STUB_OUT=" + (base / "stub.out").string()});
        // The test's own variables, unless the caller gave one (another display, say).
        for (const char* name : {"DISPLAY", "XAUTHORITY", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"})
            if (const char* v = std::getenv(name);
                v && std::none_of(env.begin(), env.end(), [&](const std::string& e) { return e.starts_with(std::string(name) + "="); }))
                env.push_back(std::string(name) + "=" + v);
        std::vector<char*> cargv, cenv;
        for (std::string& a : argv)
            cargv.push_back(a.data());
        cargv.push_back(nullptr);
        for (std::string& e : env)
            cenv.push_back(e.data());
        cenv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (output >= 0)
            posix_spawn_file_actions_adddup2(&actions, output, 1);
        else
            posix_spawn_file_actions_addopen(&actions, 1, (base / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, (base / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The signals the tests send, SIGPIPE and SIGXFSZ at their default
        // actions, whatever this test was started with (a shell's background
        // job ignores SIGINT, nohup SIGHUP).
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (const int signo : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGALRM, SIGPIPE, SIGXFSZ})
            sigaddset(&defaults, signo);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        // No core file of a launcher that SIGQUIT ends.
        rlimit core{};
        ::getrlimit(RLIMIT_CORE, &core);
        const rlimit noCore{0, core.rlim_max};
        ::setrlimit(RLIMIT_CORE, &noCore);
        // The file-size limit the launcher is started with, as its soft limit.
        rlimit size{};
        ::getrlimit(RLIMIT_FSIZE, &size);
        const rlimit startSize{std::min(startFileSizeLimit, size.rlim_max), size.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &startSize);
        const int spawned = posix_spawn(&pid, cargv[0], &actions, &attributes, cargv.data(), cenv.data());
        ::setrlimit(RLIMIT_FSIZE, &size);
        ::setrlimit(RLIMIT_CORE, &core);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(spawned, 0);
    }

    // The wait status, or none when the launcher is still running after the limit.
    std::optional<int> waitStatus(std::chrono::milliseconds limit = 20s)
    {
        int status = 0;
        const bool ended = waitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, limit);
        if (!ended)
            return std::nullopt;
        pid = -1;
        return status;
    }

    // The exit code, or -1 when the launcher is still running after the limit.
    int exitCode(std::chrono::milliseconds limit = 20s)
    {
        const std::optional<int> status = waitStatus(limit);
        if (!status)
            return -1;
        return WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
    }

    // Still running; never reaps the process, so exitCode can still read it.
    bool running()
    {
        siginfo_t info{};
        return pid > 0 && ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0
            && info.si_pid == 0;
    }

    // The launcher's window as the X server lists it for the launcher's process.
    // `display` is an environment assignment for a display of the test's
    // own ("DISPLAY=:N"), or empty for the shared one.
    Window findWindow(const std::string& display = "")
    {
        Window found = 0;
        waitFor(
            [&] {
                const Shell s = shell((display.empty() ? "" : display + " ") + "xdotool search --onlyvisible --pid "
                                      + std::to_string(pid) + " --class DornavelLauncherWnd");
                found = std::strtoul(s.out.c_str(), nullptr, 10);
                return found != 0;
            },
            10s);
        return found;
    }

    std::string id() const { return std::to_string(window); }

    // Clicks a point of the window (window coordinates) until the launcher ends
    // or the check says the click was taken; another program may move the
    // shared pointer between the move and the click.
    void click(int32_t cx, int32_t cy, const std::function<bool()>& taken)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            shell("xdotool mousemove --window " + id() + " " + std::to_string(cx) + " " + std::to_string(cy)
                  + " click --window " + id() + " 1");
            if (waitFor(taken, 2s))
                return;
        }
        ADD_FAILURE() << "the click at " << cx << "," << cy << " was not taken";
    }

    static UiRect centre(const UiRect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2, 0, 0}; }

    // A client folder as a first install finds it, with `files` published
    // as generation `gen`: nothing there, no state, log or stub output.
    void freshClientWith(const Files& files, int gen)
    {
        fs::remove_all(client);
        fs::create_directories(client);
        fs::remove_all(base / "state");
        fs::remove(logFile);
        fs::remove(base / "stub.out");
        publish(files, gen);
    }

    void publish(const Files& files, int gen)
    {
        fs::remove_all(server);
        fs::create_directories(server / "files");
        std::string json = "{\n  \"schema\": 1,\n  \"channel\": \"release\",\n  \"version\": \"v" + std::to_string(gen)
            + "\",\n  \"generation\": " + std::to_string(gen) + ",\n  \"minimumGeneration\": 1,\n  \"files\": [";
        bool first = true;
        for (const auto& [path, content] : files) {
            writeFile(server / "files" / path, content);
            json += std::string(first ? "\n" : ",\n") + "    {\"path\": \"" + path + "\", \"sha256\": \""
                + sha256Hex(content) + "\", \"size\": " + std::to_string(content.size()) + "}";
            first = false;
        }
        json += "\n  ]\n}\n";
        writeFile(server / "manifest.json", json);
        opensslSign(testPrivateKey(), server / "manifest.json", server / "manifest.sig");
    }

    // The apply goes slowly while the gate stands (see the launcher's slow-apply
    // hook); openGate lets the rest of it run at full speed.
    std::string slowApply(int ms)
    {
        writeFile(gate(), "");
        return "DV_TEST_SLOW_APPLY_MS=" + std::to_string(ms);
    }
    std::string applyGate() const { return "DV_TEST_APPLY_GATE=" + gate().string(); }
    void openGate() const { fs::remove(gate()); }
    fs::path gate() const { return base / "apply-gate"; }

    std::string log() const { return readFile(logFile); }
    bool logHas(const std::string& text) const { return log().find(text) != std::string::npos; }

    // Waits until the outcome is logged and its frame has been drawn.
    void waitForOutcome(const std::string& logged)
    {
        ASSERT_TRUE(waitFor([&] { return logHas(logged); }, 20s)) << log();
        std::this_thread::sleep_for(300ms);
    }

    // Where the launcher places its picture when it has the whole screen.
    UiWorkArea placedOnTheWholeScreen()
    {
        const std::string root = shell("xwininfo -root").out;
        const UiWorkArea screen{0, 0, static_cast<int32_t>(field(root, "Width:")),
                                static_cast<int32_t>(field(root, "Height:"))};
        return launcherWindowPlacement(screen, 96, 1024, 576);
    }

    // A mandatory check against a server with nothing on it: the window shows
    // the failure, with RETRY and CLOSE.
    void showFailedMandatoryCheck()
    {
        fs::remove_all(server);
        fs::create_directories(server);
        start({"--require-update"});
        window = findWindow();
        ASSERT_NE(window, 0u) << log();
        waitForOutcome("Nao foi possivel verificar atualizacoes.");
    }

    // CLOSE on that window ends the launcher with the failed check's code.
    void closeFailedCheck(const UiWorkArea& got)
    {
        const UiRect close = centre(launcherButtonRects(got.width, got.height, {true, false, true}).close);
        click(close.left, close.top, [&] { return !running(); });
        EXPECT_EQ(exitCode(), 27);
    }

    // The share of bright pixels (above half grey) in the text band (0.22 W to 0.78 W) from top
    // to top + height (fractions of H) of a picture of the window.
    double brightShare(const fs::path& picture, const UiWorkArea& got, double top, double height)
    {
        const std::string crop = std::to_string(static_cast<int>(0.56 * got.width)) + "x"
            + std::to_string(static_cast<int>(height * got.height) + 2) + "+"
            + std::to_string(static_cast<int>(0.22 * got.width)) + "+" + std::to_string(static_cast<int>(top * got.height));
        return std::atof(shell("convert " + quote(picture) + " -resize " + std::to_string(got.width) + "x"
                               + std::to_string(got.height) + "! -crop " + crop
                               + " +repage -colorspace Gray -threshold 50% -format %[fx:mean] info:")
                             .out.c_str());
    }

    UiWorkArea geometry()
    {
        const std::string info = shell("xwininfo -id " + id()).out;
        return {static_cast<int32_t>(field(info, "Absolute upper-left X:")),
                static_cast<int32_t>(field(info, "Absolute upper-left Y:")),
                static_cast<int32_t>(field(info, "Width:")), static_cast<int32_t>(field(info, "Height:"))};
    }

    Display* x = nullptr;
    int lockFd = -1;
    pid_t pid = -1;
    Window window = 0;
    TempDir dir;
    const fs::path& base = dir.path();
    fs::path client, server, logFile;
    std::string stubClient;
    rlim_t startFileSizeLimit = RLIM_INFINITY;
    // The launcher's state folder: beside the client folder unless a test puts it elsewhere.
    fs::path stateElsewhere;
    fs::path stateHome() const { return stateElsewhere.empty() ? base / "state" : stateElsewhere; }
};

TEST_F(LauncherWindowWorld, OfflineWindowIsSeenDrawnAndPlays)
{
    // No manifest in the update folder: the installed client may be played.
    writeFile(client / "Dornavel", stubClient);
    fs::permissions(client / "Dornavel", static_cast<fs::perms>(0755));
    fs::remove_all(server);
    fs::create_directories(server);
    start({});
    window = findWindow();
    ASSERT_NE(window, 0u) << log();
    waitForOutcome("nao foi possivel ler manifesto local");

    const UiWorkArea expected = placedOnTheWholeScreen();
    const UiWorkArea got = geometry();
    EXPECT_EQ(got.width, expected.width);
    EXPECT_EQ(got.height, expected.height);
    EXPECT_EQ(got.x, expected.x);
    EXPECT_EQ(got.y, expected.y);

    const std::string props = shell("xprop -id " + id() + " WM_CLASS WM_NAME _NET_WM_NAME _NET_WM_PID").out;
    EXPECT_NE(props.find("WM_CLASS(STRING) = \"DornavelLauncher\", \"DornavelLauncherWnd\""), std::string::npos)
        << props;
    EXPECT_NE(props.find("WM_NAME(STRING) = \"Dornavel\""), std::string::npos) << props;
    EXPECT_NE(props.find("_NET_WM_NAME(UTF8_STRING) = \"Dornavel\""), std::string::npos) << props;
    EXPECT_NE(props.find("_NET_WM_PID(CARDINAL) = " + std::to_string(pid)), std::string::npos) << props;
    const std::string icon = shell("xprop -id " + id() + " _NET_WM_ICON").out;
    EXPECT_NE(icon.find("Icon (16 x 16)"), std::string::npos);
    EXPECT_NE(icon.find("Icon (48 x 48)"), std::string::npos);

    // Without a compositor the shape cuts the dark surround away: the corners are
    // outside it, the middle and the buttons inside.
    int count = 0, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(x, window, ShapeBounding, &count, &ordering);
    auto inShape = [&](int px, int py) {
        for (int i = 0; i < count; ++i)
            if (px >= rects[i].x && px < rects[i].x + rects[i].width && py >= rects[i].y
                && py < rects[i].y + rects[i].height)
                return true;
        return false;
    };
    const UiButtonRects buttons = launcherButtonRects(got.width, got.height, {true, true, true});
    EXPECT_GT(count, 1);
    EXPECT_FALSE(inShape(0, 0));
    EXPECT_FALSE(inShape(got.width - 1, got.height - 1));
    EXPECT_FALSE(inShape(got.width / 2, 2));
    EXPECT_TRUE(inShape(got.width / 2, got.height / 2));
    EXPECT_TRUE(inShape(centre(buttons.close).left, centre(buttons.close).top));
    if (rects)
        XFree(rects);
    const std::string shapeInfo = shell("xwininfo -shape -id " + id()).out;
    EXPECT_LT(field(shapeInfo, "Window shape extents:"), got.width) << shapeInfo;

    // The status line holds bright text where the picture alone has none.
    const fs::path shot = base / "shot.png";
    shell("import -window " + id() + " " + quote(shot));
    ASSERT_TRUE(fs::exists(shot));
    const std::string crop = std::to_string(static_cast<int>(0.56 * got.width)) + "x"
        + std::to_string(static_cast<int>(0.032 * got.height) + 2) + "+" + std::to_string(static_cast<int>(0.22 * got.width))
        + "+" + std::to_string(static_cast<int>(0.805 * got.height));
    const std::string measure = " -crop " + crop + " +repage -colorspace Gray -threshold 70% -format %[fx:mean] info:";
    const double text = std::atof(shell("convert " + quote(shot) + measure).out.c_str());
    const double picture = std::atof(shell("convert " + quote(backgroundPng()) + " -resize "
                                           + std::to_string(got.width) + "x" + std::to_string(got.height) + "!"
                                           + measure)
                                         .out.c_str());
    EXPECT_GT(text, 0.02) << crop;
    EXPECT_LT(picture, 0.005) << crop;
    // Under the bar, the detail line: the local version may be played.
    EXPECT_GT(brightShare(shot, got, 0.868, 0.028), 0.01) << "the detail line";
    EXPECT_LT(brightShare(backgroundPng(), got, 0.868, 0.028), 0.005);

    // PLAY starts the installed client and ends the launcher with the run's result.
    const UiRect play = centre(buttons.play);
    click(play.left, play.top, [&] { return !running(); });
    EXPECT_EQ(exitCode(), 0) << readFile(base / "stderr.txt");
    EXPECT_TRUE(waitFor([&] { return fs::exists(base / "stub.out"); }, 10s));
}

TEST_F(LauncherWindowWorld, CloseEndsAFailedMandatoryCheck)
{
    writeFile(client / "Dornavel", stubClient);
    fs::permissions(client / "Dornavel", static_cast<fs::perms>(0755));
    ASSERT_NO_FATAL_FAILURE(showFailedMandatoryCheck());
    const UiWorkArea got = geometry();
    // Only RETRY and CLOSE: where PLAY would be, a click is a press on the picture.
    const UiRect play = centre(launcherButtonRects(got.width, got.height, {false, true, false}).play);
    shell("xdotool mousemove --window " + id() + " " + std::to_string(play.left) + " " + std::to_string(play.top)
          + " click --window " + id() + " 1");
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(running());
    closeFailedCheck(got);
    EXPECT_FALSE(fs::exists(base / "stub.out"));
}

TEST_F(LauncherWindowWorld, RetryRunsAgainThenLaunchesAndFadesOut)
{
    start({});
    window = findWindow();
    ASSERT_NE(window, 0u) << log();
    waitForOutcome("nao foi possivel ler manifesto local");
    const UiWorkArea got = geometry();
    // The update appears; RETRY runs it on a new worker, the client starts and the
    // window fades out and closes by itself.
    const Files files = {{"Dornavel", stubClient}, {"data/a.dat", "a"}};
    publish(files, 2);
    const UiRect retry = centre(launcherButtonRects(got.width, got.height, {true, true, true}).retry);
    click(retry.left, retry.top, [&] { return logHas("UPDATE_OK"); });
    EXPECT_EQ(exitCode(), 0) << log();
    EXPECT_NE(log().find("Dornavel iniciado"), std::string::npos) << log();
    EXPECT_TRUE(waitFor([&] { return fs::exists(base / "stub.out"); }, 10s));
    for (const auto& [path, content] : files)
        EXPECT_EQ(readFile(client / path), content) << path;
}

// The names a window manager puts on the root stay there after it exits for as
// long as another client keeps the server up. With them or without, no manager
// runs: the launcher has the whole screen and moves itself.
TEST_F(LauncherWindowWorld, DragMovesTheWindow)
{
    for (const bool leftBehind : {false, true}) {
        SCOPED_TRACE(leftBehind ? "a gone manager's names on the root" : "no manager");
        const Window root = DefaultRootWindow(x);
        const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
        const Atom supported = XInternAtom(x, "_NET_SUPPORTED", False);
        const Atom workArea = XInternAtom(x, "_NET_WORKAREA", False);
        if (leftBehind) {
            const Window gone = XCreateSimpleWindow(x, root, 0, 0, 1, 1, 0, 0, 0);
            XChangeProperty(x, gone, check, XA_WINDOW, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&gone), 1);
            XChangeProperty(x, root, check, XA_WINDOW, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&gone), 1);
            const Atom moveResize = XInternAtom(x, "_NET_WM_MOVERESIZE", False);
            XChangeProperty(x, root, supported, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&moveResize), 1);
            const long panelled[4] = {0, 0, 640, 480};
            XChangeProperty(x, root, workArea, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(panelled), 4);
            XDestroyWindow(x, gone);
            XSync(x, False);
        }
        ASSERT_NO_FATAL_FAILURE(showFailedMandatoryCheck());
        const UiWorkArea before = geometry();
        const UiWorkArea placed = placedOnTheWholeScreen();
        EXPECT_EQ(before.x, placed.x);
        EXPECT_EQ(before.y, placed.y);
        // A press on the picture (not on a button) drags it with the pointer.
        const int px = before.x + before.width / 2, py = before.y + before.height / 2;
        shell("xdotool windowraise " + id() + " mousemove " + std::to_string(px) + " " + std::to_string(py)
              + " mousedown 1 mousemove " + std::to_string(px - 30) + " " + std::to_string(py - 20)
              + " sleep 0.2 mousemove " + std::to_string(px - 60) + " " + std::to_string(py - 40)
              + " sleep 0.2 mouseup 1");
        const bool moved = waitFor([&] { return geometry().x != before.x; }, 3s);
        if (leftBehind) {
            XDeleteProperty(x, root, check);
            XDeleteProperty(x, root, supported);
            XDeleteProperty(x, root, workArea);
            XSync(x, False);
        }
        ASSERT_TRUE(moved);
        const UiWorkArea after = geometry();
        EXPECT_EQ(after.x, before.x - 60);
        EXPECT_EQ(after.y, before.y - 40);
        closeFailedCheck(after);
    }
}

// How the launcher ends when asked to during an apply and at another moment,
// each row on an X server of its own. During the apply every ending waits for
// it: the folder holds one generation (v2, or v1 again when the apply fails and
// is rolled back), nothing is left staged or backed up, and no client starts.
// A signal whose default action ends the process then ends the launcher by the
// same signal, the window's close with 0, a lost display with 1 (said once in
// the log). An output whose reader goes away (`| grep -m1 BACKUP`) ends
// nothing: the run goes on as it would have, its log file is still written,
// and the client it starts does not ignore SIGPIPE. At a failed check, when
// nothing is being changed, a signal ends the launcher at once.
TEST_F(LauncherWindowWorld, EndingsWaitForTheApplyOnly)
{
    enum class Ending { Signal, Close, LostDisplay, ClosedOutput };
    struct Row
    {
        const char* name;
        Ending ending;
        int signo;                       // the signal sent, for Ending::Signal
        bool applying;                   // else: a failed mandatory check
        std::vector<std::string> options;
        const char* status;              // as describeStatus says it
    };
    const Row rows[] = {
        {"SIGINT during the apply", Ending::Signal, SIGINT, true, {}, "signal 2"},
        {"SIGTERM during the apply", Ending::Signal, SIGTERM, true, {}, "signal 15"},
        {"SIGHUP during the apply", Ending::Signal, SIGHUP, true, {}, "signal 1"},
        {"SIGUSR1 during the apply", Ending::Signal, SIGUSR1, true, {}, "signal 10"},
        {"the window's close during the apply", Ending::Close, 0, true, {}, "exit 0"},
        {"a lost display during the apply", Ending::LostDisplay, 0, true, {}, "exit 1"},
        {"a closed output during the apply", Ending::ClosedOutput, 0, true, {}, "exit 0"},
        {"SIGTERM during the apply without a window", Ending::Signal, SIGTERM, true, {"--skip-launch"}, "signal 15"},
        {"SIGQUIT during the apply without a window", Ending::Signal, SIGQUIT, true, {"--skip-launch"}, "signal 3"},
        {"a closed output during the apply without a window", Ending::ClosedOutput, 0, true, {"--skip-launch"}, "exit 0"},
        {"SIGINT during an apply that is rolled back", Ending::Signal, SIGINT, true, {"--simulate-apply-fail"}, "signal 2"},
        {"SIGALRM during an apply that is rolled back", Ending::Signal, SIGALRM, true, {"--simulate-apply-fail"}, "signal 14"},
        {"a closed output during an apply that is rolled back, without a window", Ending::ClosedOutput, 0, true,
         {"--simulate-apply-fail", "--skip-launch"}, "exit 23"},
        {"SIGINT at a failed check", Ending::Signal, SIGINT, false, {"--require-update"}, "signal 2"},
        {"SIGTERM at a failed check", Ending::Signal, SIGTERM, false, {"--require-update"}, "signal 15"},
        {"a lost display at a failed check", Ending::LostDisplay, 0, false, {"--require-update"}, "exit 1"},
    };
    Files v1 = {{"Dornavel", stubClient}, {"a.dat", "a1"}, {"b.dat", "b1"}, {"c.dat", "c1"}, {"d.dat", "d1"}};
    Files v2 = {{"Dornavel", stubClient}, {"a.dat", "a2"}, {"b.dat", "b2"}, {"c.dat", "c2"}, {"d.dat", "d2"}};
    // Applied after a.dat, with names long enough that the log lines of the
    // rest of the apply outgrow a pipe's stdio buffer: the launcher writes to
    // its output in the middle of the apply.
    const std::string deep = "deep/" + std::string(200, 'n') + "/" + std::string(200, 'm') + "/" + std::string(200, 'o');
    for (const char* leaf : {"-1.dat", "-2.dat", "-3.dat", "-4.dat"}) {
        v1[deep + leaf] = std::string("1") + leaf;
        v2[deep + leaf] = std::string("2") + leaf;
    }
    const std::string updateOk = "UPDATE_OK arquivos=" + std::to_string(v2.size() - 1); // the program stays as it is
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        dvtest::PrivateDisplay display;
        ASSERT_FALSE(display.name().empty()) << "no X server of the test's own came up";
        const std::string on = "DISPLAY=" + display.name();
        freshClientWith(v1, 1);
        start({"--skip-launch"}, {on});
        ASSERT_EQ(exitCode(), 0) << log();
        fs::remove(logFile);
        const bool windowed = std::find(row.options.begin(), row.options.end(), "--skip-launch") == row.options.end();
        int reader = -1;
        if (row.applying) {
            publish(v2, 2);
            int ends[2] = {-1, -1};
            if (row.ending == Ending::ClosedOutput) {
                ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
            }
            reader = ends[0];
            start(row.options, {slowApply(250), applyGate(), on}, ends[1]);
            if (ends[1] >= 0)
                ::close(ends[1]);
        } else {
            fs::remove_all(server);
            fs::create_directories(server);
            start(row.options, {on});
        }
        Window shown = 0;
        if (windowed) {
            shown = findWindow(on);
            ASSERT_NE(shown, 0u) << log();
        }
        ASSERT_TRUE(waitFor([&] { return logHas(row.applying ? "BACKUP a.dat" : "Nao foi possivel verificar atualizacoes."); },
                            20s))
            << log();

        switch (row.ending) {
        case Ending::Signal:
            ::kill(pid, row.signo);
            break;
        case Ending::Close:
            ASSERT_NO_FATAL_FAILURE(sendDeleteWindow(display.name(), shown));
            ASSERT_TRUE(waitFor([&] { return logHas("fechamento adiado"); }, 5s)) << log();
            break;
        case Ending::LostDisplay:
            display.kill();
            break;
        case Ending::ClosedOutput:
            ::close(reader);
            break;
        }
        std::string status;
        const bool rolledBack =
            std::find(row.options.begin(), row.options.end(), "--simulate-apply-fail") != row.options.end();
        const std::string applyOver = rolledBack ? "SIMULACAO" : updateOk;
        if (row.applying) {
            EXPECT_FALSE(logHas(applyOver)) << "the ending came too late to test anything\n" << log();
            std::this_thread::sleep_for(500ms);
            EXPECT_TRUE(running()) << "the launcher ended in the middle of the apply\n" << log();
            if (row.ending == Ending::Close) {
                EXPECT_EQ(shell(on + " xwininfo -id " + std::to_string(shown)).status, 0)
                    << "the window stays while files are applied";
            }
            openGate();
            status = describeStatus(waitStatus(30s));
        } else {
            // Nothing is being changed: the launcher does not wait for anything.
            status = describeStatus(waitStatus(5s));
        }
        EXPECT_EQ(status, row.status) << log() << readFile(base / "stderr.txt");

        const std::string text = log();
        const bool updated = row.applying && !rolledBack;
        for (const auto& [path, content] : updated ? v2 : v1)
            EXPECT_EQ(readFile(client / path), content) << path;
        EXPECT_NE(readFile(client / "data" / "update-state.json").find(updated ? "\"generation\": 2," : "\"generation\": 1,"),
                  std::string::npos);
        EXPECT_FALSE(fs::exists(client / ".update-staging"));
        const fs::path backups = base / "state" / "Dornavel" / "update-backup";
        EXPECT_TRUE(!fs::exists(backups) || fs::is_empty(backups)) << "no backup is left behind";
        const bool goesOn = row.ending == Ending::ClosedOutput;
        if (goesOn && windowed && !rolledBack) {
            ASSERT_TRUE(waitFor([&] { return fs::exists(base / "stub.out"); }, 10s)) << "the client starts\n" << text;
            const std::string ignored = readFile(base / "stub.out");
            ASSERT_TRUE(ignored.starts_with("SigIgn:")) << ignored;
            const unsigned long mask = std::strtoul(ignored.c_str() + 7, nullptr, 16);
            EXPECT_EQ(mask & (1ul << (SIGPIPE - 1)), 0u) << "the client does not ignore SIGPIPE\n" << ignored;
        } else {
            EXPECT_FALSE(fs::exists(base / "stub.out")) << "an ended launcher starts no client";
        }
        EXPECT_EQ(readFile(base / "stderr.txt").find("Sanitizer"), std::string::npos) << readFile(base / "stderr.txt");
        if (row.applying && row.ending == Ending::Signal) {
            const std::string said = "encerrando pelo sinal " + std::to_string(row.signo) + " recebido durante a aplicacao";
            const size_t end = text.find(applyOver), at = text.find(said);
            EXPECT_NE(at, std::string::npos) << text;
            EXPECT_LT(end, at) << "the apply is over before the signal ends the launcher\n" << text;
        }
        if (goesOn && !rolledBack) {
            // What comes after the apply is still logged.
            const char* last = windowed ? "Dornavel iniciado" : "skip-launch ativo; Dornavel nao sera aberto";
            EXPECT_NE(text.find(last), std::string::npos) << text;
            EXPECT_LT(text.find(updateOk), text.find(last)) << text;
        }
        if (row.ending == Ending::Close) {
            EXPECT_LT(text.find("fechamento adiado"), text.find(updateOk)) << text;
        }
        if (row.ending == Ending::LostDisplay) {
            const std::string lost = "conexao com o display " + display.name() + " perdida";
            EXPECT_NE(text.find(lost), std::string::npos) << text;
            EXPECT_EQ(text.find(lost), text.rfind(lost)) << "said once\n" << text;
        }
        if (windowed && row.ending != Ending::LostDisplay) {
            EXPECT_NE(shell(on + " xwininfo -id " + std::to_string(shown)).status, 0) << "the window is gone";
        }
        if (pid > 0 && running()) {
            ::kill(pid, SIGKILL);
            exitCode();
        }
    }
}

// A file-size limit (RLIMIT_FSIZE) put on the launcher in the middle of an
// apply, or that it was started with, never ends it by a signal: a write past
// the limit fails as a write does. Below the files' size the apply fails and is
// rolled back without writing data: when the launcher ends (23, said on its
// error output) the folder holds every byte of v1 and nothing of the run is
// left. So too where the backups cannot be second names in the state folder
// (it is on another file system, or links are refused as on vfat) and the
// limit falls at the sixth backup, with copies made before it. With the log at
// the limit only log lines fail: the apply completes, the state is recorded
// and the client starts, with SIGXFSZ's default action. Each row has an X
// server of its own.
TEST_F(LauncherWindowWorld, AFileSizeLimitFailsWritesOnly)
{
    enum class Limit { BelowTheFiles, AtTheLog, AtTheLogFromTheStart, UnderTheCopies };
    enum class Backups { Linked, StateElsewhere, LinksRefused };
    struct Row
    {
        const char* name;
        Limit limit;
        std::vector<std::string> options;
        const char* status; // as describeStatus says it
        Backups backups = Backups::Linked;
    };
    const Row rows[] = {
        {"a limit below the files' size from the first backup on", Limit::BelowTheFiles, {}, "exit 23"},
        {"a limit below the files' size from the first backup on, without a window", Limit::BelowTheFiles,
         {"--skip-launch"}, "exit 23"},
        {"the log at the limit from the first backup on", Limit::AtTheLog, {}, "exit 0"},
        {"the log at the limit from the first backup on, without a window", Limit::AtTheLog, {"--skip-launch"}, "exit 0"},
        {"the log at the limit from the start", Limit::AtTheLogFromTheStart, {}, "exit 0"},
        {"1,000 bytes from the sixth backup on, the state folder on another file system", Limit::UnderTheCopies,
         {"--skip-launch"}, "exit 23", Backups::StateElsewhere},
        {"1,000 bytes from the sixth backup on, links refused", Limit::UnderTheCopies, {"--skip-launch"}, "exit 23",
         Backups::LinksRefused},
    };
    TempDir memory("state", "/dev/shm");
    struct stat here{}, there{};
    ASSERT_EQ(::stat(base.c_str(), &here), 0);
    ASSERT_EQ(::stat(memory.path().c_str(), &there), 0);
    ASSERT_NE(here.st_dev, there.st_dev) << "/dev/shm is on the test folder's file system";
    // How the client folder's regular files (but the launcher's own record)
    // differ from the generation: empty when they are its files, byte for byte.
    auto differences = [&](const Files& generation) {
        Files found;
        for (const auto& e : fs::recursive_directory_iterator(client))
            if (e.is_regular_file() && e.path() != client / "data" / "update-state.json")
                found[fs::relative(e.path(), client).string()] = readFile(e.path());
        std::string said;
        for (const auto& [path, content] : generation)
            if (!found.contains(path))
                said += path + " missing\n";
            else if (found[path] != content)
                said += path + " differs (" + std::to_string(found[path].size()) + " bytes)\n";
        for (const auto& [path, content] : found)
            if (!generation.contains(path))
                said += path + " is more\n";
        return said;
    };
    // What earlier runs left in the log: far more than any file the launcher writes.
    const std::string earlierRuns = [] {
        std::string lines;
        while (lines.size() < 65536)
            lines += "2026-01-01 00:00:00 [INFO] " + std::string(100, 'x') + "\n";
        return lines;
    }();
    constexpr rlim_t kBelowTheFiles = 16384;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const bool copies = row.limit == Limit::UnderTheCopies;
        const bool small = row.limit != Limit::BelowTheFiles && !copies;
        stateElsewhere = row.backups == Backups::StateElsewhere ? memory.path() : fs::path();
        fs::remove_all(memory.path() / "Dornavel");
        Files v1 = {{"Dornavel", stubClient}}, v2 = v1;
        const std::vector<std::string> names = copies
            ? std::vector<std::string>{"a.dat", "b.dat", "c.dat", "d.dat", "e.dat", "f.dat", "g.dat", "h.dat", "i.dat",
                                       "j.dat", "k.dat"}
            : std::vector<std::string>{"a.dat", "b.dat", "c.dat", "d.dat"};
        for (const std::string& name : names) {
            // Past the limit unless small; distinct bytes all through.
            const size_t size = small ? 2 : copies ? 4096 : 4 * kBelowTheFiles;
            std::string one, two;
            for (size_t i = 0; i < size; ++i) {
                one += static_cast<char>('a' + (i * 7 + name[0]) % 26);
                two += static_cast<char>('A' + (i * 11 + name[0]) % 26);
            }
            v1[name] = one;
            v2[name] = two;
        }
        dvtest::PrivateDisplay display;
        ASSERT_FALSE(display.name().empty()) << "no X server of the test's own came up";
        const std::string on = "DISPLAY=" + display.name();
        freshClientWith(v1, 1);
        startFileSizeLimit = RLIM_INFINITY;
        start({"--skip-launch"}, {on});
        ASSERT_EQ(exitCode(), 0) << log();
        ASSERT_EQ(differences(v1), "");

        publish(v2, 2);
        writeFile(logFile, small ? earlierRuns : "");
        if (row.limit == Limit::AtTheLogFromTheStart)
            startFileSizeLimit = earlierRuns.size();
        const bool windowed = row.options.empty();
        std::vector<std::string> env = {slowApply(250), applyGate(), on};
        if (row.backups == Backups::LinksRefused)
            env.push_back("DV_TEST_NO_LINKS=1");
        start(row.options, env);
        Window shown = 0;
        if (windowed) {
            shown = findWindow(on);
            ASSERT_NE(shown, 0u) << log();
        }
        const fs::path stdoutTxt = base / "stdout.txt";
        if (row.limit != Limit::AtTheLogFromTheStart) {
            // The sixth backup line (Dornavel's comes first), or the second.
            const std::string line = copies ? "BACKUP e.dat" : "BACKUP a.dat";
            ASSERT_TRUE(waitFor([&] { return logHas(line); }, 20s)) << log();
            // The limit falls in the middle of the next log line, or under the files.
            rlimit size{};
            ASSERT_EQ(::prlimit(pid, RLIMIT_FSIZE, nullptr, &size), 0) << std::strerror(errno);
            size.rlim_cur = small ? fs::file_size(logFile) + 7 : copies ? 1000 : kBelowTheFiles;
            ASSERT_EQ(::prlimit(pid, RLIMIT_FSIZE, &size, nullptr), 0) << std::strerror(errno);
            EXPECT_FALSE(logHas("UPDATE_OK")) << "the limit came too late to test anything\n" << log();
        }
        openGate();
        if (windowed && !small) {
            // The failure is shown; the window's close ends the launcher with its code.
            ASSERT_TRUE(waitFor([&] { return readFile(base / "stderr.txt").find("falha no ") != std::string::npos
                                             || !running(); },
                                30s));
            std::this_thread::sleep_for(300ms);
            if (running()) {
                ASSERT_NO_FATAL_FAILURE(sendDeleteWindow(display.name(), shown));
            }
        }
        const std::string status = describeStatus(waitStatus(30s));
        const std::string err = readFile(base / "stderr.txt"), out = readFile(stdoutTxt);
        EXPECT_EQ(status, row.status) << out << err;
        EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;

        EXPECT_EQ(differences(small ? v2 : v1), "");
        EXPECT_NE(readFile(client / "data" / "update-state.json").find(small ? "\"generation\": 2," : "\"generation\": 1,"),
                  std::string::npos);
        EXPECT_FALSE(fs::exists(client / ".update-staging"));
        const fs::path backups = stateHome() / "Dornavel" / "update-backup";
        EXPECT_TRUE(!fs::exists(backups) || fs::is_empty(backups)) << "no backup or journal is left behind";
        if (small) {
            // The log was cut at the limit, the standard output has the rest.
            EXPECT_FALSE(logHas("UPDATE_OK")) << log().substr(earlierRuns.size());
            EXPECT_NE(out.find("UPDATE_OK arquivos=4"), std::string::npos) << out;
            const char* last = windowed ? "Dornavel iniciado" : "skip-launch ativo; Dornavel nao sera aberto";
            EXPECT_LT(out.find("UPDATE_OK arquivos=4"), out.find(last)) << out;
        } else {
            EXPECT_TRUE(err.find("falha no apply: ") != std::string::npos || err.find("falha no backup: ") != std::string::npos)
                << err;
            EXPECT_EQ(err.find("falha ao restaurar"), std::string::npos) << err;
        }
        if (windowed && small) {
            const bool started = waitFor([&] { return fs::exists(base / "stub.out"); }, 10s);
            EXPECT_TRUE(started) << "the client starts\n" << out;
            const std::string ignored = started ? readFile(base / "stub.out") : "";
            EXPECT_EQ(ignored.starts_with("SigIgn:"), started) << ignored;
            const unsigned long mask = started ? std::strtoul(ignored.c_str() + 7, nullptr, 16) : 0;
            EXPECT_EQ(mask & (1ul << (SIGXFSZ - 1)), 0u) << "the client does not ignore SIGXFSZ\n" << ignored;
            EXPECT_EQ(mask & (1ul << (SIGPIPE - 1)), 0u) << "the client does not ignore SIGPIPE\n" << ignored;
        } else {
            EXPECT_FALSE(fs::exists(base / "stub.out")) << "no client starts";
        }
        if (pid > 0 && running()) {
            ::kill(pid, SIGKILL);
            exitCode();
        }

        if (!small) {
            // Nothing stands in the way of the next start: it applies v2.
            startFileSizeLimit = RLIM_INFINITY;
            start({"--skip-launch"}, {on});
            EXPECT_EQ(exitCode(), 0) << log();
            EXPECT_EQ(differences(v2), "");
        }
    }
}

// A second launcher looks for the running one's window on a connection of its
// own, which lives too short a time to kill its server under it: the display
// goes away right after the connection's set-up. The launcher says so once
// and ends with status 1, without Xlib's word or exit().
TEST_F(LauncherWindowWorld, ALostDisplayEndsTheLookForTheRunningWindow)
{
    dvtest::PrivateDisplay server;
    ASSERT_FALSE(server.name().empty()) << "no X server of the test's own came up";
    dvtest::CutDisplay display(server.name());
    // The running launcher: one that holds the lock.
    const int held = ::open((base / "run" / "DornavelLauncher.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    start({}, {"DISPLAY=" + display.name()});
    EXPECT_EQ(exitCode(10s), 1);
    ::close(held);
    EXPECT_EQ(display.cuts(), 1);
    const std::string err = readFile(base / "stderr.txt");
    EXPECT_EQ(dvtest::occurrences(err, "conexao com o display " + display.name() + " perdida\n"), 1u) << err;
    EXPECT_EQ(err.find("X connection to"), std::string::npos) << "Xlib's own word\n" << err;
    EXPECT_EQ(err.find("XIO:"), std::string::npos) << "Xlib's own word\n" << err;
    EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
    EXPECT_EQ(err.find("ja esta em execucao"), std::string::npos) << "no window was looked at\n" << err;
}

} // namespace

namespace {

// A run that ends on an outcome that sets no button (a path that leads out of
// the folder) still leaves a failure text with RETRY and CLOSE.
TEST_F(LauncherWindowWorld, EveryEndOfARunLeavesAWayOut)
{
    fs::create_directories(base / "outside");
    fs::create_directory_symlink(base / "outside", client / "data");
    publish({{"data/evil.txt", "x"}}, 1);
    start({});
    window = findWindow();
    ASSERT_NE(window, 0u) << log();
    waitForOutcome("path traversal bloqueado: data/evil.txt");
    const UiWorkArea got = geometry();
    const UiButtonRects buttons = launcherButtonRects(got.width, got.height, {true, false, true});

    // The CLOSE button is drawn: its outline colour is in the picture at its place.
    const fs::path shot = base / "shot.png";
    shell("import -window " + id() + " " + quote(shot));
    const UiRect& c = buttons.close;
    const std::string region = std::to_string(c.right - c.left + 2) + "x" + std::to_string(c.bottom - c.top + 2) + "+"
        + std::to_string(c.left - 1) + "+" + std::to_string(c.top - 1);
    // Reddish outline pixels (red well above green and blue) exist only on CLOSE.
    const std::string fx = " -crop " + region
        + " +repage -fx \"(r - max(g, b) > 0.2) ? 1 : 0\" -format %[fx:mean] info:";
    EXPECT_GT(std::atof(shell("convert " + quote(shot) + fx).out.c_str()), 0.01) << region;

    const UiRect close = centre(c);
    click(close.left, close.top, [&] { return !running(); });
    EXPECT_EQ(exitCode(), 5);
    EXPECT_FALSE(fs::exists(base / "outside" / "evil.txt"));
}

} // namespace

namespace {

// A minimised (unmapped) window draws nothing and its fade stands still: the
// launcher that has started the client waits until the window is restored.
TEST_F(LauncherWindowWorld, MinimisedWindowHoldsItsFade)
{
    publish({{"Dornavel", stubClient}, {"a.dat", "a"}}, 1);
    start({}, {slowApply(400), applyGate()});
    window = findWindow();
    ASSERT_NE(window, 0u) << log();
    ASSERT_TRUE(waitFor([&] { return logHas("STAGING_OK a.dat"); }, 20s)) << log();
    // Once the server has unmapped the window, its notice stands in the
    // launcher's queue ahead of anything the rest of the apply brings about.
    shell("xdotool windowunmap --sync " + id());
    openGate();
    ASSERT_TRUE(waitFor([&] { return logHas("Dornavel iniciado"); }, 20s)) << log();
    std::this_thread::sleep_for(1500ms); // five times the whole fade
    EXPECT_TRUE(running()) << "the fade went on while minimised";
    shell("xdotool windowmap " + id());
    EXPECT_EQ(exitCode(5s), 0) << log();
}

} // namespace

namespace {

// A second launcher brings the running one's window back to the front instead
// of starting another run, and says nothing.
TEST_F(LauncherWindowWorld, SecondLauncherRaisesTheFirstWindow)
{
    publish({{"Dornavel", stubClient}, {"a.dat", "a"}, {"b.dat", "b"}}, 1);
    start({}, {slowApply(20000), applyGate()});
    window = findWindow();
    ASSERT_NE(window, 0u) << log();
    shell("xdotool windowunmap --sync " + id());
    ASSERT_EQ(shell("xwininfo -id " + id()).out.find("IsViewable"), std::string::npos);

    std::string env = "PATH=/usr/bin:/bin HOME=" + (base / "home").string() + " XDG_STATE_HOME=" + (base / "state").string()
                      + " XDG_RUNTIME_DIR=" + (base / "run").string();
    for (const char* name : {"DISPLAY", "XAUTHORITY", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"})
        if (const char* v = std::getenv(name))
            env += std::string(" ") + name + "='" + v + "'";
    const fs::path err = base / "second-stderr.txt";
    const Shell second = shell("( env -i " + env + " " + testLauncher() + " --client-root " + client.string()
                               + " --local-update-test " + server.string() + " 2>" + err.string() + "; echo $? )");
    EXPECT_EQ(second.out, "0\n");
    EXPECT_EQ(readFile(err), "") << "the window was found, so no message";
    EXPECT_TRUE(waitFor([&] { return shell("xwininfo -id " + id()).out.find("IsViewable") != std::string::npos; }, 5s))
        << "the first window is shown again";
    openGate();
    EXPECT_EQ(exitCode(30s), 0) << log();
}

// The slow-apply hook lives in the test variant only.
TEST(LauncherWindowHook, ShippedProgramHasNoSlowApplyHook)
{
    const std::string shipped = readFile(dvtest::inBinaryDir(DV_SHIPPED_LAUNCHER));
    const std::string variant = readFile(testLauncher());
    ASSERT_FALSE(shipped.empty());
    EXPECT_EQ(shipped.find("DV_TEST_SLOW_APPLY_MS"), std::string::npos);
    EXPECT_NE(variant.find("DV_TEST_SLOW_APPLY_MS"), std::string::npos);
    EXPECT_EQ(shipped.find("DV_TEST_APPLY_GATE"), std::string::npos);
    EXPECT_NE(variant.find("DV_TEST_APPLY_GATE"), std::string::npos);
}

} // namespace

namespace {

// With a compositor (here: the test owns the compositor's selection) the
// window keeps its whole rectangle for the picture's own alpha, and only its
// input region follows the mask, so clicks on the cut-away surround pass by.
TEST_F(LauncherWindowWorld, UnderACompositorOnlyInputFollowsTheMask)
{
    const Atom selection = XInternAtom(x, ("_NET_WM_CM_S" + std::to_string(DefaultScreen(x))).c_str(), False);
    if (XGetSelectionOwner(x, selection) != 0)
        GTEST_SKIP() << "a compositor runs on this display";
    const Window owner = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(x, selection, owner, CurrentTime);
    XSync(x, False);
    ASSERT_EQ(XGetSelectionOwner(x, selection), owner);

    ASSERT_NO_FATAL_FAILURE(showFailedMandatoryCheck());
    const UiWorkArea got = geometry();
    auto shapeHolds = [&](int kind, int px, int py) {
        int count = 0, ordering = 0;
        XRectangle* rects = XShapeGetRectangles(x, window, kind, &count, &ordering);
        bool inside = false;
        for (int i = 0; i < count; ++i)
            inside = inside
                || (px >= rects[i].x && px < rects[i].x + rects[i].width && py >= rects[i].y
                    && py < rects[i].y + rects[i].height);
        if (rects)
            XFree(rects);
        return inside;
    };
    EXPECT_TRUE(shapeHolds(ShapeBounding, 0, 0));
    EXPECT_TRUE(shapeHolds(ShapeBounding, got.width - 1, got.height - 1));
    EXPECT_FALSE(shapeHolds(ShapeInput, 0, 0));
    EXPECT_FALSE(shapeHolds(ShapeInput, got.width - 1, got.height - 1));
    EXPECT_TRUE(shapeHolds(ShapeInput, got.width / 2, got.height / 2));

    XSetSelectionOwner(x, selection, 0, CurrentTime);
    XDestroyWindow(x, owner);
    XSync(x, False);
    closeFailedCheck(got);
}

} // namespace

namespace {

// PLAY when there is no client to start: the window stays, says so as a run
// whose client cannot start does (its picture is the reference), offers RETRY
// and CLOSE, and CLOSE ends the launcher with that outcome's code.
TEST_F(LauncherWindowWorld, PlayThatCannotStartTheClientSaysSo)
{
    publish({{"a.dat", "a"}}, 1);
    start({});
    window = findWindow();
    ASSERT_NE(window, 0u) << log();
    waitForOutcome("falha ao abrir Dornavel");
    std::this_thread::sleep_for(700ms); // the particles have risen out of the status line
    const fs::path reference = base / "reference.png";
    shell("import -window " + id() + " " + quote(reference));
    const UiWorkArea got = geometry();
    const UiButtonRects two = launcherButtonRects(got.width, got.height, {true, false, true});
    click(centre(two.close).left, centre(two.close).top, [&] { return !running(); });
    ASSERT_EQ(exitCode(), 14);

    // A fresh, empty client folder and no update to be had.
    fs::remove_all(client);
    fs::create_directories(client);
    fs::remove_all(server);
    fs::create_directories(server);
    logFile = base / "second.log";
    start({});
    window = findWindow();
    ASSERT_NE(window, 0u) << log();
    waitForOutcome("nao foi possivel ler manifesto local");
    std::this_thread::sleep_for(700ms);
    const fs::path offline = base / "offline.png";
    shell("import -window " + id() + " " + quote(offline));
    const UiRect play = centre(launcherButtonRects(got.width, got.height, {true, true, true}).play);
    click(play.left, play.top, [&] { return logHas("falha ao abrir Dornavel"); });
    std::this_thread::sleep_for(700ms);
    ASSERT_TRUE(running()) << "the launcher ended on a PLAY that started nothing";
    ASSERT_NE(shell("xwininfo -id " + id()).out.find("IsViewable"), std::string::npos);
    EXPECT_NE(readFile(base / "stderr.txt").find("falha ao abrir Dornavel"), std::string::npos);
    // The log names the program that is missing; the detail line says so.
    EXPECT_TRUE(logHas("programa do cliente nao encontrado: " + (client / "Dornavel").string())) << log();

    // The status line and the button row look as in the reference, and the
    // offline picture before PLAY differs from it in both.
    const fs::path shot = base / "shot.png";
    shell("import -window " + id() + " " + quote(shot));
    auto differing = [&](const fs::path& picture, double top, double height) {
        const std::string crop = " -crop " + std::to_string(got.width) + "x"
            + std::to_string(static_cast<int>(height * got.height)) + "+0+"
            + std::to_string(static_cast<int>(top * got.height)) + " +repage";
        const std::string cmd = "convert " + quote(picture) + crop + " " + quote(base / "a.png") + " && convert "
            + quote(reference) + crop + " " + quote(base / "b.png") + " && compare -metric AE -fuzz 12% "
            + quote(base / "a.png") + " " + quote(base / "b.png") + " null: 2>&1 | cat";
        return std::atol(shell(cmd).out.c_str());
    };
    const double statusArea = got.width * 0.045 * got.height, buttonArea = got.width * 0.06 * got.height;
    EXPECT_LT(differing(shot, 0.80, 0.045), statusArea * 0.01) << "status line";
    EXPECT_LT(differing(shot, 0.91, 0.06), buttonArea * 0.01) << "RETRY and CLOSE, no PLAY";
    EXPECT_GT(differing(offline, 0.80, 0.045), statusArea * 0.03) << "the offline text";
    EXPECT_GT(differing(offline, 0.91, 0.06), buttonArea * 0.03) << "the offline buttons";
    EXPECT_GT(brightShare(shot, got, 0.868, 0.028), 0.01) << "the detail line";
    EXPECT_LT(differing(shot, 0.868, 0.03), statusArea * 0.01) << "the same detail as the reference";
    const UiRect close = centre(launcherButtonRects(got.width, got.height, {true, false, true}).close);
    click(close.left, close.top, [&] { return !running(); });
    EXPECT_EQ(exitCode(), 14);
}

} // namespace
