#pragma once
// World objects for the binding tests: item and outfit types read from a
// things file that tools/make-assets.py writes, the game classes the tests
// push, and the helpers that run Lua checks on them.
#include <initializer_list>
#include <string>

#include "assets/thingtypemanager.h"
#include "base/core/dispatcher.h"
#include "base/resources/resourcemanager.h"
#include "bindingtest.h"
#include "game/game.h"
#include "lua/luainterface.h"
#include "support/makeassets.h"
#include "support/tempdir.h"
#include "support/thingclasses.h"
#include "world/gameconfig.h"
#include "world/things/item.h"
#include "world/map/map.h"
#include "world/minimap/minimap.h"
#include "world/minimap/satellitemap.h"
#include "world/tiles/tile.h"

namespace worldbindings {

// Item ids: a full ground, a wall, two plain items; outfit 1.
constexpr uint16_t Ground = 100;
constexpr uint16_t Wall = 101;
constexpr uint16_t Plain = 102;
constexpr uint16_t Other = 103;

struct ThingsFile
{
    dvtest::TempDir dir{"worldbindings"};
    ThingsFile()
    {
        dvtest::makeAssets({"things", (dir / "things.dat").string(), "-"},
                           R"({"version": 1098, "header": [4660, 103, 1, 0, 0], "records": [
                {"attrs": [["ground", 150], ["fullGround"]]},
                {"attrs": [["notWalkable"], ["notPathable"], ["blockProjectile"]]},
                {"attrs": []}, {"attrs": []}, {"category": 1}]})");
        dvtest::writeTypingIcon(dir / "images/game/console/typing.png");
    }
};

inline const ThingsFile& thingsFile()
{
    static const ThingsFile made;
    return made;
}

} // namespace worldbindings

class WorldBindingTest : public BindingTest
{
protected:
    void SetUp() override
    {
        BindingTest::SetUp();
        // As the modules raise it, so the version below is supported.
        m_lastSupported = g_gameConfig.getLastSupportedVersion();
        g_gameConfig.setLastSupportedVersion(1098);
        g_game.setClientVersion(1098);
        g_game.setProtocolVersion(1098);
        ASSERT_TRUE(g_resources.addSearchPath(worldbindings::thingsFile().dir.string()));
        g_things.init();
        ASSERT_TRUE(g_things.loadDat("/things"));
        g_minimap.init();
    }
    void TearDown() override
    {
        g_map.clean();
        g_map.setCentralPosition(Position());
        g_minimap.clean();
        g_satelliteMap.clear();
        g_dispatcher.poll();
        g_things.terminate();
        g_game.setClientVersion(0);
        g_game.setProtocolVersion(0);
        g_gameConfig.setLastSupportedVersion(m_lastSupported);
        BindingTest::TearDown();
    }
    static ItemPtr item(uint16_t id) { return Item::create(id); }
    // A tile of g_map at the position with the items, bottom first.
    static TilePtr tileWith(const Position& position, std::initializer_list<uint16_t> ids)
    {
        const TilePtr tile = g_map.createTile(position);
        for (uint16_t id : ids)
            tile->addThing(item(id), -1);
        return tile;
    }
    // Whether the chunk raises the binder's conversion error.
    void expectCastError(const std::string& code)
    {
        const std::string error = errorOf(code);
        EXPECT_NE(error.find("attempt to cast"), std::string::npos) << code << ": " << error;
    }
    // Runs the expression and checks that it is true and logged the text.
    void expectLogged(const std::string& expression, const std::string& text)
    {
        const size_t mark = logged().size();
        expectTrue(expression);
        EXPECT_NE(loggedSince(mark).find(text), std::string::npos) << expression << ": " << loggedSince(mark);
    }

private:
    uint16_t m_lastSupported = 0;
};
