#include "session.h"

#include "graphics/windowpicture.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "base/core/clock.h"
#include "base/core/dispatcher.h"
#include "base/resources/resourcemanager.h"

#include <X11/Xlib.h>

extern char** environ;

namespace wintest {
namespace {

std::filesystem::path g_dir;
pid_t g_windowManager = 0;
bool g_ready = false;
bool g_resourcesUp = false;

class Session : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            return;
        char pattern[] = "/tmp/dv-window-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        g_dir = pattern;

        // The window manager, unless one already runs on this display.
        int status = 0;
        const bool haveManager = run("xprop -root _NET_SUPPORTING_WM_CHECK", &status).find("window id") != std::string::npos;
        if (!haveManager) {
            // Only the one binding the tests use, so that every other key reaches the window.
            const std::string config = (g_dir / "rc.xml").string();
            if (FILE* f = std::fopen(config.c_str(), "w")) {
                std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
                           "<focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>\n"
                           "<keyboard><keybind key=\"A-F4\"><action name=\"Close\"/></keybind></keyboard>\n"
                           "<mouse></mouse>\n"
                           "</openbox_config>\n",
                           f);
                std::fclose(f);
            }
            const char* argv[] = {"openbox", "--sm-disable", "--config-file", config.c_str(), nullptr};
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
            if (posix_spawnp(&g_windowManager, "openbox", &actions, nullptr, const_cast<char**>(argv), environ) != 0)
                g_windowManager = 0;
            posix_spawn_file_actions_destroy(&actions);
            for (int i = 0; i < 100; ++i) {
                if (run("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }

        g_resources.init("test_window");
        g_resourcesUp = true;
        g_resources.setWriteDir(g_dir.string());
        g_resources.addSearchPath(g_dir.string());

        X11Window& w = window();
        installWindowPictureLoader();
        w.init();
        w.setOnInputEvent([](const InputEvent& e) { recorded().events.push_back(e); });
        w.setOnResize([](const Size& s) { recorded().resizes.push_back(s); });
        w.setOnClose([] { ++recorded().closes; });
        w.addKeyEventListener([](const InputEvent& e) { recorded().listened.push_back(e); });
        w.show();
        g_ready = pumpUntil([&] { return w.isVisible(); }, 5000);
        pumpFor(200);
    }

    void TearDown() override
    {
        if (g_ready)
            window().terminate();
        if (g_resourcesUp)
            g_resources.terminate();
        if (g_windowManager > 0) {
            kill(g_windowManager, SIGTERM);
            waitpid(g_windowManager, nullptr, 0);
        }
        if (!g_dir.empty())
            std::filesystem::remove_all(g_dir);
    }
};

const auto* g_session = ::testing::AddGlobalTestEnvironment(new Session);

} // namespace

Recorded& recorded()
{
    static Recorded r;
    return r;
}

X11Window& window() { return static_cast<X11Window&>(g_window); }
bool haveDisplay() { return g_ready; }
const std::filesystem::path& resourceDir() { return g_dir; }
std::string windowId() { return std::to_string(window().getWindowId()); }

std::string run(const std::string& command, int* status)
{
    std::string out;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) {
        if (status)
            *status = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
        out.append(buf, n);
    const int rc = pclose(pipe);
    if (status)
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

std::string quote(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

bool pumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        g_clock.update();
        window().poll();
        g_renderDispatcher.poll();
        g_dispatcher.poll();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
}

void pumpFor(int ms)
{
    pumpUntil([] { return false; }, ms);
}

std::string runWhilePumping(const std::string& command, int* status, int timeoutMs)
{
    auto result = std::async(std::launch::async, [command] {
        int rc = 0;
        std::string out = run(command, &rc);
        return std::make_pair(out, rc);
    });
    pumpUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, timeoutMs);
    auto [out, rc] = result.get();
    if (status)
        *status = rc;
    return out;
}

void focusWindow()
{
    run("xdotool windowactivate --sync " + windowId());
    run("xdotool windowfocus --sync " + windowId());
    run("xdotool mousemove --window " + windowId() + " 50 50");
    pumpUntil([] { return window().hasFocus(); }, 2000);
    pumpFor(50);
}

void restoreWindow(const Point& pos)
{
    if (Display* d = XOpenDisplay(nullptr)) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window().getWindowId();
        e.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = 0; // remove
        e.xclient.data.l[1] = long(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False));
        e.xclient.data.l[2] = long(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
        e.xclient.data.l[3] = 1;
        XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        e.xclient.data.l[1] = long(XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False));
        e.xclient.data.l[2] = 0;
        XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XSync(d, False);
        XCloseDisplay(d);
    }
    window().setFullscreen(false);
    pumpUntil([] { return !window().isMaximized(); }, 2000);
    window().resize(Size(600, 480));
    window().move(pos);
    pumpUntil([&] { return window().getPosition() == pos && window().getSize() == Size(600, 480); }, 2000);
}

int xwininfoValue(const std::string& field)
{
    const std::string out = run("xwininfo -id " + windowId());
    const auto pos = out.find(field + ":");
    if (pos == std::string::npos)
        return -100000;
    return std::atoi(out.c_str() + pos + field.size() + 1);
}

} // namespace wintest
