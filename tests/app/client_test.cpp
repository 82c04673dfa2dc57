// The client's draw hooks: the alphas, the asynchronous texture answer, which
// pools it records, and the lazy lookup of the game map widget.
#include <gtest/gtest.h>

#include <array>

#include "app/client.h"
#include "app/worldhostforwarding.h"
#include "base/core/dispatcher.h"
#include "game/game.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/framebuffer.h"
#include "graphics/poolrecorders.h"
#include "lua/luainterface.h"
#include "mapview/uimap.h"
#include "ui/uimanager.h"
#include "world/gameconfig.h"

namespace {

struct AlphaSetter
{
    void (Client::*set)(float);
    int slot; // -1: the missile alpha
};

float readAlpha(const Client& client, int slot) { return slot < 0 ? client.getMissileAlpha() : client.getEffectAlpha(uint8_t(slot)); }

} // namespace

TEST(ClientAlpha, EachSetterWritesOnlyItsSlot)
{
    const AlphaSetter setters[] = {
        {&Client::setEffectAlpha, 0},
        {&Client::setOwnSpellEffectAlpha, 1},
        {&Client::setOtherPlayerSpellEffectAlpha, 2},
        {&Client::setCreatureSpellEffectAlpha, 3},
        {&Client::setBossAreaCreatureEffectAlpha, 4},
        {&Client::setMissileAlpha, -1},
    };
    for (const AlphaSetter& setter : setters) {
        Client client;
        (client.*setter.set)(0.25f);
        for (int slot = -1; slot <= 6; ++slot)
            EXPECT_EQ(readAlpha(client, slot), slot == setter.slot ? 0.25f : 1.0f) << "setter of slot " << setter.slot << ", read slot " << slot;
    }
}

TEST(ClientAlpha, WorldHostForwardsTheClientsAlphas)
{
    g_client.setCreatureSpellEffectAlpha(0.5f);
    g_client.setMissileAlpha(0.75f);
    EXPECT_EQ(appWorldHost().getEffectAlpha(3), 0.5f);
    EXPECT_EQ(appWorldHost().getEffectAlpha(0), 1.0f);
    EXPECT_EQ(appWorldHost().getEffectAlpha(5), 1.0f);
    EXPECT_EQ(appWorldHost().getMissileAlpha(), 0.75f);
    g_client.setCreatureSpellEffectAlpha(1.0f);
    g_client.setMissileAlpha(1.0f);
}

TEST(ClientAsyncTexture, AnswersTheProtobufAssets)
{
    constexpr uint8_t ProtobufOff = 100;
    struct Row
    {
        uint16_t protocol;
        bool protobufOff;
        bool async;
    } const rows[] = {{1280, false, false}, {1281, false, true}, {1281, true, false}}; // the rule's own table is Game's
    g_lua.init();
    const uint16_t lastSupported = g_gameConfig.getLastSupportedVersion();
    g_gameConfig.setLastSupportedVersion(1340);
    for (const Row& row : rows) {
        g_game.setProtocolVersion(row.protocol);
        g_game.setFeature(ProtobufOff, row.protobufOff);
        EXPECT_EQ(g_client.isLoadingAsyncTexture(), row.async) << row.protocol << " off " << row.protobufOff;
        EXPECT_EQ(g_client.mustLoadAsyncTexture(), row.async) << row.protocol << " off " << row.protobufOff;
    }
    g_game.setFeature(ProtobufOff, false);
    g_game.setProtocolVersion(0);
    g_gameConfig.setLastSupportedVersion(lastSupported);
    g_lua.terminate();
}

// A widget tree of the toolkit with the game's online flag driven by its
// start and end.
class ClientMapWidget : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_lua.init();
        g_lua.registerClass<UIWidget>("UIWidget");
        g_lua.registerClass<UIMap, UIWidget>("UIMap");
        g_ui.init();
        root = g_ui.getRootWidget();
        g_ui.resize(Size(800, 600));
        g_dispatcher.poll();
    }
    void TearDown() override
    {
        if (g_game.isOnline())
            g_game.processDisconnect();
        client.preLoad(); // offline: drops the widget
        g_dispatcher.poll();
        g_ui.terminate();
        g_dispatcher.poll();
        g_lua.terminate();
    }
    template<class W>
    std::shared_ptr<W> add(const UIWidgetPtr& parent, const std::string& id)
    {
        auto widget = std::make_shared<W>();
        widget->setId(id);
        parent->addChild(widget);
        return widget;
    }

    Client& client = g_client;
    UIWidgetPtr root;
};

TEST_F(ClientMapWidget, FoundLazilyByPoolZeroAndDroppedWhenDestroyedOrOffline)
{
    g_game.processGameStart();
    const UIWidgetPtr panel = add<UIWidget>(root, "panel");

    client.draw(DrawPoolType::MAP);
    EXPECT_EQ(client.getMapWidget(), nullptr) << "no gameMapPanel";

    const UIWidgetPtr plain = add<UIWidget>(panel, "gameMapPanel");
    client.draw(DrawPoolType::MAP);
    EXPECT_EQ(client.getMapWidget(), nullptr) << "a gameMapPanel that is no map widget";
    plain->destroy();

    const auto first = add<UIMap>(add<UIWidget>(panel, "inner"), "gameMapPanel");
    client.draw(DrawPoolType::LIGHT);
    client.draw(DrawPoolType::FOREGROUND_MAP);
    EXPECT_EQ(client.getMapWidget(), nullptr) << "only pool 0 looks";
    client.draw(DrawPoolType::MAP);
    EXPECT_EQ(client.getMapWidget(), first) << "looked for again at the next draw of pool 0";
    EXPECT_EQ(appWorldHost().getMapWidget(), first);
    EXPECT_EQ(appWorldHost().getMapView(), first->getMapView());

    first->destroy();
    client.preLoad();
    EXPECT_EQ(client.getMapWidget(), nullptr) << "preLoad drops a destroyed widget";

    const auto second = add<UIMap>(panel, "gameMapPanel");
    client.draw(DrawPoolType::CREATURE_OVERLAY);
    EXPECT_EQ(client.getMapWidget(), nullptr);
    client.draw(DrawPoolType::MAP);
    EXPECT_EQ(client.getMapWidget(), second);

    second->destroy();
    client.draw(DrawPoolType::FOREGROUND_MAP);
    EXPECT_EQ(client.getMapWidget(), nullptr) << "a draw drops a destroyed widget";

    const auto third = add<UIMap>(panel, "gameMapPanel");
    client.draw(DrawPoolType::MAP);
    ASSERT_EQ(client.getMapWidget(), third);
    g_game.processDisconnect();
    // Offline the application records no game pool: its pre-load drops the widget.
    client.preLoad();
    EXPECT_EQ(client.getMapWidget(), nullptr) << "an offline preLoad drops it";
    EXPECT_EQ(appWorldHost().getMapView(), nullptr);
    client.draw(DrawPoolType::MAP);
    EXPECT_EQ(client.getMapWidget(), nullptr) << "no lookup while offline";

    g_game.processGameStart();
    client.draw(DrawPoolType::MAP);
    ASSERT_EQ(client.getMapWidget(), third);
    g_game.processDisconnect();
    client.draw(DrawPoolType::LIGHT);
    EXPECT_EQ(client.getMapWidget(), nullptr) << "an offline draw drops it too";
}

TEST_F(ClientMapWidget, PreLoadHandsTheWidgetsRectangleToItsView)
{
    g_game.processGameStart();
    const auto map = add<UIMap>(root, "gameMapPanel");
    map->setRect(Rect(10, 20, 300, 200));
    g_dispatcher.poll();
    client.draw(DrawPoolType::MAP);
    client.preLoad();
    // The map's frame-buffer rectangle: the padding less its border, fitted to the tiles.
    EXPECT_EQ(map->getMapView()->getRect(), map->getFramebufferRect());
    EXPECT_TRUE(map->getMapView()->getRect().isValid());
    EXPECT_TRUE(map->getPaddingRect().contains(map->getMapView()->getRect()));
}

// Without draw pools no pool is due for a repaint, so pools 1, 3 and 4 answer
// false; pool 0 follows the online flag and pool 2 the map widget's lights.
TEST_F(ClientMapWidget, CanDrawWithoutARepaintDue)
{
    struct Row
    {
        bool online, lights;
        std::array<bool, 6> pools; // types 0 to 4, then NO_POOL
    } const rows[] = {
        {false, false, {false, false, false, false, false, false}},
        {false, true, {false, false, false, false, false, false}},
        {true, false, {true, false, false, false, false, false}},
        {true, true, {true, false, true, false, false, false}},
    };
    const auto map = add<UIMap>(root, "gameMapPanel");
    for (const Row& row : rows) {
        if (row.online && !g_game.isOnline())
            g_game.processGameStart();
        if (!row.online && g_game.isOnline())
            g_game.processDisconnect();
        map->setDrawLights(row.lights);
        client.draw(DrawPoolType::MAP);
        for (uint8_t type = 0; type < row.pools.size(); ++type)
            EXPECT_EQ(client.canDraw(DrawPoolType(type)), row.pools[type])
                << "online " << row.online << " lights " << row.lights << " pool " << int(type);
    }
}

// With the draw pools: pools 1, 3 and 4 follow their repaint due, 4 whether
// online or not; 0 follows the online flag and 2 the map widget's lights.
TEST_F(ClientMapWidget, CanDrawFollowsTheRepaintDue)
{
    struct Row
    {
        bool online, repaintDue, lights;
        std::array<bool, 5> pools; // types 0 to 4
    } const rows[] = {
        {false, false, false, {false, false, false, false, false}},
        {false, true, false, {false, false, false, false, true}},
        {false, true, true, {false, false, false, false, true}},
        {true, false, false, {true, false, false, false, false}},
        {true, false, true, {true, false, true, false, false}},
        {true, true, false, {true, true, false, true, true}},
        {true, true, true, {true, true, true, true, true}},
    };
    // Pools over a recording painter and frame buffers: no GL needed.
    RecordingPainter painter;
    std::vector<std::string> frameBufferLog;
    DrawPool::setFrameBufferFactory([&] { return std::make_shared<RecordingFrameBuffer>(frameBufferLog, 0); });
    g_drawPool.setPainterTarget(&painter);
    g_drawPool.setAtlasLayerFactory([](bool, int, int) { return std::unique_ptr<FrameBuffer>(); });
    const auto map = add<UIMap>(root, "gameMapPanel");
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "online " << row.online << " repaint " << row.repaintDue << " lights "
                                        << row.lights);
        // Fresh pools: none due until asked to repaint.
        g_drawPool.init(0);
        if (row.online && !g_game.isOnline())
            g_game.processGameStart();
        if (!row.online && g_game.isOnline())
            g_game.processDisconnect();
        map->setDrawLights(row.lights);
        client.draw(DrawPoolType::MAP);
        if (row.repaintDue)
            for (uint8_t type = 0; type < 5; ++type)
                g_drawPool.get(DrawPoolType(type))->repaint();
        for (uint8_t type = 0; type < row.pools.size(); ++type)
            EXPECT_EQ(client.canDraw(DrawPoolType(type)), row.pools[type]) << "pool " << int(type);
        g_drawPool.terminate();
    }
    g_drawPool.setAtlasLayerFactory({});
    g_drawPool.setPainterTarget(nullptr);
    DrawPool::setFrameBufferFactory({});
}
