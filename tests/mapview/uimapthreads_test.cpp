// The map widget on the application's schedule: the logic thread (the test
// thread) changes the world between passes and records the map pool, while
// pool workers record the light, foreground-map and interface pools of the
// same widget; walking creatures, tile texts and timers, floating texts and
// lamps in the dark. ThreadSanitizer watches; the frames are checked whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "../graphics/lightkit.h"
#include "base/core/threadpool.h"
#include "graphics/fontmanager.h"
#include "support/support.h"
#include "uimapkit.h"
#include "world/things/animatedtext.h"
#include "world/things/statictext.h"
#include "world/tiles/tile.h"
#include "support/paths.h"

using namespace mapviewkit;

namespace {

class MapWidgetThreads : public uimapkit::MapWidgets
{
protected:
    void SetUp() override
    {
        MapWidgets::SetUp();
        LightView::setTextureBackend(&textures);
        const auto made = dvtest::run("/usr/bin/python3 " + dvtest::quote(dvtest::sourceDir() + "/tools/make-bitmap-font.py") +
                                      " synthetic " + dvtest::quote(dir.string()) + " viewtext");
        ASSERT_TRUE(made.ok()) << made.err;
        ASSERT_TRUE(g_fonts.importFont("/viewtext.qvfont"));
        g_map.setCentralPosition(camera);
        g_map.setLight(Light{0, 215});
        g_map.setDescriptionReady(true);
    }
    void TearDown() override
    {
        g_threadPool.wait();
        standInWorldHost().reset();
        g_map.cleanTexts();
        g_dispatcher.poll();
        g_mapTextDispatcher.poll();
        g_map.setDescriptionReady(false);
        g_map.setLight(Light{});
        g_fonts.clearFonts();
        LightView::setTextureBackend(nullptr);
        MapWidgets::TearDown();
    }
    // Like the drawing loop: takes every committed frame, so the next pass records.
    static int takeFrames()
    {
        int taken = 0;
        for (int t = 0; t < 5; ++t)
            if (DrawPool* pool = g_drawPool.get(DrawPoolType(t)); pool && pool->hasFrame() && pool->takeFrame())
                ++taken;
        return taken;
    }

    const Position camera{100, 100, 7};
    lightkit::RecordingLightTextures textures;
};

TEST_F(MapWidgetThreads, WorkersRecordTheirPoolsWhileTheLogicThreadRecordsTheMap)
{
    constexpr int Frames = 1000;
    const std::shared_ptr<UIMap> map = makeMap(Rect(0, 0, 482, 354));
    map->setCameraPosition(camera);
    map->setDrawLights(true);
    standInWorldHost().mapWidget = map;
    standInWorldHost().mapView = map->getMapView();

    for (const uint16_t id : {Ground, Lamp})
        picture(id, ThingCategoryItem, 32, 32);
    for (int x = 94; x <= 106; ++x)
        for (int y = 95; y <= 105; ++y)
            place(Position(x, y, 7), {item(Ground)});
    for (const Position& lamp : {Position(97, 98, 7), Position(103, 102, 7)})
        g_map.addThing(item(Lamp), lamp);
    std::vector<std::shared_ptr<Walker<Monster>>> walkers;
    for (uint32_t i = 0; i < 4; ++i) {
        auto walker = creature<Walker<Monster>>(10 + i);
        g_map.addThing(walker, Position(98 + int(i) * 2, 100, 7));
        walkers.push_back(walker);
    }

    int committed = 0;
    size_t mostForegroundTiles = 0;
    for (int frame = 0; frame < Frames; ++frame) {
        // Between passes the logic thread changes the world.
        const int step = frame % 32;
        for (size_t i = 0; i < walkers.size(); ++i)
            walkers[i]->setStep(step != 0, Plx::Direction((frame / 32 + int(i)) % 4), Point(step, -step / 2));
        const TilePtr tile = g_map.getTile(Position(95 + frame % 10, 97, 7));
        if (frame % 50 == 0) {
            tile->setText("frame " + std::to_string(frame), Color::white);
            tile->setTimer(1000, Color::white);
        } else if (frame % 50 == 25) {
            tile->clean();
            place(tile->getPosition(), {item(Ground)});
        }
        if (frame % 20 == 0)
            g_map.addAnimatedText(std::make_shared<AnimatedText>(std::to_string(frame), 180),
                                  Position(100, 99, 7));
        if (frame % 100 == 0) {
            auto text = StaticText::create();
            text->addMessage("Ann", Plx::MessageSay, "hello " + std::to_string(frame));
            g_map.addStaticText(text, Position(101, 101, 7));
        }
        // Past the speeches' bound: the text thread chooses what goes by
        // what the view shows, while the logic thread draws the map.
        if (frame == 150)
            for (int i = 0; i < 300; ++i) {
                auto text = StaticText::create();
                text->addMessage("S" + std::to_string(i), Plx::MessageSay, "hi");
                g_map.addStaticText(text, Position(92 + i % 17, 94 + i / 17 % 13, 7));
            }
        at(frame * 16);
        g_dispatcher.poll();

        // The pass: the view prepared, pool 0 here, the others on workers.
        map->updateMapViewRect();
        map->getMapView()->preLoad();
        auto light = g_threadPool.submit([&] { map->draw(DrawPoolType::LIGHT); });
        auto foreground = g_threadPool.submit([&] {
            g_mapTextDispatcher.poll();
            map->draw(DrawPoolType::CREATURE_OVERLAY);
            map->draw(DrawPoolType::FOREGROUND_MAP);
        });
        auto interface = g_threadPool.submit([&] {
            g_drawPool.preDraw(DrawPoolType::FOREGROUND_UI,
                               [&] { map->draw(map->getRect(), DrawPoolType::FOREGROUND_UI); });
        });
        map->draw(DrawPoolType::MAP);
        light.get();
        foreground.get();
        interface.get();
        if (frame == 150) {
            EXPECT_EQ(g_map.getStaticTexts().size(), Map::MaxStaticTexts);
        }
        committed += takeFrames();
        mostForegroundTiles = std::max(mostForegroundTiles, map->getMapView()->getForegroundTiles().size());
    }
    EXPECT_GT(committed, Frames) << "the map pool and others were committed";
    EXPECT_FALSE(map->getMapView()->getLightView()->getSources().empty());
    EXPECT_FALSE(g_map.getAnimatedTexts().empty());
    EXPECT_GT(mostForegroundTiles, 0u) << "tiles with texts reached the foreground";
}

} // namespace
