// Attachments of map objects: effect lists and the owner-hidden counter, the
// deferred and timed tasks, the Lua events in their orders, particles and
// the widgets registered with the map.
#include <gtest/gtest.h>

#include "graphics/particlemanager.h"
#include "thingkit.h"
#include "world/map/map.h"

using thingkit::TestThing;

namespace {

// Fixture for things that carry attachments. The map object is global and outlives a test, so
// widgets left floating are taken out of it here rather than reaching the next test.
class Attachments : public thingkit::World
{
protected:
    void TearDown() override
    {
        // The loop walks a copy of the table, because removeAttachedWidget erases entries from the
        // original and would invalidate the iterator in use.
        for (const auto& [widget, owner] : std::unordered_map(g_map.getAttachedWidgets()))
            g_map.removeAttachedWidget(widget);
        // The parent widget goes after its floating children, and while the host still points at
        // it.
        if (auto mapWidget = standInWorldHost().mapWidget)
            mapWidget->destroy();
        World::TearDown();
    }
    static AttachedEffectPtr effect(uint16_t id = 0)
    {
        // The thing type is fixed at 1, while the id given here is the separate key that the ById
        // lookups use.
        auto e = AttachedEffect::create(1, ThingCategoryEffect);
        e->setId(id);
        return e;
    }
    static std::shared_ptr<TestThing> creature() { return std::make_shared<TestThing>(ThingCategoryCreature, 1); }
};

} // namespace

// The list holds the same pointer twice and treats the entries independently: a detach by pointer
// takes one, a detach by id takes the other, and further detaches return false.
TEST_F(Attachments, OneEffectTwiceCountsTwiceAndLeavesOncePerDetach)
{
    auto owner = creature();
    auto e = effect(7);
    // Set before attaching, since the attach is where the owner's counter rises: two attaches give
    // 2, and a detach takes 1 off again.
    e->setHideOwner(true);
    onEvent(*e, "onAttach");
    onEvent(*e, "onDetach");
    owner->attachEffect(e);
    owner->attachEffect(e);
    EXPECT_EQ(owner->getAttachedEffects().size(), 2u);
    EXPECT_EQ(owner->getOwnerHiddenCount(), 2);
    EXPECT_EQ(events(), "") << "onAttach waits for the next dispatcher cycle";
    g_dispatcher.poll();
    EXPECT_EQ(events(), "onAttach onAttach");
    // The attach hook runs inside attachEffect and the outfit hook in the deferred task, so the
    // names come grouped and not alternating.
    EXPECT_EQ(owner->hooks, (std::vector<std::string>{"attach", "attach", "outfit", "outfit"}));

    EXPECT_TRUE(owner->detachEffect(e));
    EXPECT_EQ(owner->getAttachedEffects().size(), 1u);
    EXPECT_EQ(owner->getOwnerHiddenCount(), 1);
    EXPECT_TRUE(owner->detachEffectById(7));
    // With the list empty, a failed detach must also leave the counter at 0 and not push it to -1.
    EXPECT_FALSE(owner->detachEffect(e));
    EXPECT_FALSE(owner->detachEffectById(7));
    EXPECT_EQ(owner->getOwnerHiddenCount(), 0);
    EXPECT_TRUE(owner->isOwnerHidden() == false);
    // Reading events() does not empty the log, so the two onAttach entries from before are still
    // in front.
    EXPECT_EQ(events(), "onAttach onAttach onDetach onDetach");
    // A null effect adds no entry to the list.
    owner->attachEffect(nullptr);
    EXPECT_TRUE(owner->getAttachedEffects().empty());
}

TEST_F(Attachments, ADurationDetachesLaterAndKeepsTheOwnerAlive)
{
    auto owner = creature();
    std::weak_ptr<TestThing> watch = owner;
    auto e = effect();
    e->setDuration(500);
    onEvent(*e, "onDetach");
    owner->attachEffect(e);
    // Dropping both local references leaves the owner and the effect to whatever still holds them
    // inside the program.
    owner.reset();
    e.reset();
    at(499);
    // This pass also runs the task that attachEffect deferred, so the owner found alive below is
    // no longer being kept by that one.
    g_dispatcher.poll();
    ASSERT_FALSE(watch.expired()) << "the task holds the owner";
    EXPECT_EQ(watch.lock()->getAttachedEffects().size(), 1u);
    at(500);
    g_dispatcher.poll();
    EXPECT_EQ(events(), "onDetach");
    // Lua userdata holds a strong reference until it is collected, so without this the weak
    // pointer could still be live after the task has gone.
    g_lua.runBuffer("collectgarbage()", "gc"); // the event's argument
    EXPECT_TRUE(watch.expired()) << "released once the task ran";
}

// The task scheduled at attach time is not cancelled by a detach. It still comes due at 100 and
// must find that its effect has already left.
TEST_F(Attachments, ADurationTaskOfADetachedEffectDoesNothing)
{
    auto owner = creature();
    auto e = effect();
    e->setDuration(100);
    owner->attachEffect(e);
    EXPECT_TRUE(owner->detachEffect(e));
    // Installed after the explicit detach, so an onDetach in the log could come only from the late
    // duration task.
    onEvent(*e, "onDetach");
    at(200);
    g_dispatcher.poll();
    EXPECT_EQ(events(), "");
    EXPECT_EQ(owner->hooks, (std::vector<std::string>{"attach", "detach", "outfit"}))
        << "the deferred outfit still runs for an effect detached before it";
}

// The flag passed to clearAttachedEffects silences the events alone: hidden counts are given back
// either way, or the owner would stay invisible for good.
TEST_F(Attachments, ClearingWithoutEventsStillUnwindsTheCounter)
{
    auto owner = creature();
    auto e = effect();
    e->setHideOwner(true);
    onEvent(*e, "onDetach");
    owner->attachEffect(e);
    // This one does not hide the owner, so clearing has to take off 1 for two removed effects.
    owner->attachEffect(effect());
    owner->clearAttachedEffects(true);
    EXPECT_EQ(owner->getOwnerHiddenCount(), 0);
    EXPECT_TRUE(owner->getAttachedEffects().empty());
    EXPECT_EQ(events(), "");
    EXPECT_TRUE(owner->hasAttachmentData()) << "emptying keeps the data";
    owner->attachEffect(e);
    owner->clearAttachedEffects(false);
    EXPECT_EQ(events(), "onDetach");
}

// The temporary effect sits between two permanent ones, so the test shows both that the right
// entry goes and that its neighbours keep their order.
TEST_F(Attachments, TemporaryEffectsLeavePermanentOnesInTheirOrder)
{
    auto owner = creature();
    auto first = effect(1), temporary = effect(2), last = effect(3);
    first->setPermanent(true);
    last->setPermanent(true);
    for (const auto& e : {first, temporary, last}) {
        // All three have a handler, so the single onDetach in the log also proves that the
        // permanent ones were left alone.
        onEvent(*e, "onDetach");
        owner->attachEffect(e);
    }
    owner->clearTemporaryAttachedEffects();
    EXPECT_EQ(owner->getAttachedEffects(), (std::vector<AttachedEffectPtr>{first, last}));
    EXPECT_EQ(events(), "onDetach");
}

// Attachment data is made on demand. Lookups, failed detaches, clears and the direction change all
// have to cope with an owner that has none, without creating it.
TEST_F(Attachments, ReadsMakeNoData)
{
    auto owner = creature();
    EXPECT_TRUE(owner->getAttachedEffects().empty());
    EXPECT_FALSE(owner->getAttachedEffectById(1));
    EXPECT_FALSE(owner->detachEffect(effect()));
    EXPECT_FALSE(owner->detachEffectById(1));
    EXPECT_TRUE(owner->getAttachedWidgets().empty());
    EXPECT_FALSE(owner->getAttachedWidgetById("w"));
    EXPECT_FALSE(owner->detachWidgetById("w"));
    EXPECT_FALSE(owner->detachParticleEffectByName("p"));
    owner->clearAttachedEffects();
    owner->clearTemporaryAttachedEffects();
    owner->clearAttachedParticlesEffect();
    owner->setAttachedEffectDirection(Plx::South);
    // Data once made stays, even when emptied, so one check at the end covers all the calls above.
    EXPECT_FALSE(owner->hasAttachmentData());
}

// A failed lookup by name must not leave a null entry in the particle list.
TEST_F(Attachments, AnUnknownParticleTypeAttachesNothing)
{
    auto owner = creature();
    owner->attachParticleEffect("no such effect");
    EXPECT_TRUE(owner->getAttachedParticles().empty());
}

TEST_F(Attachments, WidgetsFloatOverOneOwnerOnly)
{
    auto mapWidget = std::make_shared<UIWidget>();
    // Set before attaching, because the widget gets the host's map widget as its parent.
    standInWorldHost().mapWidget = mapWidget;
    auto a = creature();
    auto tile = std::make_shared<Tile>(Position(10, 10, 7));
    auto widget = std::make_shared<UIWidget>();
    widget->setId("label");
    // Starts as draggable so that the attach can be seen to switch it off.
    widget->setDraggable(true);
    onEvent(*widget, "onAttached");
    onEvent(*widget, "onDetached");

    a->attachWidget(widget);
    EXPECT_EQ(widget->getParent(), mapWidget);
    EXPECT_FALSE(widget->isDraggable());
    EXPECT_TRUE(g_map.isWidgetAttached(widget));
    EXPECT_EQ(events(), "onAttached");
    a->attachWidget(widget);
    EXPECT_TRUE(takeErrors().empty()) << "attaching to the same owner again says nothing";

    // A second owner is refused with one error, and neither owner's list changes.
    tile->attachWidget(widget);
    const auto logged = takeErrors();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0], "Failed to attach widget label, this widget is already attached to map.");
    EXPECT_TRUE(tile->getAttachedWidgets().empty());
    EXPECT_EQ(a->getAttachedWidgets(), (std::vector<UIWidgetPtr>{widget}));
    EXPECT_EQ(g_map.getAttachedWidgets().at(widget), a) << "the map keeps the first owner";

    // Detaching raises the event, destroys the widget and removes the map's entry. The destruction
    // must not raise onDetached a second time.
    EXPECT_TRUE(a->detachWidget(widget));
    EXPECT_EQ(events(), "onAttached onDetached");
    EXPECT_TRUE(widget->isDestroyed());
    EXPECT_FALSE(g_map.isWidgetAttached(widget));
    EXPECT_FALSE(a->detachWidget(widget));
}

// Destroying a widget directly must clear both places that know it, the owner's list and the map's
// table.
TEST_F(Attachments, AWidgetDestroyedElsewhereLeavesItsOwner)
{
    standInWorldHost().mapWidget = std::make_shared<UIWidget>();
    auto owner = std::make_shared<Tile>(Position(10, 10, 7));
    auto widget = std::make_shared<UIWidget>();
    onEvent(*widget, "onDetached");
    owner->attachWidget(widget);
    widget->destroy();
    EXPECT_TRUE(owner->getAttachedWidgets().empty());
    EXPECT_FALSE(g_map.isWidgetAttached(widget));
    EXPECT_EQ(events(), "onDetached");

    auto byId = std::make_shared<UIWidget>();
    byId->setId("tag");
    onEvent(*byId, "onDetached");
    owner->attachWidget(byId);
    EXPECT_TRUE(owner->detachWidgetById("tag"));
    EXPECT_TRUE(byId->isDestroyed());
    EXPECT_FALSE(g_map.isWidgetAttached(byId));
    // By id the widget is destroyed first, and its fields with it.
    EXPECT_EQ(events(), "onDetached");
}

// The effect outlives its owner here with its handler in place, so an event raised while the owner
// is destroyed would be logged.
TEST_F(Attachments, DestructionRaisesNoEvent)
{
    auto e = effect();
    e->setHideOwner(true);
    onEvent(*e, "onDetach");
    std::weak_ptr<TestThing> watch;
    {
        auto owner = creature();
        watch = owner;
        owner->attachEffect(e);
        // The deferred attach task and any Lua userdata can hold the owner, so both are flushed
        // before the scope ends and the last reference goes.
        g_dispatcher.poll();
        g_lua.runBuffer("collectgarbage()", "gc");
    }
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(events(), "");
}

// The map's table holds a strong reference to the owner, so the owner lives as long as its widget
// floats, even with no other holder.
TEST_F(Attachments, TheMapKeepsTheOwnerOfAFloatingWidget)
{
    standInWorldHost().mapWidget = std::make_shared<UIWidget>();
    auto widget = std::make_shared<UIWidget>();
    onEvent(*widget, "onDetached");
    std::weak_ptr<TestThing> watch;
    {
        auto owner = creature();
        watch = owner;
        owner->attachWidget(widget);
    }
    ASSERT_FALSE(watch.expired());
    EXPECT_TRUE(g_map.removeAttachedWidget(widget));
    EXPECT_TRUE(widget->isDestroyed());
    g_lua.runBuffer("collectgarbage()", "gc");
    EXPECT_TRUE(watch.expired()) << "the widget's callback does not hold its owner";
    EXPECT_EQ(events(), "onDetached") << "the destroy callback detached it";
    EXPECT_FALSE(g_map.removeAttachedWidget(widget));
}

TEST_F(Attachments, TileIsItsOwnLuaObject)
{
    auto tile = std::make_shared<Tile>(Position(1, 2, 7));
    EXPECT_TRUE(tile->isTile());
    EXPECT_FALSE(tile->isThing());
    EXPECT_EQ(tile->asLuaObject().get(), tile.get());
    TestThing thing(ThingCategoryItem, 100, true);
    EXPECT_FALSE(thing.isTile());
    EXPECT_TRUE(thing.isThing());
    // An object on the stack has no owning shared pointer, so asking it for one throws instead of
    // giving a pointer that would later delete it.
    Tile loose(Position(1, 2, 7));
    EXPECT_THROW(loose.asLuaObject(), std::bad_weak_ptr);
}
