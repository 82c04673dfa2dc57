// Once end to end: the real X11 window feeds g_ui the way the application
// wires it (window callback -> g_dispatcher -> handleInputEvent), and xdotool
// plays the gestures. The recorded handler calls equal the synthetic rows.
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "base/window/x11window.h"
#include "inputtest.h"
#include "support/support.h"

namespace {

// Drives a small widget tree with real pointer and key events and compares the text its handlers
// append to `calls`. SetUp wires the window to g_ui and places a button and a draggable widget on
// a panel. Input reaches the widgets only while a pump function runs: polling the window queues
// events, and polling the dispatcher delivers them.
class WindowInput : public InputTest
{
protected:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        // An empty DISPLAY counts as missing too. The check precedes all setup, so m_windowUp is
        // still false and TearDown has nothing to undo.
        if (!display || !*display)
            DV_SESSION_MISSING("no DISPLAY");
        InputTest::SetUp();
        g_clock.setSource(nullptr); // double clicks need real time
        g_window.init();
        m_windowUp = true;
        // The event is captured by value because the queued call runs after the callback has
        // returned.
        g_window.setOnInputEvent([](const InputEvent& event) {
            g_dispatcher.addEvent([event] { g_ui.handleInputEvent(event); });
        });
        g_window.setOnResize([](const Size& size) {
            const float density = g_window.getDisplayDensity();
            // The division is truncated to whole units: a width of 601 at density 1.5 becomes 400.
            g_ui.resize(Size(int(size.width() / density), int(size.height() / density)));
        });
        g_window.resize(Size(600, 400));
        g_window.show();
        // Showing takes effect only as window events are pumped, hence the wait. If it fails,
        // gtest still calls TearDown, which cleans up because m_windowUp is already set.
        ASSERT_TRUE(pumpUntil([] { return g_window.isVisible(); }, 5000));
        pumpFor(200);

        const auto panel = make("panel", root);
        // The gestures depend on these rectangles: 20,20 hits the button, 110,20 the drag widget,
        // and 500,300 lies outside the panel.
        panel->setRect(Rect(0, 0, 200, 200));
        panel->setFocusable(true);
        const auto button = make("button", panel);
        button->setRect(Rect(10, 10, 50, 50));
        button->setFocusable(true);
        const auto drag = make("drag", panel);
        drag->setRect(Rect(100, 10, 50, 50));
        drag->setDraggable(true);
        record("button", button, "onMousePress,onMouseRelease,onClick,onDoubleClick,onMouseWheel,onKeyText");
        record("drag", drag, "onDragEnter=true,onDragLeave");
        poll();
    }
    void TearDown() override
    {
        if (!m_windowUp)
            return;
        // Callbacks go first, so nothing arriving during shutdown reaches g_ui.
        g_window.setOnInputEvent(nullptr);
        g_window.setOnResize(nullptr);
        g_window.terminate();
        InputTest::TearDown();
    }

    // The window is polled before the dispatcher, so input queued in this pass is also handled in
    // it.
    static void pumpOnce()
    {
        g_clock.update();
        g_window.poll();
        g_dispatcher.poll();
    }
    // The condition is tested after each pump, and false means the time ran out.
    static bool pumpUntil(const std::function<bool()>& done, int timeoutMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            pumpOnce();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    static void pumpFor(int ms) { pumpUntil([] { return false; }, ms); }

    // Runs xdotool on another thread while the window is pumped, so each event
    // is routed near the time it happened.
    void gesture(const std::string& args)
    {
        std::string command = "xdotool " + args;
        const std::string id = std::to_string(static_cast<X11Window&>(g_window).getWindowId());
        // Each '@' is replaced, since a drag names the window twice. The search resumes behind the
        // inserted id.
        for (size_t at = command.find('@'); at != std::string::npos; at = command.find('@', at + id.size()))
            command.replace(at, 1, id);
        // With a deferred launch the future would never report ready, so the async policy is
        // required.
        auto done = std::async(std::launch::async, [command] { return dvtest::run(command); });
        // After 10 seconds pumping stops, and get() below then blocks until the command ends.
        pumpUntil([&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000);
        EXPECT_EQ(done.get().status, 0) << command;
        // Events can still be on their way when xdotool exits.
        pumpFor(150);
    }

    bool m_windowUp = false;
};

TEST_F(WindowInput, GesturesMatchTheSyntheticRows)
{
    struct Gesture
    {
        const char* name;
        const char* xdotool; // '@' is the window id
        const char* expected;
    };
    // The rows bracket two thresholds: clicks 80 ms apart make a double click and 400 ms apart do
    // not, while 3 px of movement starts no drag and 5 px does. onDragEnter reports the press
    // point 110,20, onDragLeave the release point 115,20.
    const Gesture gestures[] = {
        {"click", "mousemove --window @ 20 20 click 1",
         "button onMousePress 20,20 1 p=button PH\n"
         "button onMouseRelease 20,20 1 p=button PH\n"
         "button onClick 20,20 p=- PH"},
        {"two clicks 80 ms apart", "mousemove --window @ 20 20 click --repeat 2 --delay 80 1",
         "button onMousePress 20,20 1 p=button PH\n"
         "button onMouseRelease 20,20 1 p=button PH\n"
         "button onClick 20,20 p=- PH\n"
         "button onDoubleClick 20,20 p=button PH\n"
         "button onMousePress 20,20 1 p=button PH\n"
         "button onMouseRelease 20,20 1 p=button PH\n"
         "button onClick 20,20 p=- PH"},
        {"two clicks 400 ms apart", "mousemove --window @ 20 20 sleep 0.3 click --repeat 2 --delay 400 1",
         "button onMousePress 20,20 1 p=button PH\n"
         "button onMouseRelease 20,20 1 p=button PH\n"
         "button onClick 20,20 p=- PH\n"
         "button onMousePress 20,20 1 p=button PH\n"
         "button onMouseRelease 20,20 1 p=button PH\n"
         "button onClick 20,20 p=- PH"},
        {"a drag of 3 px", "mousemove --window @ 110 20 mousedown 1 mousemove --window @ 113 20 mouseup 1", ""},
        {"a drag of 5 px", "mousemove --window @ 110 20 mousedown 1 mousemove --window @ 115 20 mouseup 1",
         "drag onDragEnter 110,20 p=drag PH\n"
         "drag onDragLeave nil 115,20 p=drag PHD"},
        {"a wheel step", "mousemove --window @ 20 20 click 4", "button onMouseWheel 20,20 1 p=- H"},
        {"typing into the focused widget", "mousemove --window @ 20 20 click 1 type ab",
         "button onMousePress 20,20 1 p=button PH\n"
         "button onMouseRelease 20,20 1 p=button PH\n"
         "button onClick 20,20 p=- PH\n"
         "button onKeyText a p=- H\n"
         "button onKeyText b p=- H"},
    };
    for (const Gesture& g : gestures) {
        SCOPED_TRACE(g.name);
        // Far from every widget first, and past the double-click time.
        gesture("mousemove --window @ 500 300 sleep 0.3");
        // Cleared after the move away, so anything that move records stays out of this row.
        clearCalls();
        gesture(g.xdotool);
        EXPECT_EQ(calls(), g.expected);
    }
}

} // namespace
