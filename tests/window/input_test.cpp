/*
 * Feeds real key strokes, clicks and moves through xdotool into the shared window and checks the
 * events it records. xdotool hands its input to the X server, and pumping turns it into events, so
 * a test sends, pumps until the last expected event is there, and compares. Whole sequences are
 * compared as one string made by describe, with ofTypes leaving out the kinds that don't matter.
 * The fixture starts from a focused window, Num Lock off and an empty record. The last test needs
 * no display: it reads a headless window from one thread while another moves it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <sstream>
#include <thread>

#include <X11/Xlib.h>

#include "base/core/clock.h"
#include "session.h"
#include "support/headlesswindow.h"

using namespace dvtest;
using namespace wintest;

namespace {

// Writes the type number first and then the fields that are not zero or empty, with a space after
// each event. Key 65 going down under modifiers 17 becomes "2:k65:m17 ". In these strings 1 is
// text, 2 down, 3 press, 4 up, 5 and 6 a mouse button down and up, and 8 the wheel.
std::string describe(const std::vector<InputEvent>& events)
{
    std::ostringstream out;
    for (const InputEvent& e : events) {
        // The cast matters for byte-sized fields, which a stream would print as characters.
        out << int(e.type);
        if (e.keyCode)
            out << ":k" << int(e.keyCode);
        if (!e.keyText.empty())
            out << ":'" << e.keyText << "'";
        if (e.mouseButton)
            out << ":b" << int(e.mouseButton);
        if (e.wheelDirection)
            out << ":w" << int(e.wheelDirection);
        if (e.keyboardModifiers)
            out << ":m" << e.keyboardModifiers;
        out << " ";
    }
    return out.str();
}

// Events of the given types only (mouse moves left out where they do not matter).
std::vector<InputEvent> ofTypes(std::initializer_list<uint8_t> types)
{
    // Copies the events in their order of arrival, whatever the order of the types, so a result
    // stays valid after the record is cleared.
    std::vector<InputEvent> out;
    for (const InputEvent& e : recorded().events)
        if (std::find(types.begin(), types.end(), e.type) != types.end())
            out.push_back(e);
    return out;
}

std::vector<InputEvent> keyEvents()
{
    return ofTypes({Fw::KeyTextInputEvent, Fw::KeyDownInputEvent, Fw::KeyPressInputEvent, Fw::KeyUpInputEvent});
}

// Returns when xdotool has ended. The events are recorded later, when the caller pumps.
void send(const std::string& xdotoolArgs)
{
    run("xdotool " + xdotoolArgs);
}

bool numLockOn()
{
    const std::string q = run("xset q").out;
    const auto pos = q.find("Num Lock:");
    // "Num Lock:" is 9 characters long, so the search for the value starts behind it and skips the
    // padding. Two letters are enough: "off" gives "of", which is not "on". Without the label the
    // answer is false.
    return pos != std::string::npos && q.compare(q.find_first_not_of(' ', pos + 9), 2, "on") == 0;
}

// Installs a manual clock for the test's life, ahead of the real one so that
// no stopwatch sees time run back.
struct ManualTime
{
    ManualClock clock{(g_clock.realMillis() + 1000) * 1000 * 1000};
    ManualTime() { g_clock.setSource(&clock); }
    // Runs also when an ASSERT leaves the test early, so g_clock doesn't keep a pointer to the
    // dead clock.
    ~ManualTime() { g_clock.setSource(nullptr); }
};

// Num_Lock is a toggle, so it is pressed only when the state differs. The pumping lets its own key
// events arrive now and not in the middle of what the caller checks next.
void setNumLock(bool on)
{
    if (numLockOn() != on)
        send("key Num_Lock");
    pumpFor(100);
}

class Input : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_DISPLAY();
        // Keys a failed earlier run may have left held on the server.
        send("keyup ctrl shift alt w a KP_Left");
        // xdotool types into the window that has the focus, so without this the keys would go
        // elsewhere.
        focusWindow();
        setNumLock(false);
        // Comes last, because the key releases, the focus change and Num Lock above can all leave
        // events behind.
        recorded().clear();
    }
};

TEST_F(Input, KeyTableThroughXdotool)
{
    struct Case { const char* key; int code; const char* text; };
    // Letter codes are the capital's ASCII value while the text stays lower case, as in 65 and
    // "a". Both Enter keys share code 5. The function keys are not numbered in one run: F5 is 132
    // but F6 is 134.
    const Case table[] = {
        {"a", 65, "a"}, {"z", 90, "z"}, {"0", 48, "0"}, {"9", 57, "9"}, {"space", 32, " "},
        {"Escape", 1, ""}, {"Tab", 2, ""}, {"BackSpace", 3, ""}, {"Return", 5, ""}, {"KP_Enter", 5, ""},
        {"Insert", 6, ""}, {"Delete", 7, ""}, {"Pause", 8, ""}, {"Print", 9, ""}, {"Home", 10, ""},
        {"End", 11, ""}, {"Prior", 12, ""}, {"Next", 13, ""}, {"Up", 14, ""}, {"Down", 15, ""},
        {"Left", 16, ""}, {"Right", 17, ""}, {"Scroll_Lock", 19, ""}, {"Menu", 26, ""},
        {"semicolon", 59, ";"}, {"slash", 47, "/"}, {"grave", 96, "`"}, {"bracketleft", 91, "["},
        {"backslash", 92, "\\"}, {"bracketright", 93, "]"}, {"apostrophe", 39, "'"}, {"minus", 45, "-"},
        {"equal", 61, "="}, {"comma", 44, ","}, {"period", 46, "."},
        {"F1", 128, ""}, {"F5", 132, ""}, {"F6", 134, ""}, {"F12", 140, ""},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.key);
        recorded().clear();
        send(std::string("key ") + c.key);
        // The release is the last event of a stroke, so once it is there the sequence is complete.
        ASSERT_TRUE(pumpUntil([] { return !ofTypes({Fw::KeyUpInputEvent}).empty(); })) << describe(recorded().events);
        const auto events = keyEvents();
        // Down, press, text if the key types any, then up. For "a" this builds "2:k65 3:k65 1:'a'
        // 4:k65 ", for Escape "2:k1 3:k1 4:k1 ".
        std::string expected = "2:k" + std::to_string(c.code) + " 3:k" + std::to_string(c.code) + " ";
        if (*c.text)
            expected += std::string("1:'") + c.text + "' ";
        expected += "4:k" + std::to_string(c.code) + " ";
        EXPECT_EQ(describe(events), expected);
    }
}

TEST_F(Input, ModifiersGiveNoKeyEventAndMarkEveryEvent)
{
    send("keydown ctrl");
    pumpFor(100);
    EXPECT_TRUE(keyEvents().empty()) << describe(recorded().events);
    send("mousemove --window " + windowId() + " 60 61");
    ASSERT_TRUE(pumpUntil([] { return !ofTypes({Fw::MouseMoveInputEvent}).empty(); }));
    EXPECT_EQ(ofTypes({Fw::MouseMoveInputEvent}).back().keyboardModifiers, 17u);
    // The listeners hear every message while a modifier is held, moves included.
    ASSERT_FALSE(recorded().listened.empty());
    EXPECT_EQ(recorded().listened.back().type, Fw::MouseMoveInputEvent);
    send("key a");
    ASSERT_TRUE(pumpUntil([] { return !ofTypes({Fw::KeyUpInputEvent}).empty(); }));
    send("keyup ctrl");
    send("key shift+b");
    ASSERT_TRUE(pumpUntil([] { return ofTypes({Fw::KeyUpInputEvent}).size() == 2; }));
    // With Ctrl held, a gives down and press but no text. With Shift held, b gives the text 'B'
    // while its key code stays that of the plain letter, 66.
    EXPECT_EQ(describe(ofTypes({Fw::KeyTextInputEvent, Fw::KeyDownInputEvent, Fw::KeyPressInputEvent})),
              "2:k65:m17 3:k65:m17 2:k66:m4 3:k66:m4 1:'B':m4 ");
    // xdotool lets go of Shift after b, so the wait for b's release can end before the modifier is
    // gone.
    pumpFor(50);
    EXPECT_EQ(window().getKeyboardModifiers(), 0u);
}

TEST_F(Input, NumpadFollowsNumLock)
{
    send("key KP_Up KP_Begin KP_Insert KP_Prior");
    ASSERT_TRUE(pumpUntil([] { return ofTypes({Fw::KeyUpInputEvent}).size() == 4; }));
    // The keypad has codes of its own, 141 plus the digit on the key: 8 gives 149, 5 gives 146, 0
    // gives 141 and 9 gives 150. With Num Lock off none of them types text.
    EXPECT_EQ(describe(keyEvents()), "2:k149 3:k149 4:k149 2:k146 3:k146 4:k146 2:k141 3:k141 4:k141 2:k150 3:k150 4:k150 ");

    recorded().clear();
    send("key Num_Lock");
    ASSERT_TRUE(pumpUntil([] { return ofTypes({Fw::KeyUpInputEvent}).size() == 1; }));
    ASSERT_TRUE(numLockOn());
    // The keypad's 8 now types only text; the arrow key is the arrow either way.
    send("key KP_Up"); // the same key as KP_8: the server's NumLock state decides
    // Events arrive in order, so Up also shows that the keypad key before it has been dealt with.
    send("key Up");
    // Two releases are awaited for three strokes, Num_Lock's and Up's: the keypad key gives no
    // release when it types text.
    ASSERT_TRUE(pumpUntil([] { return ofTypes({Fw::KeyUpInputEvent}).size() == 2; })) << describe(recorded().events);
    EXPECT_EQ(describe(keyEvents()), "2:k18 3:k18 4:k18 1:'8' 2:k14 3:k14 4:k14 ");
    setNumLock(false);
}

TEST_F(Input, NumLockReleasesHeldNumpadKeys)
{
    send("keydown KP_Left");
    ASSERT_TRUE(pumpUntil([] { return !ofTypes({Fw::KeyDownInputEvent}).empty(); }));
    send("keydown Num_Lock");
    send("keyup Num_Lock");
    // The second release comes while KP_Left is still held down. With Num Lock on, that key would
    // give text and no key events, so its release has to be made at the switch or the key would
    // stay pressed.
    ASSERT_TRUE(pumpUntil([] { return ofTypes({Fw::KeyUpInputEvent}).size() == 2; })) << describe(recorded().events);
    send("keyup KP_Left");
    pumpFor(50);
    // The keypad key is released before Num Lock is, and letting go of it afterwards adds no
    // second release.
    EXPECT_EQ(describe(ofTypes({Fw::KeyDownInputEvent, Fw::KeyUpInputEvent})), "2:k145 2:k18 4:k145 4:k18 ");
    setNumLock(false);
}

TEST_F(Input, HeldKeysRepeatOnOurOwnClock)
{
    ManualTime time;
    ManualClock& clock = time.clock;
    send("keydown w");
    ASSERT_TRUE(pumpUntil([] { return ofTypes({Fw::KeyPressInputEvent}).size() == 1; }));
    // The manual clock stands still during this pumping, so a further press could come only from
    // the system's repeat.
    pumpFor(30); // the system's own repeats, if any, add nothing
    EXPECT_EQ(ofTypes({Fw::KeyDownInputEvent, Fw::KeyPressInputEvent}).size(), 2u);

    struct Step { int advance; size_t presses; int held; };
    // Sweeps run at most every 2 ms: each step moves at least that far.
    const Step steps[] = {{28, 1, 0}, {2, 2, 30}, {10, 2, 30}, {20, 3, 60}, {45, 4, 105}};
    for (const Step& s : steps) {
        clock.advanceMillis(s.advance);
        pumpFor(10);
        const auto presses = ofTypes({Fw::KeyPressInputEvent});
        ASSERT_EQ(presses.size(), s.presses) << "after +" << s.advance;
        EXPECT_EQ(presses.back().heldMillis, s.held);
        // Letters follow one another from KeyA, so w is 65 + 22 = 87, the code used below.
        EXPECT_EQ(presses.back().keyCode, Fw::KeyA + ('w' - 'a'));
    }
    EXPECT_TRUE(window().isKeyPressed(87));

    // A delay of 0 repeats on every sweep, at most every 2 ms.
    window().setKeyDelay(87, 0);
    const size_t before = ofTypes({Fw::KeyPressInputEvent}).size();
    // Three steps of 2 ms allow one sweep each, so exactly three presses are added.
    for (int i = 0; i < 3; ++i) {
        clock.advanceMillis(2);
        pumpFor(5);
    }
    EXPECT_EQ(ofTypes({Fw::KeyPressInputEvent}).size(), before + 3);
    // The delay is kept by the shared window, so later tests would see w repeat at once without
    // this.
    window().setKeyDelay(87, 30);

    send("keyup w");
    ASSERT_TRUE(pumpUntil([] { return !ofTypes({Fw::KeyUpInputEvent}).empty(); }));
    EXPECT_FALSE(window().isKeyPressed(87));
    EXPECT_FALSE(window().isKeyPressed(200));
}

TEST_F(Input, LosingFocusReleasesHeldKeys)
{
    send("keydown shift");
    send("keydown w");
    ASSERT_TRUE(pumpUntil([] { return !ofTypes({Fw::KeyDownInputEvent}).empty(); }));
    EXPECT_EQ(window().getKeyboardModifiers(), 4u);
    // Another client's window takes the focus.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    const Window rival = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 50, 50, 0, 0, 0);
    XMapRaised(other, rival);
    // XSync makes sure the server has the request, but the window manager still has to map the
    // window. Giving the focus to a window that isn't viewable is an X error, hence the pumping in
    // between.
    XSync(other, False);
    pumpFor(200);
    XSetInputFocus(other, rival, RevertToPointerRoot, CurrentTime);
    XSync(other, False);
    ASSERT_TRUE(pumpUntil([] { return !window().hasFocus(); })) << "focus stayed";
    // The release still carries Shift, modifier 4, so held keys are let go before the modifiers
    // are cleared to 0.
    EXPECT_EQ(describe(ofTypes({Fw::KeyUpInputEvent})), "4:k87:m4 ");
    EXPECT_EQ(window().getKeyboardModifiers(), 0u);
    EXPECT_EQ(window().getMouseButtonStates(), 0u);
    // The server still counts both keys as held, because the window released them only for itself.
    // Left so, they would disturb the next test.
    send("keyup w");
    send("keyup shift");
    XDestroyWindow(other, rival);
    XCloseDisplay(other);
    focusWindow();
}

TEST_F(Input, MouseButtonsWheelAndMoves)
{
    send("mousemove --window " + windowId() + " 120 80");
    ASSERT_TRUE(pumpUntil([] {
        auto m = ofTypes({Fw::MouseMoveInputEvent});
        return !m.empty() && m.back().mousePosition == Point(120, 80);
    }));
    const Point before = window().getMousePosition();
    send("mousemove_relative 5 -3");
    ASSERT_TRUE(pumpUntil([&] { return window().getMousePosition() != before; }));
    // The delta is measured from the position before, so a relative move of (5, -3) has to come
    // back as it was sent.
    EXPECT_EQ(ofTypes({Fw::MouseMoveInputEvent}).back().mouseDelta, Point(5, -3));

    // Positions are divided by the display density, truncated.
    window().setDisplayDensity(2.0f);
    send("mousemove --window " + windowId() + " 121 81");
    // 121 / 2 is 60.5 and 81 / 2 is 40.5, which truncate to (60, 40). Odd numbers are sent so that
    // rounding up would show.
    ASSERT_TRUE(pumpUntil([] { return window().getMousePosition() == Point(60, 40); })) << window().getMousePosition().x;
    window().setDisplayDensity(1.0f);

    recorded().clear();
    send("click 1");
    send("click 3");
    send("click 2");
    send("click 8");
    send("click 9");
    send("click 4");
    send("click 5");
    ASSERT_TRUE(pumpUntil([] { return ofTypes({Fw::MouseWheelInputEvent}).size() == 2; })) << describe(recorded().events);
    // X counts the middle button as 2 and the right one as 3; here they are 3 and 2. X buttons 8
    // and 9 become 4 and 5. X buttons 4 and 5 are the wheel: they give no press or release but one
    // wheel event each, with direction 1 and 2 and button 3.
    EXPECT_EQ(describe(ofTypes({Fw::MousePressInputEvent, Fw::MouseReleaseInputEvent, Fw::MouseWheelInputEvent})),
              "5:b1 6:b1 5:b2 6:b2 5:b3 6:b3 5:b4 6:b4 5:b5 6:b5 8:b3:w1 8:b3:w2 ");

    send("mousedown 3");
    ASSERT_TRUE(pumpUntil([] { return window().isMouseButtonPressed(2); }));
    // Button 0 asks whether any button is held, so it is true while just the right one is down.
    EXPECT_TRUE(window().isMouseButtonPressed(0));
    EXPECT_FALSE(window().isMouseButtonPressed(1));
    send("mouseup 3");
    ASSERT_TRUE(pumpUntil([] { return !window().isMouseButtonPressed(0); }));
}

TEST_F(Input, CapturedPointerIsClampedToTheWindow)
{
    restoreWindow(Point(200, 150));
    // Plain mousemove takes screen coordinates, so the targets outside the window are worked out
    // from its corner.
    const int left = window().getX(), top = window().getY();
    send("mousemove --window " + windowId() + " 30 30");
    send("mousedown 1");
    ASSERT_TRUE(pumpUntil([] { return window().isMouseButtonPressed(1); }));
    if (left < 20)
        GTEST_SKIP() << "no room left of the window";
    // After a press the X server goes on sending motion to the window until the release, even from
    // outside. With the left edge at 200 the pointer goes to 185, which would be x = -15 and is
    // reported as 0.
    send("mousemove " + std::to_string(left - 15) + " " + std::to_string(top + 40));
    ASSERT_TRUE(pumpUntil([] { return window().getMousePosition().x == 0; })) << window().getMousePosition().x;
    send("mousemove " + std::to_string(left + window().getWidth() + 15) + " " + std::to_string(top + 40));
    // The right limit is the width itself, not the last column: a window 600 wide reports 600
    // here.
    ASSERT_TRUE(pumpUntil([] { return window().getMousePosition().x == window().getWidth(); }))
        << window().getMousePosition().x;
    send("mouseup 1");
    pumpUntil([] { return !window().isMouseButtonPressed(0); });
}

TEST_F(Input, AltF4AsksToCloseWithoutKeyEvents)
{
    send("key alt+F4");
    // Alt+F4 becomes a request counted in closes, and F4 itself must not show up among the key
    // events.
    ASSERT_TRUE(pumpUntil([] { return recorded().closes > 0; }));
    EXPECT_TRUE(keyEvents().empty()) << describe(recorded().events);
    EXPECT_TRUE(window().isVisible()); // the window itself is left alone
}

// The window's input as the main thread makes it, read meanwhile from
// another thread as the logic thread reads it.
class MovedWindow : public dvtest::HeadlessWindow
{
public:
    // Large enough for the furthest step used, i = 999, which goes to (7992, 3996).
    MovedWindow() { setSize(Size(10000, 10000)); }
    // The parity of i ties the state together: odd steps hold Shift and A, even ones let both go.
    void step(int i)
    {
        setKeyboardModifiers(i % 2 ? Fw::KeyboardShiftModifier : Fw::KeyboardNoModifier);
        if (i % 2)
            pressKey(Fw::KeyA);
        else
            releaseKey(Fw::KeyA);
        // Both coordinates are multiples of 4, so halving them at density 2 loses nothing: step 1
        // is (8, 4) or (4, 2), and x is twice y in both.
        processMouseMove(8 * i, 4 * i);
    }
};

TEST(InputState, APositionReadIsOneThePointerHad)
{
    // Every place has y = x / 2, at the density of 1 or 2 the reader sets:
    // the x of one move with the y of another is none of them.
    MovedWindow window;
    constexpr int Moves = 20000;
    std::atomic<bool> done{false};
    std::thread main([&] {
        for (int i = 0; i < Moves; ++i)
            window.step(i % 1000);
        done = true;
    });
    int torn = 0, reads = 0;
    std::set<uint32_t> masks;
    while (!done) {
        const Point p = window.getMousePosition();
        // Counts pairs that break x = 2y. The x of step 1 with the y of step 2 would be (8, 8),
        // and 16 is not 8.
        torn += p.y * 2 != p.x;
        masks.insert(window.getKeyboardModifiers());
        // The result is dropped, since either answer is right while the writer runs; the call is
        // here to read the key state during the writes.
        window.isKeyPressed(Fw::KeyA);
        if (++reads % 64 == 0)
            window.setDisplayDensity(window.getDisplayDensity() == 1.0f ? 2.0f : 1.0f);
    }
    main.join();
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    const std::set<uint32_t> written{Fw::KeyboardNoModifier, Fw::KeyboardShiftModifier};
    // Tests for a subset, not equality: the reader may have missed one of the two masks, but it
    // must not see a third value.
    EXPECT_TRUE(std::includes(written.begin(), written.end(), masks.begin(), masks.end()));
    window.setDisplayDensity(1.0f);
    // With the writer joined and the density back at 1 the outcome is fixed: 999 is odd, so Shift
    // and A are down and the position is undivided.
    window.step(999);
    EXPECT_EQ(window.getMousePosition(), Point(8 * 999, 4 * 999));
    EXPECT_EQ(window.getKeyboardModifiers(), Fw::KeyboardShiftModifier);
    EXPECT_TRUE(window.isKeyPressed(Fw::KeyA));
}

} // namespace
