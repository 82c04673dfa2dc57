// States through the subtree, focus, key routing, mouse targets and clicks.
#include "uitest.h"

#include "../lua/luatest.h"
#include "html/htmlnode.h"

namespace {

// Tests build a small widget tree, attach Lua handlers that append to a shared list, and compare
// calls() with the expected order, one entry per line. Handlers are mostly attached after the
// setup steps, so that events raised by the setup stay out of the list.
class States : public UITest
{
protected:
    // Records `event` on the widget under `name`, answering `result`.
    void handler(const std::string& name, const UIWidgetPtr& w, const std::string& event, const char* result = "false")
    {
        // The widget has to be a Lua global before the generated code can assign to it. The result
        // is pasted in as Lua source, so "true" makes the handler report the event as handled.
        // Attaching the same event again replaces the earlier handler.
        expose(name, w);
        run(name + "." + event + " = function(self, ...) calls[#calls+1] = '" + name + " " + event + "' return " +
            result + " end");
    }
};

TEST_F(States, DisabledSubtree)
{
    const auto parent = make("p", root);
    const auto child = make("c", parent);
    const auto own = make("own", child);
    // Disabled on its own before the parent is, so that enabling the parent again has a separate
    // flag to leave alone.
    own->setEnabled(false);
    parent->setEnabled(false);
    for (const auto& w : {parent, child, own}) {
        EXPECT_TRUE(w->isDisabled()) << w->getId();
        EXPECT_FALSE(w->isActive()) << w->getId();
    }
    parent->setEnabled(true);
    EXPECT_FALSE(child->isDisabled());
    EXPECT_TRUE(own->isDisabled()); // disabled by itself
    EXPECT_FALSE(own->isExplicitlyEnabled());
}

TEST_F(States, HiddenSubtreeRaisesVisibilityOnce)
{
    const auto parent = make("p", root);
    const auto child = make("c", parent);
    const auto hidden = make("h", child);
    // Hidden before the handlers are attached. Its handler then stays silent below, because hiding
    // or showing the parent does not change whether this widget can be seen.
    hidden->hide();
    for (const auto& [name, w] : {std::pair{"p", parent}, {"c", child}, {"h", hidden}})
        handler(name, w, "onVisibilityChange");
    parent->hide();
    // The subtree first, then the widget itself.
    EXPECT_EQ(calls(), "c onVisibilityChange\np onVisibilityChange");
    EXPECT_FALSE(child->isVisible());
    // The child's own flag is untouched by the parent; isVisible() takes the ancestors into
    // account.
    EXPECT_TRUE(child->isExplicitlyVisible());
    clearCalls();
    parent->show();
    EXPECT_EQ(calls(), "c onVisibilityChange\np onVisibilityChange");
    EXPECT_TRUE(hidden->isHidden());
}

TEST_F(States, IndexStates)
{
    const auto lone = std::make_shared<UIWidget>();
    // Without a parent there is no position to derive, and the widget counts as middle.
    lone->updateStates();
    EXPECT_TRUE(lone->isMiddle());
    EXPECT_FALSE(lone->isFirst() || lone->isLast());

    const auto parent = make("p", root);
    const auto a = make("a", parent), b = make("b", parent), c = make("c", parent);
    poll();
    // Alternate goes to the first and third child and skips the second.
    EXPECT_TRUE(a->isFirst() && a->isAlternate() && !a->isMiddle());
    EXPECT_TRUE(b->isMiddle() && !b->isAlternate());
    EXPECT_TRUE(c->isLast() && c->isAlternate());
    // Position 1 is the front, so the order becomes z, a, b, c and a turns from first into middle
    // once the dispatcher has run.
    parent->insertChild(1, make("z"));
    EXPECT_TRUE(a->isFirst()); // deferred
    poll();
    EXPECT_FALSE(a->isFirst());
    EXPECT_TRUE(a->isMiddle());
}

TEST_F(States, FocusWithAndWithoutRotation)
{
    const auto parent = make("p", root);
    // The unfocusable child sits between b and c, so the step from b to c has to pass over it.
    const auto a = make("a", parent), b = make("b", parent), off = make("off", parent), c = make("c", parent);
    off->setFocusable(false);
    root->focusChild(parent, Fw::ActiveFocusReason);
    struct Step { bool next; bool rotate; const char* expected; };
    // Steps build on each other, starting from the child the previous one left focused. With
    // rotation, next goes from c to a and previous from a back to c; without it, next stays on c
    // and previous stays on a.
    const Step steps[] = {
        {true, false, "a"}, {true, false, "b"}, {true, false, "c"}, {true, false, "c"}, // no wrap
        {true, true, "a"},  {false, true, "c"}, {false, false, "b"}, {false, false, "a"}, {false, false, "a"},
    };
    for (const Step& s : steps) {
        if (s.next)
            parent->focusNextChild(Fw::KeyboardFocusReason, s.rotate);
        else
            parent->focusPreviousChild(Fw::KeyboardFocusReason, s.rotate);
        ASSERT_TRUE(parent->getFocusedChild());
        EXPECT_EQ(parent->getFocusedChild()->getId(), s.expected);
    }
    EXPECT_TRUE(a->isFocused());
    EXPECT_TRUE(a->isActive());
    EXPECT_FALSE(b->isActive());
    EXPECT_EQ(a->getLastFocusReason(), Fw::KeyboardFocusReason);

    // The only focusable child focused: rotation finds nothing else.
    const auto single = make("single", root);
    const auto only = make("only", single);
    make("x", single)->setFocusable(false);
    single->focusChild(only, Fw::ActiveFocusReason);
    single->focusNextChild(Fw::KeyboardFocusReason, true);
    EXPECT_EQ(single->getFocusedChild(), only);
}

TEST_F(States, FocusEventsInOrder)
{
    const auto parent = make("p", root);
    const auto a = make("a", parent), b = make("b", parent);
    parent->focusChild(a, Fw::ActiveFocusReason);
    // Attached after a took the focus, so the list holds just the events of the change from a to
    // b.
    handler("a", a, "onFocusChange");
    handler("b", b, "onFocusChange");
    handler("p", parent, "onChildFocusChange");
    parent->focusChild(b, Fw::MouseFocusReason);
    // The child gaining the focus is told before the one losing it, and the parent hears of the
    // change last.
    EXPECT_EQ(calls(), "b onFocusChange\na onFocusChange\np onChildFocusChange");
    LogCapture log;
    // A widget that is not a child of the parent is refused with a log line, and the focus stays
    // on b.
    parent->focusChild(make("stranger"), Fw::ActiveFocusReason);
    EXPECT_NE(log.text().find("Attempt to focus an unknown child in a UIWidget"), std::string::npos);
    EXPECT_EQ(parent->getFocusedChild(), b);
}

TEST_F(States, HidingTheFocusedChildMovesTheFocus)
{
    const auto parent = make("p", root);
    const auto a = make("a", parent), b = make("b", parent);
    // The later sibling is focused first, so that hiding it has to pick a different child.
    parent->focusChild(b, Fw::ActiveFocusReason);
    b->hide();
    EXPECT_EQ(parent->getFocusedChild(), a);
}

TEST_F(States, KeyPressTicksAgainstTheRepeatDelay)
{
    const auto parent = make("p", root);
    const auto child = make("c", parent);
    root->focusChild(parent, Fw::ActiveFocusReason);
    parent->focusChild(child, Fw::ActiveFocusReason);
    handler("c", child, "onKeyPress");
    // The child answers false and the parent true, so a press that gets through visits both and
    // counts as handled.
    handler("p", parent, "onKeyPress", "true");
    struct Case { int ticks; const char* reached; bool handled; };
    // The first press, at 0 ticks, goes through. At 300 the default delay holds the repeat back
    // from both widgets, and at 500 it has passed.
    const Case cases[] = {{0, "c onKeyPress\np onKeyPress", true}, {300, "", false}, {500, "c onKeyPress\np onKeyPress", true}};
    for (const Case& c : cases) {
        clearCalls();
        EXPECT_EQ(root->routeKeyPress(Fw::KeyA, 0, c.ticks), c.handled) << c.ticks;
        EXPECT_EQ(calls(), c.reached) << c.ticks;
    }
    // A child's shorter delay lets its repeats through while the parent's stays.
    child->setAutoRepeatDelay(100);
    clearCalls();
    // 300 is past the child's 100, but the parent's delay still blocks it. The child's handler
    // answers false, so the key ends up unhandled although it was delivered.
    EXPECT_FALSE(root->routeKeyPress(Fw::KeyA, 0, 300));
    EXPECT_EQ(calls(), "c onKeyPress");
}

TEST_F(States, KeysClimbFromTheInnermostFocusedWidget)
{
    const auto parent = make("p", root);
    const auto child = make("c", parent);
    root->focusChild(parent, Fw::ActiveFocusReason);
    parent->focusChild(child, Fw::ActiveFocusReason);
    handler("c", child, "onKeyDown", "true");
    handler("p", parent, "onKeyDown");
    // The child handles the key, which ends the climb: the parent's handler is not called.
    EXPECT_TRUE(root->routeKeyDown(Fw::KeyA, 0));
    EXPECT_EQ(calls(), "c onKeyDown");
    child->setEnabled(false); // a disabled child is skipped
    clearCalls();
    // The parent now gets the key, but its handler answers false, and so does the route.
    EXPECT_FALSE(root->routeKeyDown(Fw::KeyA, 0));
    EXPECT_EQ(calls(), "p onKeyDown");
}

TEST_F(States, MouseTargets)
{
    const auto window = make("window", root);
    window->setRect(Rect(0, 0, 100, 100));
    poll(); // its geometry notification would bind the children inside it
    const auto below = make("below", window);
    below->setRect(Rect(10, 10, 50, 50));
    const auto top = make("top", window);
    // Same rectangle as the widget added before it, and added later, so it lies on top.
    top->setRect(Rect(10, 10, 50, 50));
    const auto outside = make("outside", window);
    outside->setRect(Rect(150, 150, 20, 20));
    poll();

    // Lists the targets from the innermost outwards, ending with root.
    auto targets = [&](const Point& p) {
        UIWidgetList list;
        root->collectMouseTargets(p, list, false);
        std::string out;
        for (const auto& w : list)
            out += (out.empty() ? "" : " ") + w->getId();
        return out;
    };
    // The top widget ends the search among its siblings, so the one beneath is missing, but the
    // ancestors still follow.
    EXPECT_EQ(targets(Point(20, 20)), "top window root");
    // A phantom widget is still listed itself; it just does not stop the search from reaching the
    // sibling beneath.
    top->setPhantom(true);
    EXPECT_EQ(targets(Point(20, 20)), "top below window root");
    top->setPhantom(false);
    top->setHtmlNode(std::make_shared<HtmlNode>()); // HTML lets the search go on
    EXPECT_EQ(targets(Point(20, 20)), "top below window root");
    // The HTML node is still set, so being draggable outweighs it and the widget blocks its
    // sibling again.
    top->setDraggable(true);
    EXPECT_EQ(targets(Point(20, 20)), "top window root");
    // A child outside a clipping parent is found only without clipping.
    EXPECT_EQ(targets(Point(155, 155)), "outside root");
    window->setClipping(true);
    EXPECT_EQ(targets(Point(155, 155)), "root");
    // An invisible widget is left out and does not block, even though its draggable flag is still
    // set.
    top->setVisible(false);
    EXPECT_EQ(targets(Point(20, 20)), "below window root");
}

TEST_F(States, MouseMoveTargets)
{
    const auto window = make("window", root);
    window->setRect(Rect(0, 0, 100, 100));
    const auto a = make("a", window);
    a->setRect(Rect(0, 0, 50, 50));
    const auto b = make("b", window);
    b->setRect(Rect(0, 0, 50, 50));
    poll();
    UIWidgetList list;
    // Unlike the mouse targets above, overlapping siblings are both collected, in child order,
    // before their ancestors.
    root->collectMouseMoveTargets(Point(5, 5), Point(1, 1), list);
    std::string out;
    for (const auto& w : list)
        out += w->getId() + " ";
    EXPECT_EQ(out, "a b window root ");
}

TEST_F(States, DoubleClicks)
{
    const auto w = make("w", root);
    handler("w", w, "onMousePress");
    handler("w", w, "onDoubleClick");
    struct Press { int64_t at; const char* events; };
    // 200 ms apart is a double click, 201 is not; a third quick press after
    // an unhandled double click starts anew.
    const Press presses[] = {{1000, "w onMousePress"}, {1200, "w onDoubleClick\nw onMousePress"},
                             {1250, "w onMousePress"}, {1451, "w onMousePress"}, {1600, "w onDoubleClick\nw onMousePress"}};
    for (const Press& p : presses) {
        // g_clock has to be updated after the test clock is moved, since the press is timed by
        // g_clock.
        m_clock.setMillis(p.at);
        g_clock.update();
        clearCalls();
        w->onMousePress(Point(1, 1), Fw::MouseLeftButton);
        // An unhandled double click is followed by the ordinary press event, so both names appear.
        EXPECT_EQ(calls(), p.events) << p.at;
    }
    // A handled double click consumes the press.
    handler("w", w, "onDoubleClick", "true");
    // 400 after the last press, so this one is a plain press and records (2, 2) as the click
    // position.
    m_clock.setMillis(2000);
    g_clock.update();
    w->onMousePress(Point(2, 2), Fw::MouseLeftButton);
    m_clock.setMillis(2100);
    g_clock.update();
    clearCalls();
    EXPECT_TRUE(w->onMousePress(Point(3, 3), Fw::MouseLeftButton));
    EXPECT_EQ(calls(), "w onDoubleClick");
    // The press consumed by the double click leaves the recorded position alone: it is still (2,
    // 2), not (3, 3).
    EXPECT_EQ(w->getLastClickPosition(), Point(2, 2));
}

TEST_F(States, GrabAndDestroyGiveOwnershipBack)
{
    const auto w = make("w", root);
    w->grabMouse();
    w->grabKeyboard();
    EXPECT_TRUE(g_ui.isMouseGrabbed());
    EXPECT_TRUE(g_ui.isKeyboardGrabbed());
    // This widget never grabbed the mouse, so its release must not take it from the owner.
    make("other", root)->ungrabMouse(); // not the owner: nothing
    EXPECT_EQ(g_ui.getMouseOwner(), w);
    w->destroy();
    // Destroying the owner hands both mouse and keyboard back to the root widget without an
    // explicit release.
    EXPECT_EQ(g_ui.getMouseOwner(), root);
    EXPECT_EQ(g_ui.getKeyboardOwner(), root);
}

TEST_F(States, CheckedAndOn)
{
    const auto w = make("w", root);
    handler("w", w, "onCheckChange");
    w->setChecked(true);
    w->setChecked(true);
    w->setOn(true);
    EXPECT_TRUE(w->isChecked());
    EXPECT_TRUE(w->isOn());
    // The second setChecked(true) changes nothing and raises no event, and setOn() does not raise
    // this one.
    EXPECT_EQ(callCount(), 1);
    // The invalid state is refused, which the return value reports.
    EXPECT_FALSE(w->setState(Fw::InvalidState, true));
}

} // namespace
