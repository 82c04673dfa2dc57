// The layout update protocol: immediate and deferred passes, re-entry and
// disabling.
#include "uitest.h"

#include <stdexcept>

#include "ui/uianchorlayout.h"

namespace {

class CountingLayout : public UILayout
{
public:
    using UILayout::UILayout;
    int passes = 0;
    std::function<void()> during;

protected:
    bool internalUpdate() override
    {
        ++passes;
        if (during)
            during();
        return false;
    }
};

class Layouts : public UITest
{
protected:
    UIWidgetPtr owner;
    std::shared_ptr<CountingLayout> layout;
    void SetUp() override
    {
        UITest::SetUp();
        owner = make("owner", root);
        layout = std::make_shared<CountingLayout>(nullptr);
        owner->setLayout(layout);
        poll();
        layout->passes = 0;
    }
};

TEST_F(Layouts, DeferredUpdatesCoalesce)
{
    layout->updateLater();
    layout->updateLater();
    EXPECT_TRUE(layout->isUpdateScheduled());
    EXPECT_EQ(layout->passes, 0);
    poll();
    EXPECT_EQ(layout->passes, 1);
    layout->updateLater();
    poll();
    EXPECT_EQ(layout->passes, 2);
}

TEST_F(Layouts, UpdateInsideAPassIsServedOnceLater)
{
    layout->during = [&] {
        layout->update();
        layout->update();
    };
    layout->update();
    EXPECT_EQ(layout->passes, 1);
    layout->during = nullptr;
    poll();
    EXPECT_EQ(layout->passes, 2);
}

// A pass that throws (a script error raised through it) leaves the layout
// able to run: were it still marked as updating, each later request would
// defer itself again for ever and freeze the loop.
TEST_F(Layouts, APassThatThrowsLeavesTheLayoutUsable)
{
    layout->during = [] { throw std::runtime_error("immediate"); };
    EXPECT_THROW(layout->update(), std::runtime_error);
    ASSERT_FALSE(layout->isUpdating());
    layout->during = nullptr;
    layout->update();
    EXPECT_EQ(layout->passes, 2);

    // A deferred pass that throws is the dispatcher's to log; the next one runs.
    layout->during = [] { throw std::runtime_error("deferred"); };
    layout->updateLater();
    poll();
    ASSERT_FALSE(layout->isUpdating());
    layout->during = nullptr;
    layout->updateLater();
    poll();
    EXPECT_EQ(layout->passes, 4);
}

TEST_F(Layouts, DisabledLayoutsDropRequests)
{
    layout->disableUpdates();
    layout->disableUpdates();
    layout->enableUpdates();
    EXPECT_TRUE(layout->isUpdateDisabled());
    layout->update();
    layout->updateLater();
    poll();
    EXPECT_EQ(layout->passes, 0);
    layout->enableUpdates();
    layout->enableUpdates(); // never below zero
    EXPECT_FALSE(layout->isUpdateDisabled());
    layout->disableUpdates();
    EXPECT_TRUE(layout->isUpdateDisabled());
    layout->enableUpdates();

    // A deferred pass that runs while disabled does nothing and re-arms.
    layout->updateLater();
    layout->disableUpdates();
    poll();
    EXPECT_EQ(layout->passes, 0);
    EXPECT_FALSE(layout->isUpdateScheduled());
    layout->enableUpdates();
    layout->updateLater();
    poll();
    EXPECT_EQ(layout->passes, 1);
}

TEST_F(Layouts, TheDisableCounterDoesNotWrap)
{
    for (int i = 0; i < 256; ++i)
        layout->disableUpdates();
    EXPECT_TRUE(layout->isUpdateDisabled());
    layout->update();
    EXPECT_EQ(layout->passes, 0);
}

TEST_F(Layouts, DetachedAndBaseLayouts)
{
    auto detached = std::make_shared<CountingLayout>(nullptr);
    detached->update();
    detached->updateLater();
    poll();
    EXPECT_EQ(detached->passes, 0);
    UILayout base(nullptr);
    EXPECT_FALSE(base.isUIAnchorLayout() || base.isUIBoxLayout() || base.isUIHorizontalLayout() ||
                 base.isUIVerticalLayout() || base.isUIGridLayout());
}

TEST_F(Layouts, WidgetRequests)
{
    expose("o", owner);
    run("o.onLayoutUpdate = function() calls[#calls+1] = 'layout' end");
    const auto child = make("c", owner);
    layout->passes = 0;
    clearCalls();
    child->setRect(Rect(0, 0, 5, 5)); // the parent's layout runs later
    EXPECT_EQ(layout->passes, 0);
    poll();
    EXPECT_EQ(layout->passes, 1);
    EXPECT_EQ(calls(), "layout");
    owner->setPadding(3); // its own layout at once
    EXPECT_EQ(layout->passes, 2);
    child->setMarginTop(2); // the parent's layout at once
    EXPECT_EQ(layout->passes, 3);
}

TEST_F(Layouts, DisableUpdateTemporarilyRunsOnePassAfterTheBurst)
{
    owner->disableUpdateTemporarily();
    for (int i = 0; i < 5; ++i)
        owner->setPadding(i);
    EXPECT_EQ(layout->passes, 0);
    poll();
    EXPECT_EQ(layout->passes, 1);
    EXPECT_FALSE(layout->isUpdateDisabled());
}

// The deferred layout pass and the geometry notification keep their place
// among the other deferred work of the poll.
TEST_F(Layouts, DeferredPassAndNotificationRunInPostingOrder)
{
    const auto child = make("c", owner);
    expose("c", child);
    run("c.onGeometryChange = function(self, new, old) calls[#calls+1] = 'geometry ' .. old.width .. '>' .. new.width end");
    poll();
    layout->passes = 0;
    clearCalls();
    layout->during = [&] { run("calls[#calls+1] = 'pass'"); };
    g_dispatcher.deferEvent([&] { run("calls[#calls+1] = 'before'"); });
    child->setRect(Rect(0, 0, 5, 5)); // queues the parent's pass, then the notification
    g_dispatcher.deferEvent([&] { run("calls[#calls+1] = 'after'"); });
    poll();
    EXPECT_EQ(calls(), "before\npass\ngeometry 0>5\nafter");
    EXPECT_EQ(layout->passes, 1);
}

// A handler that resizes its widget again: the handlers after it in the same
// notification still see the first old rectangle, and the new change is
// notified in the same poll against the rectangle the handler saw.
TEST_F(Layouts, ResizeInsideTheNotificationKeepsTheOldRectangle)
{
    const auto child = make("c", root);
    expose("c", child);
    child->setRect(Rect(0, 0, 10, 10));
    poll();
    clearCalls();
    g_lua.bindGlobalFunction("growChild", [raw = child.get()](LuaInterface*) {
        raw->resize(30, 10);
        return 0;
    });
    run(R"(
        c.onWidthChange = function(self, new, old)
            calls[#calls+1] = 'width ' .. old .. '>' .. new
            if new == 20 then growChild() end
        end
        c.onResize = function(self, old, new) calls[#calls+1] = 'resize ' .. old.width .. '>' .. new.width end
    )");
    child->setRect(Rect(0, 0, 20, 10));
    poll();
    EXPECT_EQ(calls(), "width 10>20\nresize 10>20\nwidth 20>30\nresize 20>30");
    EXPECT_EQ(child->getWidth(), 30);
}

// Re-hooking an anchored edge reads its new target at once: the words
// "parent", "prev" and "next" and ids, in any order.
class AnchorHooks : public UITest
{
};

TEST_F(AnchorHooks, ARehookedEdgeFollowsItsNewTarget)
{
    const auto p = make("p", root);
    p->setLayout(std::make_shared<UIAnchorLayout>(p));
    p->setRect(Rect(0, 0, 100, 100));
    const auto a = make("a", p), b = make("b", p), c = make("c", p), d = make("d", p);
    b->setRect(Rect(30, 0, 20, 5)); // right 49
    a->setRect(Rect(60, 0, 10, 5)); // right 69
    d->setRect(Rect(80, 0, 10, 5)); // left 80
    c->setRect(Rect(40, 50, 5, 5));
    struct Step { const char* id; Fw::AnchorEdge hooked; int left; };
    const Step steps[] = {
        {"parent", Fw::AnchorLeft, 0}, {"prev", Fw::AnchorRight, 49}, {"a", Fw::AnchorRight, 69},
        {"next", Fw::AnchorLeft, 80}, {"parent", Fw::AnchorHorizontalCenter, 49}, {"d", Fw::AnchorRight, 89},
        {"nobody", Fw::AnchorLeft, 89},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.id);
        c->addAnchor(Fw::AnchorLeft, s.id, s.hooked);
        EXPECT_EQ(c->getRect().left(), s.left);
        EXPECT_EQ(c->getWidth(), 5);
    }
}

} // namespace
