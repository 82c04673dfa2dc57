// Children, the id map, order, locking, the layout slot and destruction.
#include "uitest.h"

#include "../lua/luatest.h"
#include "base/core/stats.h"
#include "lua/luabinder.h"

namespace {

class Tree : public UITest
{
protected:
    // Joins the ids in list order with single spaces, so a whole child order can be compared as
    // one string.
    static std::string ids(const UIWidgetList& list)
    {
        std::string out;
        for (const auto& w : list)
            out += (out.empty() ? "" : " ") + w->getId();
        return out;
    }
    // Gives the index the parent reports for each child, walked in list order. Indexes count from
    // 1, so "1 2 3" means that the reported indexes agree with the real positions.
    static std::string indexes(const UIWidgetPtr& parent)
    {
        std::string out;
        for (const auto& w : parent->children())
            out += (out.empty() ? "" : " ") + std::to_string(parent->getChildIndex(w));
        return out;
    }
};

TEST_F(Tree, DefaultIdsNeverRepeat)
{
    // Built without make(), which would give an id of its own, so that both keep their default
    // ids.
    const auto a = std::make_shared<UIWidget>();
    const auto b = std::make_shared<UIWidget>();
    // An ASSERT, because the next line cuts off the six letters of "widget" and std::stoull throws
    // when no digits follow.
    ASSERT_EQ(a->getId().rfind("widget", 0), 0u);
    EXPECT_EQ(std::stoull(b->getId().substr(6)), std::stoull(a->getId().substr(6)) + 1);
}

TEST_F(Tree, InsertPositions)
{
    struct Case { int index; const char* order; };
    // Positive indexes count from 1 at the front; zero and negative ones count back from the end.
    // With three children, 0 gives slot 3 + 0, after c, and -1 gives slot 3 - 1, before c. Indexes
    // out of range are clamped: 9 lands at the end and -9 at the front.
    const Case cases[] = {{0, "a b c x"}, {-1, "a b x c"}, {1, "x a b c"}, {2, "a x b c"}, {9, "a b c x"}, {-9, "x a b c"}};
    for (const Case& c : cases) {
        const auto parent = make("p");
        for (const char* id : {"a", "b", "c"})
            make(id, parent);
        parent->insertChild(c.index, make("x"));
        EXPECT_EQ(ids(parent->children()), c.order) << c.index;
        EXPECT_EQ(indexes(parent), "1 2 3 4") << c.index;
        parent->destroy();
    }
}

TEST_F(Tree, AddingMovesAChildBetweenParents)
{
    const auto p1 = make("p1", root);
    const auto p2 = make("p2", root);
    const auto c = make("c", p1);
    // Adding to a new parent also detaches the child from the old one, in its list and in its id
    // map; no removeChild is needed first.
    p2->addChild(c);
    EXPECT_FALSE(p1->hasChild(c));
    EXPECT_TRUE(p2->hasChild(c));
    EXPECT_EQ(c->getParent(), p2);
    EXPECT_EQ(p1->getChildById("c"), nullptr);
    EXPECT_EQ(p2->getChildIndex(c), 1);
    const auto d = make("d", p1);
    // insertChild moves a child in the same way. d goes in front of c, so c has to be renumbered
    // from 1 to 2.
    p2->insertChild(1, d);
    EXPECT_EQ(indexes(p2), "1 2");
    EXPECT_FALSE(p1->hasChildren());
}

// The reference handed in may be the old parent's own list entry, which the
// move frees (ASan catches a use after it).
TEST_F(Tree, MovingAChildByItsOldParentsListEntry)
{
    const auto p1 = make("p1", root);
    const auto p2 = make("p2", root);
    make("a", p1);
    make("b", p1);
    p2->addChild(p1->children().front());
    // After the first move the front entry of p1 is b. Inserted at 1 it lands ahead of a, hence "b
    // a".
    p2->insertChild(1, p1->children().front());
    EXPECT_EQ(ids(p2->children()), "b a");
    EXPECT_EQ(indexes(p2), "1 2");
    EXPECT_FALSE(p1->hasChildren());
}

TEST_F(Tree, RefusalsLogAndChangeNothing)
{
    const auto parent = make("p", root);
    const auto child = make("c", parent);
    const auto grandchild = make("g", child);
    const auto dead = make("dead");
    dead->destroy();
    // Capturing starts after dead->destroy(), so the log holds only what the refused calls below
    // write.
    LogCapture log;
    parent->addChild(nullptr);
    // A child already in this very parent is refused, not moved to the end. Changing its place is
    // the work of moveChildToIndex, raiseChild and lowerChild.
    parent->addChild(child);
    parent->addChild(dead);
    parent->insertChild(1, nullptr);
    parent->insertChild(1, child);
    parent->removeChild(make("stranger"));
    // A widget into itself or its own subtree would recurse without end.
    child->addChild(parent);
    grandchild->addChild(child);
    child->addChild(child);
    grandchild->insertChild(1, parent);
    child->setParent(grandchild);
    const std::string& text = log.text();
    EXPECT_NE(text.find("attempt to add a null child into a UIWidget"), std::string::npos);
    EXPECT_NE(text.find("attempt to add a child again into a UIWidget"), std::string::npos);
    EXPECT_NE(text.find("attempt to add a destroyed child into a UIWidget"), std::string::npos);
    EXPECT_NE(text.find("attempt to insert a null child into a UIWidget"), std::string::npos);
    EXPECT_NE(text.find("attempt to insert a child again into a UIWidget"), std::string::npos);
    EXPECT_NE(text.find("attempt to remove an unknown child from a UIWidget"), std::string::npos);
    // One message for each of the five calls above that would close a loop: two direct adds into a
    // descendant, one add into itself, one insert and one setParent. The check therefore covers
    // all three ways in.
    EXPECT_EQ(log.count("into itself or its own subtree"), 5);
    // Refusals must come before any detaching: had child left its parent before the check failed,
    // these lists and parents would differ.
    EXPECT_EQ(ids(parent->children()), "c");
    EXPECT_EQ(ids(child->children()), "g");
    EXPECT_FALSE(grandchild->hasChildren());
    EXPECT_EQ(parent->getParent(), root);
    EXPECT_EQ(child->getParent(), parent);
}

TEST_F(Tree, InsertAcceptsADestroyedChild)
{
    const auto parent = make("p", root);
    const auto dead = make("dead");
    dead->destroy();
    // Unlike addChild, which refuses a destroyed child, insertChild takes it.
    parent->insertChild(1, dead);
    EXPECT_TRUE(parent->hasChild(dead));
}

TEST_F(Tree, IdMapFollowsTheChildThatHoldsTheEntry)
{
    const auto parent = make("p", root);
    const auto first = make("same", parent);
    const auto second = make("same", parent);
    // Two children may share an id. The map has one entry per id, and the child added last holds
    // it.
    EXPECT_EQ(parent->getChildById("same"), second);
    // Removing the child the entry does not hold leaves the entry alone.
    parent->removeChild(first);
    EXPECT_EQ(parent->getChildById("same"), second);
    parent->addChild(first); // now the entry holds `first`
    EXPECT_EQ(parent->getChildById("same"), first);
    parent->removeChild(first);
    EXPECT_EQ(parent->getChildById("same"), second); // falls back to the one left
    parent->removeChild(second);
    EXPECT_EQ(parent->getChildById("same"), nullptr);

    const auto a = make("dup", parent);
    const auto b = make("dup", parent);
    // Renaming a must not erase the "dup" entry, since that entry points to b. Clearing by name
    // alone would make b impossible to find.
    a->setId("renamed"); // the entry holds b: keep it
    EXPECT_EQ(parent->getChildById("dup"), b);
    EXPECT_EQ(parent->getChildById("renamed"), a);
    // No child called "dup" is left now, so there is nothing to fall back to.
    b->setId("other");
    EXPECT_EQ(parent->getChildById("dup"), nullptr);
}

TEST_F(Tree, CustomIdsBecomeParentFields)
{
    const auto parent = make("p", root);
    expose("p", parent);
    const auto named = make("okButton", parent);
    // Made without make() so that it keeps its default id, which does not become a field of the
    // parent.
    const auto plain = std::make_shared<UIWidget>();
    parent->addChild(plain);
    EXPECT_EQ(eval("p.okButton == nil"), "false");
    EXPECT_EQ(eval("p['" + plain->getId() + "'] == nil"), "true");
    // A field the script has set wins: adding a child with the same id leaves p.taken at 1.
    run("p.taken = 1");
    parent->addChild(make("taken"));
    EXPECT_EQ(eval("p.taken"), "1");
    parent->removeChild(named);
    EXPECT_EQ(eval("p.okButton == nil"), "true");
    expose("c", plain);
    run("c.onIdChange = function(self, id) calls[#calls+1] = 'id ' .. id end");
    // Changing a default id to a custom one while attached creates the field in the parent at that
    // moment, and calls onIdChange with the new id.
    plain->setId("late");
    EXPECT_EQ(calls(), "id late");
    EXPECT_EQ(eval("p.late == c"), "true");
}

TEST_F(Tree, ReorderKeepsStoredIndexes)
{
    const auto parent = make("p", root);
    const auto a = make("a", parent), b = make("b", parent), c = make("c", parent);
    poll();
    parent->reorderChildren({c, a, b});
    EXPECT_EQ(ids(parent->children()), "c a b");
    EXPECT_EQ(parent->getChildByIndex(1), c);
    // The stored index of c is still 3. The child after it is thus looked up at position 4, past
    // the end, and the one before it at position 2, where a now stands.
    EXPECT_EQ(parent->getChildIndex(c), 3); // the old order until renumbered
    // Both read the new list at the old positions.
    EXPECT_EQ(parent->getChildAfter(c), nullptr);
    EXPECT_EQ(c->getPrevWidget(), a);
    poll();
    // The poll does not renumber either: c stands first in the list but still counts as last by
    // its stored index.
    EXPECT_TRUE(c->isLast());
    parent->moveChildToIndex(c, 1); // moving renumbers the range it crosses
    EXPECT_EQ(ids(parent->children()), "c a b");
}

TEST_F(Tree, ReorderRefusesAListThatIsNotAPermutation)
{
    const auto parent = make("p", root);
    const auto a = make("a", parent), b = make("b", parent);
    const auto stranger = make("s");
    LogCapture log;
    // The four lists fail in different ways: a duplicate with the right length, a widget of
    // another parent, a list too short, and a null entry. The duplicate shows that comparing
    // lengths is not enough.
    parent->reorderChildren({a, a});
    parent->reorderChildren({a, stranger});
    parent->reorderChildren({a});
    parent->reorderChildren({b, nullptr});
    EXPECT_EQ(log.count("Invalid parameter for reorderChildren"), 4);
    EXPECT_EQ(ids(parent->children()), "a b");
}

TEST_F(Tree, LowerRaiseMove)
{
    const auto parent = make("p", root);
    const auto a = make("a", parent), b = make("b", parent), c = make("c", parent);
    // Raising moves a child to the end of the list and lowering moves it to the front. From "b c
    // a", lowering c gives "c b a".
    parent->raiseChild(a);
    EXPECT_EQ(ids(parent->children()), "b c a");
    EXPECT_EQ(indexes(parent), "1 2 3");
    parent->lowerChild(c);
    EXPECT_EQ(ids(parent->children()), "c b a");
    parent->moveChildToIndex(a, 2);
    EXPECT_EQ(ids(parent->children()), "c a b");
    EXPECT_EQ(indexes(parent), "1 2 3");
    LogCapture log;
    // Index 7 is out of range for three children. It is logged and refused here, where insertChild
    // would clamp it.
    parent->moveChildToIndex(a, 7);
    parent->lowerChild(make("s"));
    EXPECT_NE(log.text().find("moving a to index 7 on p"), std::string::npos);
    EXPECT_NE(log.text().find("cannot find child"), std::string::npos);
}

TEST_F(Tree, LockingInTurn)
{
    const auto parent = make("p", root);
    const auto a = make("a", parent), b = make("b", parent), c = make("c", parent);
    c->setEnabled(false); // disabled by the script before any lock
    parent->lockChild(a);
    parent->lockChild(b);
    // Only the child locked last stays enabled, so the second lock disables a even though a is
    // itself locked.
    EXPECT_FALSE(a->isExplicitlyEnabled());
    EXPECT_TRUE(b->isExplicitlyEnabled());
    EXPECT_FALSE(c->isExplicitlyEnabled());
    EXPECT_EQ(parent->getFocusedChild(), b);
    // Locks nest: releasing b hands both the enabled state and the focus back to a, the lock
    // before it.
    parent->unlockChild(b);
    EXPECT_TRUE(a->isExplicitlyEnabled());
    EXPECT_FALSE(b->isExplicitlyEnabled());
    EXPECT_EQ(parent->getFocusedChild(), a);
    // Releasing the last lock enables every child, including c. The state the script had set
    // before the first lock is not restored.
    parent->unlockChild(a);
    for (const auto& w : {a, b, c})
        EXPECT_TRUE(w->isExplicitlyEnabled()) << w->getId();
}

TEST_F(Tree, DestroyOrderAndTeardown)
{
    const auto parent = make("p", root);
    const auto a = make("a", parent);
    const auto a1 = make("a1", a);
    const auto b = make("b", parent);
    int callbacks = 0;
    parent->addOnDestroyCallback("count", [&] { ++callbacks; });
    for (const auto& [name, w] : {std::pair{"p", parent}, {"a", a}, {"a1", a1}, {"b", b}}) {
        expose(name, w);
        run(std::string(name) + ".onDestroy = function() calls[#calls+1] = '" + name + "' end");
    }
    parent->destroy();
    // Hooks run children first, in list order, and the parent last: a1 before a, then b, then p.
    EXPECT_EQ(calls(), "a1\na\nb\np");
    EXPECT_EQ(callbacks, 1);
    EXPECT_FALSE(root->hasChild(parent));
    for (const auto& w : {parent, a, a1, b}) {
        EXPECT_TRUE(w->isDestroyed());
        EXPECT_FALSE(w->getParent());
        EXPECT_FALSE(w->hasChildren());
        EXPECT_FALSE(w->getLayout());
    }
    LogCapture log;
    // A second destroy only logs. The count stays at 4 because the Lua hooks went away with the
    // fields table.
    parent->destroy();
    EXPECT_NE(log.text().find("Attempt to destroy widget 'p'"), std::string::npos);
    EXPECT_EQ(callCount(), 4); // the fields table was released
}

TEST_F(Tree, DestroyingTheFocusedChildFocusesThePrevious)
{
    const auto parent = make("p", root);
    const auto a = make("a", parent), b = make("b", parent), c = make("c", parent);
    parent->focusChild(c, Fw::ActiveFocusReason);
    // Focus passes to b, the child before c. With AutoFocusNone no replacement is chosen, so
    // destroying b leaves no focused child.
    c->destroy();
    EXPECT_EQ(parent->getFocusedChild(), b);
    parent->setAutoFocusPolicy(Fw::AutoFocusNone);
    b->destroy();
    EXPECT_EQ(parent->getFocusedChild(), nullptr);
}

TEST_F(Tree, DestroyChildrenAndRemoveChildren)
{
    const auto parent = make("p", root);
    const auto a = make("a", parent), b = make("b", parent);
    // Removing only detaches: the widgets stay alive with index -1 and can be added again, as the
    // next lines do. destroyChildren ends them for good.
    parent->removeChildren();
    EXPECT_FALSE(parent->hasChildren());
    EXPECT_FALSE(a->isDestroyed());
    EXPECT_EQ(a->getIndex(), -1);
    parent->addChild(a);
    parent->addChild(b);
    parent->destroyChildren();
    EXPECT_FALSE(parent->hasChildren());
    EXPECT_TRUE(a->isDestroyed());
    EXPECT_TRUE(b->isDestroyed());
    EXPECT_EQ(parent->getChildById("a"), nullptr);
}

TEST_F(Tree, ChildrenLeaveTheListOneByOneAsTheyAreDestroyed)
{
    // Each destroy hook sees the list without the children before it, and
    // children a hook adds meanwhile are destroyed in their turn.
    static UIWidgetPtr s_parent, s_late;
    s_parent = make("p", root);
    // Bound here so that the Lua hooks below can ask for the number of children while destruction
    // is under way.
    g_lua.bindClassMethod<UIWidget, &UIWidget::getChildCount>("getChildCount");
    g_lua.bindGlobalFunction("grow", [](LuaInterface*) {
        for (int i = 0; i < 20; ++i)
            s_late = make("late" + std::to_string(i), s_parent);
        return 0;
    });
    expose("p", s_parent);
    for (const char* name : {"a", "b", "c"}) {
        expose(name, make(name, s_parent));
        run(std::string(name) + ".onDestroy = function() calls[#calls+1] = '" + name + "' .. p:getChildCount() end");
    }
    // Replaces the hook that the loop gave to a, so that a also adds children while the parent is
    // being emptied.
    run("a.onDestroy = function() calls[#calls+1] = 'a' .. p:getChildCount() grow() end");
    s_parent->destroyChildren();
    // a leaves the list before its hook runs, so it sees 3 - 1 = 2 and then adds 20. b leaves next
    // and sees 21, then c sees 20. The 20 late children go afterwards, which is why the list ends
    // up empty.
    EXPECT_EQ(calls(), "a2\nb21\nc20");
    EXPECT_FALSE(s_parent->hasChildren());
    ASSERT_TRUE(s_late);
    EXPECT_TRUE(s_late->isDestroyed());
    // Statics outlive the test; without the resets they would keep these widgets alive into later
    // tests.
    s_parent.reset();
    s_late.reset();
}

TEST_F(Tree, SetLayout)
{
    const auto parent = make("p", root);
    EXPECT_THROW(parent->setLayout(nullptr), stdext::exception);
    const auto child = make("c", parent);
    // No layout was set, yet a parent with a child has one, of the anchor kind.
    const UILayoutPtr first = parent->getLayout();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isUIAnchorLayout());
    auto plain = std::make_shared<UILayout>(nullptr);
    parent->setLayout(plain);
    // Replacing a layout must detach the old one, which a caller may still hold, as this test
    // does.
    EXPECT_EQ(first->getParentWidget(), nullptr);
    EXPECT_EQ(plain->getParentWidget(), parent);
    EXPECT_FALSE(plain->isUpdateDisabled());
    // Installing the current layout again keeps it attached.
    parent->setLayout(plain);
    EXPECT_EQ(plain->getParentWidget(), parent);
}

TEST_F(Tree, AnchorsNeedAnAnchorLayout)
{
    const auto parent = make("p", root);
    const auto child = make("c", parent);
    parent->setLayout(std::make_shared<UILayout>(nullptr));
    LogCapture log;
    child->addAnchor(Fw::AnchorTop, "parent", Fw::AnchorTop);
    child->centerIn("parent");
    child->fill("parent");
    // One message for each call: centerIn and fill stop as a whole and do not log once per edge.
    EXPECT_EQ(log.count("cannot add anchors to widget 'c': the parent doesn't use anchors layout"), 3);
    EXPECT_TRUE(child->getAnchors().empty());
}

TEST_F(Tree, SourceSkipsLibraryChunks)
{
    // Level 0 is the native constructor's caller, level 2 two Lua levels up.
    run("function inner() local w = newWidget() return w end\nfunction makeWidget() local w = inner() return w end", "@corelib/ui/widget.lua");
    run("\n\nw = makeWidget()", "@modules/game_x/x.lua");
    run("local function f() local w = newWidget() return w end\nw2 = f()", "@modules/plain.lua");
    run("w3 = newWidget()", "@modules/top.lua"); // nothing two levels up
    std::string sources;
    for (const char* name : {"w", "w2", "w3"}) {
        g_lua.getGlobal(name);
        const auto w = std::static_pointer_cast<UIWidget>(g_lua.toObject(-1));
        g_lua.pop(1);
        ASSERT_TRUE(w) << name;
        sources += w->getSource() + ";";
    }
    EXPECT_EQ(sources, "modules/game_x/x.lua:3;modules/plain.lua:2;:0;");
    EXPECT_EQ(std::make_shared<UIWidget>()->getSource(), ":0"); // from native code
}

TEST_F(Tree, StatsCountEveryWidgetOnce)
{
    // The counters keep running across tests, so only the differences from these starting values
    // mean anything.
    const uint32_t created = g_stats.counter(Stats::WidgetsCreated);
    const uint32_t destroyed = g_stats.counter(Stats::WidgetsDestroyed);
    {
        const auto parent = make("p", root);
        for (int i = 0; i < 10; ++i)
            make("c" + std::to_string(i), parent);
        parent->destroy();
        poll();
    }
    // Destroying the parent is not enough: Lua may still hold references to the children, and a
    // widget counts as destroyed only once they are collected. The expected 11 is the parent plus
    // its ten children.
    g_lua.collectGarbage(); // the parent's fields named the children
    EXPECT_EQ(g_stats.counter(Stats::WidgetsCreated) - created, 11u);
    EXPECT_EQ(g_stats.counter(Stats::WidgetsDestroyed) - destroyed, 11u);
}

} // namespace
