// The sample's committed thing and sprite files, read as the client reads
// them for the demo world: every sprite is its drawing as ImageMagick
// decodes the PNG, and the things the demo world refuses to walk on are the
// ones the thing file marks not walkable.
#include <gtest/gtest.h>

#include <set>

#include <nlohmann/json.hpp>

#include "assets/spritemanager.h"
#include "assets/thingtypemanager.h"
#include "base/core/gameinfo.h"
#include "base/resources/resourcemanager.h"
#include "graphics/image.h"
#include "lua/luainterface.h"
#include "support/gamepeer.h"
#include "support/support.h"
#include "support/paths.h"

using namespace dvtest;
using nlohmann::json;

namespace {

const fs::path THINGS = fs::path(dvtest::sourceDir()) / "sample/things";

class SampleAssets : public testing::Test
{
protected:
    void SetUp() override
    {
        world = json::parse(readFile(GamePeer::demoWorldFile()));
        standInGameInfo().reset();
        standInGameInfo().setClientVersion(world["client"].get<uint16_t>());
        standInGameInfo().setProtocolVersion(world["client"].get<uint16_t>());
        for (const int feature : world["features"])
            standInGameInfo().setFeature(uint8_t(feature), true);
        g_lua.init();
        g_resources.init("test_sample_assets");
        ASSERT_TRUE(g_resources.addSearchPath(fs::path(dvtest::sourceDir()).string() + "/sample"));
        ASSERT_TRUE(g_things.loadDat("/things/sample"));
        ASSERT_TRUE(g_sprites.loadSpr("/things/sample"));
    }
    void TearDown() override
    {
        g_sprites.terminate();
        g_things.terminate();
        g_resources.terminate();
        g_lua.terminate();
        standInGameInfo().reset();
    }

    // The PNG's pixels as the sprite file keeps them: 3-byte colours, so a
    // pixel is either clear (alpha under half) or opaque.
    static std::string drawing(const std::string& name)
    {
        const std::string rgba = sh("convert " + quote((THINGS / "drawings" / name).string()) + " -depth 8 rgba:-");
        std::string out(rgba.size(), '\0');
        for (size_t i = 0; i + 3 < rgba.size(); i += 4)
            if (uint8_t(rgba[i + 3]) >= 128) {
                out.replace(i, 3, rgba, i, 3);
                out[i + 3] = char(255);
            }
        return out;
    }

    void expectSprite(uint32_t id, const std::string& name)
    {
        bool loading = false;
        const ImagePtr image = g_sprites.getSpriteImage(id, loading);
        ASSERT_TRUE(image) << name;
        const std::string want = drawing(name);
        ASSERT_EQ(want.size(), 32u * 32u * 4u) << name;
        EXPECT_TRUE(std::string(image->getPixels().begin(), image->getPixels().end()) == want) << name;
    }

    json world;
};

TEST_F(SampleAssets, EverySpriteIsItsDrawing)
{
    for (uint16_t id = 100; id <= 105; ++id) {
        const ThingTypePtr& type = g_things.getThingType(id, ThingCategoryItem);
        ASSERT_EQ(type->getSprites().size(), 1u) << id;
        expectSprite(type->getSprites()[0], "item-" + std::to_string(id) + ".png");
    }
    const char* facings[] = {"north", "east", "south", "west"};
    std::set<uint16_t> outfits = {world["characters"][0]["outfit"]["type"].get<uint16_t>()};
    for (const json& creature : world["creatures"])
        outfits.insert(creature["outfit"]["type"].get<uint16_t>());
    ASSERT_EQ(outfits.size(), 4u);
    for (const uint16_t outfit : outfits) {
        const ThingTypePtr& type = g_things.getThingType(outfit, ThingCategoryCreature);
        ASSERT_EQ(type->getSprites().size(), 4u) << outfit;
        for (int x = 0; x < 4; ++x)
            expectSprite(type->getSprites()[type->getSpriteIndex(0, 0, 0, x, 0, 0, 0)],
                         "outfit-" + std::to_string(outfit) + "-" + facings[x] + ".png");
    }
}

TEST_F(SampleAssets, TheDemoWorldsGroundsAndBlocksAgree)
{
    const json& map = world["map"];
    std::set<uint16_t> grounds, blocking;
    for (const auto& [cell, items] : map["legend"].items())
        grounds.insert(items[0].get<uint16_t>());
    for (const json& id : map["blocking"])
        blocking.insert(id.get<uint16_t>());
    for (uint16_t id = 100; id <= 105; ++id) {
        const ThingTypePtr& type = g_things.getThingType(id, ThingCategoryItem);
        EXPECT_EQ(type->isGround(), grounds.count(id) == 1) << id;
        EXPECT_EQ(type->isNotWalkable(), blocking.count(id) == 1) << id;
        // The world paces its steps by the speed the client draws them at.
        EXPECT_EQ(type->getGroundSpeed(), map["groundSpeeds"].value(std::to_string(id), 0)) << id;
    }
}

} // namespace
