// Input routing through g_ui: press, release and click, drags, hover, the
// HTML chains, grabs, and what destroyed widgets leave behind.
#include "inputtest.h"

#include <functional>
#include <vector>

#include "../lua/luatest.h"
#include "html/htmlnode.h"

namespace {

// The four widgets each test starts from. The members own their widgets, so a test that wants one
// to expire must reset the member as well as call destroy().
struct Tree
{
    UIWidgetPtr panel, button, drag, target;
};

// One scripted scenario: the recorders to install, the input to play and the exact text they must
// leave. Each row runs on a freshly built tree, so rows cannot influence one another and may stand
// in any order.
struct Row
{
    const char* name;
    std::vector<std::pair<const char*, const char*>> handlers; // widget id, events
    // Runs on the new tree before the recorders are installed; nullptr when the tree needs no
    // change.
    std::function<void(Tree&)> setup;
    const char* steps;
    // The recorded lines joined by line breaks, in call order. An empty string demands that no
    // recorder ran at all.
    const char* expected;
};

class Input : public InputTest
{
protected:
    // Positions are absolute: the button covers x and y from 10 to 59 and the drag widget x from
    // 100 to 149, both inside the panel, while the target starts at x 300, clear of the panel. The
    // coordinates in the tests depend on these numbers.
    void SetUp() override
    {
        InputTest::SetUp();
        t.panel = make("panel", root);
        t.panel->setRect(Rect(0, 0, 200, 200));
        t.button = make("button", t.panel);
        t.button->setRect(Rect(10, 10, 50, 50));
        t.drag = make("drag", t.panel);
        t.drag->setRect(Rect(100, 10, 50, 50));
        t.drag->setDraggable(true);
        t.target = make("target", root);
        t.target->setRect(Rect(300, 0, 100, 100));
        // Flushes the work that building the tree has deferred, so that a test starts from a
        // settled state.
        poll();
    }
    // Rows name their widgets by id because the tree does not exist yet when the table is written.
    // The search starts at the root and goes down, so it finds the nested button as well as the
    // target.
    UIWidgetPtr byId(const std::string& id) { return root->recursiveGetChildById(id); }
    Tree t;
};

TEST_F(Input, Sequences)
{
    // Each line shows the state at the moment of its call. In the first row the release still sees
    // p=button, while the click sees p=- with P still set on the button: the pressed widget is
    // forgotten before its own state is cleared. In the 4 px row the press is at x 110 and the
    // move goes to 114, so onDragEnter gets 110 and onDragMove gets 114 with the delta 4,0.
    const std::vector<Row> rows = {
        {"press, release and click", {{"button", "onMousePress,onMouseRelease,onClick"}}, nullptr,
         "m 20 20; p 20 20; r 20 20",
         "button onMousePress 20,20 1 p=button PH\n"
         "button onMouseRelease 20,20 1 p=button PH\n"
         "button onClick 20,20 p=- PH"},
        {"moving off before the release", {{"button", "onMouseMove,onMouseRelease,onClick"}}, nullptr,
         "m 20 20; p 20 20; m 250 250; r 250 250",
         "button onMouseMove 20,20 -680,-480 p=- H\n"
         "button onMouseMove 250,250 230,230 p=button P\n"
         "button onMouseRelease 250,250 1 p=button P"},
        {"a drag at 4 px enters at the position before the move", {{"drag", "onDragEnter=true,onDragMove"}}, nullptr,
         "m 110 20; p 110 20; m 114 20",
         "drag onDragEnter 110,20 p=drag PH\n"
         "drag onDragMove 114,20 4,0 p=drag PHD"},
        {"no drag at 3 px", {{"drag", "onDragEnter=true,onDragMove"}}, nullptr, "m 110 20; p 110 20; m 113 20", ""},
        {"a refused drag enter is asked again", {{"drag", "onDragEnter"}}, nullptr,
         "m 110 20; p 110 20; m 114 20; m 116 20",
         "drag onDragEnter 110,20 p=drag PH\n"
         "drag onDragEnter 114,20 p=drag PH"},
        {"drop and drag leave before the release handlers",
         {{"drag", "onDragEnter=true,onDragLeave,onMouseRelease,onClick"}, {"target", "onDrop=true,onMouseRelease"}},
         nullptr, "m 110 20; p 110 20; m 114 20; m 320 20; r 320 20",
         "drag onDragEnter 110,20 p=drag PH\n"
         "target onDrop drag 320,20 p=drag H\n"
         "drag onDragLeave target 320,20 p=drag PD\n"
         "drag onMouseRelease 320,20 1 p=drag P\n"
         "target onMouseRelease 320,20 1 p=drag H"},
        {"a true drag leave swallows release and click",
         {{"drag", "onDragEnter=true,onDragLeave=true,onMouseRelease,onClick"}}, nullptr,
         "m 110 20; p 110 20; m 114 20; m 112 20; r 112 20",
         "drag onDragEnter 110,20 p=drag PH\n"
         "drag onDragLeave nil 112,20 p=drag PHD"},
        {"right and middle presses focus but press nothing",
         {{"button", "onMousePress,onMouseRelease,onClick,onFocusChange"}}, nullptr,
         "m 20 20; p 20 20 2; r 20 20 2; p 20 20 3",
         "button onFocusChange true 0 p=- H\n"
         "button onMousePress 20,20 2 p=- H\n"
         "button onMouseRelease 20,20 2 p=- H\n"
         "button onMousePress 20,20 3 p=- H"},
        {"the wheel goes from the root while the mouse is grabbed",
         {{"button", "onMouseWheel,onMousePress"}, {"target", "onMouseWheel,onMousePress"}},
         [](Tree& t) { t.target->grabMouse(); }, "w 20 20 1; p 20 20",
         "button onMouseWheel 20,20 1 p=-\n"
         "target onMousePress 20,20 1 p=-"},
        {"a disabled widget is never hovered nor pressed",
         {{"button", "onHoverChange,onMousePress,onClick"}, {"panel", "onHoverChange,onMousePress,onClick"}},
         [](Tree& t) { t.button->setEnabled(false); }, "m 20 20; p 20 20; r 20 20",
         "panel onMousePress 20,20 1 p=-"},
        {"a press on no child presses nothing and reaches the owner", {{"target", "onMousePress,onClick"}},
         [](Tree& t) { t.target->grabMouse(); }, "m 500 500; p 500 500; r 500 500",
         "target onMousePress 500,500 1 p=-"},
        {"key text goes to the focus chain of the keyboard owner", {{"button", "onKeyText"}, {"panel", "onKeyText"}},
         [](Tree& t) {
             // Both must be focusable before the press, which is what gives them the focus. The
             // text then reaches the button first and the panel after it; both recorders answer
             // false.
             t.panel->setFocusable(true);
             t.button->setFocusable(true);
         },
         "m 20 20; p 20 20; r 20 20; t a",
         "button onKeyText a p=- H\n"
         "panel onKeyText a p=-"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The framework has already run SetUp() for the test body, so that tree is torn down
        // first. The last SetUp() of the loop is matched by the framework's own TearDown().
        TearDown();
        SetUp();
        if (row.setup)
            row.setup(t);
        for (const auto& [id, events] : row.handlers)
            record(id, byId(id), events);
        play(row.steps);
        // play() does not poll. Polling before the comparison lets a deferred handler call show up
        // in the text too, instead of being missed.
        poll();
        EXPECT_EQ(calls(), row.expected);
    }
}

TEST_F(Input, DeferredHoverRequestsMerge)
{
    record("button", t.button, "onHoverChange");
    // Only the window's position changes here and no event is routed, so any hover change must
    // come from the two requests that follow.
    WindowInput::movePointer(g_window, Point(20, 20));
    g_ui.updateHoveredWidget(false);
    g_ui.updateHoveredWidget(false);
    // The requests have not been served yet. After the poll a single onHoverChange line stands for
    // both of them.
    EXPECT_EQ(g_ui.getHoveredWidget(), nullptr);
    poll();
    EXPECT_EQ(calls(), "button onHoverChange true p=- H");
    EXPECT_EQ(g_ui.getHoveredWidget(), t.button);

    // A move updates at once even while a deferred update is pending.
    clearCalls();
    g_ui.updateHoveredWidget(false);
    // The point is inside the panel but beyond both of its children, whose far edges are at 59 and
    // 149.
    move(180, 180);
    EXPECT_EQ(calls(), "button onHoverChange false p=-");
    EXPECT_EQ(g_ui.getHoveredWidget(), t.panel);
    poll();
    // The update that was still pending finds the panel hovered already and adds no second call on
    // the button.
    EXPECT_EQ(callCount(), 1);
}

TEST_F(Input, HtmlHoverAndPressChains)
{
    // Only the panel and the button get a node. The target stays without one, which the step off
    // HTML below relies on.
    t.panel->setHtmlNode(std::make_shared<HtmlNode>());
    t.button->setHtmlNode(std::make_shared<HtmlNode>());
    record("button", t.button, "onHoverChange,onClick");
    record("panel", t.panel, "onHoverChange,onClick");
    move(20, 20);
    EXPECT_TRUE(t.button->isHovered());
    EXPECT_TRUE(t.panel->isHovered());
    // The button is called twice for one move, before and after the panel, and the text pins both
    // calls and their order.
    EXPECT_EQ(calls(), "button onHoverChange true p=- H\n"
                       "panel onHoverChange true p=- H\n"
                       "button onHoverChange true p=- H");

    // Onto a widget that is not on HTML: the chain stays as it was.
    clearCalls();
    move(320, 20);
    EXPECT_EQ(g_ui.getHoveredWidget(), t.target);
    EXPECT_TRUE(t.panel->isHovered());
    EXPECT_EQ(calls(), "button onHoverChange false p=-");

    // Back over HTML: a press takes the whole chain, the release clicks it last to first.
    move(20, 20);
    // The hover calls of the way back are dropped, so only the clicks are compared below.
    clearCalls();
    press(20, 20);
    EXPECT_EQ(g_ui.getPressedWidget(), t.button);
    EXPECT_TRUE(t.button->isPressed());
    EXPECT_TRUE(t.panel->isPressed());
    release(20, 20);
    EXPECT_FALSE(t.button->isPressed());
    EXPECT_FALSE(t.panel->isPressed());
    // Both widgets still carry P during the clicks although no pressed widget is set any more; the
    // flags are gone once release() returns.
    EXPECT_EQ(calls(), "panel onClick 20,20 p=- PH\n"
                       "button onClick 20,20 p=- PH");

    // A move off the HTML widgets within HTML drops the ones left behind.
    clearCalls();
    move(180, 180);
    EXPECT_FALSE(t.button->isHovered());
    EXPECT_TRUE(t.panel->isHovered());
}

TEST_F(Input, HoveredTextNeedsTheTextHoverListener)
{
    // Without text under the pointer nothing is said; the mark clears with a hovered widget.
    t.button->setEventListener(Fw::EventTextHover);
    record("button", t.button, "onTextHoverChange");
    // The pointer is over the button, but without a routed move the button is not hovered, and the
    // request below is therefore ignored.
    WindowInput::movePointer(g_window, Point(20, 20));
    g_ui.updateHoveredText(false);
    EXPECT_FALSE(g_ui.isHoveredTextUpdatePending()); // no hovered widget yet
    // The pointer does not travel, so the delta is zero, yet the routed move is enough to make the
    // button hovered. The same request is now accepted.
    move(20, 20);
    g_ui.updateHoveredText(false);
    EXPECT_TRUE(g_ui.isHoveredTextUpdatePending());
    poll();
    EXPECT_FALSE(g_ui.isHoveredTextUpdatePending());
    EXPECT_EQ(calls(), "");
}

TEST_F(Input, ShownAndHiddenWidgetsUnderThePointer)
{
    move(20, 20);
    EXPECT_EQ(g_ui.getHoveredWidget(), t.button);
    // Hiding the hovered widget only schedules an update. The poll serves it and finds the panel
    // behind, without any mouse movement.
    t.button->setVisible(false);
    EXPECT_TRUE(g_ui.isHoverUpdatePending());
    poll();
    EXPECT_EQ(g_ui.getHoveredWidget(), t.panel);
    t.target->setVisible(false); // not under the pointer
    EXPECT_FALSE(g_ui.isHoverUpdatePending());
    t.button->setVisible(true);
    poll();
    EXPECT_EQ(g_ui.getHoveredWidget(), t.button);
}

TEST_F(Input, GrabsAndDebugBoxes)
{
    EXPECT_FALSE(g_ui.isMouseGrabbed());
    // Two different widgets take the two grabs, which shows that mouse and keyboard ownership are
    // kept apart.
    t.button->grabMouse();
    t.panel->grabKeyboard();
    EXPECT_TRUE(g_ui.isMouseGrabbed());
    EXPECT_TRUE(g_ui.isKeyboardGrabbed());
    t.button->ungrabKeyboard(); // not the owner: nothing
    EXPECT_EQ(g_ui.getKeyboardOwner(), t.panel);
    t.button->ungrabMouse();
    t.panel->ungrabKeyboard();
    // With no grab left the owner is the root, not null.
    EXPECT_EQ(g_ui.getMouseOwner(), root);
    EXPECT_EQ(g_ui.getKeyboardOwner(), root);
    g_ui.setDebugBoxesDrawing(true);
    EXPECT_TRUE(g_ui.isDrawingDebugBoxes());
    // Switched off again because g_ui is a global that later tests use as well.
    g_ui.setDebugBoxesDrawing(false);
}

// ---- destroyed widgets ----

bool g_watch = false;

// Tests what remains after destroy(). With g_watch on, widgets that are still referenced are
// reported in the log about a second after their destruction; the query reads the flag when it is
// called, so a test can turn it on after SetUp().
class Destroyed : public Input
{
protected:
    void SetUp() override
    {
        // A test may have left the flag on, so it is cleared before the query is installed and the
        // tree is built.
        g_watch = false;
        g_ui.setLeakWatchQuery([] { return g_watch; });
        Input::SetUp();
    }
    void TearDown() override
    {
        // The query outlives the base tear-down, so a destruction that happens there still finds
        // it in place.
        Input::TearDown();
        g_ui.setLeakWatchQuery(nullptr);
    }
    void advance(int ms)
    {
        m_clock.advanceMillis(ms);
        // The clock has to take over the new time before the poll, or events that have just come
        // due would not run.
        g_clock.update();
        poll();
    }
};

TEST_F(Destroyed, NoWatchWithoutLiveReload)
{
    // Watches the widget without counting as a holder of it.
    std::weak_ptr<UIWidget> gone = t.button;
    t.button->destroy();
    t.button.reset();
    poll();
    g_lua.collectGarbage(); // the handler calls' Lua copies
    EXPECT_TRUE(gone.expired()); // nothing keeps it for a check
    LogCapture log;
    // The same steps after which the tests below find their reports, so a count of zero means that
    // no check was made.
    advance(1000);
    advance(1);
    EXPECT_EQ(log.count("destroyed but still have"), 0);
}

TEST_F(Destroyed, OneCheckReportsInDestructionOrder)
{
    g_watch = true;
    std::vector<UIWidgetPtr> held;
    for (int i = 0; i < 10; ++i)
        held.push_back(make("w" + std::to_string(i), root));
    {
        LogCapture log;
        // Widget i is destroyed at i * 90 ms, the last one at 810. The check comes at about 1000,
        // when that one is only some 190 ms old, and still reports all ten: the first destruction
        // sets the time for the batch.
        for (int i = 0; i < 10; ++i) {
            held[i]->destroy();
            advance(90);
        }
        // 900 ms after the first destruction: the check is still pending.
        EXPECT_EQ(log.count("destroyed but still have"), 0);
    }
    LogCapture log;
    advance(100);
    advance(1);
    const std::string text = log.text();
    EXPECT_EQ(log.count("destroyed but still have 1 reference(s) left"), 10);
    // Each search starts where the previous name was found, so it succeeds only if the names
    // appear in the order of destruction.
    size_t at = 0;
    for (int i = 0; i < 10; ++i) {
        const size_t next = text.find("Widget 'w" + std::to_string(i) + "'", at);
        // Must stop the test: with npos as the next start the remaining searches would mean
        // nothing.
        ASSERT_NE(next, std::string::npos) << i;
        at = next;
    }
    // Two holders: the test's list and one more.
    const UIWidgetPtr extra = held[0];
    const UIWidgetPtr late = make("late", root);
    const UIWidgetPtr lateCopy = late;
    late->destroy();
    LogCapture second;
    advance(1000);
    advance(1);
    EXPECT_EQ(second.count("Widget 'late' destroyed but still have 2 reference(s) left"), 1);
    // The first widget has two holders by now, but it was reported in the first check and is not
    // listed again.
    EXPECT_EQ(second.count("'w0'"), 0);
}

TEST_F(Destroyed, LuaHolderReportedOnce)
{
    g_watch = true;
    expose("held", t.drag);
    // Moves the only global reference into a table, so that after the reset below Lua is the
    // single holder, hence the count of 1.
    run("keep = {held}; held = nil");
    std::weak_ptr<UIWidget> gone = t.drag;
    t.drag->destroy();
    t.drag.reset();
    {
        LogCapture log;
        advance(1000);
        advance(1);
        EXPECT_NE(log.text().find("Widget 'drag' destroyed but still have 1 reference(s) left"), std::string::npos);
    }
    run("keep = nil");
    // A second destruction brings a second check, which must not name the drag widget again.
    t.button->destroy();
    t.button.reset();
    LogCapture log;
    advance(1000);
    advance(1);
    EXPECT_EQ(log.text().find("'drag'"), std::string::npos);
    // The Lua reference is gone although this test never asks for a collection itself.
    EXPECT_TRUE(gone.expired());
}

TEST_F(Destroyed, RootNeverListed)
{
    g_watch = true;
    LogCapture log;
    // Keeps the panel alive so that there is something to report. Finding it proves that the check
    // ran, and only then does the missing root line mean anything.
    const UIWidgetPtr panel = t.panel;
    root->destroy();
    advance(1000);
    advance(1);
    EXPECT_NE(log.text().find("Widget 'panel'"), std::string::npos);
    EXPECT_EQ(log.text().find("Widget 'root'"), std::string::npos);
    {
        LogCapture again; // the root is destroyed a second time here
        g_ui.terminate();
        g_ui.init();
    }
    // The fixture still points at the destroyed root, so it must take the new one before the
    // tear-down.
    root = g_ui.getRootWidget();
}

TEST_F(Destroyed, KeyboardOwnerFallsBackToTheRoot)
{
    t.button->setFocusable(true);
    // Builds a focus chain from the root to the button, which gives the text somewhere to go once
    // the grab has ended.
    root->focusChild(t.panel, Fw::ActiveFocusReason);
    t.panel->focusChild(t.button, Fw::ActiveFocusReason);
    record("button", t.button, "onKeyText");
    record("target", t.target, "onKeyText");
    t.target->grabKeyboard();
    type("a");
    // No poll follows, so the fallback must take effect within destroy() itself.
    t.target->destroy();
    type("b");
    EXPECT_EQ(calls(), "target onKeyText a p=-\n"
                       "button onKeyText b p=-");
}

TEST_F(Destroyed, DraggingWidgetGetsNoDrop)
{
    record("drag", t.drag, "onDragEnter=true,onDragLeave,onClick");
    record("target", t.target, "onDrop=true");
    // Leaves the drag in progress over the target, where a release would normally cause a drop.
    play("m 110 20; p 110 20; m 114 20; m 320 20");
    // Cleared before the destruction, so that an onDragLeave called by destroy() would be caught
    // as well.
    clearCalls();
    t.drag->destroy();
    EXPECT_EQ(g_ui.getDraggingWidget(), nullptr);
    EXPECT_EQ(g_ui.getPressedWidget(), nullptr);
    release(320, 20);
    poll();
    EXPECT_EQ(calls(), "");
}

TEST_F(Destroyed, PressedWidgetReleasedWithoutClick)
{
    // The widget holds (0, 0): the destruction must not count as a click there.
    t.button->setRect(Rect(0, 0, 50, 50));
    record("button", t.button, "onClick,onMouseRelease");
    record("panel", t.panel, "onClick,onMouseRelease");
    play("m 20 20; p 20 20");
    t.button->destroy();
    EXPECT_EQ(g_ui.getPressedWidget(), nullptr);
    poll();
    release(20, 20);
    // The panel gets the release because it now lies under the pointer, but no click, since it was
    // never the pressed widget.
    EXPECT_EQ(calls(), "panel onMouseRelease 20,20 1 p=- H");
}

} // namespace
