// The world map's thing table, line of sight and covering.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tilekit.h"
#include "ui/uiwidget.h"
#include "world/gameconfig.h"
#include "world/map/mapviewbase.h"
#include "world/minimap/minimap.h"
#include "world/things/missile.h"
#include "world/things/statictext.h"

using namespace tilekit;

namespace {
// Fixture for tests that work on the global g_map. Whatever a test changes there or in
// g_gameConfig outlives the test object, so it has to be put back before the next test starts.
class MapTest : public TileWorld
{
protected:
    void TearDown() override
    {
        // The missile test lowers this limit to 11. Resetting it here rather than in the test body
        // means it also happens when an assertion ends the test early.
        g_gameConfig.setMapMaxZ(15);
        TileWorld::TearDown();
    }
    // Tiles holding one item each.
    static void place(const std::vector<Position>& positions, uint16_t id)
    {
        // The item is made inside the loop, so the positions get separate things instead of
        // sharing one. An empty list places nothing, which the case tables rely on.
        for (const Position& p : positions)
            g_map.addThing(item(id), p);
    }
};
} // namespace

// The floors sit on both sides of the limits: 11 is the last one kept with the maximum set to 11,
// 12 the first refused, and 16 lies past the normal maximum of 15.
TEST_F(MapTest, MissilesOnlyOnFloorsTheMapKeeps)
{
    g_gameConfig.setMapMaxZ(11);
    for (const auto& [z, kept] : std::vector<std::pair<uint8_t, bool>>{{0, true}, {11, true}, {12, false}, {15, false}, {16, false}}) {
        auto missile = std::make_shared<Missile>();
        missile->setId(1);
        const Position at(100, 100, z);
        g_map.addThing(missile, at);
        // The list is asked for floor 16 as well, so the getter has to return something usable
        // even for a floor that holds no missiles.
        const auto& listed = g_map.getFloorMissiles(z);
        EXPECT_EQ(std::find(listed.begin(), listed.end(), missile) != listed.end(), kept) << int(z);
        // A refused missile keeps no position on the floor, so it is not found.
        missile->setPosition(at);
        // The first removal succeeds exactly for a missile that was kept. The second fails in both
        // cases, because by then no list holds it, so a floor ends as it began.
        EXPECT_EQ(g_map.removeThing(missile), kept) << int(z);
        EXPECT_FALSE(g_map.removeThing(missile)) << int(z);
    }
}

// Painting an item colours that item, while painting a creature colours the top thing of its tile.
// The test paints one of each, takes the colour off again, then tries targets that must change
// nothing.
TEST_F(MapTest, ColourGoesOnTheItemOrTheCreaturesTopThingAndBackToWhite)
{
    const Position at(100, 100, 7);
    g_map.addThing(item(Ground), at);
    // Ground and Top give the tile items that are not the top thing, so painting the creature has
    // to pick the right one out of several.
    g_map.addThing(item(Top), at);
    // The top thing: the first common item.
    const ItemPtr top = item(Plain);
    g_map.addThing(top, at);
    const auto monster = creature(5);
    g_map.addThing(monster, at);
    const ItemPtr alone = item(Plain);
    g_map.addThing(alone, Position(101, 100, 7));

    // The target is what the map is asked to paint, and painted is the item whose colour must
    // change. They are the same for an item and differ for a creature.
    struct Case
    {
        ThingPtr target;
        ItemPtr painted;
    };
    for (const Case& c : {Case{alone, alone}, Case{monster, top}}) {
        // Checked before painting: an item that was red from the start would make the next check
        // pass without any work by the map.
        ASSERT_EQ(c.painted->getColor(), Color::white);
        g_map.colorizeThing(c.target, Color::red);
        EXPECT_EQ(c.painted->getColor(), Color::red);
        g_map.removeThingColor(c.target);
        EXPECT_EQ(c.painted->getColor(), Color::white);
        EXPECT_TRUE(c.painted->canDraw(c.painted->getColor())) << "the item shows again";
    }
    // Other things, a creature off the map and none paint nothing, not even
    // the items of the tile they stand on.
    const EffectPtr flash = effect(SmallEffect);
    flash->setPermanent(true);
    g_map.addThing(flash, at);
    // The effect must really stand on the tile. Otherwise the loop below would show nothing about
    // the items that share a square with it.
    ASSERT_EQ(flash->getPosition(), at);
    // Creature 6 was never added to the map, so it has no tile whose top thing could be painted.
    // The null entry shows that the call accepts a missing thing.
    for (const ThingPtr& other : std::vector<ThingPtr>{flash, creature(6), nullptr}) {
        g_map.colorizeThing(other, Color::red);
        // The tile also holds the monster and the effect. The type is tested before the cast,
        // since a static cast of those to Item would be undefined behaviour.
        for (const ThingPtr& thing : g_map.getTile(at)->getThings())
            if (thing->isItem())
                EXPECT_EQ(std::static_pointer_cast<Item>(thing)->getColor(), Color::white) << thing->getId();
        EXPECT_EQ(alone->getColor(), Color::white);
    }
}

// Each case builds its walls and things on an empty map, asks for one line of sight and clears the
// squares again. Walls stop the line itself, while plain things matter only above the far square.
TEST_F(MapTest, SightWalksTheFloorOfTheHigherEnd)
{
    struct Case
    {
        // The order of the two ends matters: the start square is exempt from the wall test, the
        // end square is not. A wall on (105, 100) blocks the line from (100, 100), one on (100,
        // 100) does not.
        Position from, to;
        std::vector<Position> walls; // blocks projectiles
        std::vector<Position> things; // plain items
        bool clear;
    };
    // Between floors 5 and 7 a thing above the lower end blocks on floors 5 and 6 but not on 7,
    // its own floor. In the long lines, 65534 * 65534 = 4294705156 exceeds the signed 32-bit limit
    // of 2147483647. The last line falls from (65534, 0) to (0, 65534), so x + y stays 65534 and
    // it meets the wall at (32767, 32767).
    const std::vector<Case> cases{
        {{100, 100, 7}, {100, 100, 7}, {{100, 100, 7}}, {}, true},
        {{100, 100, 7}, {105, 100, 7}, {}, {}, true},
        {{100, 100, 7}, {105, 100, 7}, {{103, 100, 7}}, {}, false},
        {{100, 100, 7}, {105, 100, 7}, {{105, 100, 7}}, {}, false},
        // The start square itself is never tested, nor squares off the line.
        {{100, 100, 7}, {105, 100, 7}, {{100, 100, 7}, {103, 101, 7}, {106, 100, 7}}, {}, true},
        // A diagonal goes through (101, 101) and (102, 102).
        {{100, 100, 7}, {103, 103, 7}, {{102, 102, 7}}, {}, false},
        {{100, 100, 7}, {103, 103, 7}, {{102, 101, 7}, {101, 102, 7}}, {}, true},
        // The other direction and a wall on another floor.
        {{105, 100, 7}, {100, 100, 7}, {{102, 100, 7}}, {}, false},
        {{100, 100, 7}, {105, 100, 7}, {{103, 100, 6}}, {}, true},
        // Between floors the walk uses the higher one, and no thing may lie
        // over the far square on the floors between.
        {{100, 100, 7}, {104, 100, 5}, {{102, 100, 5}}, {}, false},
        {{100, 100, 7}, {104, 100, 5}, {{102, 100, 7}}, {}, true},
        {{104, 100, 5}, {100, 100, 7}, {}, {{100, 100, 6}}, false},
        {{104, 100, 5}, {100, 100, 7}, {}, {{100, 100, 7}}, true},
        {{104, 100, 5}, {100, 100, 7}, {}, {{100, 100, 5}}, false},
        // Products near 65535 x 65535 do not overflow.
        {{0, 0, 7}, {65534, 65534, 7}, {}, {}, true},
        {{0, 0, 7}, {65534, 65534, 7}, {{40000, 40000, 7}}, {}, false},
        {{65534, 0, 7}, {0, 65534, 7}, {{32767, 32767, 7}}, {}, false},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        place(c.walls, Wall);
        place(c.things, Plain);
        EXPECT_EQ(g_map.isSightClear(c.from, c.to), c.clear) << "case " << i;
        // Cleaning removes the whole tile and not just the item, which is what the check for an
        // empty map below needs.
        for (const Position& p : c.walls)
            g_map.cleanTile(p);
        for (const Position& p : c.things)
            g_map.cleanTile(p);
        // An assertion rather than an expectation: a wall left behind could block the line of
        // later cases, and their failures would then mislead.
        ASSERT_TRUE(g_map.getTiles(-1).empty());
    }
}

// A square one floor up is seen one further right and down, so (101, 101, 6) and (102, 102, 5)
// both lie over (100, 100, 7). The cases tell a square that is merely covered from one hidden
// completely.
TEST_F(MapTest, CoveringByTheFloorsAbove)
{
    // The square (100, 100, 7) sees floor 6 along the diagonal at (101, 101).
    const Position square(100, 100, 7);
    struct Case
    {
        std::vector<Position> roofs; // full grounds
        std::vector<uint16_t> own;   // things on the square itself
        // The uppermost floor that is still looked at. A roof on floor 5 counts with 0 and is
        // ignored with 6; with 7 even floor 6 is left out.
        uint8_t firstFloor;
        // Completely implies covered in all these cases, but not the reverse: a roof on (102, 102,
        // 6) alone covers the square without hiding it completely.
        bool covered, completely;
    };
    // With Tall on the square, one roof on (101, 101, 6) no longer hides it completely, and
    // neither do three of the four up-left squares. Adding (100, 100, 6) as the fourth does. A
    // Ground on the square leaves the single roof sufficient.
    const std::vector<Case> cases{
        {{}, {}, 0, false, false},
        {{{101, 101, 6}}, {}, 0, true, true},
        // The floor above is not looked at when the first floor is below it.
        {{{101, 101, 6}}, {}, 7, false, false},
        // Two floors up, on the diagonal.
        {{{102, 102, 5}}, {}, 0, true, true},
        {{{102, 102, 5}}, {}, 6, false, false},
        // A ground one square further along hides the square.
        {{{102, 102, 6}}, {}, 0, true, false},
        {{{102, 101, 6}}, {}, 0, false, false},
        {{{100, 100, 6}}, {}, 0, false, false},
        // Complete: the four from (101, 101) down-right are grounds.
        {{{101, 101, 6}, {102, 101, 6}, {101, 102, 6}, {102, 102, 6}}, {Tall}, 0, true, true},
        // What reaches beyond the square needs the four up-left opaque.
        {{{101, 101, 6}}, {Tall}, 0, true, false},
        {{{101, 101, 6}, {100, 101, 6}, {101, 100, 6}}, {Tall}, 0, true, false},
        {{{101, 101, 6}, {100, 101, 6}, {101, 100, 6}, {100, 100, 6}}, {Tall}, 0, true, true},
        {{{101, 101, 6}}, {Ground}, 0, true, true},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        place(c.roofs, FullGround);
        for (const uint16_t id : c.own)
            g_map.addThing(item(id), square);
        // Passed by variable because the calls may write to it. It starts as false for each case
        // and must still be false after both calls.
        bool loading = false;
        EXPECT_EQ(g_map.isCovered(square, loading, c.firstFloor), c.covered) << "case " << i;
        EXPECT_EQ(g_map.isCompletelyCovered(square, loading, c.firstFloor), c.completely) << "case " << i;
        EXPECT_FALSE(loading);
        // Through the tile's caches the same answers.
        if (const TilePtr& own = g_map.getTile(square)) {
            // Only the cases that put something on the square have a tile to ask. That tile is new
            // in each case, so no answer cached under an earlier roof can be returned.
            EXPECT_EQ(own->isCovered(int8_t(c.firstFloor)), c.covered) << "case " << i;
            EXPECT_EQ(own->isCompletelyCovered(c.firstFloor, true), c.completely) << "case " << i;
        }
        for (const Position& p : c.roofs)
            g_map.cleanTile(p);
        // Runs for the cases without own things too, where there is no tile on the square;
        // cleaning such a square is allowed.
        g_map.cleanTile(square);
        ASSERT_TRUE(g_map.getTiles(-1).empty());
    }
}

namespace {
// Puts four creatures with known ids around one centre, so a test can name its expected result as
// a list of ids.
class SpectatorTest : public MapTest
{
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        // The centre and the range are state of the global map. getSpectators takes its range from
        // there, so both are set before a test asks.
        g_map.setCentralPosition(Centre);
        // Other tests leave their own range behind.
        g_map.setAwareRange(AwareRange{8, 6, 9, 7});
        // 1 on the centre, 2 east of it, 3 south, 4 on the floor above.
        const std::vector<Position> squares{Centre, {101, 100, 7}, {100, 101, 7}, {100, 100, 6}};
        // The ground goes down before the creature, because a creature is not placed on a square
        // without a tile. Ids are the index plus one: the creature on the floor above has index 3
        // and id 4.
        for (size_t i = 0; i < squares.size(); ++i) {
            g_map.addThing(item(Ground), squares[i]);
            g_map.addThing(creature(uint32_t(i + 1)), squares[i]);
        }
        // A creature is never placed where there is no tile.
        g_map.addThing(creature(9), Position(99, 100, 7));
    }
    void TearDown() override
    {
        // Leaves the global map without a centre, so a later test does not start with an aware
        // area around (100, 100, 7).
        g_map.setCentralPosition(Position());
        MapTest::TearDown();
    }
    // Keeps the order of the input, so comparing two id lists checks the order in which creatures
    // are found as well as which ones.
    static std::vector<uint32_t> ids(const std::vector<CreaturePtr>& creatures)
    {
        std::vector<uint32_t> out;
        for (const CreaturePtr& c : creatures)
            out.push_back(c->getId());
        return out;
    }
    static inline const Position Centre{100, 100, 7};
};
} // namespace

// The expected order is part of the check: the higher floor comes first, and within a floor the
// squares go row by row, from left to right. That puts 4 before 1, and 2 at (101, 100) before 3 at
// (100, 101).
TEST_F(SpectatorTest, RangesAndFloors)
{
    // The square (99, 100) lies inside this range. Id 9 is missing from the result because the
    // set-up could not place that creature.
    EXPECT_EQ(ids(g_map.getSpectatorsInRange(Centre, false, 1, 1)), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(ids(g_map.getSpectatorsInRange(Centre, true, 1, 1)), (std::vector<uint32_t>{4, 1, 2, 3}));
    // The four numbers reach left, right, up and down. 0, 0, 0, 1 takes the centre and the row
    // below it, so 1 and 3; 1, 0, 1, 0 on the next line reaches left and up, where no other
    // creature stands.
    EXPECT_EQ(ids(g_map.getSpectatorsInRangeEx(Centre, false, 0, 0, 0, 1)), (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(ids(g_map.getSpectatorsInRangeEx(Centre, false, 1, 0, 1, 0)), (std::vector<uint32_t>{1}));
    EXPECT_EQ(ids(g_map.getSpectators(Centre, false)), (std::vector<uint32_t>{1, 2, 3}));
    // The range is 8 left, 9 right.
    EXPECT_EQ(ids(g_map.getSpectators(Position(108, 100, 7), false)), (std::vector<uint32_t>{1, 2, 3}));
    // 109 - 8 = 101, so the left edge falls on the column of creature 2 and leaves out 1 and 3 in
    // column 100. From 108 the edge is 100 and takes in all three.
    EXPECT_EQ(ids(g_map.getSpectators(Position(109, 100, 7), false)), (std::vector<uint32_t>{2}));
    // 91 + 9 = 100, so the right edge takes in the column of 1 and 3 but not 2 in column 101.
    EXPECT_EQ(ids(g_map.getSpectators(Position(91, 100, 7), false)), (std::vector<uint32_t>{1, 3}));
}

// A pattern is a grid of cells whose middle cell lies on the centre. A grid without a middle, that
// is with an even width or height, or with rows of unequal length, finds nobody.
TEST_F(SpectatorTest, Patterns)
{
    struct Case
    {
        const char* pattern;
        // Matters only for the cells written as a letter of a compass direction, in upper or lower
        // case: such a cell is on when the direction matches. E adds creature 2 when facing east
        // and nothing when facing west.
        Plx::Direction direction;
        std::vector<uint32_t> expected;
    };
    // In 000|011|0w0 the bar ends a row. The middle row covers the centre and the square east of
    // it, creatures 1 and 2, and the w below the centre adds 3 when facing west. The pattern +-+
    // leaves the centre out, and its left cell has no creature, so 2 remains.
    const std::vector<Case> cases{
        {"+", Plx::North, {1}},
        {"1", Plx::North, {1}},
        {"-+-", Plx::North, {1}},
        {"+-+", Plx::North, {2}},
        // Two on cells: an even width.
        {"++", Plx::North, {}},
        // The newline after one cell is skipped: still one row of two.
        {"+\n+", Plx::North, {}},
        {"---\n-++\n-S-", Plx::South, {1, 2, 3}},
        {"---\n-++\n-s-", Plx::North, {1, 2}},
        {"000|011|0w0", Plx::West, {1, 2, 3}},
        {"---\n-+E\n---", Plx::East, {1, 2}},
        {"---\n-+E\n---", Plx::West, {1}},
        // Rows of other lengths, an even number of rows, nothing.
        {"+++\n++", Plx::North, {}},
        {"+++\n+++", Plx::North, {}},
        {"", Plx::North, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(g_map.getSpectatorsByPattern(Centre, c.pattern, c.direction)), c.expected) << c.pattern;
}

namespace {
// A view that writes down what the map tells it, in order.
class RecordingView : public MapViewBase
{
public:
    // The log is held by reference so that several views can write to the same one and the order
    // between them shows. It must therefore outlive the view.
    explicit RecordingView(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    // An entry reads name, position, thing id, operation: "a tile 100,100,7 5 1" is view a hearing
    // that creature 5 was removed. In the tests 0 stands for adding, 1 for removing and 2 for
    // cleaning; a dash replaces the id when no thing is passed.
    void onTileUpdate(const Position& position, const ThingPtr& thing, TileOperation operation) override
    {
        m_log.push_back(m_name + " tile " + position.toString() + " " + (thing ? std::to_string(thing->getId()) : "-") +
                        " " + std::to_string(int(operation)));
    }
    void requestVisibleTilesUpdate() override { m_log.push_back(m_name + " visible"); }
    // A null creature means that the view stops following, and is written as a dash.
    void followCreature(const CreaturePtr& creature) override
    {
        m_log.push_back(m_name + " follow " + (creature ? std::to_string(creature->getId()) : "-"));
    }
    // The fields the map reads while it places widgets.
    MapViewPlacement& placement() { return m_placement; }
    // These setters write the fields inherited from the base class directly, so a test can fix the
    // view's geometry without drawing anything.
    void setTileSize(uint16_t size) { m_tileSize = size; }
    void setMoveOffset(const Point& offset) { m_moveOffset = offset; }
    void setLastCamera(const Position& camera) { m_lastCameraPosition = camera; }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

// Registers two recording views with the map and starts the minimap, which the tests check
// alongside the views.
class MapViewsTest : public MapTest
{
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        g_minimap.init();
        first = std::make_shared<RecordingView>(log, "a");
        second = std::make_shared<RecordingView>(log, "b");
        // The map tells its views in the order in which they were added, so the entries of a come
        // before those of b throughout the tests.
        g_map.addMapView(first);
        g_map.addMapView(second);
    }
    void TearDown() override
    {
        // The global map must let go of the views here, since they write to a log that ends with
        // this fixture. Removal goes by view and not by place, so it also works after a test has
        // changed the order.
        g_map.removeMapView(first);
        g_map.removeMapView(second);
        g_minimap.terminate();
        MapTest::TearDown();
    }
    // Hands over the entries and leaves the log empty, so a check sees just what happened since
    // the last call. Tests also call it to throw away the entries of their set-up.
    std::vector<std::string> take() { return std::exchange(log, {}); }

    // Declared before the views that refer to it. Members are destroyed in reverse order, so the
    // fixture drops its views before the log.
    std::vector<std::string> log;
    std::shared_ptr<RecordingView> first, second;
};
} // namespace

// Follows one square through adding, removing and cleaning. Both views must hear of each change
// once, calls that change nothing must stay silent, and the minimap must keep up with the ground.
TEST_F(MapViewsTest, EveryViewHearsOfTileChangesAndItemsReachTheMinimap)
{
    const Position at(100, 100, 7);
    EXPECT_EQ(g_map.getMapView(), first);
    const ItemPtr ground = item(Ground);
    g_map.addThing(ground, at);
    EXPECT_EQ(take(), (std::vector<std::string>{"a tile 100,100,7 100 0", "b tile 100,100,7 100 0"}));
    // The minimap square now shows the ground's colour.
    EXPECT_EQ(g_minimap.getTile(at).color, 10);
    const auto monster = creature(5);
    g_map.addThing(monster, at);
    EXPECT_EQ(take(), (std::vector<std::string>{"a tile 100,100,7 5 0", "b tile 100,100,7 5 0"}));
    EXPECT_TRUE(g_map.removeThing(monster));
    EXPECT_EQ(take(), (std::vector<std::string>{"a tile 100,100,7 5 1", "b tile 100,100,7 5 1"}));
    // The creature has already left its tile, so the map returns false, and the check below makes
    // sure that no view was told a second time.
    EXPECT_FALSE(g_map.removeThing(monster)) << "no longer on a tile";
    EXPECT_TRUE(take().empty());
    g_map.cleanTile(at);
    EXPECT_EQ(take(), (std::vector<std::string>{"a tile 100,100,7 - 2", "b tile 100,100,7 - 2"}));
    EXPECT_FALSE(g_map.getTile(at));
    // A square of a block the map has, without a tile: the minimap forgets it.
    g_map.addThing(item(Ground), Position(101, 100, 7));
    take();
    // Gives the square without a tile a minimap entry copied from its neighbour. Without this
    // there would be nothing to forget and the checks after cleaning would prove little. Both
    // squares fall in the block from x 96 to 127, so the block exists.
    g_minimap.updateTile(at, g_map.getTile(Position(101, 100, 7)));
    g_map.cleanTile(at);
    // There was no tile to clean, so the views hear nothing although the minimap entry changes.
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(g_minimap.getTile(at).flags, MinimapTile::cleared().flags);
    EXPECT_EQ(g_minimap.getTile(at).color, MinimapTile::NO_COLOR);
    // An invalid position reaches no view.
    g_map.notifyTileUpdate(Position(), ground, MapViewBase::TileAdded);
    EXPECT_TRUE(take().empty());

    g_map.refreshViews();
    EXPECT_EQ(take(), (std::vector<std::string>{"a visible", "b visible"}));
    // Only the first equal entry leaves; the order of the rest stays.
    g_map.addMapView(first);
    // The list is now first, second, first. Removing the front entry leaves second, first, which
    // also makes second the view that getMapView returns.
    g_map.removeMapView(first);
    EXPECT_EQ(g_map.getMapViews(), (std::vector<MapViewBasePtr>{second, first}));
    EXPECT_EQ(g_map.getMapView(), second);
}

// Sets up one of each kind of thing that the cleaning covers, then compares the log to fix the
// order: views stop following, creatures leave their tiles, attached widgets are destroyed.
TEST_F(MapViewsTest, CleaningDynamicThingsRunsItsStepsInOrder)
{
    const Position at(100, 100, 7);
    g_map.addThing(item(Ground), at);
    const auto monster = creature(5);
    g_map.addCreature(monster);
    g_map.addThing(monster, at);
    // Gives the creature a widget of its own, so that the later check sees the cleaning drop it
    // and not a pointer that was null all along.
    monster->setWidgetInformation(std::make_shared<UIWidget>());
    auto missile = std::make_shared<Missile>();
    missile->setId(1);
    g_map.addThing(missile, Position(100, 100, 6));
    auto widget = std::make_shared<UIWidget>();
    g_map.addAttachedWidget(widget, g_map.getTile(at));
    // The callback writes to the same log as the views, which is how the destruction of the widget
    // gets its place in the recorded order.
    widget->addOnDestroyCallback("test", [this] { log.push_back("destroyed"); });
    g_map.addStaticText(std::make_shared<StaticText>(), at);
    // Static texts are added through this dispatcher. Without the poll the text would still be
    // waiting, and the list would be empty both before and after the cleaning.
    g_mapTextDispatcher.poll();
    ASSERT_EQ(g_map.getStaticTexts().size(), 1u);
    take();

    g_map.cleanDynamicThings();
    // The tile itself is gone afterwards, yet there is no entry with operation 2: the views hear
    // of the creature leaving but not of the tiles being dropped.
    EXPECT_EQ(take(), (std::vector<std::string>{"a follow -", "b follow -", "a tile 100,100,7 5 1", "b tile 100,100,7 5 1",
                                                "destroyed"}));
    EXPECT_FALSE(monster->getWidgetInformation());
    EXPECT_TRUE(g_map.getKnownCreatures().empty());
    EXPECT_TRUE(g_map.getAttachedWidgets().empty());
    EXPECT_TRUE(g_map.getFloorMissiles(6).empty());
    EXPECT_TRUE(g_map.getTiles(-1).empty());
    EXPECT_TRUE(g_map.getStaticTexts().empty());
}

TEST_F(MapViewsTest, InitAndClean)
{
    g_gameConfig.setMapViewPort(Size(10, 7));
    g_map.init();
    // The range follows from the view port: left and top are its width and height, right and
    // bottom one more. 10 x 7 gives 10, 7, 11, 8.
    EXPECT_EQ(g_map.getAwareRange(), (AwareRange{10, 7, 11, 8}));
    // Puts back the usual view port, which is global, and has the range worked out again from it:
    // 8 x 6 gives 8, 6, 9, 7.
    g_gameConfig.setMapViewPort(Size(8, 6));
    g_map.resetAwareRange();
    EXPECT_EQ(g_map.getAwareRange(), (AwareRange{8, 6, 9, 7}));

    g_map.setCentralPosition(Position(100, 100, 7));
    g_map.addThing(item(Ground), Position(100, 100, 7));
    const auto monster = creature(5);
    g_map.addCreature(monster);
    // Set so that the check after clean shows the flag being reset along with the tiles and the
    // known creatures.
    g_map.setDescriptionReady(true);
    g_map.clean();
    EXPECT_FALSE(g_map.isDescriptionReady());
    EXPECT_TRUE(g_map.getTiles(-1).empty());
    EXPECT_TRUE(g_map.getKnownCreatures().empty());
    g_map.setCentralPosition(Position());
}

// Each case is a function that builds its own situation and returns whether the rule holds. The
// loop empties the map after each one, so the cases can reuse the same squares.
TEST_F(MapTest, EdgeCases)
{
    struct Case
    {
        const char* what;
        // Runs in the loop and not while the table is built, so each case finds the map as the
        // clearing before it left it.
        std::function<bool()> holds;
    };
    const Position at(40, 40, 7);
    const std::vector<Case> cases{
        {"31 and 32 lie in two blocks",
         [] {
             // A block is 32 squares wide: 31 / 32 = 0 and 32 / 32 = 1, so the two tiles need a
             // block each.
             g_map.createTile({31, 0, 7});
             g_map.createTile({32, 0, 7});
             return g_map.getTileBlockCount(7) == 2;
         }},
        {"0 and 31 share one",
         [] {
             g_map.createTile({0, 0, 7});
             g_map.createTile({31, 31, 7});
             return g_map.getTileBlockCount(7) == 1;
         }},
        {"rows 0 and 1024 (keys 0 and 65536) lie in two",
         [] {
             // Row 1024 is block row 1024 / 32 = 32, and with 65536 / 32 = 2048 blocks in a row
             // its key is 32 * 2048 = 65536. Cut to 16 bits that would be 0, the key of the first
             // block, and the two would merge.
             g_map.createTile({0, 0, 7});
             g_map.createTile({0, 1024, 7});
             return g_map.getTileBlockCount(7) == 2 && g_map.getTile({0, 1024, 7})->getPosition() == Position(0, 1024, 7);
         }},
        {"x or y 65535 and floor 16 give the null tile",
         [] {
             // The block count is part of the rule: a refused position must not leave an empty
             // block behind.
             return !g_map.createTile({65535, 0, 7}) && !g_map.createTile({0, 65535, 7}) && !g_map.getOrCreateTile({0, 0, 16}) &&
                    !g_map.getTile({65535, 65535, 7}) && g_map.getTileBlockCount(7) == 0;
         }},
        {"createTile replaces the tile there with an empty one",
         [at] {
             g_map.addThing(item(Ground), at);
             // A copy and not a reference, so the replaced tile stays alive. The new one then
             // cannot get the same address, and comparing the pointers is meaningful.
             const TilePtr old = g_map.getTile(at);
             const TilePtr made = g_map.createTile(at);
             return made != old && made->isEmpty() && g_map.getTile(at) == made;
         }},
        {"an effect without ground, floating effects off, leaves an empty tile",
         [at] {
             g_map.setFloatingEffect(false);
             const EffectPtr e = effect(SmallEffect);
             g_map.addThing(e, at);
             // The switch belongs to the global map and clearing the tiles is not relied on to
             // reset it. The next case needs it on.
             g_map.setFloatingEffect(true);
             const TilePtr& tile = g_map.getTile(at);
             return tile && tile->isEmpty() && !tile->hasEffects();
         }},
        {"with floating effects on it stands there",
         [at] {
             g_map.addThing(effect(SmallEffect), at);
             const TilePtr& tile = g_map.getTile(at);
             return tile && tile->hasEffects();
         }},
        {"a creature without tile is not placed",
         [at] {
             const auto c = creature(3);
             g_map.addThing(c, at);
             return !g_map.getTile(at) && !c->getTile();
         }},
        {"removeCreatureById(0) keeps a creature of id 0",
         [] {
             g_map.addCreature(creature(0));
             // Id 0 is not accepted for removal, so the creature stays known. The unknown id 77 on
             // the next line must simply do nothing.
             g_map.removeCreatureById(0);
             g_map.removeCreatureById(77);
             // Looked up before the cleaning, which then takes creature 0 out again by the way
             // that does not depend on its id.
             const bool kept = g_map.getCreatureById(0) != nullptr;
             g_map.cleanDynamicThings();
             return kept;
         }},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.holds()) << c.what;
        thingkit::clearMap();
        // An assertion, since a block left over would falsify the counts of the following cases.
        ASSERT_EQ(g_map.getTileBlockCount(7), 0u) << "emptied blocks are erased; " << c.what;
    }
}

// The result holds one entry per square, while the limit counts items. Two equal items on one
// square use up two of the limit but give a single entry.
TEST_F(MapTest, FindItemsByIdStopsAtMax)
{
    // Two tiles of Plain, the one on the higher floor (scanned first) with
    // two of them; a Wall tile.
    g_map.addThing(item(Plain), Position(10, 10, 6));
    g_map.addThing(item(Plain), Position(10, 10, 6));
    g_map.addThing(item(Plain), Position(50, 50, 7));
    g_map.addThing(item(Wall), Position(11, 10, 7));
    struct Case
    {
        uint16_t id;
        uint32_t max;
        size_t found;
    };
    // Plain with a limit of 10 or 3 reaches all three items, on two squares. A limit of 2 is used
    // up on floor 6, so one square is found. A limit of 0 still gives one entry, and an id that is
    // nowhere on the map gives none.
    for (const Case& c : {Case{Plain, 10, 2}, {Plain, 3, 2}, {Plain, 2, 1}, {Plain, 1, 1}, {Plain, 0, 1}, {Wall, 5, 1},
                          {Ground, 5, 0}}) {
        const auto found = g_map.findItemsById(c.id, c.max);
        EXPECT_EQ(found.size(), c.found) << c.id << " max " << c.max;
        for (const auto& [position, item] : found) {
            EXPECT_EQ(item->getId(), c.id);
            EXPECT_EQ(item->getPosition(), position);
        }
    }
}

namespace {
// Adds the clean-up for tests that move the centre, change the range or switch features, all of
// which is global state.
class AwareTest : public MapViewsTest
{
protected:
    void TearDown() override
    {
        // In these tests feature 72 keeps all tiles when the centre moves and 125 keeps those in a
        // wider cache area. Both are switched off so that the next test gets the plain behaviour.
        standInGameInfo().setFeature(72, false);
        standInGameInfo().setFeature(125, false);
        g_map.setCentralPosition(Position());
        g_map.setAwareRange(AwareRange{8, 6, 9, 7});
        MapViewsTest::TearDown();
    }
    static StaticTextPtr speech(Plx::MessageMode mode, const std::string& text)
    {
        auto s = std::make_shared<StaticText>();
        s->addMessage("someone", mode, text);
        return s;
    }
    // Lists the texts in the order the map holds them, which the expectations rely on.
    static std::vector<std::string> texts()
    {
        std::vector<std::string> out;
        for (const StaticTextPtr& t : g_map.getStaticTexts())
            out.push_back(t->getLastMessage());
        return out;
    }
};
} // namespace

// A square on another floor is first shifted along the diagonal onto the floor of the centre and
// then compared with the range. Each square is asked for twice, with the map's own range and with
// another one.
TEST_F(AwareTest, AwareSquaresAndFloors)
{
    const AwareRange range{8, 6, 9, 7};
    struct Case
    {
        Position centre, square;
        bool aware;
        AwareRange other; // also asked with a range other than the map's
        bool awareUnderOther;
    };
    // With a range of 8, 6, 9, 7 around (100, 100) the edges are x 92 to 109 and y 94 to 107, both
    // ends included. From floor 9, (91, 93, 10) shifts to (92, 94) and is just inside, while (109,
    // 107, 10) shifts to (110, 108) and is outside.
    const std::vector<Case> cases{
        {{100, 100, 7}, {92, 94, 7}, true, {8, 6, 9, 8}, true},
        {{100, 100, 7}, {109, 107, 7}, true, {8, 6, 9, 6}, false},
        {{100, 100, 7}, {91, 100, 7}, false, {9, 6, 9, 7}, true},
        {{100, 100, 7}, {110, 100, 7}, false, {8, 6, 10, 7}, true},
        // Floor 8 lies outside the window 0..7 of the map's own range only;
        // it projects onto (101, 101, 7).
        {{100, 100, 7}, {100, 100, 8}, false, {8, 6, 9, 8}, true},
        {{100, 100, 7}, {100, 100, 6}, true, {8, 6, 9, 8}, true},
        // Seven floors up lands on (93, 93, 7), above the top edge.
        {{100, 100, 7}, {100, 100, 0}, false, {8, 7, 9, 8}, true},
        // Underground: floors 7 to 11.
        {{100, 100, 9}, {91, 93, 10}, true, {8, 6, 9, 8}, true},
        {{100, 100, 9}, {109, 107, 10}, false, {8, 6, 10, 8}, true},
        {{100, 100, 9}, {100, 100, 7}, true, {8, 6, 9, 8}, true},
        {{100, 100, 9}, {100, 100, 11}, true, {8, 6, 9, 8}, true},
        {{100, 100, 9}, {100, 100, 12}, false, {8, 6, 9, 8}, true},
        {{100, 100, 9}, {100, 100, 6}, false, {8, 6, 9, 8}, true},
        // The walk stops at the edge of the coordinates.
        {{0, 0, 7}, {0, 0, 6}, false, {8, 6, 9, 8}, false},
    };
    g_map.setAwareRange(range);
    for (const Case& c : cases) {
        g_map.setCentralPosition(c.centre);
        EXPECT_EQ(g_map.isAwareOfPosition(c.square), c.aware) << c.square.toString() << " from " << c.centre.toString();
        EXPECT_EQ(g_map.isAwareOfPosition(c.square, c.other), c.awareUnderOther)
            << c.square.toString() << " from " << c.centre.toString();
    }
    g_map.setCentralPosition({100, 100, 9});
    // Below ground the window is two floors up and down: 9 gives 7 to 11. From 14 it would end at
    // 16 and is held at 15. At floor 7 or above it is 0 to 7, whatever the floor of the centre.
    EXPECT_EQ(g_map.getFirstAwareFloor(), 7);
    EXPECT_EQ(g_map.getLastAwareFloor(), 11);
    g_map.setCentralPosition({100, 100, 14});
    EXPECT_EQ(g_map.getLastAwareFloor(), 15);
    g_map.setCentralPosition({100, 100, 5});
    EXPECT_EQ(g_map.getFirstAwareFloor(), 0);
    EXPECT_EQ(g_map.getLastAwareFloor(), 7);
}

// Three tiles lie at growing distances to the right of the centre: in the range, in the cache
// area, and beyond both. Moving the centre by one square triggers the sweep, and the features
// decide how far it keeps tiles.
TEST_F(AwareTest, ANewCentreDropsWhatLeavesTheArea)
{
    g_map.setCentralPosition({1000, 1000, 7});
    take();
    // The same centre does nothing and tells no view.
    g_map.setCentralPosition({1000, 1000, 7});
    EXPECT_TRUE(take().empty());

    const auto near = creature(1), far = creature(2);
    const Position nearAt(1005, 1000, 7), farAt(1020, 1000, 7), distant(1200, 1000, 7);
    for (const Position& p : {nearAt, farAt, distant})
        g_map.addThing(item(Ground), p);
    g_map.addCreature(near);
    g_map.addCreature(far);
    g_map.addThing(near, nearAt);
    g_map.addThing(far, farAt);
    take();
    // (1020, 1000) is out of the range but within four times it.
    struct Case
    {
        // keepAll switches feature 72 and cache switches feature 125.
        bool keepAll, cache;
        std::vector<Position> kept;
        size_t blocks;
    };
    // From the new centre 1001 the distances are 4, 19 and 199. The range to the right is 9 and
    // the cache reaches 4 * 9 = 36, so 19 survives with the cache alone. Squares 1005 and 1020
    // share the block from 992 to 1023, which is why one block is left unless the distant tile
    // stays.
    for (const Case& c : {Case{false, false, {nearAt}, 1}, {false, true, {nearAt, farAt}, 1}, {true, false, {nearAt, farAt, distant}, 2}}) {
        standInGameInfo().setFeature(72, c.keepAll);
        standInGameInfo().setFeature(125, c.cache);
        g_map.setCentralPosition({1000, 1000, 7});
        // The sweep of the case before may have dropped these tiles, so the ground is laid again
        // before the creatures are put back.
        for (const Position& p : {nearAt, farAt, distant})
            g_map.addThing(item(Ground), p);
        g_map.addThing(far, farAt);
        g_map.addThing(near, nearAt);
        take();
        g_map.setCentralPosition({1001, 1000, 7});
        std::vector<Position> kept;
        for (const TilePtr& tile : g_map.getTiles(7))
            kept.push_back(tile->getPosition());
        // The order in which the map lists its tiles is not part of the rule, so they are sorted
        // by x to match the table.
        std::sort(kept.begin(), kept.end(), [](const Position& a, const Position& b) { return a.x < b.x; });
        EXPECT_EQ(kept, c.kept) << c.keepAll << c.cache;
        // The creature out of the area left its tile but is still known.
        const TilePtr& farTile = g_map.getTile(farAt);
        // Without the cache the tile is gone altogether; with it the tile remains and must no
        // longer hold the creature. A negative stack position means that the thing is not on the
        // tile.
        EXPECT_TRUE(!farTile || farTile->getThingStackPos(far) < 0) << c.keepAll << c.cache;
        EXPECT_EQ(g_map.getCreatureById(2), far);
        EXPECT_TRUE(near->getTile());
        // Each view heard of the creature and of every tile dropped; the
        // block that held no kept tile is gone.
        const std::vector<std::string> heard = take();
        // Exactly one entry: the creature leaves once in all three cases, even where its tile
        // stays.
        EXPECT_EQ(std::count(heard.begin(), heard.end(), "a tile 1020,1000,7 2 1"), 1);
        EXPECT_EQ(std::count(heard.begin(), heard.end(), "a tile 1200,1000,7 - 2"), c.keepAll ? 0 : 1);
        EXPECT_EQ(std::count(heard.begin(), heard.end(), "a visible"), 1);
        EXPECT_EQ(g_map.getTileBlockCount(7), c.blocks);
        g_map.setCentralPosition({1000, 1000, 7});
    }
}

// Puts a tile on the last square that should stay and another one step beyond it, for ranges on
// both sides of the point where four times the range no longer fits in a byte.
TEST_F(AwareTest, TheCacheAreaIsFourTimesTheRangeUpTo255)
{
    standInGameInfo().setFeature(125, true);
    struct Case
    {
        uint8_t left;
        int keptFrom, droppedFrom; // distances to the left of the centre
    };
    // 4 * 8 = 32 and 4 * 63 = 252 stay below the limit, while 4 * 64 = 256 and 4 * 200 = 800 are
    // held at 255. Wrapping in a byte would instead give 0 and 32 and drop tiles close to the
    // centre.
    for (const Case& c : {Case{8, 32, 33}, {63, 252, 253}, {64, 255, 256}, {200, 255, 256}}) {
        g_map.setAwareRange({c.left, 6, 9, 7});
        g_map.setCentralPosition({1000, 1000, 7});
        const Position kept(1000 - c.keptFrom, 1000, 7), dropped(1000 - c.droppedFrom, 1000, 7);
        g_map.addThing(item(Ground), kept);
        g_map.addThing(item(Ground), dropped);
        // Moving right by one keeps the left edge where it was for the test.
        g_map.setCentralPosition({1000, 1000, 6});
        // Setting an unchanged centre does nothing, so the centre has to leave floor 7 and return.
        // On the return the squares are measured from x 1000 on their own floor: with a range of
        // 8, 968 stays and 967 goes.
        g_map.setCentralPosition({1000, 1000, 7});
        EXPECT_TRUE(g_map.getTile(kept)) << int(c.left);
        EXPECT_FALSE(g_map.getTile(dropped)) << int(c.left);
        g_map.cleanTile(kept);
        // Without a centre the next range can be set before there is an area to sweep.
        g_map.setCentralPosition(Position());
    }
}

// Texts of mode 0 are the plain ones that go with a cleaned square or a shrunken area; texts of
// mode 1 stay through both. One of each is placed on a near and a far square.
TEST_F(AwareTest, PlainSpeechGoesWithItsSquareOrTheArea)
{
    g_map.setCentralPosition({100, 100, 7});
    // Both squares aware while the texts come: a text out of the area is never placed.
    g_map.setAwareRange({40, 6, 40, 7});
    const Position here(100, 100, 7), away(130, 100, 7);
    for (const Position& p : {here, away}) {
        g_map.addStaticText(speech(Plx::MessageMode(0), "plain " + p.toString()), p);
        g_map.addStaticText(speech(Plx::MessageMode(1), "said " + p.toString()), p);
    }
    g_mapTextDispatcher.poll();
    ASSERT_EQ(texts().size(), 4u);
    // No tile there: the sweep still runs.
    g_map.cleanTile(here);
    // The sweep goes through the dispatcher like the adding, so the list is compared only after a
    // poll. Just the plain text on the cleaned square is gone.
    g_mapTextDispatcher.poll();
    EXPECT_EQ(texts(), (std::vector<std::string>{"said 100,100,7", "plain 130,100,7", "said 130,100,7"}));
    // The range changed: plain speech out of the area goes.
    g_map.setAwareRange({8, 6, 9, 7});
    g_mapTextDispatcher.poll();
    EXPECT_EQ(texts(), (std::vector<std::string>{"said 100,100,7", "said 130,100,7"}));
    g_map.cleanTexts();
}

TEST_F(AwareTest, TheFirstReadyDescriptionIsLogged)
{
    std::vector<std::string> lines;
    // The callback refers to the local vector, so it has to be detached before the test ends.
    // Levels other than info are passed over.
    g_logger.setOnLog([&](Fw::LogLevel level, std::string_view text, int64_t) {
        if (level == Fw::LogInfo)
            lines.emplace_back(text);
    });
    g_map.setCentralPosition({100, 200, 7});
    g_map.setDescriptionReady(true);
    // Repeating true adds no line. The second line comes after the flag has been false and the
    // range and cache feature have changed.
    g_map.setDescriptionReady(true);
    g_map.setDescriptionReady(false);
    standInGameInfo().setFeature(125, true);
    g_map.setAwareRange({11, 8, 12, 9});
    g_map.setDescriptionReady(true);
    // Polled while the callback is still attached, so that queued log lines can reach it before it
    // is taken off.
    g_dispatcher.poll();
    g_logger.setOnLog(nullptr);
    g_map.setDescriptionReady(false);
    EXPECT_EQ(lines, (std::vector<std::string>{"[map] first description ready at 100,200,7 aware L8 T6 R9 B7 cache=off",
                                               "[map] first description ready at 100,200,7 aware L11 T8 R12 B9 cache=on"}));
}

namespace {
// Whether the pool was asked to repaint since the last look; the frame it
// would commit is released and taken so the next look starts fresh.
bool repaintAsked(DrawPoolType type)
{
    DrawPool* pool = g_drawPool.get(type);
    const bool asked = pool->canRepaint();
    pool->release();
    pool->takeFrame();
    return asked;
}
} // namespace

// Compares the computed place of a widget over a tile and one over a creature with values worked
// out by hand, then repeats the call to see that unmoved widgets ask for no repaint.
TEST_F(MapViewsTest, AttachedWidgetsFollowTheirOwners)
{
    // A reference to the view's own fields, so the assignments below set the geometry that the map
    // reads later.
    MapViewPlacement& at = first->placement();
    at.drawOffset = Point(8, 6);
    at.camera = Position(100, 100, 7);
    at.rect = Rect(10, 20, 600, 400);
    at.horizontalStretchFactor = 1.5f;
    first->setTileSize(32);
    first->setMoveOffset(Point(4, 2));

    // A tile owner at (102, 101, 7), a creature one floor up at (103, 103, 6)
    // standing 8 pixels high, with the invisible look's displacement (8, 8).
    const TilePtr tile = g_map.getOrCreateTile(Position(102, 101, 7));
    g_map.addThing(item(Elevated), Position(103, 103, 6));
    const auto monster = creature(5);
    makeInvisible(monster);
    g_map.addThing(monster, Position(103, 103, 6));
    // The arithmetic below counts on these 8 pixels. If the item on the tile did not raise the
    // creature, the expected y would be wrong for a reason unrelated to widgets.
    ASSERT_EQ(monster->getDrawElevation(), 8);
    auto overTile = std::make_shared<UIWidget>();
    overTile->setRect(Rect(0, 0, 30, 10));
    overTile->setMarginLeft(3);
    overTile->setMarginRight(1);
    auto overCreature = std::make_shared<UIWidget>();
    overCreature->setRect(Rect(0, 0, 40, 12));
    overCreature->setMarginTop(5);
    g_map.addAttachedWidget(overTile, tile);
    g_map.addAttachedWidget(overCreature, monster);
    auto hidden = std::make_shared<UIWidget>();
    hidden->setRect(Rect(1, 1, 5, 5));
    hidden->hide();
    g_map.addAttachedWidget(hidden, tile);
    // Uses up the repaint request that creating and sizing the widgets may have raised, so the
    // loop starts from a quiet pool.
    repaintAsked(DrawPoolType::FOREGROUND_UI);

    // Tile: ((8 - 100 + 0 + 102) * 32 - 4) * 1.5 + 10 + 3 - 1 = 486 and
    // (6 - 100 + 0 + 101) * 32 - 2 + 20 = 242.
    // Creature: x (8 - 100 - 1 + 103) * 32 - 4 = 316, then + (0 - 8 + 16 - 8)
    // gives 316, * 1.5 + 10 = 484; y (6 - 100 - 1 + 103) * 32 - 2 = 254, then
    // + (0 - 8 - 2 - 8) = 236, + 20 + 5 = 261. Without the displacement
    // (feature 116) x gains 8 * 1.5 and y 8.
    struct Case
    {
        float hud;
        bool undisplaced;
        Point tile, creature;
    };
    // Fractions are cut off in the scaled case: 242 * 2 / 3 = 161.3 gives 161 and 484 * 2 / 3 =
    // 322.7 gives 322.
    const std::vector<Case> cases{
        {1.0f, false, {486, 242}, {484, 261}},
        {1.0f, true, {486, 242}, {496, 269}},
        // x - x * (1 - 1 / 1.5): two thirds.
        {1.5f, false, {324, 161}, {322, 174}},
    };
    for (const Case& c : cases) {
        standInWorldHost().hudScale = c.hud;
        standInGameInfo().setFeature(116, c.undisplaced);
        g_map.updateAttachedWidgets(first);
        EXPECT_EQ(overTile->getPosition(), c.tile) << c.hud << c.undisplaced;
        EXPECT_EQ(overCreature->getPosition(), c.creature) << c.hud << c.undisplaced;
        EXPECT_EQ(overTile->getSize(), Size(30, 10)) << "the size stays";
        // One moved widget is enough for a repaint: between the first two cases the tile's widget
        // stays at (486, 242) and just the creature's moves.
        EXPECT_TRUE(repaintAsked(DrawPoolType::FOREGROUND_UI)) << "the widgets moved";
        g_map.updateAttachedWidgets(first);
        EXPECT_FALSE(repaintAsked(DrawPoolType::FOREGROUND_UI)) << "nothing moved";
    }
    EXPECT_EQ(hidden->getPosition(), Point(1, 1)) << "a hidden widget stays";
    standInGameInfo().setFeature(116, false);
    // Takes the attached widgets out of the global map, which would otherwise still hold them
    // after the test.
    g_map.cleanDynamicThings();
}

// A block may lie partly in the cache area, so its tiles have to be judged one by one. The cases
// sit on both sides of each edge, on the centre's floor and one above.
TEST_F(AwareTest, BlocksAtTheEdgeOfTheCacheAreaAreSortedSquareBySquare)
{
    // Centre (1000, 1000, 7) with the cache: x 968 to 1036, y 976 to 1028.
    standInGameInfo().setFeature(125, true);
    // One row off the final centre, so that setting (1000, 1000, 7) after the tiles are laid is a
    // real change and runs the sweep.
    g_map.setCentralPosition({1000, 999, 7});
    struct Case
    {
        Position at;
        bool kept;
    };
    // The edges are 1000 - 32, 1000 + 36, 1000 - 24 and 1000 + 28. The squares 1030 and 1040 share
    // the block from 1024 to 1055, which the edge at 1036 cuts in two. On floor 6 the area is x
    // 969 to 1037 and y 977 to 1029, so x 968 is just outside.
    const std::vector<Case> cases{
        {{992, 992, 7}, true},  {{1023, 1023, 7}, true}, // a block wholly inside
        {{1030, 1000, 7}, true}, {{1040, 1000, 7}, false}, // a block whose west corners are inside
        {{968, 1028, 7}, true}, {{967, 1028, 7}, false},  {{968, 1029, 7}, false},
        {{1036, 976, 7}, true}, {{1036, 975, 7}, false},  {{1037, 976, 7}, false},
        // One floor up the area lies one square further right and down.
        {{1037, 977, 6}, true}, {{1037, 976, 6}, false}, {{968, 1029, 6}, false},
    };
    for (const Case& c : cases)
        g_map.addThing(item(Ground), c.at);
    g_map.setCentralPosition({1000, 1000, 7});
    for (const Case& c : cases)
        EXPECT_EQ(bool(g_map.getTile(c.at)), c.kept) << c.at.toString();
}

// The shot starts at the local player, so without one the answer is no. A distance of 0 sets no
// limit; otherwise the target must be near enough, and the line must be clear in both cases.
TEST_F(MapTest, ATileCanBeShotAlongAClearLineWithinTheDistance)
{
    const Position from(100, 100, 7), target(103, 101, 7);
    g_map.addThing(item(Ground), from);
    const auto player = creature<LocalPlayer>(1);
    g_map.addThing(player, from);
    g_map.addThing(item(Ground), target);
    const TilePtr tile = g_map.getTile(target);
    struct Case
    {
        bool withPlayer;
        std::vector<Position> walls;
        int distance;
        bool can;
    };
    // The target is 3 columns and 1 row away and the larger number counts, so 3 reaches it and 2
    // does not. The wall on floor 6 stands above the target, but the line runs on floor 7.
    const std::vector<Case> cases{
        {false, {}, 0, false},
        {true, {}, 0, true},
        {true, {}, 3, true},
        {true, {}, 2, false},
        {true, {}, 10, true},
        // The line (101, 100), (102, 101), (103, 101).
        {true, {{102, 101, 7}}, 0, false},
        {true, {{102, 100, 7}}, 3, true},
        {true, {{103, 101, 6}}, 0, true},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // Set anew for each case, since the host is shared by all of them and the first case needs
        // it to have no player.
        standInWorldHost().localPlayer = c.withPlayer ? player : nullptr;
        place(c.walls, Wall);
        EXPECT_EQ(tile->canShoot(c.distance), c.can) << "case " << i;
        for (const Position& p : c.walls)
            g_map.cleanTile(p);
    }
    // The player belongs to this test, so the shared host must not go on holding it.
    standInWorldHost().localPlayer = nullptr;
}

namespace {
// Counts how often the map asks for new light, which the plain recording view does not write down.
class LitView : public RecordingView
{
public:
    using RecordingView::RecordingView;
    void updateLight() override { ++lights; }
    int lights = 0;
};
} // namespace

TEST_F(MapViewsTest, LightSizeLookAndMinimapColour)
{
    auto lit = std::make_shared<LitView>(log, "c");
    g_map.addMapView(lit);
    g_map.setLight({40, 100});
    EXPECT_EQ(g_map.getLight(), (Light{40, 100}));
    EXPECT_EQ(lit->lights, 1);
    // The fixture takes out just its own two views, so this one has to be removed here.
    g_map.removeMapView(lit);

    g_map.setWidth(18);
    g_map.setHeight(14);
    EXPECT_EQ(g_map.getSize(), Size(18, 14));

    // Look: a tile that does not stop projectiles.
    const Position open(100, 100, 7), wall(101, 100, 7), none(102, 100, 7);
    g_map.addThing(item(Ground), open);
    g_map.addThing(item(Wall), wall);
    EXPECT_TRUE(g_map.isLookPossible(open));
    EXPECT_FALSE(g_map.isLookPossible(wall));
    // A square without a tile cannot be looked at either, although nothing there stops a
    // projectile.
    EXPECT_FALSE(g_map.isLookPossible(none));

    // The tile's colour (Ground: 10), else what the minimap stored.
    EXPECT_EQ(g_map.getMinimapColor(open), 10);
    // Stores the colour of the open tile for a square that has no tile, so the 10 expected next
    // can come from the minimap alone.
    g_minimap.updateTile(none, g_map.getTile(open));
    EXPECT_EQ(g_map.getMinimapColor(none), 10);
    EXPECT_EQ(g_map.getMinimapColor(Position(300, 300, 7)), MinimapTile::NO_COLOR);

    // Both cameras are given a valid position first; otherwise the checks after the reset would
    // hold without it.
    first->setLastCamera(Position(100, 100, 7));
    second->setLastCamera(Position(100, 100, 7));
    g_map.resetLastCamera();
    EXPECT_FALSE(first->getLastCameraPosition().isValid());
    EXPECT_FALSE(second->getLastCameraPosition().isValid());
}
