// A resized window as a player sees it: the real client on sample/ with a
// marker of its own colour in each corner of the interface, its window read
// with XGetImage as fast as the server answers, from the resize until the
// interface is laid out at the new size. Whatever frame is on the screen
// meanwhile, the interface stays where it stood: its top-left marker never
// leaves the window's top-left corner. On a display of the test's own, where
// the largest size fits and a window manager may come and go.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <fmt/format.h>

#include "sampleclient.h"
#include "sampleenv.h"
#include "windowpictures.h"
#include "support/privatedisplay.h"
#include "support/support.h"
#include "support/windowmanager.h"

using namespace dvtest;
using namespace std::chrono_literals;

namespace {

constexpr int MarkerSide = 40;
constexpr uint32_t TopLeftColour = 0xFF00FF, BottomRightColour = 0x00FFFF;

// A marker in each corner of the interface, over the sample's windows,
// shown once the sample's modules are loaded.
constexpr const char* MarkersScript = "\ng_ui.displayUI(\"/corner_markers\")\n";
// The showcase names its window on its own: this title is the one the
// client's window is found by.
constexpr const char* ShowcaseTitleScript = "\ng_window.setTitle(\"Dornavel sample showcase\")\n";
constexpr const char* MarkersUi = R"(UIWidget
  id: cornerMarkers
  anchors.fill: parent
  phantom: true

  UIWidget
    size: 40 40
    background-color: #ff00ff
    anchors.top: parent.top
    anchors.left: parent.left
    phantom: true

  UIWidget
    size: 40 40
    background-color: #00ffff
    anchors.bottom: parent.bottom
    anchors.right: parent.right
    phantom: true
)";

struct WindowSize
{
    int width, height;
    bool operator==(const WindowSize&) const = default;
};

// Whether the square of the marker's side at (x, y) is that colour (the
// marker's edge pixels left out).
bool showsMarker(const Picture& p, int x, int y, uint32_t colour)
{
    if (x < 0 || y < 0 || x + MarkerSide > p.width || y + MarkerSide > p.height)
        return false;
    for (int row = y + 2; row < y + MarkerSide - 2; ++row)
        for (int column = x + 2; column < x + MarkerSide - 2; ++column)
            if (channelDistance(p.at(column, row), colour) > 8)
                return false;
    return true;
}

// The top-left marker in the corner at its own size: a frame drawn
// stretched or squeezed shows it larger or smaller.
bool showsTopLeftMarker(const Picture& p)
{
    const auto marked = [&](int x, int y) { return channelDistance(p.at(x, y), TopLeftColour) <= 8; };
    return showsMarker(p, 0, 0, TopLeftColour) && !marked(MarkerSide + 2, MarkerSide / 2) &&
           !marked(MarkerSide / 2, MarkerSide + 2);
}

// The X server's own picture of a window it has just resized: the window's
// background (black), nothing the client drew yet.
bool isBlank(const Picture& p)
{
    for (int row = 0; row < p.height; ++row)
        if (p.at(MarkerSide / 2, row) != 0)
            return false;
    return true;
}

// The rows of the left column where the top-left marker's colour is, as a
// text ("none" when nowhere).
std::string markerRows(const Picture& strip)
{
    int first = -1, last = -1;
    for (int row = 0; row < strip.height; ++row)
        if (channelDistance(strip.at(MarkerSide / 2, row), TopLeftColour) <= 8) {
            if (first < 0)
                first = row;
            last = row;
        }
    return first < 0 ? std::string("none") : fmt::format("{} to {}", first, last);
}

// A request the server refuses (a picture of a window partly off the
// screen) fails the test where it is made instead of ending the program.
int g_xErrors = 0;
int countXError(Display*, XErrorEvent*)
{
    ++g_xErrors;
    return 0;
}

class WindowGrow : public testing::Test
{
protected:
    void SetUp() override
    {
        // 1920 x 1080: the largest size players resize to fits on it.
        m_server = std::make_unique<PrivateDisplay>(std::vector<std::string>{"-screen", "0", "1920x1080x24"});
        if (const char* display = std::getenv("DISPLAY"))
            m_oldDisplay = display;
        setenv("DISPLAY", m_server->name().c_str(), 1);
        g_xErrors = 0;
        m_oldHandler = XSetErrorHandler(countXError);
        m_x = XOpenDisplay(nullptr);
        ASSERT_NE(m_x, nullptr) << m_server->name();
        fs::copy(fs::path(dvtest::sourceDir()) / "sample", m_work.path(), fs::copy_options::recursive);
        writeFile(m_work / "corner_markers.qvui", MarkersUi);
    }
    void TearDown() override
    {
        if (m_client && m_client->process().running()) {
            EXPECT_TRUE(m_client->closeWindow());
            EXPECT_TRUE(m_client->process().wait(60s)) << "the client did not exit";
        }
        m_pictures.reset();
        m_manager.reset();
        if (m_x)
            XCloseDisplay(m_x);
        XSetErrorHandler(m_oldHandler);
        EXPECT_EQ(g_xErrors, 0) << "requests the X server refused";
        if (m_oldDisplay)
            setenv("DISPLAY", m_oldDisplay->c_str(), 1);
        else
            unsetenv("DISPLAY");
    }

    // The client on the sample, the markers shown over what the sample
    // shows once it logs `shown`.
    void startClient(const std::vector<std::string>& options, const std::string& script, const std::string& shown)
    {
        writeFile(m_work / "init.lua", readFile(m_work / "init.lua") + script);
        m_client = std::make_unique<SampleClient>(m_home, options, SamplePlace{m_work.path()});
        ASSERT_TRUE(m_client->waitLog(shown, 60s)) << m_client->out();
        ASSERT_FALSE(m_client->window().empty()) << m_client->out();
        m_window = std::stoul(m_client->window());
        m_pictures = std::make_unique<WindowPictures>(m_client->window());
    }

    WindowSize size()
    {
        XWindowAttributes a{};
        XGetWindowAttributes(m_x, m_window, &a);
        return {a.width, a.height};
    }
    // Whether the whole window is on the screen (a manager may resize it
    // before it moves it): a picture of what is off it is refused.
    bool onScreen(const WindowSize& s)
    {
        int x = 0, y = 0;
        Window child;
        const int screen = DefaultScreen(m_x);
        XTranslateCoordinates(m_x, m_window, DefaultRootWindow(m_x), 0, 0, &x, &y, &child);
        return x >= 0 && y >= 0 && x + s.width <= DisplayWidth(m_x, screen) &&
               y + s.height <= DisplayHeight(m_x, screen);
    }
    // The window at the screen's top-left at that size, over the others (what
    // another window covers would read as anything), as the server has it
    // when this returns.
    void place(const WindowSize& s)
    {
        XMoveResizeWindow(m_x, m_window, 0, 0, unsigned(s.width), unsigned(s.height));
        XRaiseWindow(m_x, m_window);
        XSync(m_x, False);
    }
    // Whether the window has that size, the interface laid out at it: both
    // markers in their corners.
    bool laidOut(const WindowSize& s)
    {
        const Picture p = m_pictures->grab();
        return p.width == s.width && p.height == s.height && showsMarker(p, 0, 0, TopLeftColour) &&
               showsMarker(p, s.width - MarkerSide, s.height - MarkerSide, BottomRightColour);
    }

    // From a resize of the window at `from` until the interface is laid out
    // at its new size, every picture of its top-left strip, `rows` high (a
    // height the window has while it is read), shows the top-left marker in
    // the corner, or is the server's blank window before the client drew.
    void expectTopLeftUntilLaidOut(const std::string& what, const WindowSize& from, int rows)
    {
        const Box strip{0, 0, MarkerSide + 4, rows};
        int reads = 0, blank = 0;
        std::optional<WindowSize> to;
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() < start + 30s) {
            // The corner before the strip: a layout seen there is in the
            // strip read after it. The corner at the new size only once the
            // window has that size on the screen.
            const WindowSize now = size();
            const Box corner{now.width - MarkerSide, now.height - MarkerSide, MarkerSide, MarkerSide};
            const bool done = now != from && onScreen(now) &&
                              showsMarker(m_pictures->grab(corner), 0, 0, BottomRightColour);
            const Picture left = m_pictures->grab(strip);
            ASSERT_FALSE(left.empty()) << g_xErrors << " requests refused";
            ++reads;
            if (isBlank(left))
                ++blank;
            else
                ASSERT_TRUE(showsTopLeftMarker(left))
                    << "picture " << reads << " after the " << what << " from " << from.width << "x" << from.height
                    << ": the top-left marker is at rows " << markerRows(left) << " of the left column, the top-left "
                    << "pixel is " << fmt::format("{:06x}", left.at(2, 2));
            if (done) {
                to = now;
                break;
            }
        }
        ASSERT_TRUE(to) << "no layout after the " << what << " from " << from.width << "x" << from.height << "\n"
                        << m_client->out();
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        std::printf("%s %dx%d to %dx%d: %d pictures in %lld ms, %d of them the server's blank window\n", what.c_str(),
                    from.width, from.height, to->width, to->height, reads, static_cast<long long>(took.count()), blank);
    }

    std::unique_ptr<PrivateDisplay> m_server;
    std::optional<std::string> m_oldDisplay;
    TempDir m_work{"windowgrow_work"}, m_home{"windowgrow_home"};
    XErrorHandler m_oldHandler = nullptr;
    Display* m_x = nullptr;
    Window m_window = 0;
    std::unique_ptr<Process> m_manager;
    std::unique_ptr<SampleClient> m_client;
    std::unique_ptr<WindowPictures> m_pictures;
};

// The game window grown from the sample's first size to nearly the screen,
// and from another to nearly a maximize, and back; ten of each.
TEST_F(WindowGrow, EveryFrameKeepsTheInterfaceAtTheTopLeft)
{
    startClient({}, MarkersScript, "login window shown");
    // The sample fits its window to the screen and centres it once it
    // shows: the test's own geometry comes after that.
    const int screen = DefaultScreen(m_x);
    const int screenWidth = DisplayWidth(m_x, screen), screenHeight = DisplayHeight(m_x, screen);
    ASSERT_TRUE(waitUntil(
        [&] {
            XWindowAttributes a{};
            XGetWindowAttributes(m_x, m_window, &a);
            return a.width != 600 && a.x == (screenWidth - a.width) / 2 && a.y == (screenHeight - a.height) / 2;
        },
        30s))
        << m_client->out();

    const std::pair<WindowSize, WindowSize> sizes[] = {{{600, 480}, {1280, 1000}}, {{801, 599}, {1917, 1079}}};
    constexpr int Rounds = 5;
    for (int round = 0; round < Rounds; ++round)
        for (const auto& [small, large] : sizes) {
            SCOPED_TRACE(fmt::format("round {}", round));
            place(small);
            ASSERT_TRUE(waitUntil([&] { return laidOut(small); }, 30s)) << m_client->out();
            place(large);
            ASSERT_NO_FATAL_FAILURE(expectTopLeftUntilLaidOut("grow", small, large.height));
            place(small);
            ASSERT_NO_FATAL_FAILURE(expectTopLeftUntilLaidOut("shrink", large, small.height));
        }
}

// The showcase maximized by the window manager and restored, ten times.
TEST_F(WindowGrow, EveryFrameOfTheShowcasesMaximizeKeepsItAtTheTopLeft)
{
    m_manager = startWindowManager(
        m_home.path(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<openbox_config xmlns=\"http://openbox.org/3.4/rc\"><keyboard/><mouse/></openbox_config>\n");
    ASSERT_TRUE(m_manager) << "a window manager ran on the test's own display";
    startClient({"--sample-showcase"}, ShowcaseTitleScript + std::string(MarkersScript), "showcase shown");
    const WindowSize restored = size();
    ASSERT_TRUE(waitUntil([&] { return laidOut(restored); }, 30s)) << m_client->out();

    // What a click on the title bar's button asks the manager (EWMH).
    const auto toggleMaximized = [&] {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = m_window;
        e.xclient.message_type = XInternAtom(m_x, "_NET_WM_STATE", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = 2; // toggle
        e.xclient.data.l[1] = long(XInternAtom(m_x, "_NET_WM_STATE_MAXIMIZED_VERT", False));
        e.xclient.data.l[2] = long(XInternAtom(m_x, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
        e.xclient.data.l[3] = 2; // from the user
        XSendEvent(m_x, DefaultRootWindow(m_x), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XSync(m_x, False);
    };
    constexpr int Rounds = 10;
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE(fmt::format("round {}", round));
        toggleMaximized();
        ASSERT_NO_FATAL_FAILURE(expectTopLeftUntilLaidOut("maximize", restored, restored.height));
        const WindowSize maximized = size();
        ASSERT_GT(maximized.height, restored.height);
        toggleMaximized();
        ASSERT_NO_FATAL_FAILURE(expectTopLeftUntilLaidOut("restore", maximized, restored.height));
        ASSERT_EQ(size(), restored);
    }
}

} // namespace
