/*
 * Brings up the one window that all tests of the program share and takes it down after the last of
 * them. gtest calls SetUp before the first test; start() then goes from the window manager to the
 * resources to the window, and flags note how far it came, so that TearDown undoes only what was
 * begun. The window's callbacks append to the single Recorded store. The helpers further down act
 * on the window from outside, through xdotool or a second X connection, and pump its events until
 * the effect shows or the time runs out.
 */
#include "session.h"

#include "graphics/windowpicture.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "base/resources/resourcemanager.h"
#include "support/displaysession.h"
#include "support/windowmanager.h"

#include <X11/Xlib.h>

namespace wintest {
namespace {

std::unique_ptr<dvtest::TempDir> g_folder;
std::filesystem::path g_dir;
std::unique_ptr<dvtest::Process> g_windowManager;
bool g_ready = false;
bool g_resourcesUp = false;
// Holds from the start the reason for an early return from SetUp, when DISPLAY is unset or empty.
// An exception or a mapping time-out replaces it, and success clears it.
std::string g_failure = "no DISPLAY";

class Session : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            return;
        g_folder = std::make_unique<dvtest::TempDir>("window");
        g_dir = g_folder->path();
        try {
            start();
        } catch (const std::exception& e) {
            // The exception ends here, so g_ready stays false and the reason can be read through
            // sessionFailure().
            g_failure = e.what();
        }
    }

    void start()
    {
        // The window manager, unless one already runs on this display. Only the
        // one binding the tests use, so that every other key reaches the window.
        g_windowManager = dvtest::startWindowManager(
            g_dir, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
                   "<focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>\n"
                   "<keyboard><keybind key=\"A-F4\"><action name=\"Close\"/></keybind></keyboard>\n"
                   "<mouse></mouse>\n"
                   "</openbox_config>\n");

        g_resources.init("test_window");
        g_resourcesUp = true;
        g_resources.setWriteDir(g_dir.string());
        g_resources.addSearchPath(g_dir.string());

        X11Window& w = window();
        installWindowPictureLoader();
        w.init();
        // The callbacks are in place before show(), so the events of the first mapping are
        // recorded too.
        w.setOnInputEvent([](const InputEvent& e) { recorded().events.push_back(e); });
        w.setOnResize([](const Size& s) { recorded().resizes.push_back(s); });
        w.setOnClose([] { ++recorded().closes; });
        w.addKeyEventListener([](const InputEvent& e) { recorded().listened.push_back(e); });
        w.show();
        // Set before the wait, so that TearDown terminates the window even if it is never mapped.
        m_windowUp = true;
        const int wait = dvtest::mapWaitMs();
        if (!pumpUntil([&] { return w.isVisible(); }, wait)) {
            g_failure = "the window was not mapped within " + std::to_string(wait) + " ms";
            return;
        }
        g_ready = true;
        g_failure.clear();
        pumpFor(200);
    }

    void TearDown() override
    {
        if (m_windowUp)
            window().terminate();
        if (g_resourcesUp)
            g_resources.terminate();
        if (g_windowManager)
            g_windowManager->stop();
        // The folder goes last, because the window manager and the resources were both given its
        // path.
        g_windowManager.reset();
        g_folder.reset();
    }

private:
    bool m_windowUp = false;
};

// gtest takes ownership of the Session. The variable is there so that the registration runs during
// static initialization, before the tests start.
const auto* g_session = ::testing::AddGlobalTestEnvironment(new Session);

} // namespace

Recorded& recorded()
{
    static Recorded r;
    return r;
}

X11Window& window() { return static_cast<X11Window&>(g_window); }
bool haveDisplay() { return g_ready; }
const std::string& sessionFailure() { return g_failure; }
const std::filesystem::path& resourceDir() { return g_dir; }
std::string windowId() { return std::to_string(window().getWindowId()); }

std::string clipboardFromAnotherThread(int timeoutMs)
{
    std::string text;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        text = window().getClipboardText();
        done = true;
    });
    pumpUntil([&] { return done.load(); }, timeoutMs);
    // The string is read only after the join, which orders the reader's write before the return,
    // also when the pumping timed out.
    reader.join();
    return text;
}

void focusWindow()
{
    dvtest::run("xdotool windowactivate --sync " + windowId());
    dvtest::run("xdotool windowfocus --sync " + windowId());
    dvtest::run("xdotool mousemove --window " + windowId() + " 50 50");
    // The window learns of its focus from events, so it has to be pumped before hasFocus() can
    // turn true.
    pumpUntil([] { return window().hasFocus(); }, 2000);
    pumpFor(50);
}

void restoreWindow(const Point& pos)
{
    // The request goes to the root window, where an EWMH window manager listens. Without a
    // connection the messages are skipped and the calls below still run.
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
        // One message names at most two states, so fullscreen takes a second one. This slot still
        // holds the horizontal state and must be emptied.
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

// Takes the first match of the field: for "Width" the text after the colon is " 600", and atoi
// skips the blank and gives 600. A missing field gives -100000, far outside usual sizes and
// positions.
int xwininfoValue(const std::string& field)
{
    const std::string out = dvtest::run("xwininfo -id " + windowId()).out;
    const auto pos = out.find(field + ":");
    if (pos == std::string::npos)
        return -100000;
    return std::atoi(out.c_str() + pos + field.size() + 1);
}

} // namespace wintest
