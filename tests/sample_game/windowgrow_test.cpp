// A resized window as a player sees it: the real client on sample/ with a
// marker of its own colour in each corner of the interface, its window read
// with XGetImage as fast as the server answers, from the resize until the
// interface is laid out at the new size. Whatever frame is on the screen
// meanwhile, the interface stays where it stood: its top-left marker never
// leaves the window's top-left corner.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <fmt/format.h>

#include "sampleclient.h"
#include "sampleenv.h"
#include "windowpictures.h"
#include "support/support.h"

using namespace dvtest;
using namespace std::chrono_literals;

namespace {

constexpr int MarkerSide = 40;
constexpr uint32_t TopLeftColour = 0xFF00FF, BottomRightColour = 0x00FFFF;

// A marker in each corner of the interface, over the sample's windows,
// shown once the sample's modules are loaded.
constexpr const char* MarkersScript = "\ng_ui.displayUI(\"/corner_markers\")\n";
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
        ASSERT_TRUE(haveDisplay()) << "the client runs on the test display";
        g_xErrors = 0;
        m_oldHandler = XSetErrorHandler(countXError);
        m_x = XOpenDisplay(nullptr);
        ASSERT_NE(m_x, nullptr);
        const int screen = DefaultScreen(m_x);
        ASSERT_GE(DisplayWidth(m_x, screen), 1280);
        ASSERT_GE(DisplayHeight(m_x, screen), 1000);
        fs::copy(fs::path(dvtest::sourceDir()) / "sample", m_work.path(), fs::copy_options::recursive);
        writeFile(m_work / "corner_markers.qvui", MarkersUi);
        writeFile(m_work / "init.lua", readFile(m_work / "init.lua") + MarkersScript);
        m_client = std::make_unique<SampleClient>(m_home, std::vector<std::string>{}, SamplePlace{m_work.path()});
        ASSERT_TRUE(m_client->waitLog("login window shown", 60s)) << m_client->out();
        ASSERT_FALSE(m_client->window().empty()) << m_client->out();
        m_window = std::stoul(m_client->window());
        m_pictures = std::make_unique<WindowPictures>(m_client->window());
        // The sample fits its window to the screen and centres it once it
        // shows: the test's own geometry comes after that.
        const int screenWidth = DisplayWidth(m_x, screen), screenHeight = DisplayHeight(m_x, screen);
        ASSERT_TRUE(waitUntil(
            [&] {
                XWindowAttributes a{};
                XGetWindowAttributes(m_x, m_window, &a);
                return a.width != 600 && a.x == (screenWidth - a.width) / 2 && a.y == (screenHeight - a.height) / 2;
            },
            30s))
            << m_client->out();
    }
    void TearDown() override
    {
        if (m_client && m_client->process().running()) {
            EXPECT_TRUE(m_client->closeWindow());
            EXPECT_TRUE(m_client->process().wait(60s)) << "the client did not exit";
        }
        m_pictures.reset();
        if (m_x)
            XCloseDisplay(m_x);
        XSetErrorHandler(m_oldHandler);
        EXPECT_EQ(g_xErrors, 0) << "requests the X server refused";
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
    // Whether the window is at the screen's top-left at that size, the
    // interface laid out there: both markers in their corners.
    bool laidOut(const WindowSize& s)
    {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(m_x, m_window, &a) || a.x != 0 || a.y != 0)
            return false;
        const Picture p = m_pictures->grab();
        return p.width == s.width && p.height == s.height && showsMarker(p, 0, 0, TopLeftColour) &&
               showsMarker(p, s.width - MarkerSide, s.height - MarkerSide, BottomRightColour);
    }

    TempDir m_work{"windowgrow_work"}, m_home{"windowgrow_home"};
    XErrorHandler m_oldHandler = nullptr;
    Display* m_x = nullptr;
    Window m_window = 0;
    std::unique_ptr<SampleClient> m_client;
    std::unique_ptr<WindowPictures> m_pictures;
};

// Grows as the sample's window starts (600 x 480) to nearly the screen, and
// back: every picture read until the new layout shows the top-left marker
// in the corner, or is the server's blank window before the client drew.
TEST_F(WindowGrow, EveryFrameKeepsTheInterfaceAtTheTopLeft)
{
    struct Resize
    {
        const char* name;
        WindowSize from, to;
    };
    const Resize resizes[] = {{"grow", {600, 480}, {1280, 1000}}, {"shrink", {1280, 1000}, {600, 480}}};
    constexpr int Rounds = 4;
    for (int round = 0; round < Rounds; ++round)
        for (const Resize& r : resizes) {
            SCOPED_TRACE(fmt::format("{} {}", r.name, round));
            place(r.from);
            ASSERT_TRUE(waitUntil([&] { return laidOut(r.from); }, 30s)) << m_client->out();

            place(r.to);
            const Box strip{0, 0, 2 * MarkerSide, r.to.height};
            const Box corner{r.to.width - MarkerSide, r.to.height - MarkerSide, MarkerSide, MarkerSide};
            int reads = 0, blank = 0;
            bool done = false;
            const auto deadline = std::chrono::steady_clock::now() + 30s;
            while (!done && std::chrono::steady_clock::now() < deadline) {
                // The corner before the strip: a layout seen there is in the strip read after it.
                done = showsMarker(m_pictures->grab(corner), 0, 0, BottomRightColour);
                const Picture left = m_pictures->grab(strip);
                ASSERT_FALSE(left.empty()) << g_xErrors << " requests refused";
                ++reads;
                if (isBlank(left)) {
                    ++blank;
                    continue;
                }
                ASSERT_TRUE(showsTopLeftMarker(left))
                    << "picture " << reads << " after the " << r.name << " to " << r.to.width << "x"
                    << r.to.height << ": the top-left marker is at rows " << markerRows(left)
                    << " of the left column, the top-left pixel is " << fmt::format("{:06x}", left.at(2, 2));
            }
            ASSERT_TRUE(done) << "no layout at " << r.to.width << "x" << r.to.height << "\n" << m_client->out();
            std::printf("%s %d: %d pictures read until the new layout, %d of them the server's blank window\n", r.name,
                        round, reads, blank);
        }
}

} // namespace
