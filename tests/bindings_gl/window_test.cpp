// g_window and g_mouse from Lua against the X server's own view of the
// window (xwininfo, xprop, xclip) and input made by xdotool.
#include "base/core/dispatcher.h"
#include "base/window/platformwindow.h"
#include "graphics/mouse.h"
#include "session.h"
#include "support/windowmanager.h"

#include <memory>

using namespace bindgl;

namespace {

class WindowBindings : public BindingGLTest
{
protected:
    // Returns xprop's raw output, so the tests look for the title with its quotation marks inside
    // it.
    std::string title() { return dvtest::run("xprop -id " + windowId() + " WM_NAME").out; }
};

} // namespace

// Checks the geometry in two places: what the server reports through xwininfo, then what the Lua
// getters return from the client's side.
TEST_F(WindowBindings, MoveAndResizeReachTheServerAndReadBack)
{
    REQUIRE_DISPLAY();
    // Below the minimum size a resize is refused, so the minimum comes first.
    runOnLogicThread("g_window.setMinimumSize({width = 200, height = 150})"
                     " g_window.resize({width = 321, height = 243}) g_window.move({x = 37, y = 55})");
    // Both sides are awaited together, as a resize may show up some polls after the call that
    // queued it.
    ASSERT_TRUE(pumpUntil([] { return xwininfoValue("Width") == 321 && xwininfoValue("Height") == 243; }));
    ASSERT_TRUE(pumpUntil([] { return g_window.getX() == 37 && g_window.getY() == 55; }));
    EXPECT_EQ(xwininfoValue("Absolute upper-left X"), 37);
    EXPECT_EQ(xwininfoValue("Absolute upper-left Y"), 55);
    // The client's own size can trail the server's report. The result is not checked here because
    // the next line would show a wrong width anyway.
    pumpUntil([] { return g_window.getWidth() == 321; });
    EXPECT_EQ(eval("g_window.getWidth() .. 'x' .. g_window.getHeight()"), "321x243");
    EXPECT_EQ(eval("g_window.getSize().width .. 'x' .. g_window.getSize().height"), "321x243");
    EXPECT_EQ(eval("g_window.getX() .. ',' .. g_window.getY()"), "37,55");
    // A fresh table with exactly x and y on every call; changing it changes nothing.
    run("p = g_window.getPosition() n = 0 for k in pairs(p) do n = n + 1 end p.x = 999");
    // n counts the keys, x and y, hence 2. p.x was set to 999, yet a new call still gives 37, and
    // the two tables are not the same object.
    EXPECT_EQ(eval("n .. ' ' .. p.y .. ' ' .. g_window.getPosition().x .. ' ' .. tostring(p ~= g_window.getPosition())"),
              "2 55 37 true");
}

TEST_F(WindowBindings, MoveConvertsItsPointBeforeTheCall)
{
    REQUIRE_DISPLAY();
    runOnLogicThread("g_window.move({x = 61, y = 47})");
    ASSERT_TRUE(pumpUntil([] { return xwininfoValue("Absolute upper-left X") == 61; }));
    // Not a point: the cast error, and the window stays.
    EXPECT_NE(errorOf("g_window.move(true)"), "");
    // A refused move shows only as nothing happening, so the loop runs for a while to let a
    // wrongly sent one arrive before the position is read.
    pumpFor(150);
    EXPECT_EQ(xwininfoValue("Absolute upper-left X"), 61);
    // Nothing passed is the zero point.
    runOnLogicThread("g_window.move()");
    // Waiting for x to become 0 from 61 proves the move happened; y comes with the same move and
    // can then be read once.
    EXPECT_TRUE(pumpUntil([] { return xwininfoValue("Absolute upper-left X") == 0; }));
    EXPECT_EQ(xwininfoValue("Absolute upper-left Y"), 0);
}

// Separates the two queues. The title is posted to g_renderDispatcher, so handling window events
// must leave the old one in place until that dispatcher is polled.
TEST_F(WindowBindings, TitleShowsOnlyAfterTheDrawingLoopsPass)
{
    REQUIRE_DISPLAY();
    runOnLogicThread("g_window.setTitle('before the pass')");
    // Puts a known title on the server first, so that the old and the new one can be told apart
    // below. From the next call on, pumpFor must not be used before the check, as it would drain
    // the queue.
    pumpFor(50);
    ASSERT_NE(title().find("\"before the pass\""), std::string::npos) << title();
    runOnLogicThread("g_window.setTitle('Dornavel bindings')");
    g_window.poll(); // the window's own events only, not the queued work
    EXPECT_NE(title().find("\"before the pass\""), std::string::npos) << title();
    g_renderDispatcher.poll();
    EXPECT_TRUE(pumpUntil([&] { return title().find("\"Dornavel bindings\"") != std::string::npos; })) << title();
}

TEST_F(WindowBindings, ClipboardGoesBothWaysThroughXclip)
{
    REQUIRE_DISPLAY();
    runOnLogicThread("g_window.setClipboardText('copied from Lua 42')");
    pumpFor(50);
    // The window owns the selection and has to answer xclip's request itself, so its loop must run
    // while xclip waits; a plain blocking run would leave the request unanswered.
    const dvtest::CommandResult out = runWhilePumping("xclip -o -selection clipboard");
    EXPECT_EQ(out.out, "copied from Lua 42") << out.err;

    // xclip serves one request in the background, then ends.
    ASSERT_TRUE(dvtest::run("printf 'held by xclip' | xclip -selection clipboard -i -loops 1 >/dev/null 2>&1").ok());
    // Lets the window take in that another client now owns the selection before Lua asks for the
    // text.
    pumpFor(100);
    EXPECT_EQ(eval("g_window.getClipboardText()"), "held by xclip");
}

TEST_F(WindowBindings, VisibilityFollowsShowAndHide)
{
    REQUIRE_DISPLAY();
    const auto mapState = [] { return dvtest::run("xwininfo -id " + windowId()).out; };
    runOnLogicThread("g_window.hide()");
    ASSERT_TRUE(pumpUntil([&] { return mapState().find("IsUnMapped") != std::string::npos; }));
    // The server's map state can change before the client has handled the event, so its own flag
    // is awaited before Lua reads it.
    pumpUntil([] { return !g_window.isVisible(); });
    EXPECT_EQ(eval("g_window.isVisible()"), "false");
    // Besides testing show, this maps the window again for the tests that follow, which share it.
    runOnLogicThread("g_window.show()");
    ASSERT_TRUE(pumpUntil([&] { return mapState().find("IsViewable") != std::string::npos; }));
    pumpUntil([] { return g_window.isVisible(); });
    EXPECT_EQ(eval("g_window.isVisible()"), "true");
}

TEST_F(WindowBindings, DisplaySizeIsTheRootWindows)
{
    REQUIRE_DISPLAY();
    const std::string root = dvtest::run("xwininfo -root").out;
    const auto field = [&](const std::string& name) {
        // Skips the name and its colon: for "Width" the number is read from 6 characters past the
        // match, and atoi passes over the space.
        return std::atoi(root.c_str() + root.find(name + ":") + name.size() + 1);
    };
    const std::string expected = std::to_string(field("Width")) + "x" + std::to_string(field("Height"));
    EXPECT_EQ(eval("g_window.getDisplayWidth() .. 'x' .. g_window.getDisplayHeight()"), expected);
    EXPECT_EQ(eval("g_window.getDisplaySize().width .. 'x' .. g_window.getDisplaySize().height"), expected);
}

TEST_F(WindowBindings, KeyStatesByCodeWithinTheTable)
{
    REQUIRE_DISPLAY();
    dvtest::run("xdotool windowfocus --sync " + windowId());
    // xdotool waits for the server's focus; this waits for the client's own flag, which key input
    // and the Lua check below rely on.
    ASSERT_TRUE(pumpUntil([] { return g_window.hasFocus(); }, 2000));
    EXPECT_EQ(eval("g_window.hasFocus()"), "true");
    dvtest::run("xdotool keydown --window " + windowId() + " Shift_L");
    EXPECT_TRUE(pumpUntil([] { return g_window.getKeyboardModifiers() == Fw::KeyboardShiftModifier; }));
    EXPECT_EQ(eval("g_window.getKeyboardModifiers()"), std::to_string(Fw::KeyboardShiftModifier));
    dvtest::run("xdotool keyup --window " + windowId() + " Shift_L");
    // Shift must be seen as released first, so that Escape is pressed with no modifier held.
    pumpUntil([] { return g_window.getKeyboardModifiers() == 0; });
    dvtest::run("xdotool keydown --window " + windowId() + " Escape");
    const bool held = pumpUntil([] { return g_window.isKeyPressed(Fw::KeyEscape); });
    std::string pressed;
    if (held)
        pressed = eval("tostring(g_window.isKeyPressed(1)) .. ' ' .. tostring(g_window.isKeyPressed(257)) .. ' ' .. "
                       "tostring(g_window.isKeyPressed(2))");
    // The key goes up before the assertion, because a failing ASSERT_TRUE returns from the test
    // and would leave Escape held for the next one.
    dvtest::run("xdotool keyup --window " + windowId() + " Escape");
    ASSERT_TRUE(held);
    // The number is taken to its low 8 bits: 257 is the key 1 (Escape).
    EXPECT_EQ(pressed, "true true false");
    EXPECT_TRUE(pumpUntil([] { return !g_window.isKeyPressed(Fw::KeyEscape); }));
    EXPECT_EQ(eval("g_window.isKeyPressed(1)"), "false");

    struct Case { const char* code; const char* result; bool warns; };
    // 150 is accepted and 151 is the first to warn, so the table's edge lies between them. 258 is
    // reduced to 2 before the range check and therefore passes without a warning.
    for (const Case c : {Case{"g_window.isKeyPressed(150)", "false", false},
                         Case{"g_window.isKeyPressed(151)", "false", true},
                         Case{"g_window.isKeyPressed(255)", "false", true},
                         Case{"g_window.setKeyDelay(151, 10)", "nil", true},
                         Case{"g_window.setKeyDelay(258, 300)", "nil", false}}) {
        SCOPED_TRACE(c.code);
        // Empties the log first, so a warning of the previous case cannot count for this one.
        takeLog();
        EXPECT_EQ(eval(c.code), c.result);
        EXPECT_EQ(takeLog().find("out of range") != std::string::npos, c.warns);
    }
}

// The delay is the low 8 bits of the number: 300 is 44 ms, for the key 258 & 255 = Tab.
TEST_F(WindowBindings, KeyDelaySetsTheRepeatInterval)
{
    REQUIRE_DISPLAY();
    dvtest::run("xdotool windowfocus --sync " + windowId());
    ASSERT_TRUE(pumpUntil([] { return g_window.hasFocus(); }, 2000));
    int presses = 0;
    // The handler holds a reference to the local counter, so it has to be removed before this
    // function ends; the checks between here and its removal are EXPECTs, which do not return
    // early.
    g_window.setOnInputEvent([&](const InputEvent& e) {
        // The condition adds 1 for a press of Tab and 0 for any other event.
        presses += e.type == Fw::KeyPressInputEvent && e.keyCode == Fw::KeyTab;
    });
    // Held shorter than the X server's own auto-repeat delay (660 ms).
    const auto countWhileHeld = [&] {
        presses = 0;
        dvtest::run("xdotool keydown --window " + windowId() + " Tab");
        const bool held = pumpUntil([] { return g_window.isKeyPressed(Fw::KeyTab); });
        pumpFor(450);
        dvtest::run("xdotool keyup --window " + windowId() + " Tab");
        pumpUntil([] { return !g_window.isKeyPressed(Fw::KeyTab); });
        // A key that was never seen as held gives -1, which fails the lower bounds below, unlike a
        // plain 0 that would hide the cause.
        return held ? presses : -1;
    };
    // 255 is the longest delay that 8 bits can hold. In 450 ms it allows the first press and one
    // repeat, about 2 in all.
    run("g_window.setKeyDelay(2, 255)");
    const int slow = countWhileHeld();
    // 300 - 256 = 44, and 450 / 44 is about 10, so roughly 11 presses are expected. The bounds of
    // 6 and 14 leave room for uneven timing.
    run("g_window.setKeyDelay(258, 300)");
    const int fast = countWhileHeld();
    run("g_window.setKeyDelay(153, 1)"); // out of the table: changes nothing
    // Counted again under the same bounds as fast: a refused key must leave Tab's 44 ms delay in
    // force.
    const int still = countWhileHeld();
    g_window.setOnInputEvent({});
    // The window outlives the test, so Tab is given a short delay again and does not keep 44 ms.
    run("g_window.setKeyDelay(2, 30)");
    // The first press and then one every interval, for a little over 450 ms.
    EXPECT_GE(slow, 1);
    EXPECT_LE(slow, 4) << "255 ms apart";
    EXPECT_GE(fast, 6) << "44 ms apart";
    EXPECT_LE(fast, 14);
    EXPECT_GE(still, 6);
    EXPECT_LE(still, 14);
}

TEST_F(WindowBindings, MouseButtonsFromTheServer)
{
    REQUIRE_DISPLAY();
    const std::string id = windowId();
    dvtest::run("xdotool mousemove --window " + id + " 23 17");
    // The position given to xdotool is relative to the window, which makes it directly comparable
    // with the client's own.
    EXPECT_TRUE(pumpUntil([] { return g_window.getMousePosition() == Point(23, 17); }));
    EXPECT_EQ(eval("g_window.getMousePosition().x .. ',' .. g_window.getMousePosition().y"), "23,17");
    dvtest::run("xdotool mousedown 1");
    const bool held = pumpUntil([] { return g_window.isMouseButtonPressed(Fw::MouseLeftButton); });
    std::string state;
    if (held)
        state = eval("table.concat({tostring(g_window.isMouseButtonPressed(0)), tostring(g_window.isMouseButtonPressed(1)),"
                     " tostring(g_window.isMouseButtonPressed(2)), tostring(g_mouse.isPressed(0)),"
                     " tostring(g_mouse.isPressed(1)), tostring(g_mouse.isPressed(257))}, ' ')");
    // Released before the assertion, so that a failure does not leave the button down on the
    // display for later tests.
    dvtest::run("xdotool mouseup 1");
    ASSERT_TRUE(held);
    // 0 asks for any button; 257 is the button 1 taken to 8 bits.
    EXPECT_EQ(state, "true true false true true true");
    // MouseNoButton asks for any button, so this waits until none is down, the state the next line
    // reads from Lua.
    ASSERT_TRUE(pumpUntil([] { return !g_window.isMouseButtonPressed(Fw::MouseNoButton); }));
    EXPECT_EQ(eval("tostring(g_window.isMouseButtonPressed(0)) .. ' ' .. tostring(g_mouse.isPressed(0))"), "false false");

    // Beyond the 32 bits of the mask: a warning and false, never a shift past the width.
    for (const char* code : {"g_window.isMouseButtonPressed(32)", "g_window.isMouseButtonPressed(200)",
                             "g_mouse.isPressed(40)"}) {
        SCOPED_TRACE(code);
        takeLog();
        // 32 is the first number past the mask's bits 0 to 31; 200 fits in 8 bits, so it is not
        // reduced to a valid button and must be refused.
        EXPECT_EQ(eval(code), "false");
        EXPECT_NE(takeLog().find("out of range"), std::string::npos);
    }
}

TEST_F(WindowBindings, CursorStackFromLua)
{
    REQUIRE_DISPLAY();
    // A cursor image of our own: 16x16 with four channels.
    ASSERT_TRUE(dvtest::run("convert -size 16x16 xc:'#ff000080' PNG32:" + dvtest::quote(workDir() / "arrow.png")).ok());
    // workDir() is a search path, so the file just written there is found as /arrow.png. The
    // second cursor names a file that does not exist, to provoke the load error.
    run("g_mouse.addCursor('arrow', '/arrow.png', {x = 1, y = 2})"
        " g_mouse.addCursor('broken', '/none.png', {x = 0, y = 0})");
    EXPECT_NE(takeLog().find("Unable to load cursor"), std::string::npos);
    // A failed load leaves the name without an id, and -1 is the answer for such a name.
    EXPECT_EQ(eval("g_mouse.getCursorId('broken')"), "-1");
    EXPECT_NE(eval("g_mouse.getCursorId('arrow')"), "-1");
    // Pushing a name that was not added returns false and leaves the stack empty, so the cursor
    // still counts as unchanged.
    EXPECT_EQ(eval("tostring(g_mouse.isCursorChanged()) .. ' ' .. tostring(g_mouse.pushCursor('nothing'))"), "false false");
    EXPECT_EQ(eval("tostring(g_mouse.pushCursor('arrow')) .. ' ' .. tostring(g_mouse.isCursorChanged())"), "true true");
    // An unknown name pops the top entry.
    run("g_mouse.popCursor('unknown')");
    // The arrow was the one entry, so popping it empties the stack.
    EXPECT_EQ(eval("g_mouse.isCursorChanged()"), "false");
    run("g_mouse.setUseNativeCursor(true)");
    EXPECT_TRUE(g_mouse.isUsingNativeCursor());
    EXPECT_EQ(eval("g_mouse.isUsingNativeCursor()"), "true");
    run("g_mouse.setUseNativeCursor(false) g_mouse.loadCursors('/no-such-cursors')");
    EXPECT_NE(takeLog().find("Unable to load cursors file"), std::string::npos);
    // Called here because neither the fixture's TearDown nor the session's ends g_mouse, which
    // outlives this test.
    g_mouse.terminate();
}

TEST_F(WindowBindings, IconReachesTheWindowProperty)
{
    REQUIRE_DISPLAY();
    const auto icon = [] { return dvtest::run("xprop -id " + windowId() + " _NET_WM_ICON").out; };
    ASSERT_TRUE(dvtest::run("convert -size 12x10 xc:'#30c060ff' PNG32:" + dvtest::quote(workDir() / "icon.png")).ok());
    runOnLogicThread("g_window.setIcon('/icon.png')");
    // The property carries the image's size, so finding 12 x 10 shows that this file has reached
    // the server.
    EXPECT_TRUE(pumpUntil([&] { return icon().find("12 x 10") != std::string::npos; })) << icon();
    runOnLogicThread("g_window.setIcon('/no-icon.png')");
    // Gives queued work a chance to run, so that the log and the property are read after the
    // failed load.
    pumpFor(50);
    EXPECT_NE(takeLog().find("unable to load icon file /no-icon.png"), std::string::npos);
    EXPECT_NE(icon().find("12 x 10"), std::string::npos) << "a bad file leaves the icon";
}

// Last: it brings a window manager, which maximize and fullscreen need.
TEST_F(WindowBindings, MaximizeAndFullscreenThroughTheWindowManager)
{
    REQUIRE_DISPLAY();
    std::unique_ptr<dvtest::Process> manager = dvtest::startWindowManager(
        workDir(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<openbox_config xmlns=\"http://openbox.org/3.4/rc\"><keyboard/><mouse/></openbox_config>\n");
    // The pointer may be null; the test then goes on without a manager of its own, and stops none
    // at the end.
    if (manager)
        pumpFor(100);
    const auto state = [] { return dvtest::run("xprop -id " + windowId() + " _NET_WM_STATE").out; };
    runOnLogicThread("g_window.setMinimumSize({width = 200, height = 150}) g_window.resize({width = 410, height = 290})");
    // The size must have settled before maximize, since getUnmaximizedSize is expected to give
    // back exactly 410x290.
    ASSERT_TRUE(pumpUntil([] { return g_window.getWidth() == 410 && g_window.getHeight() == 290; }));

    runOnLogicThread("g_window.maximize()");
    EXPECT_TRUE(pumpUntil([&] { return state().find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos; })) << state();
    // The maximized flag and the new size may arrive in separate events, so both are awaited
    // before Lua reads them.
    EXPECT_TRUE(pumpUntil([] { return g_window.isMaximized() && g_window.getWidth() > 410; }));
    EXPECT_EQ(eval("g_window.isMaximized()"), "true");
    EXPECT_EQ(eval("g_window.getUnmaximizedSize().width .. 'x' .. g_window.getUnmaximizedSize().height"), "410x290");
    EXPECT_EQ(eval("g_window.getWidth()"), std::to_string(xwininfoValue("Width")));

    runOnLogicThread("g_window.setFullscreen(true)");
    EXPECT_TRUE(pumpUntil([&] { return state().find("_NET_WM_STATE_FULLSCREEN") != std::string::npos; })) << state();
    // Again flag and size together: fullscreen is complete once the window is as wide as the
    // display.
    EXPECT_TRUE(pumpUntil([] { return g_window.isFullscreen() && g_window.getWidth() == g_window.getDisplayWidth(); }));
    EXPECT_EQ(eval("g_window.isFullscreen()"), "true");
    runOnLogicThread("g_window.setFullscreen(false)");
    // Here the state has to disappear from the property, so the wait is for the search to find
    // nothing.
    EXPECT_TRUE(pumpUntil([&] { return state().find("_NET_WM_STATE_FULLSCREEN") == std::string::npos; })) << state();
    EXPECT_TRUE(pumpUntil([] { return !g_window.isFullscreen(); }));
    EXPECT_EQ(eval("g_window.isFullscreen()"), "false");
    if (manager)
        manager->stop();
    // Lets the window handle whatever events the manager's end causes before another test uses it.
    pumpFor(100);
}
