// The tasks handed to a later moment, on a manual clock: a tile's add to the
// foreground tiles of the client's map widget one server beat after its first
// text or timer (the widget read when the task runs), its remove after a
// clean, and a stopped progress rectangle's tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "app/client.h"
#include "app/worldhostforwarding.h"
#include "base/core/clock.h"
#include "base/core/dispatcher.h"
#include "game/game.h"
#include "lua/luainterface.h"
#include "mapview/uimap.h"
#include "ui/uimanager.h"
#include "ui/uiprogressrect.h"
#include "world/things/statictext.h"
#include "world/tiles/tile.h"

namespace {

class DeferredTasks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_clock.setSource(&clock);
        clock.setMillis(1000);
        g_clock.update();
        g_lua.init();
        g_lua.registerClass<UIWidget>("UIWidget");
        g_lua.registerClass<UIMap, UIWidget>("UIMap");
        g_lua.registerClass<UIProgressRect, UIWidget>("UIProgressRect");
        g_ui.init();
        root = g_ui.getRootWidget();
        g_ui.resize(Size(800, 600));
        g_dispatcher.poll();
        setWorldHost(&appWorldHost());
        serverBeat = g_game.getServerBeat();
        g_game.setServerBeat(50);
        g_game.processGameStart();
    }
    void TearDown() override
    {
        if (g_game.isOnline())
            g_game.processDisconnect();
        g_client.preLoad(); // offline: drops the widget
        tile.reset();
        advance(1000);
        g_ui.terminate();
        g_dispatcher.poll();
        setWorldHost(nullptr);
        g_game.setServerBeat(serverBeat);
        g_lua.terminate();
        g_clock.setSource(nullptr);
    }
    void advance(int64_t ms)
    {
        clock.advanceMillis(ms);
        g_clock.update();
        g_dispatcher.poll();
    }
    // A map widget the client holds from its next draw of the map pool.
    std::shared_ptr<UIMap> addMap()
    {
        auto map = std::make_shared<UIMap>();
        map->setId("gameMapPanel");
        root->addChild(map);
        g_client.draw(DrawPoolType::MAP);
        EXPECT_EQ(g_client.getMapWidget(), map);
        return map;
    }
    void dropMap(const std::shared_ptr<UIMap>& map)
    {
        map->destroy();
        g_client.preLoad();
        EXPECT_EQ(g_client.getMapWidget(), nullptr);
    }
    static size_t held(const UIMap& map, const TilePtr& tile)
    {
        const auto& tiles = map.getMapView()->getForegroundTiles();
        return size_t(std::count(tiles.begin(), tiles.end(), tile));
    }

    ManualClock clock;
    uint16_t serverBeat = 0;
    UIWidgetPtr root;
    TilePtr tile = std::make_shared<Tile>(Position(100, 100, 7));
};

TEST_F(DeferredTasks, ATextSetTwiceQueuesOneAdd)
{
    const auto map = addMap();
    tile->setText("one", Color::white);
    advance(30);
    tile->setText("two", Color::white);
    advance(19);
    EXPECT_EQ(held(*map, tile), 0u) << "not before the server beat";
    advance(1);
    EXPECT_EQ(held(*map, tile), 1u);
    // A second add would have come 30 ms later.
    map->clearTiles();
    advance(100);
    EXPECT_EQ(held(*map, tile), 0u);
}

TEST_F(DeferredTasks, ATextAndATimerHoldTheTileOnce)
{
    const auto map = addMap();
    tile->setText("here", Color::white);
    tile->setTimer(5000, Color::white);
    advance(50);
    EXPECT_EQ(held(*map, tile), 1u);
    EXPECT_EQ(map->getMapView()->getForegroundTiles().size(), 1u);
}

TEST_F(DeferredTasks, ACleanRemovesTheTileAfterTheBeat)
{
    const auto map = addMap();
    const TilePtr other = std::make_shared<Tile>(Position(101, 100, 7));
    other->setText("stays", Color::white);
    tile->setText("goes", Color::white);
    advance(50);
    ASSERT_EQ(map->getMapView()->getForegroundTiles(), (std::vector<TilePtr>{other, tile}));
    tile->clean();
    advance(49);
    EXPECT_EQ(held(*map, tile), 1u);
    advance(1);
    EXPECT_EQ(map->getMapView()->getForegroundTiles(), std::vector<TilePtr>{other});
}

TEST_F(DeferredTasks, ACleanWithoutAMapWidgetQueuesNothing)
{
    const auto map = addMap();
    tile->setText("here", Color::white);
    advance(50);
    ASSERT_EQ(held(*map, tile), 1u);
    // Offline the client lets the widget go; the clean then queues no remove.
    g_game.processDisconnect();
    g_client.preLoad();
    ASSERT_EQ(g_client.getMapWidget(), nullptr);
    tile->clean();
    // Back online with the same widget before a remove would have run.
    g_game.processGameStart();
    g_client.draw(DrawPoolType::MAP);
    ASSERT_EQ(g_client.getMapWidget(), map);
    advance(100);
    EXPECT_EQ(held(*map, tile), 1u);
}

TEST_F(DeferredTasks, TheWidgetIsTheOneOfTheMomentTheTaskRuns)
{
    // Queued while the client holds none: a widget made meanwhile gets it.
    tile->setText("early", Color::white);
    advance(20);
    const auto later = addMap();
    advance(30);
    EXPECT_EQ(held(*later, tile), 1u);

    // Queued for a widget that is gone when the task runs: nobody gets it.
    const TilePtr other = std::make_shared<Tile>(Position(101, 100, 7));
    other->setText("late", Color::white);
    dropMap(later);
    advance(50);
    EXPECT_EQ(held(*later, other), 0u);

    // The task holds the tile until it has run.
    std::weak_ptr<Tile> weak;
    {
        const TilePtr third = std::make_shared<Tile>(Position(102, 100, 7));
        third->setTimer(1000, Color::white);
        weak = third;
    }
    EXPECT_FALSE(weak.expired()) << "held by its queued task";
    advance(50);
    EXPECT_TRUE(weak.expired());
}

TEST_F(DeferredTasks, AStoppedProgressTickOnlyDropsItsEvent)
{
    auto progress = std::make_shared<UIProgressRect>();
    root->addChild(progress);
    g_lua.loadFunction("function(self, p, r, e) updates = (updates or 0) + 1 end");
    progress->luaSetField("onProgressUpdate");
    progress->setDuration(1000);
    progress->start();
    const auto updates = [] {
        g_lua.evaluateExpression("updates or 0");
        return g_lua.popInteger();
    };
    const int started = int(updates());
    advance(100);
    EXPECT_EQ(updates(), started + 1) << "a running rectangle ticks";
    progress->stop();
    advance(300);
    EXPECT_EQ(updates(), started + 1) << "no tick after the stop";
    EXPECT_FALSE(progress->isRunning());

    // Started again, it ticks again.
    progress->start();
    advance(100);
    EXPECT_EQ(updates(), started + 3) << "the start's update and one tick";
}

} // namespace
