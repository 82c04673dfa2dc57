// Tiles over types from the asset generator: stack placement by priority and
// the per-tile maximum, the flags word bit by bit, the creature range, the
// top-thing and floor queries, effects, selection, lying corpses, texts and
// timers with their foreground tasks, and the map's tile blocks.
#include <gtest/gtest.h>

#include <map>

#include "base/core/gameinfo.h"
#include "tilekit.h"
#include "world/gameconfig.h"
#include "world/map/mapviewbase.h"

using namespace tilekit;

namespace {

// Adds nothing to its base; it exists so that the tests run under their own suite name while the
// fixture's helpers and set-up come from TileWorld.
class TileTest : public TileWorld
{
};

// The labels of a stack, bottom first.
std::string order(const Tile& tile, const std::map<const Thing*, std::string>& names)
{
    std::string out;
    for (const auto& thing : tile.getThings()) {
        // Things are looked up by address, so two items of the same type stay apart. One that was
        // not registered prints as "?", which makes the compared string differ instead of hiding a
        // stranger in the stack.
        const auto it = names.find(thing.get());
        out += (out.empty() ? "" : " ") + (it == names.end() ? std::string("?") : it->second);
    }
    return out;
}

// A view that only keeps the foreground tiles.
class View : public MapViewBase
{
};

// The stand-in host, counting the foreground-tile calls, installed while it lives.
class CountingHost : public StandInWorldHost
{
public:
    // Takes the place of the host installed before it, so a test that creates one has to set its
    // view and widget again on this object.
    CountingHost() { setWorldHost(this); }
    // The host lives on the test's stack, so the global pointer is cleared before the object goes;
    // otherwise later calls would reach a dead object.
    ~CountingHost() override { setWorldHost(nullptr); }
    void addForegroundTile(const TilePtr& tile) override
    {
        ++adds;
        // The call is counted and then still forwarded, so a test can compare the number of calls
        // with what the view really holds.
        StandInWorldHost::addForegroundTile(tile);
    }
    void removeForegroundTile(const TilePtr& tile) override
    {
        ++removes;
        StandInWorldHost::removeForegroundTile(tile);
    }
    int adds = 0, removes = 0;
};

} // namespace

// Each case builds one tile step by step and compares the whole stack as a string, then checks
// that the tile's and the things' own ideas of the indexes agree.
TEST_F(TileTest, StackPlacementByPriority)
{
    struct Step
    {
        std::string name; // G ground, B border, O on-bottom, T on-top, C creature, I item
        // -1 and 255 place by priority, -2 does the same but puts items above their equals, and
        // any other value is a plain index, cut to the end of the stack when it is too large.
        int stackPos;
    };
    struct Case
    {
        const char* what;
        uint16_t clientVersion;
        std::vector<Step> steps;
        std::string expected;
    };
    // The first row traced: after G, B and I1 the creature goes between border and item, giving G
    // B C1 I1. I2 then lands below its equal I1, which gives G B C1 I2 I1.
    const Case cases[] = {
        {"priority placement", 1098, {{"G", -1}, {"B", -1}, {"I1", -1}, {"C1", -1}, {"I2", -1}}, "G B C1 I2 I1"},
        {"bottom and top above their equals", 1098,
         {{"I1", -1}, {"T1", -1}, {"O1", -1}, {"T2", -1}, {"O2", -1}, {"G", -1}}, "G O1 O2 T1 T2 I1"},
        {"creatures below their equals before 854", 853, {{"G", -1}, {"C1", -1}, {"C2", -1}}, "G C2 C1"},
        {"creatures above their equals from 854", 854, {{"G", -1}, {"C1", -1}, {"C2", -1}}, "G C1 C2"},
        {"255 places by priority", 1098, {{"G", 255}, {"I1", 255}, {"I2", 255}}, "G I2 I1"},
        {"-2 puts items above their equals", 1098, {{"G", -2}, {"I1", -2}, {"I2", -2}}, "G I1 I2"},
        {"an explicit index", 1098, {{"G", -1}, {"I1", -1}, {"I2", 1}}, "G I2 I1"},
        {"an explicit index past the end appends", 1098, {{"G", -1}, {"I1", -1}, {"B", 9}}, "G I1 B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before anything is added, because the version decides the order of creatures at the
        // moment they are placed: with 853 the second creature goes under the first, with 854 over
        // it.
        standInGameInfo().setClientVersion(c.clientVersion);
        auto tile = std::make_shared<Tile>(Position(100, 100, 7));
        std::map<const Thing*, std::string> names;
        for (const Step& step : c.steps) {
            ThingPtr thing;
            switch (step.name[0]) {
            case 'G': thing = item(Ground); break;
            case 'B': thing = item(Border); break;
            case 'O': thing = item(Bottom); break;
            case 'T': thing = item(Top); break;
            // The count of names so far gives each creature of a stack its own id. In the first
            // row three things are already registered, so C1 gets id 4.
            case 'C': thing = creature(uint32_t(names.size() + 1)); break;
            default: thing = item(Plain); break;
            }
            // The raw pointer stays valid after this step because the tile shares ownership of the
            // thing, and no row adds enough things for one to be pushed out.
            names[thing.get()] = step.name;
            tile->addThing(thing, step.stackPos);
        }
        EXPECT_EQ(order(*tile, names), c.expected);
        // The index is asked in both directions, from the thing and from the tile. An insertion
        // that shifts the stack but does not renumber the things above it would fail here.
        for (size_t i = 0; i < tile->getThings().size(); ++i) {
            const ThingPtr& thing = tile->getThings()[i];
            EXPECT_EQ(thing->getStackPos(), int(i)) << names[thing.get()];
            EXPECT_EQ(thing->getPosition(), Position(100, 100, 7)) << names[thing.get()];
            EXPECT_EQ(tile->getThingStackPos(thing), int(i));
        }
    }
}

TEST_F(TileTest, TheMaximumKeepsElevenThings)
{
    // The numbers below rest on this setting. With a maximum of 10 the stack may hold 11 things,
    // so another default would make the test meaningless rather than wrong.
    ASSERT_EQ(g_gameConfig.getTileMaxThings(), 10);
    auto tile = std::make_shared<Tile>(Position(100, 100, 7));
    listen(*tile);
    tile->addThing(item(Ground), -1);
    std::vector<ItemPtr> items;
    for (int i = 0; i < 10; ++i) {
        items.push_back(item(Plain));
        // Each newcomer goes to index 1, so the vector runs against the stack: at the end items[9]
        // stands at 1 and items[0] at 10.
        tile->addThing(items.back(), -1);
    }
    EXPECT_EQ(tile->getThingCount(), 11) << "an eleventh thing is accepted";
    EXPECT_EQ(takeEvents().size(), 11u);

    // Common items go below their equals: the newest lands at index 1 and
    // pushes the second oldest to index 10, the oldest to 11.
    const ItemPtr twelfth = item(Plain);
    tile->addThing(twelfth, -1);
    EXPECT_EQ(tile->getThingCount(), 11);
    EXPECT_EQ(tile->getThing(1), twelfth);
    EXPECT_EQ(tile->getThingStackPos(items[1]), -1) << "the thing at index 10 left";
    EXPECT_EQ(items[1]->getStackPos(), -1);
    EXPECT_EQ(tile->getThing(10), items[0]);
    // The removal is reported before the arrival, although the newcomer had to be placed first to
    // find out which thing is pushed out.
    const auto events = takeEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].event, "onRemoveThing");
    // The event holds its thing as a LuaObject, so the item's address is converted to that base
    // before the two are compared; the addresses need not be equal without the cast.
    EXPECT_EQ(events[0].thing.get(), static_cast<LuaObject*>(items[1].get()));
    EXPECT_EQ(events[1].event, "onAddThing");
    EXPECT_EQ(events[1].thing.get(), static_cast<LuaObject*>(twelfth.get()));
    for (int i = 0; i < tile->getThingCount(); ++i)
        EXPECT_EQ(tile->getThing(i)->getStackPos(), i);
}

// The counterpart of the previous test: here the thing that ends up at the index to be emptied is
// the newcomer itself, so the tile must look as if nothing had been tried.
TEST_F(TileTest, ANewcomerAtTheMaximumIndexIsDroppedWithoutAnEvent)
{
    auto tile = std::make_shared<Tile>(Position(100, 100, 7));
    listen(*tile);
    tile->addThing(item(Ground), -1);
    // The borders rank below common items, so the ground takes index 0, the nine borders 1 to 9,
    // and the one common item is left with index 10, the last one allowed.
    for (int i = 0; i < 9; ++i)
        tile->addThing(item(Border), -1);
    const ItemPtr old = item(Plain);
    tile->addThing(old, -1);
    ASSERT_EQ(tile->getThingCount(), 11);
    const uint32_t flags = tile->getFlags();
    // Empties the log of the set-up's arrivals, so that the later check for no events speaks only
    // of the dropped item.
    takeEvents();

    // Below its equal, the new item lands at index 10 and would be the one
    // removed: it never arrives.
    const auto dropped = std::make_shared<Logged<Item>>();
    // A lamp is used because it would bring a light bit that nothing else on this tile has, so a
    // flag recorded too early shows up in the comparison.
    dropped->setId(Lamp);
    tile->addThing(dropped, -1);
    EXPECT_EQ(tile->getThingCount(), 11);
    EXPECT_EQ(tile->getThing(10), old) << "the old item is kept";
    EXPECT_EQ(tile->getThingStackPos(dropped), -1);
    EXPECT_EQ(dropped->getPosition(), Position()) << "no position: it never stood here";
    EXPECT_TRUE(takeEvents().empty()) << "no event for a thing that never arrived";
    EXPECT_EQ(tile->getFlags(), flags) << "its light is not recorded";
    for (int i = 0; i < tile->getThingCount(); ++i)
        EXPECT_EQ(tile->getThing(i)->getStackPos(), i);
}

// Each row is checked twice, once as the flags grow with each addition and once after a rebuild
// from the finished stack. The two ways have to give the same word.
TEST_F(TileTest, FlagsBitByBit)
{
    // What a thing larger than one square in both directions sets. A thing that is only tall or
    // only wide sets the first bit and its own, as the rows for these show.
    constexpr uint32_t Size2x2 = TileNotSingleDimension | TileHasTallThings | TileHasWideThings;
    struct Case
    {
        const char* what;
        std::vector<uint16_t> items; // 0: a creature
        uint32_t flags;
        bool feature81 = false;
    };
    // An elevated thing does not set TileElevated by itself; the bit comes with the next thing
    // after it. So {Elevated} lacks it, and {Elevated, Plain} has it.
    const Case cases[] = {
        {"ground", {Ground}, 0},
        {"full ground", {FullGround}, TileFullGround},
        {"one-square border", {Border}, TileHasGroundBorder},
        {"large border", {LargeBorder}, TileHasLargeGroundBorder | Size2x2 | TileHasLargeItem},
        {"bottom hooking south, blocking", {Bottom}, TileHasBottomItem | TileHookSouth | TileBlockProjectile},
        {"bottom hooking east", {BottomEast}, TileHasBottomItem | TileHookEast},
        {"top", {Top}, TileHasTopItem},
        {"common", {Plain}, TileHasCommonItem},
        {"elevated", {Elevated}, TileHasCommonItem | TileNotSingleDimension},
        {"after an elevated thing", {Elevated, Plain}, TileHasCommonItem | TileNotSingleDimension | TileElevated},
        {"wall", {Wall}, TileHasCommonItem | TileNotWalkable | TileNotPathable | TileBlockProjectile},
        {"lying corpse", {Corpse}, TileHasCommonItem | TileCorpseLying | Size2x2 | TileHasLargeItem},
        {"lying corpse with feature 81", {Corpse}, TileHasCommonItem | Size2x2 | TileHasLargeItem, true},
        {"light", {Lamp}, TileHasCommonItem | TileHasLight},
        {"displacement", {Displaced}, TileHasCommonItem | TileHasDisplacement | TileNotSingleDimension},
        {"ignore look", {Ghost}, TileHasCommonItem | TileIgnoreLook},
        {"three by three", {Huge}, TileHasCommonItem | Size2x2 | TileHasTallThings2 | TileHasWideThings2 | TileHasLargeItem},
        {"tall", {Tall}, TileHasCommonItem | TileNotSingleDimension | TileHasTallThings},
        {"wide", {Wide}, TileHasCommonItem | TileNotSingleDimension | TileHasWideThings},
        {"creature", {0}, TileHasCreature},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written for each row and before the things are added, since the corpse bit is decided on
        // arrival. The one row that turns the feature on therefore does not leak into the next.
        standInGameInfo().setFeature(81, c.feature81);
        auto tile = std::make_shared<Tile>(Position(100, 100, 7));
        // The explicit index at the end of the stack keeps the written order; by priority a later
        // common item would go below an earlier one.
        for (uint16_t id : c.items)
            tile->addThing(id ? ThingPtr(item(id)) : ThingPtr(creature(1)), tile->getThingCount());
        EXPECT_EQ(tile->getFlags(), c.flags) << std::hex << tile->getFlags();
        // A rebuild that did not start from 0 could hide a stale bit, and one that skipped a thing
        // would lose a bit; equality with the same expected word excludes both.
        tile->recalculateFlags();
        EXPECT_EQ(tile->getFlags(), c.flags) << "rebuilt from 0 the same" << std::hex << tile->getFlags();
    }
    standInGameInfo().setFeature(81, false);

    // Effects add only light and displacement; nothing else of theirs.
    auto tile = std::make_shared<Tile>(Position(100, 100, 7));
    tile->addThing(effect(LargeEffect), -1);
    EXPECT_EQ(tile->getFlags(), 0u) << "an effect's size is not recorded";
    EXPECT_TRUE(tile->hasEffects());
    // Effects are kept apart from the stack, so a tile can have an effect and still count no
    // things.
    EXPECT_EQ(tile->getThingCount(), 0);
}

TEST_F(TileTest, RecalculationRebuildsTheCreatureRangeAndCountFromTheStack)
{
    // An empty stack.
    auto empty = std::make_shared<Tile>(Position(100, 100, 7));
    // With nothing to walk over, the range has to come out as -1 and -1, not as 0, which would be
    // a valid index.
    empty->recalculateFlags();
    EXPECT_EQ(empty->getFlags(), 0u);
    EXPECT_EQ(empty->getFirstCreaturePos(), -1);
    EXPECT_EQ(empty->getLastCreaturePos(), -1);

    // Creatures at 1 and 3 among items.
    auto tile = std::make_shared<Tile>(Position(100, 100, 7));
    // The explicit indexes are needed to get an item between the two creatures; placement by
    // priority would put the creatures next to each other.
    tile->addThing(item(Ground), 0);
    tile->addThing(creature(1), 1);
    tile->addThing(item(Plain), 2);
    tile->addThing(creature(2), 3);
    tile->addThing(item(Elevated), 4);
    EXPECT_EQ(tile->getFirstCreaturePos(), 1);
    EXPECT_EQ(tile->getLastCreaturePos(), 3);
    tile->recalculateFlags();
    EXPECT_EQ(tile->getFirstCreaturePos(), 1);
    EXPECT_EQ(tile->getLastCreaturePos(), 3);
    EXPECT_EQ(tile->getElevatedThingCount(), 1) << "not doubled by the rebuild";
    ASSERT_EQ(tile->getCreatures().size(), 2u);
    // This list runs from the bottom up, while appendCreatures below runs from the top down;
    // callers that depend on the order must not swap the two.
    EXPECT_EQ(tile->getCreatures()[0], tile->getThing(1));
    std::vector<CreaturePtr> appended;
    tile->appendCreatures(appended);
    ASSERT_EQ(appended.size(), 2u);
    EXPECT_EQ(appended[0], tile->getThing(3)) << "the last stack position first";

    // An item inserted below the creatures moves the range up.
    tile->addThing(item(Border), 1);
    // The insertion at 1 pushes both creatures up by one, so the range goes from 1..3 to 2..4
    // without a call to recalculateFlags.
    EXPECT_EQ(tile->getFirstCreaturePos(), 2);
    EXPECT_EQ(tile->getLastCreaturePos(), 4);

    // A creature only walking over adds its bits but no range, and the
    // rebuild forgets it.
    auto walked = std::make_shared<Tile>(Position(100, 100, 7));
    walked->addThing(item(Ground), -1);
    const auto walker = creature(9);
    // The walker goes to a separate list and not into the stack, so it can set the creature bit
    // while there is no index to put into the range.
    walked->addWalkingCreature(walker);
    EXPECT_TRUE(walked->hasCreatures());
    EXPECT_EQ(walked->getFirstCreaturePos(), -1);
    walked->recalculateFlags();
    EXPECT_EQ(walked->getFlags(), 0u);
    EXPECT_EQ(walked->getFirstCreaturePos(), -1);
    EXPECT_EQ(walked->getLastCreaturePos(), -1);
    // The rebuild cleared the flags but not the list, so this is a second entry for the same
    // creature. Removing it once takes 2 entries down to 1, which shows that duplicates are kept
    // and removed one at a time.
    walked->addWalkingCreature(walker);
    walked->removeWalkingCreature(walker);
    EXPECT_EQ(walked->getWalkingCreatures().size(), 1u) << "one entry removed";
    walked->removeWalkingCreature(creature(10));
    EXPECT_EQ(walked->getWalkingCreatures().size(), 1u) << "an absent creature changes nothing";
}

// The conversion hands out a share in the tile's ownership, which is possible only for a tile that
// a shared_ptr already owns.
TEST_F(TileTest, AsLuaObjectNeedsAnOwner)
{
    auto tile = std::make_shared<Tile>(Position(1, 2, 7));
    const long before = tile.use_count();
    // The returned pointer is kept in a local so that its share is still counted when use_count is
    // read; it points to the same object and makes no copy.
    const LuaObjectPtr object = tile->asLuaObject();
    EXPECT_EQ(object.get(), static_cast<LuaObject*>(tile.get()));
    EXPECT_EQ(tile.use_count(), before + 1);
    EXPECT_TRUE(tile->isTile());
    EXPECT_FALSE(tile->isThing());
    EXPECT_FALSE(item(Plain)->isTile());

    // A tile on the stack has no control block to share, so asking for an owning pointer throws
    // instead of returning one that would later delete a local variable.
    Tile unowned(Position(1, 2, 7));
    EXPECT_THROW(unowned.asLuaObject(), std::bad_weak_ptr);
}

// Covers what a removal has to undo, and that a refused removal leaves flags and event log as they
// were.
TEST_F(TileTest, RemovalRebuildsAndReportsOnce)
{
    auto tile = std::make_shared<Tile>(Position(100, 100, 7));
    listen(*tile);
    const ItemPtr ground = item(Ground), elevated = item(Elevated), second = item(Elevated), lamp = item(Lamp);
    // Each pointer is wrapped as a ThingPtr because the braced list needs a single element type.
    for (const auto& thing : {ThingPtr(ground), ThingPtr(elevated), ThingPtr(second), ThingPtr(lamp)})
        tile->addThing(thing, -1);
    takeEvents();
    // Two elevated things of 8 each give 16. Removing one leaves 8, removing both leaves 0, and
    // hasElevation compares with the number of such things, not with this height.
    EXPECT_EQ(tile->getElevation(), 16);
    EXPECT_TRUE(tile->hasElevation(2));
    EXPECT_TRUE(tile->hasFlag(TileElevated));

    EXPECT_TRUE(tile->removeThing(second));
    EXPECT_EQ(tile->getElevation(), 8) << "recomputed over what is left";
    EXPECT_TRUE(tile->hasElevation(1));
    EXPECT_FALSE(tile->hasElevation(2));
    EXPECT_TRUE(tile->removeThing(elevated));
    EXPECT_TRUE(tile->hasElevation(0));
    EXPECT_FALSE(tile->hasElevation(1));
    EXPECT_EQ(tile->getElevation(), 0);
    EXPECT_FALSE(tile->hasFlag(TileElevated)) << "the lamp no longer follows an elevated thing";
    EXPECT_EQ(elevated->getStackPos(), -1);

    EXPECT_FALSE(tile->removeThing(second)) << "no longer there";
    // A null thing is a plain refusal, so a caller may pass on the result of a lookup that found
    // nothing.
    EXPECT_FALSE(tile->removeThing(nullptr));
    // Taken again here because the two removals above changed the flags; the comparison is about
    // the refused calls only.
    const uint32_t flags = tile->getFlags();
    EXPECT_FALSE(tile->removeThing(effect(SmallEffect))) << "an effect that is not on the tile";
    EXPECT_EQ(tile->getFlags(), flags);
    // Five removals were asked for and two succeeded, so exactly two events are expected: the
    // repeated, the null and the effect call must stay silent.
    const auto events = takeEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].event, "onRemoveThing");
    EXPECT_EQ(events[0].thing.get(), static_cast<LuaObject*>(second.get()));

    // The callback switch of the game silences both events.
    standInWorldHost().tileThingLuaCallback = false;
    tile->addThing(item(Plain), -1);
    tile->removeThing(lamp);
    EXPECT_TRUE(takeEvents().empty());
}

TEST_F(TileTest, ElevationIsCappedByTheConfiguredMaximum)
{
    auto tile = std::make_shared<Tile>(Position(100, 100, 7));
    for (int i = 0; i < 4; ++i)
        tile->addThing(item(Elevated), -1);
    // The count stays exact while the height is cut: 4 times 8 would be 32, but the height answers
    // 24. The two must not be derived from each other.
    EXPECT_EQ(tile->getElevatedThingCount(), 4);
    EXPECT_EQ(tile->getElevation(), 24) << "four of 8 capped at the default 24";
}

TEST_F(TileTest, CleanRemovesEveryThingWithItsEvent)
{
    auto tile = std::make_shared<Tile>(Position(100, 100, 7));
    listen(*tile);
    tile->addThing(item(Ground), -1);
    tile->addThing(creature(3), -1);
    tile->addThing(item(Plain), -1);
    // Goes to the effects and not into the stack, which is why it is not among the three events
    // counted after the clean.
    tile->addThing(effect(SmallEffect), -1);
    tile->setFill(Color::red);
    takeEvents();
    // Clearing concerns the stack and what is derived from it; effects and fill are separate
    // state, and a caller that wants them gone has to remove them itself.
    tile->clean();
    EXPECT_TRUE(tile->isEmpty());
    EXPECT_EQ(tile->getFlags(), 0u);
    EXPECT_EQ(tile->getFirstCreaturePos(), -1);
    EXPECT_EQ(takeEvents().size(), 3u);
    EXPECT_TRUE(tile->hasEffects()) << "effects stay";
    EXPECT_EQ(tile->getFill(), Color::red) << "the fill stays";
}

TEST_F(TileTest, CleanLeavesTheSameTileWithOrWithoutHandlers)
{
    // With a handler listening or a creature on the stack the things leave
    // one by one; otherwise all at once. Both end the same.
    struct Case
    {
        bool listened, withCreature;
    };
    // The plain tile runs first, then one reason at a time for the slower way. A difference
    // between the ways would show as one failing case among the three.
    for (const Case c : {Case{false, false}, {true, false}, {false, true}}) {
        auto tile = std::make_shared<Tile>(Position(100, 100, 7));
        if (c.listened)
            listen(*tile);
        std::vector<ThingPtr> things{item(Ground), item(Elevated), item(Lamp), item(Plain)};
        if (c.withCreature)
            things.push_back(creature(3));
        for (const ThingPtr& thing : things)
            tile->addThing(thing, -1);
        // Gives the clean a selection and a tint to undo, on top of flags and elevation.
        tile->select(TileSelectAny);
        // A shared pointer of its own keeps the thing alive after the tile lets go of it, so its
        // mark can still be read.
        const ThingPtr selected = tile->getSelectedThing();
        // These two asserts make sure there is something to reset; without them the checks for
        // zero and no selection could pass on a tile that never had either.
        ASSERT_TRUE(selected && selected->isMarked());
        ASSERT_GT(tile->getElevation(), 0);
        takeEvents();
        tile->clean();
        EXPECT_TRUE(tile->isEmpty());
        EXPECT_EQ(tile->getFlags(), 0u);
        EXPECT_EQ(tile->getElevation(), 0);
        EXPECT_EQ(tile->getElevatedThingCount(), 0);
        EXPECT_FALSE(tile->getSelectedThing());
        EXPECT_FALSE(selected->isMarked()) << "the mark goes with it";
        // The listened case has four things and so expects four events. The creature case also
        // removes one by one, but nobody listens, so its log stays empty.
        EXPECT_EQ(takeEvents().size(), c.listened ? things.size() : 0u);
        // Keeps the callback from staying on for the creature case, which has to run without
        // handlers. The listened case itself follows a switch-off and still expects its events, so
        // it relies on listen() to turn the callback on.
        standInWorldHost().tileThingLuaCallback = false;
    }
}

// One table holds the answers of six queries for the same stack, because they differ just in what
// they skip and where they fall back.
TEST_F(TileTest, TopThingQueries)
{
    // Stacks written bottom first (appended as given); 'C' a monster, 'L'
    // the local player; the answers are stack indexes, -1 for none.
    struct Case
    {
        std::vector<int> stack;
        int top, look, use, creature, move, multiUse;
    };
    // Placeholders among the type ids in the stacks, so neither may equal the id of a type used in
    // a row.
    constexpr int C = 1, L = 2;
    // The local player gives way to others but is not ignored: in {Ground, L, C} the top creature
    // is at 2, while in {Ground, L} it is the player at 1. Looking skips the ghost: in {Ground,
    // Ghost, C, Lever} the answer is 2.
    const Case cases[] = {
        {{}, -1, -1, -1, -1, -1, -1},
        {{Ground, Border, Bottom, Top}, 3, 0, 3, -1, 0, 1},
        {{Ground, Splash, Plain}, 1, 1, 2, -1, 1, 0},
        {{Ground, Boulder, Plain}, 1, 1, 1, -1, 0, 1},
        {{Ground, Ghost, C, Lever}, 1, 2, 1, 2, 1, 2},
        {{Ground, Lever, Plain}, 1, 1, 1, -1, 1, 1},
        {{Ground, Splash}, 1, 1, 0, -1, 1, 0},
        {{C}, 0, 0, 0, 0, 0, 0},
        {{Ground, L, C}, 2, 1, 0, 2, 1, 2},
        {{Ground, L}, 1, 1, 0, 1, 1, 1},
        {{Ground, Top, Ghost}, 2, 0, 2, -1, 2, 2},
    };
    for (const Case& c : cases) {
        auto tile = std::make_shared<Tile>(Position(100, 100, 7));
        std::string label;
        for (int id : c.stack) {
            // The player row differs from the monster row by class, not just by id, since the
            // queries tell the local player apart. The casts give the branches a common type.
            ThingPtr thing = id == C ? ThingPtr(creature(7)) : id == L ? ThingPtr(creature<LocalPlayer>(8)) : ThingPtr(item(uint16_t(id)));
            tile->addThing(thing, tile->getThingCount());
            label += std::to_string(id) + " ";
        }
        SCOPED_TRACE(label);
        // Turns a null answer into -1 so it can stand in the table. A thing that is not on the
        // stack would read as -1 as well, because that is what getThingStackPos gives for it.
        const auto index = [&](const ThingPtr& thing) { return thing ? tile->getThingStackPos(thing) : -1; };
        EXPECT_EQ(index(tile->getTopThing()), c.top);
        EXPECT_EQ(index(tile->getTopLookThing()), c.look);
        EXPECT_EQ(index(tile->getTopUseThing()), c.use);
        EXPECT_EQ(index(tile->getTopCreature()), c.creature);
        EXPECT_EQ(index(tile->getTopMoveThing()), c.move);
        EXPECT_EQ(index(tile->getTopMultiUseThing()), c.multiUse);
    }

    // A creature walking over: the top creature when none stands here.
    auto tile = std::make_shared<Tile>(Position(100, 100, 7));
    tile->addThing(item(Ground), -1);
    const auto walker = creature(5);
    // A walker counts only as a fallback: once a creature stands in the stack, the same query
    // answers with that one, though the walker is still listed.
    tile->addWalkingCreature(walker);
    EXPECT_EQ(tile->getTopCreature(), walker);
    const auto standing = creature(6);
    tile->addThing(standing, -1);
    EXPECT_EQ(tile->getTopCreature(), standing);
}

TEST_F(TileTest, GroundClickAndFloorQueries)
{
    struct Case
    {
        std::vector<uint16_t> stack;
        bool clickable, limitsView, limitsFreeView;
        // 255 means that nothing on the stack has a colour. Otherwise the topmost thing with one
        // decides: {Ground, Border, Plain} passes over the plain item and takes 20 from the
        // border, not 10 from the ground.
        uint8_t minimapColor;
        // 100 is the answer whenever the bottom thing is not a ground, so it does not by itself
        // tell that a ground is there.
        int groundSpeed;
        bool largeGround;
    };
    // {Ghost, Ground} shows that position matters: the ground lies at index 1, so the speed stays
    // 100 and the tile is not clickable, yet its colour 10 is still found.
    const Case cases[] = {
        {{}, false, false, false, 255, 100, false},
        {{Ground}, true, true, true, 10, 150, false},
        {{Plain}, false, false, false, 255, 100, false},
        {{GhostGround, Plain}, false, true, true, 255, 100, false},
        {{Ground, Ghost}, true, true, true, 10, 150, false},
        {{Ghost, Ground}, false, false, false, 10, 100, false},
        {{Bottom}, true, true, true, 255, 100, false},
        {{BottomEast}, true, false, true, 30, 100, false},
        {{Awning}, true, false, false, 255, 100, false},
        {{Awning, Ground}, true, true, true, 10, 100, false},
        {{Top}, false, false, false, 40, 100, false},
        {{Ground, Border, Plain}, true, true, true, 20, 150, false},
        {{Ground, BottomEast, Top}, true, true, true, 40, 150, false},
        {{BigGround}, true, true, true, 255, 100, true},
        {{Ground, LargeBorder}, true, true, true, 10, 150, true},
    };
    for (const Case& c : cases) {
        auto tile = std::make_shared<Tile>(Position(100, 100, 7));
        std::string label;
        for (uint16_t id : c.stack) {
            tile->addThing(item(id), tile->getThingCount());
            label += std::to_string(id) + " ";
        }
        SCOPED_TRACE(label);
        EXPECT_EQ(tile->isClickable(), c.clickable);
        // The argument asks for the free view, and the two answers can differ: a lone BottomEast
        // does not limit the normal view but does limit the free one.
        EXPECT_EQ(tile->limitsFloorsView(false), c.limitsView);
        EXPECT_EQ(tile->limitsFloorsView(true), c.limitsFreeView);
        EXPECT_EQ(int(tile->getMinimapColorByte()), int(c.minimapColor));
        EXPECT_EQ(tile->getGroundSpeed(), c.groundSpeed);
        EXPECT_EQ(tile->hasLargeGround(), c.largeGround);
    }

    auto tile = tileWith({item(Ground), creature(1)});
    EXPECT_EQ(int(tile->getMinimapColorByte()), 10) << "creatures are skipped";
    EXPECT_FALSE(tileWith({item(Ground)})->hasFloorChange());
    EXPECT_TRUE(tileWith({item(Stairs)})->hasFloorChange());
    EXPECT_TRUE(tileWith({item(FullGround)})->isFullyOpaque());
    EXPECT_FALSE(tileWith({item(Ground)})->isFullyOpaque()) << "a type not built as opaque";
    EXPECT_FALSE(tileWith({item(Bottom)})->isLookPossible());
    EXPECT_FALSE(tileWith({item(Wall)})->isPathable());
    EXPECT_EQ(tileWith({item(Ground), item(Plain)})->getItems().size(), 2u);
    EXPECT_TRUE(tileWith({item(Ground)})->getGround());
    EXPECT_FALSE(tileWith({item(Plain)})->getGround());
    // Nothing on the stack and no effects means nothing to draw; the next check shows that a
    // single effect is enough even with an empty stack.
    EXPECT_FALSE(std::make_shared<Tile>(Position(1, 1, 7))->isDrawable());
    EXPECT_TRUE(tileWith({effect(SmallEffect)})->isDrawable());
}

TEST_F(TileTest, Walkability)
{
    struct Case
    {
        const char* what;
        std::vector<uint16_t> items;
        int creature; // 0 none, 1 monster, 2 passable monster, 3 invisible monster, 4 invisible player
        bool walkable, ignoringCreatures, blocking;
    };
    // Walking and blocking are separate answers. An invisible monster can be walked through and
    // still counts as blocking, while an invisible player stops the walk. No creature makes a tile
    // without ground walkable.
    const Case cases[] = {
        {"empty", {}, 0, false, false, false},
        {"ground", {Ground}, 0, true, true, false},
        {"no ground", {Plain}, 0, false, false, false},
        {"a wall", {Ground, Wall}, 0, false, false, false},
        {"a monster", {Ground}, 1, false, true, true},
        {"a passable monster", {Ground}, 2, true, true, false},
        {"an invisible monster", {Ground}, 3, true, true, true},
        {"an invisible player", {Ground}, 4, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto tile = std::make_shared<Tile>(Position(100, 100, 7));
        for (uint16_t id : c.items)
            tile->addThing(item(id), -1);
        if (c.creature) {
            CreaturePtr who = c.creature == 4 ? CreaturePtr(creature<Player>(1)) : CreaturePtr(creature(1));
            // Set explicitly for each creature, so the rows other than 2 do not depend on the
            // default of a new one.
            who->setPassable(c.creature == 2);
            // Covers both invisible rows, 3 and 4. It is done before the creature is put on the
            // tile, so the tile never sees it in its earlier state.
            if (c.creature >= 3)
                makeInvisible(who);
            tile->addThing(who, -1);
        }
        EXPECT_EQ(tile->isWalkable(false), c.walkable);
        EXPECT_EQ(tile->isWalkable(true), c.ignoringCreatures);
        EXPECT_EQ(tile->hasBlockingCreature(), c.blocking);
    }
    // The same ground with a creature on it, but of the local player's class, which the blocking
    // test leaves out.
    const auto player = creature<LocalPlayer>(1);
    EXPECT_FALSE(tileWith({item(Ground), player})->hasBlockingCreature()) << "the player never blocks itself";
}

TEST_F(TileTest, EffectsOrderAndThinning)
{
    auto tile = std::make_shared<Tile>(Position(100, 100, 7));
    // Reads the ids in the order in which the tile keeps its effects, so one comparison covers
    // both order and number.
    const auto ids = [&] {
        std::vector<uint16_t> out;
        for (const auto& e : tile->getEffects())
            out.push_back(e->getId());
        return out;
    };

    // Thinning off: only equal ids wait for each other.
    standInWorldHost().forcedEffectOptimization = false;
    const EffectPtr first = effect(SmallEffect);
    tile->addThing(first, -1);
    tile->addThing(effect(4), -1);
    tile->addThing(effect(TopEffect), -1);
    tile->addThing(effect(5), -1);
    // Traced: the first effect stands alone, 4 goes in front of it, the top effect goes to the
    // end, and 5 goes to the front again.
    EXPECT_EQ(ids(), (std::vector<uint16_t>{5, 4, SmallEffect, TopEffect})) << "the front first, top effects last";
    EXPECT_EQ(first->getPosition(), tile->getPosition());
    EXPECT_EQ(tile->getEffect(4)->getId(), 4);
    EXPECT_FALSE(tile->getEffect(9));

    // The admission test: a one-phase effect waits 75 ms for an older one of its id.
    at(50);
    // Refused without an error: the caller is not told, and the only sign is that the number of
    // effects stays at four.
    tile->addThing(effect(SmallEffect), -1);
    EXPECT_EQ(ids().size(), 4u) << "the older one is only 50 ms in";
    // Now the older effect of this id is 100 ms in, past the 75 ms it asks for, so the newcomer
    // joins it instead of replacing it.
    at(100);
    tile->addThing(effect(SmallEffect), -1);
    EXPECT_EQ(ids().size(), 5u);

    // Thinning on: a larger newcomer hides the smaller effects, and every
    // other drawable effect is put to the test whatever its id.
    standInWorldHost().forcedEffectOptimization = true;
    // A fresh tile, so that the five effects placed above take no part in the thinning tests.
    auto thinned = std::make_shared<Tile>(Position(100, 100, 7));
    const EffectPtr small = effect(SmallEffect);
    thinned->addThing(small, -1);
    // The small effect was placed at 100 and is 100 ms in now, so the large one passes the waiting
    // test and only the hiding remains to be seen.
    at(200);
    const EffectPtr large = effect(LargeEffect);
    thinned->addThing(large, -1);
    EXPECT_FALSE(small->canDraw()) << "hidden under the larger one";
    EXPECT_TRUE(large->canDraw());
    ASSERT_EQ(thinned->getEffects().size(), 2u);
    // Id 6 is on the tile for the first time and would have been accepted with thinning off; here
    // it has to wait for the large effect although their ids differ.
    thinned->addThing(effect(6), -1);
    EXPECT_EQ(thinned->getEffects().size(), 2u) << "the large one is 0 ms in: the newcomer is dropped";
    at(300);
    thinned->addThing(effect(6), -1);
    EXPECT_EQ(thinned->getEffects().size(), 3u);

    // Removal by identity only.
    EXPECT_TRUE(thinned->removeThing(large));
    EXPECT_FALSE(thinned->removeThing(large));
    EXPECT_EQ(thinned->getEffects().size(), 2u);
}

TEST_F(TileTest, EffectsLeaveRealTilesAfterTheirDuration)
{
    const Position at0(200, 200, 7);
    g_map.addThing(item(Ground), at0);
    const EffectPtr e = effect(SmallEffect);
    // Goes through the map rather than to a bare tile, since the removal looks for the tile at the
    // effect's position on the map.
    g_map.addThing(e, at0);
    const TilePtr tile = g_map.getTile(at0);
    ASSERT_TRUE(tile);
    ASSERT_TRUE(tile->hasEffects());
    // One millisecond before the end of the 75 ms. Moving the clock does nothing by itself; the
    // poll is what runs events that have come due, so each step needs both.
    at(74);
    g_dispatcher.poll();
    EXPECT_TRUE(tile->hasEffects());
    at(75);
    g_dispatcher.poll();
    EXPECT_FALSE(tile->hasEffects()) << "its removal event took it off the map's tile";
}

TEST_F(TileTest, HangablesFollowTheWallHooksOfRealTiles)
{
    struct Case
    {
        uint16_t wall, hangable;
        int x;
    };
    const Case cases[] = {
        {Bottom, Hangable, 1},      // south hook, two patterns
        {BottomEast, Hangable, 0},  // east hook, fewer than three patterns
        {BottomEast, Hangable3, 2}, // east hook, three patterns
        {Ground, Hangable3, 0},     // no hook
    };
    // Each case gets a column of its own, so the hook of one wall cannot influence the next
    // hangable.
    int column = 300;
    for (const Case& c : cases) {
        // Packs both ids into one number for the failure message: a wall of id 5 and a hangable of
        // id 12 would print 5012.
        SCOPED_TRACE(c.wall * 1000 + c.hangable);
        const Position at0(column++, 300, 7);
        // The wall goes in first, so the tile already has its hook when the hangable arrives and
        // its pattern is read.
        g_map.addThing(item(c.wall), at0);
        const ItemPtr hung = item(c.hangable);
        g_map.addThing(hung, at0);
        EXPECT_EQ(hung->getXPattern(), c.x);
    }
}

TEST_F(TileTest, SelectionModes)
{
    // Filtered picks what a player means; any picks the first drawable common thing.
    auto tile = tileWith({item(Ground)});
    // Explicit indexes keep the ghost under the plain item; the two modes then have different
    // answers, 2 for filtered and 1 for any.
    tile->addThing(item(Ghost), 1);
    tile->addThing(item(Plain), 2);
    tile->select(TileSelectFiltered);
    EXPECT_EQ(tile->getSelectedThing(), tile->getThing(2)) << "ignore-look is skipped";
    EXPECT_TRUE(tile->getThing(2)->isMarked());
    tile->select(TileSelectAny);
    EXPECT_EQ(tile->getSelectedThing(), tile->getThing(1));
    EXPECT_TRUE(tile->getThing(1)->isMarked());
    EXPECT_FALSE(tile->getThing(2)->isMarked()) << "the previous pick loses its tint";
    // Ends the selection but does not leave the tile without a pick, so a selected thing does not
    // prove that the tile is selected; isSelected has to be asked for that.
    tile->unselect();
    EXPECT_FALSE(tile->isSelected());
    EXPECT_FALSE(tile->getThing(1)->isMarked());
    EXPECT_EQ(tile->getSelectedThing(), tile->getThing(2)) << "re-picked filtered, untinted";
    EXPECT_FALSE(tile->getThing(2)->isMarked());

    struct Case
    {
        const char* what;
        std::vector<uint16_t> stack;
        // The expected stack indexes for the two modes, -1 for no pick. Ground alone shows the
        // difference: filtered finds nothing, any falls back to index 0.
        int filtered, any;
    };
    const Case cases[] = {
        {"a fluid on the bottom", {Ground, BottomEast}, -1, 1},
        {"a bottom thing", {Ground, Bottom}, 1, 1},
        {"a top thing with lens help", {Ground, Top}, 1, 1},
        {"ground only", {Ground}, -1, 0},
        {"a usable ignore-look thing", {Ground, Switch}, 1, 1},
        {"a light", {Ground, Lamp}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = std::make_shared<Tile>(Position(100, 100, 7));
        for (uint16_t id : c.stack)
            t->addThing(item(id), t->getThingCount());
        // Both modes run on the same tile one after the other, so the second also has to replace
        // the first pick and its tint.
        t->select(TileSelectFiltered);
        EXPECT_EQ(t->getSelectedThing() ? t->getThingStackPos(t->getSelectedThing()) : -1, c.filtered);
        t->select(TileSelectAny);
        EXPECT_EQ(t->getSelectedThing() ? t->getThingStackPos(t->getSelectedThing()) : -1, c.any);
        // Keeps getThing from being asked for index -1 should a row expect no pick in this mode.
        if (c.any >= 0) {
            EXPECT_TRUE(t->getThing(c.any)->isMarked());
        }
    }

    // A creature is picked first; the tint follows the pick as things come and go.
    auto withCreature = tileWith({item(Ground), item(Plain)});
    const auto monster = creature(4);
    // The selection is made before the creature arrives, so the later checks need the tile to pick
    // again on its own at each addition and removal.
    withCreature->select(TileSelectFiltered);
    withCreature->addThing(monster, -1);
    EXPECT_EQ(withCreature->getSelectedThing(), monster);
    EXPECT_TRUE(monster->isMarked());
    withCreature->removeThing(monster);
    EXPECT_FALSE(monster->isMarked()) << "a thing leaves white";
    // The plain item was pushed up to 2 by the creature and is back at 1. It has to regain the
    // tint, since the selection itself never ended.
    EXPECT_TRUE(withCreature->getThing(1)->isMarked());
}

TEST_F(TileTest, ALyingCorpseCoversItsNorthWestNeighbours)
{
    const Position centre(500, 500, 7);
    // The nine tiles are created before the corpse is laid, because only neighbours that exist on
    // the map can be covered.
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            g_map.addThing(item(Ground), centre.translated(dx, dy));
    const TilePtr tile = g_map.getTile(centre);
    const ItemPtr corpse = item(Corpse);
    g_map.addThing(corpse, centre);
    tile->updateLargeThingNeighbours();

    // The vectors are compared element by element, so the order counts too: the western column
    // from north to south, then the northern neighbour.
    const std::vector<TilePtr> expected = {g_map.getTile(centre.translated(-1, -1)), g_map.getTile(centre.translated(-1, 0)),
                                           g_map.getTile(centre.translated(0, -1))};
    EXPECT_EQ(tile->getCoveredNeighbours(), expected);
    // A covered neighbour no longer draws its own creatures, while the corpse's tile and the ones
    // to the east and south-west keep theirs.
    for (const auto& neighbour : expected)
        EXPECT_FALSE(neighbour->drawsOwnCreatures());
    EXPECT_TRUE(tile->drawsOwnCreatures());
    EXPECT_TRUE(g_map.getTile(centre.translated(1, 0))->drawsOwnCreatures());
    EXPECT_TRUE(g_map.getTile(centre.translated(-1, 1))->drawsOwnCreatures());

    // A rebuild after the corpse left gives every tile its creatures back.
    g_map.removeThing(corpse);
    // All nine are rebuilt, not just the centre, so the check does not depend on which tile's
    // rebuild gives a neighbour its creatures back.
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            g_map.getTile(centre.translated(dx, dy))->updateLargeThingNeighbours();
    EXPECT_TRUE(tile->getCoveredNeighbours().empty());
    for (const auto& neighbour : expected)
        EXPECT_TRUE(neighbour->drawsOwnCreatures());

    // With feature 81 a corpse covers nothing.
    standInGameInfo().setFeature(81, true);
    // The feature is set before this corpse arrives, so the lying bit is never recorded on the
    // tile and the rebuild finds nothing that covers.
    g_map.addThing(item(Corpse), centre);
    tile->updateLargeThingNeighbours();
    EXPECT_TRUE(tile->getCoveredNeighbours().empty());
    standInGameInfo().setFeature(81, false);
}

// Time is moved by hand and tasks run only in a poll, so each deadline can be checked just before
// and exactly at its moment.
TEST_F(TileTest, TimersTextsAndTheirForegroundTasks)
{
    auto view = std::make_shared<View>();
    standInWorldHost().mapView = view;
    standInWorldHost().mapWidget = std::make_shared<UIWidget>();
    // The delay in milliseconds for the foreground tasks; the times further down, such as 10000
    // and 10050, are built on it.
    standInWorldHost().serverBeat = 50;
    auto tile = std::make_shared<Tile>(Position(100, 100, 7));
    EXPECT_EQ(tile->getTimer(), 0);
    EXPECT_EQ(tile->getText(), "");

    at(1000);
    // Ends at 1000 + 5000 = 6000, so 2500 are left at 3500. Past the end the answer stays 0 and
    // does not turn negative.
    tile->setTimer(5000, Color::red);
    EXPECT_EQ(tile->getTimer(), 5000);
    at(3500);
    EXPECT_EQ(tile->getTimer(), 2500);
    at(6000);
    EXPECT_EQ(tile->getTimer(), 0) << "at its end";
    at(9000);
    EXPECT_EQ(tile->getTimer(), 0);

    // The limit itself is still accepted; one millisecond more is refused, and the timer set here
    // must survive that.
    tile->setTimer(300000, Color::red);
    EXPECT_EQ(tile->getTimer(), 300000);
    takeErrors();
    std::vector<std::string> warnings;
    // The hook writes into a local vector by reference, so it has to be taken off again before the
    // test ends. The poll comes before that, to let a queued message through.
    g_logger.setOnLog([&](Fw::LogLevel level, std::string_view text, int64_t) {
        if (level == Fw::LogWarning)
            warnings.emplace_back(text);
    });
    tile->setTimer(300001, Color::red);
    g_dispatcher.poll();
    g_logger.setOnLog(nullptr);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "Max tile timer value is 300000 (300s)!");
    EXPECT_EQ(tile->getTimer(), 300000) << "refused: nothing changed";

    // The foreground add waits for the server beat: once for the text
    // however often it is set, once more for the timer; the view holds the
    // tile once.
    g_dispatcher.poll();
    CountingHost host;
    host.mapView = view;
    host.mapWidget = standInWorldHost().mapWidget;
    view->clearForegroundTiles();
    auto shown = std::make_shared<Tile>(Position(102, 100, 7));
    at(10000);
    shown->setText("hello", Color::green);
    // The second text replaces the first but finds a task already waiting, so at 10050 there is
    // one call and not two.
    shown->setText("again", Color::green);
    EXPECT_EQ(shown->getText(), "again") << "answered at once";
    at(10049);
    g_dispatcher.poll();
    EXPECT_EQ(host.adds, 0) << "not before the beat";
    EXPECT_TRUE(view->getForegroundTiles().empty());
    at(10050);
    g_dispatcher.poll();
    EXPECT_EQ(host.adds, 1);
    EXPECT_EQ(view->getForegroundTiles(), std::vector<TilePtr>{shown});
    // Set at 10050, after the text's task has run, so its own task is due at 10100. The second
    // call replaces the duration and again adds no further task.
    shown->setTimer(1000, Color::red);
    shown->setTimer(2000, Color::red);
    at(10100);
    g_dispatcher.poll();
    EXPECT_EQ(host.adds, 2) << "the timer's own task";
    EXPECT_EQ(view->getForegroundTiles(), std::vector<TilePtr>{shown});

    // Cleaning leaves the view one beat later.
    shown->clean();
    g_dispatcher.poll();
    EXPECT_EQ(host.removes, 0);
    at(10150);
    g_dispatcher.poll();
    EXPECT_EQ(host.removes, 1);
    EXPECT_TRUE(view->getForegroundTiles().empty());
    EXPECT_EQ(shown->getText(), "again") << "the text stays with the tile";
    // 10050 + 2000 = 12050 is the end, and the clock stands at 10150, which leaves 1900. Cleaning
    // has not touched the timer.
    EXPECT_EQ(shown->getTimer(), 1900) << "the second timer from 10050";

    // Without a map widget, cleaning queues nothing.
    host.mapWidget = nullptr;
    // Put in by hand, because the earlier clean took the tile out. A removal queued against
    // expectation would now show up in the view as well as in the count.
    view->addForegroundTile(shown);
    shown->clean();
    at(20000);
    g_dispatcher.poll();
    EXPECT_EQ(host.removes, 1);
    EXPECT_EQ(view->getForegroundTiles().size(), 1u);
    view->clearForegroundTiles();

    // A refused first timer makes no text and queues nothing.
    auto refused = std::make_shared<Tile>(Position(101, 100, 7));
    refused->setTimer(400000, Color::red);
    at(30000);
    g_dispatcher.poll();
    // Still the two calls from the tile shown before, although the clock is far past the beat for
    // any task of the refused timer.
    EXPECT_EQ(host.adds, 2);
    EXPECT_EQ(refused->getTimer(), 0);
}

TEST_F(TileTest, CoveringCachesKeepEachFirstFloorApart)
{
    // Over (100, 100, 7), which holds a thing reaching beyond its square: one
    // full ground on floor 6 along the diagonal, and the four from (102, 102)
    // on floor 5. Covered from first floors 0 to 6, completely only from 0 to
    // 5; never from the tile's own floor or below.
    const Position at(100, 100, 7);
    g_map.addThing(item(Ground), at);
    g_map.addThing(item(Tall), at);
    // One floor up shifts a square by one in x and y, so floor 6 covers from (101, 101) and floor
    // 5 from (102, 102). The single square above is not enough for the thing that reaches out, the
    // four on floor 5 are.
    g_map.addThing(item(FullGround), Position(101, 101, 6));
    for (const Position& p : {Position(102, 102, 5), Position(103, 102, 5), Position(102, 103, 5), Position(103, 103, 5)})
        g_map.addThing(item(FullGround), p);
    const TilePtr tile = g_map.getTile(at);
    // Asks both questions for one first floor. From 6 only the single ground lies above, so the
    // tile is covered but not completely; from 7 nothing above is looked at.
    const auto check = [&](int first) {
        EXPECT_EQ(tile->isCovered(int8_t(first)), first <= 6) << first;
        EXPECT_EQ(tile->isCompletelyCovered(uint8_t(first), false), first <= 5) << first;
    };
    // Each order of asking fills the caches differently; the answers stay.
    for (int first = 15; first >= 0; --first)
        check(first);
    // Passing true starts the cached answers afresh, so the ascending round does not just read
    // back what the descending one stored.
    tile->isCompletelyCovered(0, true);
    for (int first = 0; first <= 15; ++first)
        check(first);
    tile->isCompletelyCovered(0, true);
    // Jumps between covered and uncovered floors and asks 6 twice, so an answer stored for one
    // floor would be caught if it leaked into another.
    for (int first : {6, 5, 7, 0, 6, 3})
        check(first);
    // A first floor below 0 asks as floor 0 does, without another floor's bits.
    tile->isCompletelyCovered(0, true);
    // Asked first on purpose: a no for floor 7 is now stored, and the questions with negative
    // floors must not pick it up.
    EXPECT_FALSE(tile->isCovered(7));
    EXPECT_TRUE(tile->isCovered(-1));
    EXPECT_TRUE(tile->isCovered(-17));
    for (int first = 0; first <= 15; ++first)
        check(first);
    // Floor 0 is never covered.
    EXPECT_FALSE(tileWith({item(Ground)}, Position(100, 100, 0))->isCovered(-1));
}

TEST_F(TileTest, MapTileBlocks)
{
    // Tiles are kept in blocks, and x 31 and 32 lie on the two sides of a block's edge; r is far
    // off in y, to bring in another block.
    const Position p(31, 0, 7), q(32, 0, 7), r(0, 1024, 7);
    // A lookup never makes a tile; it answers null, and the same holds further down for places
    // that were only asked about.
    EXPECT_FALSE(g_map.getTile(p));
    const TilePtr made = g_map.createTile(p);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getPosition(), p);
    EXPECT_EQ(g_map.getTile(p), made);
    EXPECT_EQ(g_map.getOrCreateTile(p), made) << "an existing tile stays";
    // The tile made first is replaced on the map but lives on through the pointer held here, so
    // pointers kept across a createTile may no longer be the map's tile.
    EXPECT_NE(g_map.createTile(p), made) << "createTile always puts a new one";
    EXPECT_FALSE(g_map.getTile(q)) << "the neighbouring block is apart";
    g_map.getOrCreateTile(q);
    g_map.getOrCreateTile(r);
    g_map.getOrCreateTile(Position(5, 5, 8));
    // p, q and r make three tiles on floor 7, with the replaced one not counted twice. -1 collects
    // all floors, which adds the one on floor 8.
    EXPECT_EQ(g_map.getTiles(7).size(), 3u);
    EXPECT_EQ(g_map.getTiles(8).size(), 1u);
    EXPECT_EQ(g_map.getTiles(-1).size(), 4u);
    EXPECT_TRUE(g_map.getTiles(16).empty());
    EXPECT_FALSE(g_map.createTile(Position(65535, 0, 7))) << "an invalid position";
    EXPECT_FALSE(g_map.getTile(Position(0, 0, 16)));

    // Things through the map: a creature needs an existing tile.
    const Position s(40, 40, 7);
    g_map.addThing(creature(1), s);
    EXPECT_FALSE(g_map.getTile(s));
    g_map.addThing(item(0), s);
    EXPECT_FALSE(g_map.getTile(s)) << "an item of id 0 makes no tile";
    const ItemPtr ground = item(Ground);
    g_map.addThing(ground, s);
    const auto monster = creature(2);
    g_map.addThing(monster, s);
    // The ground took index 0 and the creature went above it; an index past the end and a place
    // without a tile both answer null.
    EXPECT_EQ(g_map.getThing(s, 1), monster);
    EXPECT_FALSE(g_map.getThing(s, 2));
    EXPECT_FALSE(g_map.getThing(Position(41, 40, 7), 0));
    EXPECT_TRUE(g_map.removeThing(monster));
    EXPECT_FALSE(g_map.removeThing(monster));
    // The monster has already left, so the ground is the last thing. The second call finds an
    // empty stack and reports failure instead of reaching outside it.
    EXPECT_TRUE(g_map.removeThingByPos(s, 0));
    EXPECT_FALSE(g_map.removeThingByPos(s, 0));

    // Cleaning drops a tile left empty, keeps one with an effect.
    g_map.addThing(item(Ground), s);
    g_map.cleanTile(s);
    EXPECT_FALSE(g_map.getTile(s));
    g_map.addThing(item(Ground), s);
    const EffectPtr e = effect(SmallEffect);
    // A permanent effect has no duration that could end, so the tile keeps it and is itself kept
    // although its stack is empty.
    e->setPermanent(true);
    g_map.addThing(e, s);
    g_map.cleanTile(s);
    ASSERT_TRUE(g_map.getTile(s));
    EXPECT_TRUE(g_map.getTile(s)->isEmpty());
}

// The ground the walkability and speed answers keep follows the stack through
// insertions at the bottom, additions by priority, removals and a clean: at
// each step they match what the bottom thing itself says.
TEST_F(TileTest, GroundAnswersFollowTheStack)
{
    auto tile = std::make_shared<Tile>(Position(100, 100, 7));
    // Holds the things by name and keeps them alive, so that a later step can remove exactly the
    // one it means.
    std::map<std::string, ThingPtr> things;
    const auto add = [&](const std::string& name, const ThingPtr& thing, int stackPos) {
        things[name] = thing;
        tile->addThing(thing, stackPos);
    };
    const auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        const auto& stack = tile->getThings();
        // Only the thing at index 0 counts as the ground; one lying higher up gives neither
        // walkability nor speed.
        const bool ground = !stack.empty() && stack.front()->isGround();
        const int speed = ground ? stack.front()->getGroundSpeed() : 100;
        const bool walkable = ground && stack.front()->isItem() && !tile->hasFlag(TileNotWalkable);
        EXPECT_EQ(tile->getGroundSpeed(), speed);
        EXPECT_EQ(tile->isWalkable(true), walkable);
        // The combined answer has to agree with the two single ones, since callers may use either.
        const Tile::WalkInfo walk = tile->getWalkInfo(true);
        EXPECT_EQ(walk.walkable, walkable);
        EXPECT_EQ(walk.groundSpeed, speed);
    };
    check("empty");
    add("monster", creature(1), -1);
    check("a creature alone");
    // The ground arrives after the creature but goes under it, so the kept answers must be
    // refreshed for a thing that is inserted at 0 and not appended.
    add("ground", item(Ground), -1);
    check("a ground under it by priority");
    EXPECT_EQ(tile->getGroundSpeed(), 150);
    add("full", item(FullGround), 0);
    check("another ground put at the bottom");
    // This ground's speed is 100, the same as the answer without a ground, so it is the walkable
    // check in the step above that shows a ground is still recognised.
    EXPECT_EQ(tile->getGroundSpeed(), 100);
    // Two grounds are still in the stack, but an item now lies under them, so the tile has no
    // ground for these queries.
    add("plain", item(Plain), 0);
    check("a plain item put at the bottom");
    EXPECT_FALSE(tile->isWalkable(true));
    // With the plain item and then the full ground gone, the first ground moves from index 2 back
    // to 0, and its 150 has to return.
    tile->removeThing(things["plain"]);
    tile->removeThing(things["full"]);
    check("back to the first ground");
    EXPECT_EQ(tile->getGroundSpeed(), 150);
    // The wall changes only the walkable answer; the ground stays at the bottom and its speed of
    // 150 still applies.
    add("wall", item(Wall), -1);
    check("a wall on it");
    // The creature is now at the bottom, so the speed falls back to 100 although the stack is not
    // empty.
    tile->removeThing(things["ground"]);
    check("the ground gone");
    tile->clean();
    check("cleaned");
    add("again", item(Ground), -1);
    check("a ground again");
    // The wall's bit must have gone with the clean; a flag left behind would keep the new ground
    // unwalkable.
    EXPECT_TRUE(tile->isWalkable(true));
}
