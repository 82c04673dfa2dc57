// The client's start and stop of the game singletons.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/client.h"
#include "assets/thingtypemanager.h"
#include "base/resources/resourcemanager.h"
#include "bindings/registration.h"
#include "graphics/drawpoolmanager.h"
#include "lua/luainterface.h"
#include "support/files.h"
#include "support/tempdir.h"
#include "world/gameconfig.h"
#include "world/map/map.h"

namespace {

bool luaHasFunction(std::string_view name)
{
    g_lua.getGlobal(name);
    const bool found = g_lua.isFunction();
    g_lua.pop();
    return found;
}

} // namespace

TEST(ClientStart, ReadsTheSetupRegistersTheGameAndReadiesThingTypes)
{
    dvtest::TempDir dir{"client-start"};
    std::filesystem::create_directories(dir.path() / "data");
    dvtest::writeFile(dir.path() / "data/setup.qvml", "game\n  sprite-size: 64\n");
    g_resources.init("test_app");
    ASSERT_TRUE(g_resources.addSearchPath(dir.path().string()));
    g_lua.init();
    // The application registers the framework's classes first.
    bindings::registerFramework();
    ASSERT_FALSE(luaHasFunction("getOutfitColor"));

    // The map starts at the configured aware range and ends with no tile.
    const AwareRange configured = g_map.getAwareRange();
    g_map.setAwareRange({1, 1, 2, 2});
    g_client.init();
    EXPECT_EQ(g_map.getAwareRange(), configured);
    const Position square(100, 100, 7);
    g_map.getOrCreateTile(square);
    ASSERT_TRUE(g_map.getTile(square));
    EXPECT_EQ(g_gameConfig.getSpriteSize(), 64);
    // The pools learnt the default before the setup was read.
    EXPECT_EQ(g_drawPool.getSpriteSize(), 64);
    EXPECT_TRUE(luaHasFunction("getOutfitColor"));
    ASSERT_NE(g_things.getNullThingType(), nullptr);

    g_client.terminate();
    EXPECT_EQ(g_things.getNullThingType(), nullptr);
    EXPECT_FALSE(g_map.getTile(square));

    g_lua.terminate();
    g_resources.terminate();
    g_gameConfig.setSpriteSize(32);
    g_drawPool.setSpriteSize(32);
}
