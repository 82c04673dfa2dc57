// The map view's lights: the ambient light it decides, when it draws
// lights, and the light pass over a map (shades of upper floors, the lights
// of tiles), read back as the light map the main thread uploads.
#include <gtest/gtest.h>

#include "../graphics/lightkit.h"
#include "graphics/drawpoolmanager.h"
#include "mapviewkit.h"

using namespace mapviewkit;

class MapLights : public ViewWorld
{
protected:
    void SetUp() override
    {
        ViewWorld::SetUp();
        LightView::setTextureBackend(&textures);
        g_gameConfig.setMapMaxZ(15);
        g_gameConfig.setMapSeaFloor(7);
        for (const uint16_t id : {Ground, Lamp, FullGround})
            picture(id, ThingCategoryItem, 32, 32);
        g_map.setCentralPosition(camera);
    }
    void TearDown() override
    {
        g_map.setLight(Light{});
        LightView::setTextureBackend(nullptr);
        ViewWorld::TearDown();
    }
    std::shared_ptr<TestView> lookingAt(const Position& at)
    {
        auto view = makeView();
        view->setCameraPosition(at);
        view->updateRect(Rect(0, 0, 544, 416));
        view->updateLight();
        view->setDrawLights(true);
        view->preLoad();
        return view;
    }
    // The light pass as the widget records it, replayed: the uploaded bytes.
    std::vector<uint8_t> lightPass(TestView& view)
    {
        LightView& lights = *view.getLightView();
        g_drawPool.preDraw(DrawPoolType::LIGHT, [&] {
            lights.clearSources();
            view.drawLights();
            lights.draw(view.getDrawInfo().rect, view.getDrawInfo().srcRect);
        });
        g_drawPool.drawPool(DrawPoolType::LIGHT);
        return textures.lastUpload;
    }
    // The red byte of a cell of the light map.
    int red(const std::vector<uint8_t>& bytes, TestView& view, int x, int y)
    {
        const int width = view.getLightView()->getMapSize().width();
        return bytes.at(size_t((y * width + x) * 4));
    }

    const Position camera{100, 100, 7};
    lightkit::RecordingLightTextures textures;
};

TEST_F(MapLights, TheAmbientLight)
{
    struct Case
    {
        const char* name;
        Light world;
        uint8_t z;
        float minimum;
        Light expected;
    };
    const Case cases[] = {
        {"the world light", {120, 180}, 7, 0, {120, 180}},
        {"below the sea floor it is dark", {200, 180}, 8, 0, {0, 215}},
        {"below the sea floor with a minimum of 0.2", {200, 180}, 8, 0.2f, {51, 215}},
        {"the minimum raises a dim world light", {10, 100}, 7, 0.5f, {127, 100}},
        {"a bright world keeps its light", {200, 100}, 7, 0.5f, {200, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_map.setLight(c.world);
        auto view = makeView();
        view->setCameraPosition(Position(100, 100, c.z));
        view->setMinimumAmbientLight(c.minimum);
        EXPECT_EQ(view->getLightView()->getGlobalColor(),
                  Color::from8bit(c.expected.color, float(c.expected.intensity) / 255.0f));
    }
}

TEST_F(MapLights, LightsAreDrawnInTheDarkOnly)
{
    DrawPool& pool = *g_drawPool.get(DrawPoolType::LIGHT);
    g_map.setLight(Light{250, 215});
    auto view = lookingAt(camera);
    EXPECT_FALSE(view->isDrawingLights());
    EXPECT_FALSE(pool.isEnabled()) << "daylight switches the light pool off";
    g_map.setLight(Light{249, 215});
    view->updateLight();
    EXPECT_TRUE(view->isDrawingLights());
    EXPECT_TRUE(pool.isEnabled());
    view->setDrawLights(false);
    EXPECT_FALSE(view->isDrawingLights());
    EXPECT_FALSE(pool.isEnabled());
}

TEST_F(MapLights, SettingLightsOnSizesTheLightMap)
{
    g_map.setLight(Light{0, 215});
    auto view = makeView();
    view->setDrawLights(false);
    view->clearUpdateFlags();
    view->setDrawLights(true);
    EXPECT_TRUE(view->mustUpdateVisibleTilesCache());
    // The map's aware range is 8 by 6: 17 x 13 cells, but the draw dimension (18 x 14) is larger.
    EXPECT_EQ(view->getLightView()->getMapSize(), Size(18, 14));
    EXPECT_EQ(view->getLightView()->getTileSize(), 32);
    g_map.setAwareRange({12, 9, 13, 10});
    view->setDrawLights(true);
    EXPECT_EQ(view->getLightView()->getMapSize(), Size(25, 19));
}

TEST_F(MapLights, ARoofAboveATorch)
{
    g_map.setLight(Light{0, 215});
    // The torch two squares east of the camera; the roof square that covers it
    // one floor up, one square further south-east.
    const Position torch(103, 100, 7), roof(104, 101, 6);
    for (int x = 98; x <= 106; ++x)
        for (int y = 97; y <= 103; ++y)
            place(Position(x, y, 7), {item(Ground)});
    g_map.addThing(item(Lamp), torch);
    place(roof, {item(FullGround)});

    auto view = lookingAt(camera);
    ASSERT_TRUE(view->isDrawingLights());
    // The torch's cell: (3 + 8, 0 + 6) with the virtual centre offset (8, 6).
    const std::vector<uint8_t> shaded = lightPass(*view);
    ASSERT_FALSE(shaded.empty());
    EXPECT_EQ(red(shaded, *view, 11, 6), 0) << "the roof's cell keeps the ambient";
    EXPECT_GT(red(shaded, *view, 10, 6), 0) << "beside the roof the torch shines";
    EXPECT_GT(red(shaded, *view, 12, 7), 0);

    // A light on the roof's floor reaches the roof.
    g_map.addThing(item(Lamp), roof);
    view->requestVisibleTilesUpdate();
    view->preLoad();
    const std::vector<uint8_t> lit = lightPass(*view);
    EXPECT_GT(red(lit, *view, 11, 6), 0);
}
