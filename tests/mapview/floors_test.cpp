// The floors a view shows around its camera, their fades, the lock, and the
// notifications the map sends about tiles.
#include <gtest/gtest.h>

#include "mapviewkit.h"

using namespace mapviewkit;

// Places ground tiles on a small map, moves a camera over it and checks which floors the view
// shows and how strongly. A smaller z is higher up, and a ground tile above the camera acts as a
// roof that hides its own floor and those above it. Moving the camera or changing a mode does not
// settle the range by itself: preLoad() rebuilds the cache, and the getters are read after it. The
// fade tests build on the same fixture and add a clock moved by hand.
class Floors : public ViewWorld
{
protected:
    void SetUp() override
    {
        ViewWorld::SetUp();
        g_gameConfig.setMapMaxZ(15);
        g_gameConfig.setMapSeaFloor(7);
        g_gameConfig.setMapUndergroundFloor(8);
        g_gameConfig.setMapAwareUndergroundFloorRange(2);
        view = makeView();
    }
    void TearDown() override
    {
        view.reset();
        // The configuration is global and outlives the test, so the underground floor is put back
        // before the base class tears down.
        g_gameConfig.setMapUndergroundFloor(2);
        ViewWorld::TearDown();
    }
    // The camera there, with its rectangle placed and the cache rebuilt.
    void look(const Position& camera)
    {
        view->setCameraPosition(camera);
        view->updateRect(Rect(0, 0, 576, 448));
        view->preLoad();
    }
    // The pair is {first, last}: {0, 7} is open sky down to the sea floor, {7, 7} the camera's
    // floor alone.
    std::pair<int, int> floors() const { return {view->getCachedFirstVisibleFloor(), view->lastVisibleFloor()}; }

    std::shared_ptr<TestView> view;
};

// The first floor is the one just under the lowest roof that counts: a roof at z 6 gives 7, one at
// z 5 gives 6. The view diagonal moves one tile in x and y per floor, so (101, 101, 6) covers
// (100, 100, 7). In the last row the roof at (101, 101, 5) is off that diagonal, which would pass
// (102, 102, 5), and a diagonal neighbour is not looked through.
TEST_F(Floors, RoofsAndTheCameraFloorDecideTheRange)
{
    const Position camera(100, 100, 7);
    struct Case
    {
        const char* name;
        std::vector<Position> grounds; // ground tiles besides the camera's own
        std::pair<int, int> expected;
    };
    const std::vector<Case> cases = {
        {"open sky", {}, {0, 7}},
        {"roof straight over the camera", {{100, 100, 6}}, {7, 7}},
        {"roof two floors up", {{100, 100, 5}}, {6, 7}},
        {"roof on the view diagonal", {{101, 101, 6}}, {7, 7}},
        {"roof over an open orthogonal neighbour", {{101, 100, 7}, {101, 100, 6}}, {7, 7}},
        // Without a tile under it the neighbour is not looked through.
        {"roof over a missing neighbour", {{101, 100, 6}}, {0, 7}},
        {"roof over a diagonal neighbour", {{101, 101, 7}, {101, 101, 5}}, {0, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        place(camera, {item(Ground)});
        for (const Position& p : c.grounds)
            place(p, {item(Ground)});
        // The camera stands on the same square in each case, so the remembered position is dropped
        // before looking again.
        view->resetLastCamera();
        look(camera);
        EXPECT_EQ(floors(), c.expected);
        EXPECT_EQ(view->calcFirstVisibleFloor(false), 0) << "limits unchecked see the open sky";
        // Clears the map for the next case, where a leftover roof would still narrow the range.
        for (const TilePtr& tile : g_map.getTiles(-1))
            g_map.cleanTile(tile->getPosition());
    }
}

// Underground, the range is the camera floor plus and minus the aware range, cut to the
// underground floor above and max-z below. Camera 10 with range 2 gives 8 to 12; camera 9 with
// range 3 would start at 6 but is cut to 7; camera 14 with range 2 would end at 16 but is cut to
// 15.
TEST_F(Floors, UndergroundCamerasSeeTheirAwareRange)
{
    struct Case
    {
        int cameraZ, range, undergroundFloor;
        std::pair<int, int> expected;
    };
    const std::vector<Case> cases = {
        {10, 2, 8, {8, 12}},
        {8, 2, 8, {8, 10}},  // the underground floor bounds it from above
        {9, 3, 7, {7, 12}},
        {14, 2, 8, {12, 15}}, // clamped to max-z
        {7, 2, 8, {0, 7}},    // the sea floor is not underground
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cameraZ);
        g_gameConfig.setMapAwareUndergroundFloorRange(uint8_t(c.range));
        g_gameConfig.setMapUndergroundFloor(uint8_t(c.undergroundFloor));
        // Each depth gets its own column, such as x 300 for z 10 and 280 for z 8, which keeps
        // ground left by earlier rows at least ten tiles away.
        const Position camera(uint16_t(200 + 10 * c.cameraZ), 200, uint8_t(c.cameraZ));
        place(camera, {item(Ground)});
        view->resetLastCamera();
        look(camera);
        EXPECT_EQ(floors(), c.expected);
    }
}

TEST_F(Floors, AnInvalidCameraLeavesTheCacheAndTheRequest)
{
    const Position camera(100, 100, 7);
    place(camera, {item(Ground)});
    look(camera);
    ASSERT_EQ(view->getFloors()[7].tiles.size(), 1u);

    // A default position is not a valid camera. preLoad() then keeps the old tiles and last camera
    // position, and leaves the update request standing for when a valid camera returns.
    look(Position());
    EXPECT_TRUE(view->mustUpdateVisibleTilesCache());
    EXPECT_EQ(view->getFloors()[7].tiles.size(), 1u);
    EXPECT_EQ(view->getLastCameraPosition(), camera);
    EXPECT_EQ(view->calcFirstVisibleFloor(true), 7) << "the sea floor";
    EXPECT_EQ(view->calcLastVisibleFloor(), 7);
}

// The roof at z 5 limits the normal mode to floor 6. ALWAYS ignores it and shows from 0, LOCKED
// shows from the camera's floor 7. LOCKED also sets the lock value, and leaving the mode has to
// clear it, or the next range would still start at 7.
TEST_F(Floors, ModesAlwaysAndLockedIgnoreRoofs)
{
    const Position camera(100, 100, 7);
    place(camera, {item(Ground)});
    place({100, 100, 5}, {item(Ground)});
    look(camera);
    ASSERT_EQ(floors(), std::make_pair(6, 7));

    view->setFloorViewMode(Plx::ALWAYS);
    EXPECT_TRUE(view->mustUpdateVisibleTilesCache());
    view->preLoad();
    EXPECT_EQ(floors(), std::make_pair(0, 7));

    view->setFloorViewMode(Plx::LOCKED);
    view->preLoad();
    EXPECT_EQ(floors(), std::make_pair(7, 7));
    EXPECT_EQ(view->getLockedFirstVisibleFloor(), 7);

    view->setFloorViewMode(Plx::NORMAL);
    view->preLoad();
    EXPECT_EQ(floors(), std::make_pair(6, 7));
    EXPECT_EQ(view->getLockedFirstVisibleFloor(), 255);
}

TEST_F(Floors, AnExplicitLockHoldsUntilUnlocked)
{
    const Position camera(100, 100, 7);
    place(camera, {item(Ground)});
    look(camera);
    ASSERT_EQ(floors(), std::make_pair(0, 7));

    view->lockFirstVisibleFloor(4);
    EXPECT_TRUE(view->mustUpdateVisibleTilesCache());
    view->preLoad();
    EXPECT_EQ(floors(), std::make_pair(4, 7));

    // Tile updates and camera moves keep it.
    view->onTileUpdate(camera, nullptr, MapViewBase::TileCleaned);
    view->preLoad();
    look(camera.translated(1, 0));
    EXPECT_EQ(floors(), std::make_pair(4, 7));
    EXPECT_EQ(view->getLockedFirstVisibleFloor(), 4);

    // A lock under the sea floor extends the last floor to it.
    view->lockFirstVisibleFloor(9);
    view->preLoad();
    EXPECT_EQ(floors(), std::make_pair(9, 9));

    view->unlockFirstVisibleFloor();
    // 255 stands for no lock; it lies beyond max-z 15, so it cannot be mistaken for a floor.
    EXPECT_EQ(view->getLockedFirstVisibleFloor(), 255);
    view->preLoad();
    EXPECT_EQ(floors(), std::make_pair(0, 7));
}

class Fades : public Floors
{
protected:
    void SetUp() override
    {
        Floors::SetUp();
        view->setFloorViewMode(Plx::FADE);
        view->setFloorFading(500);
        // Open sky at x 100 to 101; a roof over x 102 to 105.
        for (int x = 100; x <= 105; ++x) {
            place({x, 100, 7}, {item(Ground)});
            // The roof starts two tiles from the open square. One at x 101 would already count
            // there, because an orthogonal neighbour with ground is looked through.
            if (x >= 102)
                place({x, 100, 6}, {item(Ground)});
        }
        look(open);
    }
    ManualClock& clock_() { return clock; }

    // Initialised with the fixture object, so both positions are ready when SetUp() uses the
    // first.
    const Position open{100, 100, 7};
    const Position roofed{102, 100, 7};
};

// The level moves by elapsed time over 500: at 250 a fade-out stands at 1 - 250 / 500 = 0.5.
// Turning back then starts at 0.5 instead of 0, so at 375 it is 0.5 + 125 / 500 = 0.75, and it is
// full at 500 after just half the fade time.
TEST_F(Fades, StepsUnderARoofFadeTheUpperFloorsOutAndBack)
{
    ASSERT_EQ(view->getFadeLevel(6), 1.0f);
    ASSERT_EQ(view->getFadeLevel(0), 1.0f);

    look(roofed);
    EXPECT_EQ(view->fadeType(), 2);
    // The range shrinks at once while the floors above are still fully shown; only the fade level
    // follows the clock.
    EXPECT_EQ(floors(), std::make_pair(7, 7));
    EXPECT_FLOAT_EQ(view->getFadeLevel(6), 1.0f) << "fading out starts fully shown";
    EXPECT_FLOAT_EQ(view->getFadeLevel(7), 1.0f);
    at(250);
    EXPECT_FLOAT_EQ(view->getFadeLevel(6), 0.5f);
    EXPECT_FLOAT_EQ(view->getFadeLevel(0), 0.5f);

    // Back out half-way: the fade turns around from where it was.
    look(open);
    EXPECT_EQ(view->fadeType(), 1);
    EXPECT_FALSE(view->fadeFinished());
    EXPECT_FLOAT_EQ(view->getFadeLevel(6), 0.5f);
    at(375);
    EXPECT_FLOAT_EQ(view->getFadeLevel(6), 0.75f);
    at(500);
    EXPECT_FLOAT_EQ(view->getFadeLevel(6), 1.0f);

    // The first frame at the full level asks once more for the tiles.
    view->clearUpdateFlags();
    view->preLoad();
    EXPECT_TRUE(view->fadeFinished());
    EXPECT_TRUE(view->mustUpdateVisibleTilesCache());
    view->preLoad();
    EXPECT_FALSE(view->mustUpdateVisibleTilesCache());
}

TEST_F(Fades, ModesWithoutFadeOrATimeOfZeroShowEveryFloor)
{
    // Starts a fade-out, so the full levels below come from the time of zero and the mode, not
    // from a view at rest.
    look(roofed);
    view->setFloorFading(0);
    EXPECT_EQ(view->getFadeLevel(6), 1.0f);
    view->setFloorFading(500);
    at(100);
    EXPECT_LT(view->getFadeLevel(6), 1.0f);
    view->setFloorViewMode(Plx::NORMAL);
    EXPECT_EQ(view->getFadeLevel(6), 1.0f);
}

// Three tiles along either axis make a jump. Two along both still fade, as in {-2, 2}, although
// the steps add up to four.
TEST_F(Fades, JumpsOfThreeTilesOrMoreSkipTheFade)
{
    struct Case
    {
        int dx, dy;
        bool fades;
    };
    // From a roofed square to one under open sky.
    const std::vector<Case> cases = {{-3, 0, false}, {-2, 0, true}, {-2, 2, true}, {-3, 3, false}, {-2, -3, false}};
    int64_t now = 0;
    uint16_t x = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        // Moves each case 20 columns on, so the roof of one does not cover the squares of another.
        x += 20;
        const Position from(x, 300, 7), to = from.translated(c.dx, c.dy);
        place(from, {item(Ground)});
        place({x, 300, 6}, {item(Ground)});
        place(to, {item(Ground)});
        now += 10000;
        at(now);
        look(from);
        ASSERT_EQ(floors(), std::make_pair(7, 7));
        // Waits far longer than the 500 fade, so the upper floors are fully gone before the second
        // move. A fade back in then starts at 0, while a skipped one shows 1 at once, which is
        // what tells them apart.
        now += 10000;
        at(now);
        ASSERT_FLOAT_EQ(view->getFadeLevel(6), 0.0f);
        look(to);
        ASSERT_EQ(floors().first, 0);
        EXPECT_FLOAT_EQ(view->getFadeLevel(6), c.fades ? 0.0f : 1.0f);
        EXPECT_EQ(view->fadeType(), c.fades ? 1 : 0);
    }
}

TEST_F(Floors, TileNotifications)
{
    const Position at_(100, 100, 7);
    place(at_, {item(Ground)});
    look(at_);
    view->setDrawHighlightTarget(true);
    view->selectTile(at_);
    ASSERT_TRUE(view->getSelectedTile());

    // Clears the request left from setting up, so that the checks see what the notifications alone
    // cause.
    view->clearUpdateFlags();
    view->onTileUpdate(at_, item(Plain), MapViewBase::TileAdded);
    view->onTileUpdate(at_, item(Plain), MapViewBase::TileRemoved);
    EXPECT_FALSE(view->mustUpdateVisibleTilesCache()) << "additions and removals change nothing";
    EXPECT_TRUE(view->getSelectedTile());

    view->onTileUpdate(at_.translated(1, 0), nullptr, MapViewBase::TileCleaned);
    EXPECT_TRUE(view->mustUpdateVisibleTilesCache());
    EXPECT_TRUE(view->getSelectedTile()) << "a clean elsewhere keeps the selection";
    // Cleaning the selected tile itself drops the selection, so the view does not go on pointing
    // at a tile the map has emptied.
    view->onTileUpdate(at_, nullptr, MapViewBase::TileCleaned);
    EXPECT_FALSE(view->getSelectedTile());
}

TEST_F(Floors, ForegroundTilesAreListedOnceInOrder)
{
    const TilePtr a = place({100, 100, 7}, {item(Ground)});
    const TilePtr b = place({101, 100, 7}, {item(Ground)});
    const TilePtr c = place({102, 100, 7}, {item(Ground)});
    // The second a is ignored and keeps its first place, giving a, b, c rather than b, a, c.
    for (const TilePtr& tile : {a, b, a, c})
        view->addForegroundTile(tile);
    EXPECT_EQ(view->getForegroundTiles(), (std::vector<TilePtr>{a, b, c}));
    view->removeForegroundTile(b);
    // Removing a tile that is no longer listed does nothing, and its neighbours stay.
    view->removeForegroundTile(b);
    EXPECT_EQ(view->getForegroundTiles(), (std::vector<TilePtr>{a, c}));
}
