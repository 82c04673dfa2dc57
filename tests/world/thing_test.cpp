// Thing over types from the asset generator: its defaults, position and
// stack answers, attribute forwards, the mark blink and the timed scale.
#include <gtest/gtest.h>

#include "base/core/stats.h"
#include "thingkit.h"

using thingkit::TestThing;

namespace {

// World's setup runs before each test, with the clock at 0, client version 1098 and freshly loaded
// types, and its teardown resets game info and host. A test can therefore change the version, the
// clock or the containers without restoring them.
class ThingTest : public thingkit::World
{
};

// Distinct container pointers for the host's table.
ContainerPtr containerAt(int& slot) { return ContainerPtr(std::shared_ptr<int>(), reinterpret_cast<Container*>(&slot)); }

} // namespace

TEST_F(ThingTest, NewThingDefaults)
{
    TestThing effect(ThingCategoryEffect, 0);
    EXPECT_EQ(effect.getPosition(), Position(65535, 65535, 255));
    EXPECT_EQ(effect.getId(), 0);
    EXPECT_EQ(effect.getScaleFactor(), 1.0f);
    EXPECT_FALSE(effect.isMarked());
    EXPECT_FALSE(effect.isHighlighted());
    EXPECT_FALSE(effect.getShader());
    EXPECT_TRUE(effect.canAnimate());
    EXPECT_FALSE(effect.hasAttachmentData());
    EXPECT_EQ(effect.getStackPos(), -1);
    // Taking the errors also empties the list, so the emptiness check further down covers only
    // what the item logs.
    const auto logged = takeErrors();
    ASSERT_FALSE(logged.empty());
    EXPECT_NE(logged.back().find("got a thing with invalid stackpos"), std::string::npos) << logged.back();

    // The third argument is what makes isItem() true; the item category alone does not. It decides
    // which way getStackPos() answers for the same default position.
    TestThing item(ThingCategoryItem, 100, true);
    EXPECT_EQ(item.getStackPos(), 255) << "an item's invalid position is an address";
    EXPECT_TRUE(takeErrors().empty());
}

TEST_F(ThingTest, PositionChangesAndStackPositions)
{
    TestThing creature(ThingCategoryCreature, 1);
    // The first call already counts as a change, from the default invalid position. The repeat
    // adds nothing, so moves[1] is the step from floor 7 to floor 6, stored as new position, then
    // old.
    creature.setPosition(Position(100, 200, 7));
    creature.setPosition(Position(100, 200, 7));
    creature.setPosition(Position(100, 200, 6));
    ASSERT_EQ(creature.moves.size(), 2u) << "the same position is no change";
    EXPECT_EQ(creature.moves[1].first, Position(100, 200, 6));
    EXPECT_EQ(creature.moves[1].second, Position(100, 200, 7));

    TestThing item(ThingCategoryItem, 100, true);
    // With x at 0xFFFF the position is an address rather than a map place. The item answers its
    // stack position from z, here 7, while the creature at the same address answers the 2 it was
    // given.
    item.setPosition(Position(0xFFFF, 3, 7));
    creature.setPosition(Position(0xFFFF, 3, 7));
    creature.setStackPos(2);
    EXPECT_EQ(item.getStackPos(), 7);
    EXPECT_EQ(creature.getStackPos(), 2);
    EXPECT_FALSE(item.getTile()) << "no tile at an address";

    int five = 0;
    // The pointer holds the address of the local int and owns nothing, so releasing it deletes
    // nothing. It is only good for comparing, since no Container lives there.
    standInWorldHost().containers = {{5, containerAt(five)}};
    // For an address, y carries 0x40 plus the container id, so 0x45 names container 5. Below 0x40
    // it is an inventory slot, and with an ordinary x, as in the last case, the same 0x45 is just
    // a map coordinate.
    item.setPosition(Position(0xFFFF, 0x40 + 5, 0));
    EXPECT_EQ(item.getParentContainer().get(), containerAt(five).get());
    item.setPosition(Position(0xFFFF, 0x40 + 6, 0));
    EXPECT_FALSE(item.getParentContainer()) << "container 6 is not open";
    item.setPosition(Position(0xFFFF, 5, 0));
    EXPECT_FALSE(item.getParentContainer()) << "an inventory slot";
    item.setPosition(Position(5, 0x45, 7));
    EXPECT_FALSE(item.getParentContainer()) << "a map position";
}

TEST_F(ThingTest, QueriesForwardToTheType)
{
    struct Case
    {
        ThingCategory category;
        uint16_t id;
        bool ground, border, bottom, top, container, light, common;
        // Lower values come first: ground 0, border 1, bottom 2, top 3, creature 4, anything else
        // 5.
        int priority;
        Size size;
    };
    // The ids refer to the records in thingkit.h. Item 103 carries three attributes at once, so
    // its row sets three flags. Item 104 is a splash and counts as common here because the
    // fixture's client version is 1098.
    const Case cases[] = {
        {ThingCategoryItem, 100, true, false, false, false, false, false, false, 0, {1, 1}},
        {ThingCategoryItem, 101, false, true, false, false, false, false, false, 1, {2, 2}},
        {ThingCategoryItem, 102, false, false, true, false, false, false, false, 2, {1, 1}},
        {ThingCategoryItem, 103, false, false, false, true, true, true, false, 3, {1, 1}},
        {ThingCategoryItem, 104, false, false, false, false, false, false, true, 5, {1, 1}},
        // A creature's type with the ground attribute is still no ground.
        {ThingCategoryCreature, 1, false, false, false, false, false, false, false, 4, {1, 1}},
        // No type: an id beyond the list.
        {ThingCategoryItem, 500, false, false, false, false, false, false, true, 5, {-1, -1}},
    };
    for (const Case& c : cases) {
        TestThing thing(c.category, c.id, c.category == ThingCategoryItem);
        SCOPED_TRACE(testing::Message() << "category " << int(c.category) << " id " << c.id);
        EXPECT_EQ(thing.isGround(), c.ground);
        EXPECT_EQ(thing.isGroundBorder(), c.border);
        EXPECT_EQ(thing.isOnBottom(), c.bottom);
        EXPECT_EQ(thing.isOnTop(), c.top);
        EXPECT_EQ(thing.isContainer(), c.container);
        EXPECT_EQ(thing.hasLight(), c.light);
        EXPECT_EQ(thing.isCommon(), c.common);
        EXPECT_EQ(thing.getStackPriority(), c.priority);
        EXPECT_EQ(thing.getSize(), c.size);
        // Only 101 is a border with a 2 x 2 size, and only 100 is a ground of a single tile.
        EXPECT_EQ(thing.isLargeGroundBorder(), c.id == 101);
        EXPECT_EQ(thing.isSingleGround(), c.id == 100);
        EXPECT_EQ(thing.canDraw(), c.id != 500);
    }
    // Item 103's record gives light 5 and colour 100. Id 500 has no type, so the getters must fall
    // back to fixed answers instead of reaching through a null type.
    TestThing lit(ThingCategoryItem, 103, true), none(ThingCategoryItem, 500, true);
    EXPECT_EQ(lit.getLight().intensity, 5);
    EXPECT_EQ(lit.getLight().color, 100);
    EXPECT_EQ(none.getLight().intensity, 0);
    EXPECT_EQ(none.getLight().color, 215);
    EXPECT_EQ(TestThing(ThingCategoryItem, 100, true).getGroundSpeed(), 150);
    // Item 105's record has height 2, while 104 keeps the single-tile size.
    EXPECT_TRUE(TestThing(ThingCategoryItem, 105, true).exceedsTile());
    EXPECT_FALSE(TestThing(ThingCategoryItem, 104, true).exceedsTile());
    EXPECT_EQ(none.getExactSize(), 0);
    EXPECT_EQ(none.getMeanPrice(), 0);
    EXPECT_TRUE(none.getNpcSaleData().empty());

    TestThing splash(ThingCategoryItem, 104, true);
    // The version is changed after the thing was made, so the priority has to be worked out on
    // each call and not kept from construction.
    standInGameInfo().setClientVersion(800);
    EXPECT_EQ(splash.getStackPriority(), 0) << "a splash is ground up to 8.00";
    standInGameInfo().setClientVersion(810);
    EXPECT_EQ(splash.getStackPriority(), 5);
}

TEST_F(ThingTest, CanDrawNeedsAnIdAVisibleColourAndTheDrawableFlag)
{
    TestThing item(ThingCategoryItem, 104, true);
    EXPECT_TRUE(item.canDraw(Color::white));
    EXPECT_FALSE(item.canDraw(Color(255, 255, 255, 0)));
    item.setDrawable(false);
    EXPECT_FALSE(item.canDraw());
    TestThing noId(ThingCategoryItem, 0, true);
    EXPECT_FALSE(noId.canDraw()) << "id 0 has a type but is never drawn";
}

TEST_F(ThingTest, MarksBlinkWithoutChangingTheStoredColour)
{
    TestThing thing(ThingCategoryItem, 100, true);
    // White stands for no mark, and text that is no colour ends up as white too.
    for (const char* text : {"white", "#ffffff", "no colour at all"}) {
        thing.setMarked(text);
        EXPECT_FALSE(thing.isMarked()) << text;
        EXPECT_EQ(thing.getMarkedColor(), Color::white) << text;
    }
    thing.setMarked("red");
    thing.setHighlight("#00ff00");
    struct Case
    {
        int64_t ms;
        float alpha;
    };
    // The alpha falls from 0.6 to 0.1 and climbs back within 1000 ms, which is 0.1 + |500 - ms %
    // 1000| / 1000. At 1999 ms that is 0.1 + 499 / 1000 = 0.599, and 2500 ms gives the low point
    // again.
    for (const Case c : {Case{0, 0.6f}, {250, 0.35f}, {500, 0.1f}, {750, 0.35f}, {1999, 0.599f}, {2500, 0.1f}}) {
        at(c.ms);
        for (const Color& color : {thing.getMarkedColor(), thing.getHighlightColor()})
            EXPECT_NEAR(color.aF(), c.alpha, 0.002f) << c.ms;
        // Only the alpha may move; the colour channels stay as set.
        EXPECT_EQ(thing.getMarkedColor().r(), 255);
        EXPECT_EQ(thing.getHighlightColor().g(), 255);
    }
    EXPECT_TRUE(thing.isMarked());
    EXPECT_TRUE(thing.isHighlighted());
    thing.setMarked("white");
    EXPECT_FALSE(thing.isMarked());
}

TEST_F(ThingTest, ScaleGrowsOverItsDuration)
{
    struct Case
    {
        float scale;
        uint16_t duration;
        int64_t after;
        float expected;
    };
    // The expected scale is scale * after / duration, capped at the full scale: 0.5 * 250 / 1000 =
    // 0.125. A duration of 0 gives the full scale at once, and so does a scale of 1, even at the
    // start of its 700 ms.
    const Case cases[] = {
        {1.5f, 0, 0, 1.5f},      {2.0f, 1000, 0, 0.0f},    {2.0f, 1000, 500, 1.0f},
        {2.0f, 1000, 1000, 2.0f}, {2.0f, 1000, 5000, 2.0f}, {1.0f, 700, 0, 1.0f},
        {0.5f, 1000, 250, 0.125f},
    };
    for (const Case& c : cases) {
        TestThing thing(ThingCategoryEffect, 1);
        // The clock must be set before setScaleFactor(), as growth counts from that moment.
        // Starting at 10000 shows that elapsed time matters, not the clock's own value.
        at(10000);
        thing.setScaleFactor(c.scale, c.duration);
        at(10000 + c.after);
        EXPECT_NEAR(thing.getScaleFactor(), c.expected, 1e-4f) << c.scale << " over " << c.duration << " after " << c.after;
    }
}

TEST_F(ThingTest, ThingsAreCountedAliveAndDestroyed)
{
    // The counters are shared by the whole process, so the test compares against their starting
    // values. The inner block ends both things' lives before the destroyed count is read.
    const uint32_t created = g_stats.counter(Stats::ThingsCreated), destroyed = g_stats.counter(Stats::ThingsDestroyed);
    {
        TestThing a(ThingCategoryItem, 100, true);
        TestThing b(a);
        EXPECT_EQ(g_stats.counter(Stats::ThingsCreated), created + 2) << "a copy is a thing too";
    }
    EXPECT_EQ(g_stats.counter(Stats::ThingsDestroyed), destroyed + 2);
}
