// The world's seams: the host it reads (the stand-in tests set, and what an
// installed host replaces) and the map's side of a map view.
#include <gtest/gtest.h>

#include "base/core/gameinfo.h"
#include "world/map/mapviewbase.h"
#include "world/standinworldhost.h"

namespace {

// Distinct tile pointers for lists that only compare them.
TilePtr tileAt(int& slot) { return TilePtr(std::shared_ptr<int>(), reinterpret_cast<Tile*>(&slot)); }

struct View : MapViewBase
{
};

class Seams : public ::testing::Test
{
protected:
    void TearDown() override
    {
        setWorldHost(nullptr);
        standInWorldHost().reset();
        standInGameInfo().reset();
    }
};

// A host of another kind, to see that installing it replaces the stand-in.
struct QuietHost : StandInWorldHost
{
    bool isDrawingTexts() const override { return false; }
    uint16_t getServerBeat() const override { return 200; }
};

} // namespace

TEST_F(Seams, StandInAnswersAsAFreshApplicationAndGame)
{
    const WorldHost& host = worldHost();
    EXPECT_FALSE(host.mustOptimize());
    EXPECT_TRUE(host.isDrawingTexts());
    EXPECT_EQ(host.getServerBeat(), 50);
    EXPECT_EQ(host.getWalkMaxSteps(), 1);
    EXPECT_EQ(host.getPing(), -1);
    EXPECT_EQ(host.getCreatureInformationScale(), 1.0f);
    EXPECT_FALSE(host.getLocalPlayer());
    EXPECT_FALSE(host.getMapView());
    const WorldHost::SpeedCoefficients speed = host.getSpeedCoefficients();
    EXPECT_EQ(speed.a + speed.b + speed.c, 0.0);
    for (uint8_t slot : {0, 4, 5, 255})
        EXPECT_EQ(host.getEffectAlpha(slot), 1.0f) << int(slot);
    standInWorldHost().effectAlphas[4] = 0.25f;
    EXPECT_EQ(host.getEffectAlpha(4), 0.25f);
    EXPECT_EQ(host.getEffectAlpha(5), 1.0f) << "slots of 5 and above are opaque";
}

TEST_F(Seams, StandInRecordsTheActionsAndQueuedStops)
{
    StandInWorldHost& standIn = standInWorldHost();
    WorldHost& host = worldHost();
    EXPECT_TRUE(host.walk(Plx::North));
    standIn.walkAnswer = false;
    EXPECT_FALSE(host.walk(Plx::SouthWest));
    host.autoWalk({Plx::East, Plx::East}, Position(1, 2, 7));
    host.stop();
    host.sendTyping(true);
    host.sendTyping(false);
    host.resetStepAnswerTime();
    EXPECT_EQ(standIn.walks, (std::vector<Plx::Direction>{Plx::North, Plx::SouthWest}));
    ASSERT_EQ(standIn.autoWalks.size(), 1u);
    EXPECT_EQ(standIn.autoWalks[0].second, Position(1, 2, 7));
    EXPECT_EQ(standIn.stops, 1);
    EXPECT_EQ(standIn.typings, (std::vector<bool>{true, false}));
    EXPECT_EQ(standIn.stepAnswerTimeResets, 1);

    EXPECT_FALSE(host.takeKeyboardWalkStop());
    standIn.keyboardWalkStops = 1;
    EXPECT_TRUE(host.takeKeyboardWalkStop());
    EXPECT_FALSE(host.takeKeyboardWalkStop()) << "taking a stop clears it";

    EXPECT_FALSE(host.getContainer(3));
    standIn.containers.emplace_back(3, nullptr);
    EXPECT_FALSE(host.getContainer(4));
}

TEST_F(Seams, AnInstalledHostReplacesTheStandInUntilRemoved)
{
    QuietHost quiet;
    setWorldHost(&quiet);
    EXPECT_FALSE(worldHost().isDrawingTexts());
    EXPECT_EQ(worldHost().getServerBeat(), 200);
    setWorldHost(nullptr);
    EXPECT_TRUE(worldHost().isDrawingTexts());
    EXPECT_EQ(&worldHost(), &standInWorldHost());
}

TEST_F(Seams, ForegroundTilesAreListedOnceAndRemovedInOrder)
{
    int a = 0, b = 0, c = 0;
    auto view = std::make_shared<View>();
    standInWorldHost().addForegroundTile(tileAt(a)); // no view: nothing
    standInWorldHost().mapView = view;
    WorldHost& host = worldHost();
    host.addForegroundTile(tileAt(a));
    host.addForegroundTile(tileAt(b));
    host.addForegroundTile(tileAt(a));
    host.addForegroundTile(tileAt(c));
    EXPECT_EQ(view->getForegroundTiles(), (std::vector<TilePtr>{tileAt(a), tileAt(b), tileAt(c)}));
    host.removeForegroundTile(tileAt(b));
    host.removeForegroundTile(tileAt(b));
    EXPECT_EQ(view->getForegroundTiles(), (std::vector<TilePtr>{tileAt(a), tileAt(c)}));
    view->clearForegroundTiles();
    EXPECT_TRUE(view->getForegroundTiles().empty());
}

TEST_F(Seams, AViewKeepsOneFadeTimerPerFloor)
{
    standInGameInfo().setMaxZ(7);
    View view;
    EXPECT_TRUE(view.getFloorFadeTimer(7));
    EXPECT_FALSE(view.getFloorFadeTimer(8));
    EXPECT_EQ(view.getFloorFading(), 500);
    EXPECT_FALSE(view.getCameraPosition().isValid());
    // The notifications of the base do nothing and are safe to send.
    view.onTileUpdate(Position(1, 1, 7), nullptr, MapViewBase::TileCleaned);
    view.followCreature(nullptr);
    view.requestVisibleTilesUpdate();
}
