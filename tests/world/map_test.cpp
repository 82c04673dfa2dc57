// The world map's thing table, line of sight and covering.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tilekit.h"
#include "ui/uiwidget.h"
#include "world/gameconfig.h"
#include "world/mapviewbase.h"
#include "world/minimap.h"
#include "world/missile.h"
#include "world/statictext.h"

using namespace tilekit;

namespace {
class MapTest : public TileWorld
{
protected:
    void TearDown() override
    {
        g_gameConfig.setMapMaxZ(15);
        TileWorld::TearDown();
    }
    // Tiles holding one item each.
    static void place(const std::vector<Position>& positions, uint16_t id)
    {
        for (const Position& p : positions)
            g_map.addThing(item(id), p);
    }
};
} // namespace

TEST_F(MapTest, MissilesOnlyOnFloorsTheMapKeeps)
{
    g_gameConfig.setMapMaxZ(11);
    for (const auto& [z, kept] : std::vector<std::pair<uint8_t, bool>>{{0, true}, {11, true}, {12, false}, {15, false}, {16, false}}) {
        auto missile = std::make_shared<Missile>();
        missile->setId(1);
        const Position at(100, 100, z);
        g_map.addThing(missile, at);
        const auto& listed = g_map.getFloorMissiles(z);
        EXPECT_EQ(std::find(listed.begin(), listed.end(), missile) != listed.end(), kept) << int(z);
        // A refused missile keeps no position on the floor, so it is not found.
        missile->setPosition(at);
        EXPECT_EQ(g_map.removeThing(missile), kept) << int(z);
        EXPECT_FALSE(g_map.removeThing(missile)) << int(z);
    }
}

TEST_F(MapTest, ColourGoesOnTheItemOrTheCreaturesTopThingAndBackToWhite)
{
    const Position at(100, 100, 7);
    g_map.addThing(item(Ground), at);
    g_map.addThing(item(Top), at);
    // The top thing: the first common item.
    const ItemPtr top = item(Plain);
    g_map.addThing(top, at);
    const auto monster = creature(5);
    g_map.addThing(monster, at);
    const ItemPtr alone = item(Plain);
    g_map.addThing(alone, Position(101, 100, 7));

    struct Case
    {
        ThingPtr target;
        ItemPtr painted;
    };
    for (const Case& c : {Case{alone, alone}, Case{monster, top}}) {
        ASSERT_EQ(c.painted->getColor(), Color::white);
        g_map.colorizeThing(c.target, Color::red);
        EXPECT_EQ(c.painted->getColor(), Color::red);
        g_map.removeThingColor(c.target);
        EXPECT_EQ(c.painted->getColor(), Color::white);
        EXPECT_TRUE(c.painted->canDraw(c.painted->getColor())) << "the item shows again";
    }
    // Other things and none are ignored.
    g_map.colorizeThing(effect(SmallEffect), Color::red);
    g_map.colorizeThing(nullptr, Color::red);
}

TEST_F(MapTest, SightWalksTheFloorOfTheHigherEnd)
{
    struct Case
    {
        Position from, to;
        std::vector<Position> walls; // blocks projectiles
        std::vector<Position> things; // plain items
        bool clear;
    };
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
        for (const Position& p : c.walls)
            g_map.cleanTile(p);
        for (const Position& p : c.things)
            g_map.cleanTile(p);
        ASSERT_TRUE(g_map.getTiles(-1).empty());
    }
}

TEST_F(MapTest, CoveringByTheFloorsAbove)
{
    // The square (100, 100, 7) sees floor 6 along the diagonal at (101, 101).
    const Position square(100, 100, 7);
    struct Case
    {
        std::vector<Position> roofs; // full grounds
        std::vector<uint16_t> own;   // things on the square itself
        uint8_t firstFloor;
        bool covered, completely;
    };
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
        bool loading = false;
        EXPECT_EQ(g_map.isCovered(square, loading, c.firstFloor), c.covered) << "case " << i;
        EXPECT_EQ(g_map.isCompletelyCovered(square, loading, c.firstFloor), c.completely) << "case " << i;
        EXPECT_FALSE(loading);
        // Through the tile's caches the same answers.
        if (const TilePtr& own = g_map.getTile(square)) {
            EXPECT_EQ(own->isCovered(int8_t(c.firstFloor)), c.covered) << "case " << i;
            EXPECT_EQ(own->isCompletelyCovered(c.firstFloor, true), c.completely) << "case " << i;
        }
        for (const Position& p : c.roofs)
            g_map.cleanTile(p);
        g_map.cleanTile(square);
        ASSERT_TRUE(g_map.getTiles(-1).empty());
    }
}

namespace {
class SpectatorTest : public MapTest
{
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        g_map.setCentralPosition(Centre);
        // Other tests leave their own range behind.
        g_map.setAwareRange(AwareRange{8, 6, 9, 7});
        // 1 on the centre, 2 east of it, 3 south, 4 on the floor above.
        const std::vector<Position> squares{Centre, {101, 100, 7}, {100, 101, 7}, {100, 100, 6}};
        for (size_t i = 0; i < squares.size(); ++i) {
            g_map.addThing(item(Ground), squares[i]);
            g_map.addThing(creature(uint32_t(i + 1)), squares[i]);
        }
        // A creature is never placed where there is no tile.
        g_map.addThing(creature(9), Position(99, 100, 7));
    }
    void TearDown() override
    {
        g_map.setCentralPosition(Position());
        MapTest::TearDown();
    }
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

TEST_F(SpectatorTest, RangesAndFloors)
{
    EXPECT_EQ(ids(g_map.getSpectatorsInRange(Centre, false, 1, 1)), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(ids(g_map.getSpectatorsInRange(Centre, true, 1, 1)), (std::vector<uint32_t>{4, 1, 2, 3}));
    EXPECT_EQ(ids(g_map.getSpectatorsInRangeEx(Centre, false, 0, 0, 0, 1)), (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(ids(g_map.getSpectatorsInRangeEx(Centre, false, 1, 0, 1, 0)), (std::vector<uint32_t>{1}));
    EXPECT_EQ(ids(g_map.getSpectators(Centre, false)), (std::vector<uint32_t>{1, 2, 3}));
    // The range is 8 left, 9 right.
    EXPECT_EQ(ids(g_map.getSpectators(Position(108, 100, 7), false)), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(ids(g_map.getSpectators(Position(109, 100, 7), false)), (std::vector<uint32_t>{2}));
    EXPECT_EQ(ids(g_map.getSpectators(Position(91, 100, 7), false)), (std::vector<uint32_t>{1, 3}));
}

TEST_F(SpectatorTest, Patterns)
{
    struct Case
    {
        const char* pattern;
        Plx::Direction direction;
        std::vector<uint32_t> expected;
    };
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
    explicit RecordingView(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    void onTileUpdate(const Position& position, const ThingPtr& thing, TileOperation operation) override
    {
        m_log.push_back(m_name + " tile " + position.toString() + " " + (thing ? std::to_string(thing->getId()) : "-") +
                        " " + std::to_string(int(operation)));
    }
    void requestVisibleTilesUpdate() override { m_log.push_back(m_name + " visible"); }
    void followCreature(const CreaturePtr& creature) override
    {
        m_log.push_back(m_name + " follow " + (creature ? std::to_string(creature->getId()) : "-"));
    }
    // The fields the map reads while it places widgets.
    MapViewPlacement& placement() { return m_placement; }
    void setTileSize(uint16_t size) { m_tileSize = size; }
    void setMoveOffset(const Point& offset) { m_moveOffset = offset; }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

class MapViewsTest : public MapTest
{
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        g_minimap.init();
        first = std::make_shared<RecordingView>(log, "a");
        second = std::make_shared<RecordingView>(log, "b");
        g_map.addMapView(first);
        g_map.addMapView(second);
    }
    void TearDown() override
    {
        g_map.removeMapView(first);
        g_map.removeMapView(second);
        g_minimap.terminate();
        MapTest::TearDown();
    }
    std::vector<std::string> take() { return std::exchange(log, {}); }

    std::vector<std::string> log;
    std::shared_ptr<RecordingView> first, second;
};
} // namespace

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
    EXPECT_FALSE(g_map.removeThing(monster)) << "no longer on a tile";
    EXPECT_TRUE(take().empty());
    g_map.cleanTile(at);
    EXPECT_EQ(take(), (std::vector<std::string>{"a tile 100,100,7 - 2", "b tile 100,100,7 - 2"}));
    EXPECT_FALSE(g_map.getTile(at));
    // A square of a block the map has, without a tile: the minimap forgets it.
    g_map.addThing(item(Ground), Position(101, 100, 7));
    take();
    g_minimap.updateTile(at, g_map.getTile(Position(101, 100, 7)));
    g_map.cleanTile(at);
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
    g_map.removeMapView(first);
    EXPECT_EQ(g_map.getMapViews(), (std::vector<MapViewBasePtr>{second, first}));
    EXPECT_EQ(g_map.getMapView(), second);
}

TEST_F(MapViewsTest, CleaningDynamicThingsRunsItsStepsInOrder)
{
    const Position at(100, 100, 7);
    g_map.addThing(item(Ground), at);
    const auto monster = creature(5);
    g_map.addCreature(monster);
    g_map.addThing(monster, at);
    monster->setWidgetInformation(std::make_shared<UIWidget>());
    auto missile = std::make_shared<Missile>();
    missile->setId(1);
    g_map.addThing(missile, Position(100, 100, 6));
    auto widget = std::make_shared<UIWidget>();
    g_map.addAttachedWidget(widget, g_map.getTile(at));
    widget->addOnDestroyCallback("test", [this] { log.push_back("destroyed"); });
    g_map.addStaticText(std::make_shared<StaticText>(), at);
    g_mapTextDispatcher.poll();
    ASSERT_EQ(g_map.getStaticTexts().size(), 1u);
    take();

    g_map.cleanDynamicThings();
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
    EXPECT_EQ(g_map.getAwareRange(), (AwareRange{10, 7, 11, 8}));
    g_gameConfig.setMapViewPort(Size(8, 6));
    g_map.resetAwareRange();
    EXPECT_EQ(g_map.getAwareRange(), (AwareRange{8, 6, 9, 7}));

    g_map.setCentralPosition(Position(100, 100, 7));
    g_map.addThing(item(Ground), Position(100, 100, 7));
    const auto monster = creature(5);
    g_map.addCreature(monster);
    g_map.setDescriptionReady(true);
    g_map.clean();
    EXPECT_FALSE(g_map.isDescriptionReady());
    EXPECT_TRUE(g_map.getTiles(-1).empty());
    EXPECT_TRUE(g_map.getKnownCreatures().empty());
    g_map.setCentralPosition(Position());
}
