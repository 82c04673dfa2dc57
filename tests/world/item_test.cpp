// Items over types from the asset generator: creation and ids, the stack,
// fluid and position patterns, sub-types by client version, the duration
// clock, the clock-driven phase, clones, and drawing with the mark, the
// hidden owner and the watched appearance's trace.
#include <gtest/gtest.h>

#include "assets/drawprobe.h"
#include "assets/drawtracecontext.h"
#include "graphics/lightview.h"
#include "thingkit.h"
#include "world/gameconfig.h"
#include "world/things/item.h"

namespace {

// Items 100 to 2187 (those past 107 plain), one creature, effect and missile.
std::string itemRecords()
{
    // A record's place in the list is its id: the eight written out are 100 to 107, and the loop
    // adds 108 to 2187. Each added record brings its own leading comma, so the JSON has no
    // trailing one.
    std::string records = R"([
  {"attrs": [["stackable"]], "groups": [{"px": 4, "py": 2}]},
  {"attrs": [["fluidContainer"]], "groups": [{"px": 4, "py": 2}]},
  {"attrs": [["splash"]], "groups": [{"px": 4, "py": 2}]},
  {"groups": [{"px": 2, "py": 2, "pz": 2}]},
  {"attrs": [["stackable"]]},
  {"groups": [{"phases": 3}]},
  {},
  {"attrs": [["light", 5, 100]]})";
    for (int id = 108; id <= 2187; ++id)
        records += ",\n  {}";
    return records + R"(,
  {"category": 1}, {"category": 2}, {"category": 3}])";
}

// These values must follow the order of the records in itemRecords(): moving a record there
// changes what a name here stands for. Watched is the last id of the list, which is why the list
// has to be that long.
enum : uint16_t { Stack = 100, Fluid = 101, Splash = 102, Plain2x2x2 = 103, StackSmall = 104, Animated = 105,
                  Drawn = 106, Lit = 107, Watched = 2187 };

// Loads the long item list for each test and puts back the global settings that the tests change.
class ItemTest : public thingkit::DrawWorld
{
protected:
    void SetUp() override
    {
        DrawWorld::SetUp();
        g_lua.registerClass<Item, Thing>("Item");
        ASSERT_TRUE(loadThings({2187, 1, 1, 1}, itemRecords()));
    }
    // One test sets the ticks per frame and another the traced view. Both are globals, so they
    // return to their defaults here or would leak into the next test.
    void TearDown() override
    {
        g_gameConfig = GameConfig();
        drawTraceContext() = DrawTraceContext();
        DrawWorld::TearDown();
    }
    // Joins both patterns so that one check compares them and a failure prints the two together.
    static std::pair<int, int> xy(const Item& item) { return {item.getXPattern(), item.getYPattern()}; }
};

} // namespace

TEST_F(ItemTest, ANewItemAndTheSplashPriority)
{
    const ItemPtr item = Item::create(Stack);
    EXPECT_EQ(item->getId(), Stack);
    EXPECT_TRUE(item->isItem());
    EXPECT_EQ(item->getCountOrSubType(), 0);
    EXPECT_EQ(item->getDurationTime(), 0u);
    EXPECT_FALSE(item->isDurationRunning());
    EXPECT_EQ(item->getCharges(), 0u);
    EXPECT_EQ(item->getTier(), 0);
    EXPECT_EQ(item->getColor(), Color::white);
    EXPECT_EQ(item->getTooltip(), "");
    EXPECT_EQ(item->getPosition(), Position());
    EXPECT_EQ(item->getStackPos(), 255) << "the invalid position is an address";
    // Asking for the stack position of an item that lies nowhere gives 255 and logs no error.
    EXPECT_TRUE(takeErrors().empty());

    // Splashes lie with the grounds only up to client 800.
    const ItemPtr splash = Item::create(Splash);
    // One splash serves all four versions, so the priority is worked out on each call and not kept
    // from creation. The change falls between 800 and 801.
    for (auto [version, priority] : {std::pair{760, 0}, {800, 0}, {801, 5}, {1098, 5}}) {
        standInGameInfo().setClientVersion(uint16_t(version));
        EXPECT_EQ(splash->getStackPriority(), priority) << version;
    }
}

TEST_F(ItemTest, IdsOutsideTheItemListLeaveIdZeroThatDrawsNothing)
{
    struct Case
    {
        uint32_t id;
        uint16_t stored;
    };
    // The last loaded id is 2187, so 2188 is the first to be refused. Id 1 is kept although items
    // start at 100: only the upper end is checked. The ids above 65535 must be tested before they
    // are narrowed to 16 bits, since 70000 would otherwise turn into 4464.
    for (const Case c : {Case{0, 0}, {1, 1}, {Drawn, Drawn}, {2187, 2187}, {2188, 0}, {70000, 0}, {0xFFFFFFFF, 0}}) {
        const ItemPtr item = Item::create(c.id);
        EXPECT_EQ(item->getId(), c.stored) << c.id;
    }
    // The type gets a picture, so that the empty result below comes from the invalid id and not
    // from a missing sprite.
    picture(Drawn, ThingCategoryItem, 32, 32);
    const ItemPtr item = Item::create(Drawn);
    item->setId(2188);
    EXPECT_EQ(item->getId(), 0) << "a later invalid id resets it";
    EXPECT_FALSE(item->canDraw());
    EXPECT_FALSE(item->isStackable());
    EXPECT_EQ(item->getClothSlot(), 0);
    select(DrawPoolType::MAP);
    item->draw(Point(0, 0));
    // Items that had id 0 from their creation must take a draw call as quietly as the one that was
    // reset.
    for (const uint32_t id : {0u, 99999u})
        Item::create(id)->draw(Point(0, 0));
    EXPECT_TRUE(takeAdded().empty());
}

TEST_F(ItemTest, StackPatternsFollowTheCount)
{
    struct Case
    {
        int count, x, y;
    };
    const ItemPtr item = Item::create(Stack);
    // By position the pattern would be (101 % 4, 103 % 2) = (1, 1), which the first count, 0,
    // would expose at once.
    item->setPosition(Position(101, 103, 7)); // no part of a 4 x 2 stack's pattern
    // Counts up to 4 have a picture each in the first row, with 0 sharing that of 1. From 5 on the
    // second row goes by range: 5 to 9, 10 to 24, 25 to 49, and 50 or more. The cases sit on both
    // sides of these limits.
    for (const Case c : {Case{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {4, 3, 0}, {5, 0, 1}, {9, 0, 1}, {10, 1, 1}, {24, 1, 1},
                         {25, 2, 1}, {49, 2, 1}, {50, 3, 1}, {100, 3, 1}, {65535, 3, 1}}) {
        item->setCount(c.count);
        EXPECT_EQ(xy(*item), std::pair(c.x, c.y)) << c.count;
        EXPECT_EQ(item->getCount(), c.count);
    }
    // Without the 4 x 2 grid a stackable item takes the position's pattern.
    const ItemPtr small = Item::create(StackSmall);
    small->setPosition(Position(101, 103, 7));
    // A count of 50 would give (3, 1) on the large grid. This type has a 1 x 1 pattern, so the
    // position's remainders are both 0.
    small->setCount(50);
    EXPECT_EQ(xy(*small), std::pair(0, 0));
}

TEST_F(ItemTest, FluidPatternsWithAndWithoutTheServersNumbers)
{
    struct Case
    {
        uint16_t type;
        uint16_t subType;
        bool serverNumbers;
        int x, y;
    };
    // A fluid number f is drawn at (f % 4, f / 4), wrapped to the two rows: fluid 7 is at (3, 1).
    // Without the server's numbers, 21 is used as it stands: 21 % 4 = 1, 21 / 4 = 5 and 5 % 2 = 1,
    // giving (1, 1). With them, a number past the table becomes fluid 0, at (0, 0).
    const Case cases[] = {
        {Fluid, 2, false, 2, 0},  {Fluid, 2, true, 3, 1},   // fluid 2, or the server's 2 = fluid 7
        {Fluid, 21, true, 0, 0},  {Fluid, 21, false, 1, 1}, // past the server's table: fluid 0
        {Fluid, 19, true, 2, 0},  {Fluid, 0, true, 0, 0},  {Fluid, 1, true, 1, 0},
        {Splash, 5, true, 2, 0},  {Splash, 5, false, 1, 1}, {Splash, 65535, true, 0, 0},
    };
    for (const Case& c : cases) {
        // Set in both directions on each round, since the switch would otherwise keep the previous
        // case's state.
        standInGameInfo().setFeature(47, c.serverNumbers);
        const ItemPtr item = Item::create(c.type);
        // The protocol's path: the raw field, then the pattern.
        item->setCountOrSubType(c.subType);
        item->updatePatterns();
        EXPECT_EQ(xy(*item), std::pair(c.x, c.y)) << c.type << " " << c.subType << " " << c.serverNumbers;
        // setCount() needs no second call and must end at the same pattern.
        item->setCount(c.subType);
        EXPECT_EQ(xy(*item), std::pair(c.x, c.y)) << "setCount " << c.subType;
    }
}

TEST_F(ItemTest, OtherItemsTakeThePositionsPattern)
{
    struct Case
    {
        Position position;
        int x, y, z;
    };
    const ItemPtr item = Item::create(Plain2x2x2);
    // Each axis is the coordinate's remainder by 2: (100, 101, 7) gives 0, 1, 1. Setting the
    // position is enough to refresh the pattern.
    for (const Case& c : {Case{Position(100, 101, 7), 0, 1, 1}, {Position(101, 100, 6), 1, 0, 0},
                          {Position(32000, 32001, 0), 0, 1, 0}}) {
        item->setPosition(c.position);
        EXPECT_EQ(item->getXPattern(), c.x) << c.position.toString();
        EXPECT_EQ(item->getYPattern(), c.y) << c.position.toString();
        EXPECT_EQ(item->getZPattern(), c.z) << c.position.toString();
    }
    // Without a type the pattern is (0, 0) and z stays.
    item->setPosition(Position(101, 101, 7));
    ASSERT_EQ(item->getZPattern(), 1);
    item->setId(0);
    item->updatePatterns();
    EXPECT_EQ(xy(*item), std::pair(0, 0));
    EXPECT_EQ(item->getZPattern(), 1);
}

TEST_F(ItemTest, SubTypeAndCountByKindAndClientVersion)
{
    struct Case
    {
        uint16_t type;
        uint16_t version;
        int subType, count;
    };
    // The raw number is 3 in each row. Fluids and splashes give it back as the sub-type and count
    // as 1. Stackables give it back as the count. A kind that does not use the sub-type reports 1
    // up to client 862 and 0 from 863 on.
    for (const Case c : {Case{Plain2x2x2, 860, 1, 1}, {Plain2x2x2, 862, 1, 1}, {Plain2x2x2, 863, 0, 1},
                         {Plain2x2x2, 1100, 0, 1}, {Fluid, 860, 3, 1}, {Splash, 1100, 3, 1}, {Stack, 860, 1, 3},
                         {Stack, 1100, 0, 3}}) {
        standInGameInfo().setClientVersion(c.version);
        const ItemPtr item = Item::create(c.type);
        item->setCountOrSubType(3);
        EXPECT_EQ(item->getSubType(), c.subType) << c.type << " at " << c.version;
        EXPECT_EQ(item->getCount(), c.count) << c.type;
        // The raw field is returned unchanged, whatever the kind or version.
        EXPECT_EQ(item->getCountOrSubType(), 3);
    }
}

TEST_F(ItemTest, TheDurationClock)
{
    const ItemPtr item = Item::create(Drawn);
    // Set while the clock stands still, so the 10 seconds are just stored. Starting the clock
    // turns them into an end time, 10000.
    item->setDurationTime(10);
    item->setDurationRunning(true);
    at(1000);
    // If this call started the clock anew, the end would move to 11000 and the next reading would
    // be 9, not 8.
    item->setDurationRunning(true); // no change: the end stays
    at(1500);
    EXPECT_EQ(item->getDurationTime(), 8u) << "8.5 s left, whole seconds";
    // The 8.5 seconds left are stored as 9. Reading a running clock rounds down, stopping it
    // rounds up.
    item->setDurationRunning(false);
    EXPECT_EQ(item->getDurationTime(), 9u) << "stopping rounds up";
    at(60000);
    EXPECT_EQ(item->getDurationTime(), 9u) << "a stopped clock keeps its value";

    item->setDurationRunning(true); // ends at 69000
    // On a running clock a new duration counts from now: 60000 + 20000, not from the old end.
    item->setDurationTime(20);      // now ends at 80000
    // 999 ms are left, less than a whole second. Two lines on, the clock is set back to 78999,
    // where 1001 ms are left and the reading is 1.
    at(79001);
    EXPECT_EQ(item->getDurationTime(), 0u);
    at(78999);
    EXPECT_EQ(item->getDurationTime(), 1u);
    // The end was 10 seconds ago. The result is unsigned, so the negative rest has to be caught
    // before it wraps into a huge number.
    at(90000);
    EXPECT_EQ(item->getDurationTime(), 0u) << "past the end";
    item->setDurationRunning(false);
    EXPECT_EQ(item->getDurationTime(), 0u) << "a negative rest stores 0";
    item->setDurationTime(7);
    EXPECT_EQ(item->getDurationTime(), 7u);
}

TEST_F(ItemTest, ThePhaseRunsInStepWithTheClock)
{
    struct Case
    {
        int64_t ms;
        int phase;
    };
    const ItemPtr first = Item::create(Animated), second = Item::create(Animated);
    // The phase is (ms / 500) % 3 with the default frame time. At 1499 that is 2, at 1500 it is 3
    // % 3 = 0, and at 3600 it is 7 % 3 = 1. Nothing depends on when an item was made, which keeps
    // items of one type in step.
    for (const Case c : {Case{0, 0}, {499, 0}, {500, 1}, {1499, 2}, {1500, 0}, {2999, 2}, {3100, 0}, {3600, 1}}) {
        at(c.ms);
        EXPECT_EQ(first->getAnimationPhase(), c.phase) << c.ms;
        EXPECT_EQ(second->getAnimationPhase(), c.phase) << "every item of the type alike";
    }
    // The new frame time applies to items that already exist: 450 / 200 = 2, where 500 ms per
    // frame would still give phase 0.
    g_gameConfig.setItemTicksPerFrame(200);
    at(450);
    EXPECT_EQ(first->getAnimationPhase(), 2);
    // Switching the animation off shows phase 0 at the same moment that gave 2 before.
    first->setAnimate(false);
    EXPECT_EQ(first->getAnimationPhase(), 0);
    EXPECT_EQ(Item::create(Drawn)->getAnimationPhase(), 0) << "one phase";
}

TEST_F(ItemTest, AClonesStateAndItsOwnAttachmentLists)
{
    const ItemPtr item = Item::create(Fluid);
    item->setPosition(Position(100, 200, 7));
    item->setCount(2);
    item->setTier(3);
    item->setTooltip("a flask");
    item->setCharges(4);
    item->setDurationTime(5);
    item->setDurationRunning(true);
    item->setMarked("red");
    const AttachedEffectPtr effect = AttachedEffect::create(1, ThingCategoryEffect);
    item->attachEffect(effect);
    // The value goes on the Lua stack first, and luaSetField() takes it from there. Reading goes
    // the other way: luaGetField() pushes the value and popInteger() removes it.
    g_lua.pushInteger(42);
    item->luaSetField("answer");

    ItemPtr clone = item->clone();
    EXPECT_EQ(clone->getId(), Fluid);
    EXPECT_EQ(clone->getPosition(), Position(100, 200, 7));
    EXPECT_EQ(clone->getCountOrSubType(), 2);
    EXPECT_EQ(xy(*clone), xy(*item));
    EXPECT_EQ(clone->getTier(), 3);
    EXPECT_EQ(clone->getTooltip(), "a flask");
    EXPECT_EQ(clone->getCharges(), 4u);
    EXPECT_TRUE(clone->isDurationRunning());
    // The clock has not moved since the start, so the running clone still has its full 5 seconds.
    EXPECT_EQ(clone->getDurationTime(), 5u);
    EXPECT_TRUE(clone->isMarked());
    clone->luaGetField("answer");
    EXPECT_EQ(g_lua.popInteger(), 42) << "the Lua fields are the source's";

    // The clone points to the same effect object but keeps its own list, so attaching to one item
    // does not show on the other.
    ASSERT_EQ(clone->getAttachedEffects().size(), 1u);
    EXPECT_EQ(clone->getAttachedEffects()[0], effect) << "the same entries";
    clone->attachEffect(AttachedEffect::create(1, ThingCategoryEffect));
    EXPECT_EQ(clone->getAttachedEffects().size(), 2u);
    EXPECT_EQ(item->getAttachedEffects().size(), 1u) << "in lists of its own";
    clone.reset();
    // Runs what the clone's end may have queued, so that a late detach would be caught by the next
    // check.
    g_dispatcher.poll();
    EXPECT_EQ(item->getAttachedEffects().size(), 1u) << "the clone's end leaves the source's list";

    // Cloning an item without attachments must not create the attachment data that it lacks.
    EXPECT_FALSE(Item::create(Drawn)->clone()->hasAttachmentData());
}

TEST_F(ItemTest, DrawsInItsColourThenTheMarkOrHighlight)
{
    picture(Drawn, ThingCategoryItem, 32, 32);
    const ItemPtr item = Item::create(Drawn);
    select(DrawPoolType::MAP);
    const Color own(10, 20, 30);
    item->setColor(own);
    item->draw(Point(64, 96));
    // Taking the sprites also empties the record, so each later count covers just the draw before
    // it.
    std::vector<thingkit::Added> added = takeAdded();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].dest, Rect(64, 96, 32, 32));
    EXPECT_EQ(added[0].color, own);

    // 500 / 1000 + 0.1 gives the 0.6 expected below. At 250 ms it is 250 / 1000 + 0.1 = 0.35.
    at(0); // the blink: alpha |0 - 500| / 1000 + 0.1
    item->setHighlight("blue");
    item->draw(Point(64, 96));
    added = takeAdded();
    // The first sprite is the item itself, and the second lies on the same rectangle in the
    // highlight's colour.
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[1].dest, added[0].dest);
    Color blue(0, 0, 255);
    blue.setAlpha(0.6f);
    EXPECT_EQ(added[1].color, blue);

    // The highlight is still set, so a third sprite or a blue one would show that both were drawn.
    item->setMarked("red"); // the mark wins over the highlight
    at(250);
    item->draw(Point(64, 96));
    added = takeAdded();
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0].color, own);
    Color red(255, 0, 0);
    red.setAlpha(0.35f);
    EXPECT_EQ(added[1].color, red);
    // A shader left in the pool's state would also affect whatever is drawn next.
    EXPECT_EQ(g_drawPool.getCurrentPool()->getCurrentState().shaderProgram, nullptr) << "reset after the draw";

    // The mark is still set here, so an alpha of 0 suppresses the mark's sprite along with the
    // item's own.
    item->setColor(Color(10, 20, 30, 0));
    item->draw(Point(64, 96));
    EXPECT_TRUE(takeAdded().empty()) << "an invisible colour draws nothing";
}

TEST_F(ItemTest, LightOnlyIntoALightView)
{
    picture(Lit, ThingCategoryItem, 32, 32);
    const ItemPtr item = Item::create(Lit);
    select(DrawPoolType::MAP);
    // A null light view is accepted and simply gets nothing.
    item->drawLight(Point(0, 0), nullptr);
    LightView lights(Size(-1, -1), nullptr);
    lights.setGlobalLight(Light{0, 215});
    item->drawLight(Point(32, 64), &lights);
    ASSERT_EQ(lights.getSources().size(), 1u);
    // Intensity 5 and colour 100 come straight from the light attribute of item 107's record.
    EXPECT_EQ(lights.getSources()[0].intensity, 5);
    EXPECT_EQ(lights.getSources()[0].color, 100);
    EXPECT_TRUE(takeAdded().empty()) << "the light draws no sprite";
}

TEST_F(ItemTest, AHiddenOwnerDrawsNothingAndTheWatchedOneLeavesATrace)
{
    // Both types could be drawn, so the hidden owner is the one reason for the empty result.
    for (uint16_t id : {Drawn, Watched})
        picture(id, ThingCategoryItem, 32, 32);
    DrawOrderProbeState& probe = getDrawOrderProbeState();
    {
        // The probe's state outlives a test, so tile rectangles noted earlier are cleared before
        // the single warning is counted.
        std::lock_guard lock(probe.mutex);
        probe.loggedTileRects.clear();
    }
    // Takes the probe's lock itself, so it is called before the loop body locks the same mutex to
    // read the record.
    auto recordCount = [&] {
        std::lock_guard lock(probe.mutex);
        return probe.records.size();
    };
    takeWarnings(); // only what follows counts

    // The view as the map view sets it for the pass.
    drawTraceContext().view.drawFloor = 7;
    drawTraceContext().view.floorViewMode = 1;
    const AttachedEffectPtr hiding = AttachedEffect::create(1, ThingCategoryEffect);
    hiding->setHideOwner(true);
    for (uint16_t id : {Drawn, Watched}) {
        const ItemPtr item = Item::create(id);
        item->setPosition(Position(32351, 32234, 7));
        // One effect hides both items in turn, leaving the id as the difference between the two
        // rounds.
        item->attachEffect(hiding);
        const size_t before = recordCount();
        select(DrawPoolType::FOREGROUND_UI);
        item->draw(Point(10, 20));
        EXPECT_EQ(recordCount(), before) << "only the map pool traces";
        select(DrawPoolType::MAP);
        item->draw(Point(10, 20));
        EXPECT_TRUE(takeAdded().empty()) << id;
        // The ordinary item is hidden just the same but leaves no record. The trace is for the
        // watched id.
        if (id == Drawn) {
            EXPECT_EQ(recordCount(), before);
            continue;
        }
        ASSERT_EQ(recordCount(), before + 1);
        std::lock_guard lock(probe.mutex);
        const DrawProbeRecord& r = probe.records.back();
        EXPECT_EQ(r.source, "Item::draw");
        EXPECT_EQ(r.reason, "CANDRAW_OR_HIDDEN");
        EXPECT_EQ(r.appearanceId, 2187);
        EXPECT_EQ(r.position, (ProbePosition{32351, 32234, 7}));
        EXPECT_EQ(r.probeRect, Rect(10, 20, 32, 32)) << "a sprite square at dest";
        EXPECT_EQ(r.view.drawFloor, 7);
        EXPECT_EQ(r.view.floorViewMode, 1);
    }
    const std::vector<std::string> warnings = takeWarnings();
    // Four draws were made, and just the watched item's draw in the map pool may warn.
    ASSERT_EQ(warnings.size(), 1u);
    // A search from position 0 that must return 0 is a test for the start of the line. The parts
    // after it are looked for separately.
    EXPECT_EQ(warnings[0].rfind("[MAP-DRAW-ORDER-ARMED] why=CANDRAW_OR_HIDDEN frameId=0 appearanceId=2187 "
                                "worldPos=32351,32234,7 tileZ=7 drawFloorZ=7 tileZEqualsDrawFloorZ=true", 0),
              0u)
        << warnings[0];
    // The source and destination rectangles are empty because the draw stopped before it worked
    // them out. The covered square is one less in x and y and one more in z: (32351, 32234, 7)
    // becomes (32350, 32233, 8).
    EXPECT_NE(warnings[0].find("floorViewMode=FADE fadeBreakZ=-1 tileBaseRect=10,20,32,32 empty=0 dest=(10,20) "
                               "src=0,0,-1,-1 empty=1 destRect=0,0,-1,-1 empty=1 projectedCoveredDown=32350,32233,8"),
              std::string::npos)
        << warnings[0];
}
