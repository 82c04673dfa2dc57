// Pools 2 and 3 are recorded on workers while the logic thread records pool
// 0, which finds the map widget, drops a destroyed one and finds its
// successor. Widgets change only between passes, as in the application.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/client.h"
#include "base/core/dispatcher.h"
#include "game/game.h"
#include "lua/luainterface.h"
#include "mapview/uimap.h"
#include "ui/uimanager.h"

TEST(ClientMapWidgetThreads, WorkersNeverDropTheSuccessorOfADestroyedWidget)
{
    g_lua.init();
    g_lua.registerClass<UIWidget>("UIWidget");
    g_lua.registerClass<UIMap, UIWidget>("UIMap");
    g_ui.init();
    g_ui.resize(Size(800, 600));
    g_dispatcher.poll();
    g_game.processGameStart();
    const UIWidgetPtr root = g_ui.getRootWidget();
    auto addMap = [&] {
        auto map = std::make_shared<UIMap>();
        map->setId("gameMapPanel");
        root->addChild(map);
        return map;
    };

    std::shared_ptr<UIMap> current = addMap();
    std::atomic<int> drawnWithWidget{0};
    for (int pass = 0; pass < 300; ++pass) {
        // Between passes the logic thread changes the interface.
        if (pass % 3 == 1) {
            current->destroy();
            current = addMap();
        }
        g_dispatcher.poll();
        // The three start together, so the drops and the lookup overlap.
        std::atomic<int> ready{0};
        auto startTogether = [&ready] {
            ready.fetch_add(1);
            while (ready.load() < 3)
                std::this_thread::yield();
        };
        std::thread light([&] {
            startTogether();
            if (g_client.canDraw(DrawPoolType::LIGHT) || g_client.getMapWidget())
                drawnWithWidget.fetch_add(1, std::memory_order_relaxed);
            g_client.draw(DrawPoolType::LIGHT);
        });
        std::thread foreground([&] {
            startTogether();
            g_client.draw(DrawPoolType::FOREGROUND_MAP);
        });
        startTogether();
        g_client.draw(DrawPoolType::MAP);
        light.join();
        foreground.join();
        ASSERT_EQ(g_client.getMapWidget(), current) << "pass " << pass;
    }
    EXPECT_GT(drawnWithWidget.load(), 0);

    g_game.processDisconnect();
    g_client.preLoad(); // offline: lets the widget go
    EXPECT_EQ(g_client.getMapWidget(), nullptr);
    current.reset();
    g_dispatcher.poll();
    g_ui.terminate();
    g_dispatcher.poll();
    g_lua.terminate();
}
