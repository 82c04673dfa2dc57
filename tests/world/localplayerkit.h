#pragma once
// The own character in tests: a floor of ground around (100, 100, 7), the
// player standing on it as the game's player, a server that moves it the
// way the protocol does (off its tile, marked to walk, onto the next), and
// a view that notes the map's tile notifications.
#include <chrono>
#include <functional>
#include <thread>

#include "base/core/dispatcher.h"
#include "base/core/threadpool.h"
#include "creaturekit.h"
#include "world/things/container.h"
#include "world/things/item.h"
#include "world/map/mapviewbase.h"
#include "world/tiles/tile.h"

namespace localplayerkit {

class NotedView : public MapViewBase
{
public:
    void onTileUpdate(const Position& position, const ThingPtr& thing, TileOperation operation) override
    {
        updates.push_back({position, thing, operation});
    }
    struct Update
    {
        Position position;
        ThingPtr thing;
        TileOperation operation;
    };
    std::vector<Update> updates;
};

class PlayerWorld : public creaturekit::Creatures
{
protected:
    void SetUp() override
    {
        creaturekit::Creatures::SetUp();
        g_lua.registerClass<Item, Thing>("Item");
        g_lua.registerClass<Container>("Container");
        // Item 101 is a wall.
        std::string records = creaturekit::records();
        records.replace(records.find(",{}"), 3, R"(,{"attrs": [["notWalkable"]]})");
        ASSERT_TRUE(loadThings({3000, 130, 1, 1}, records));
        g_map.setCentralPosition(home);
        g_map.setAwareRange({8, 6, 9, 7});
        floor(home.translated(-10, -10), 21, 21);
        player = std::make_shared<LocalPlayer>();
        player->setId(1);
        player->setOutfit(look(1, 0, ThingCategoryCreature), false);
        // Ground speed 150 at speed 1000: steps of 150 ms.
        player->setSpeed(1000);
        g_map.addThing(player, home);
        standInWorldHost().localPlayer = player;
    }
    void TearDown() override
    {
        g_threadPool.wait();
        g_dispatcher.poll();
        player->stopAutoWalk();
        player->resetPreWalk();
        player->stopWalking();
        standInWorldHost().localPlayer = nullptr;
        for (const TilePtr& tile : g_map.getTiles(-1)) {
            tile->clean();
            g_map.cleanTile(tile->getPosition());
        }
        g_map.setCentralPosition(Position());
        g_map.setAwareRange(AwareRange());
        player.reset();
        creaturekit::Creatures::TearDown();
    }
    static constexpr uint16_t Wall = 101;
    // w x h squares of item 100 (ground speed 150) from the top-left corner.
    static void floor(const Position& corner, int w, int h)
    {
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y) {
                auto item = std::make_shared<Item>();
                item->setId(100);
                g_map.addThing(item, corner.translated(x, y));
            }
    }
    // The server's move of the player to a square, animated as a step when
    // it is a neighbour.
    void serverMove(const Position& to)
    {
        g_map.removeThing(player);
        player->setWalkOnNextAppear(true);
        g_map.addThing(player, to);
        g_dispatcher.poll();
    }
    // Runs the clock on by ms, one millisecond and one pass at a time.
    void run(int64_t ms)
    {
        const int64_t end = g_clock.millis() + ms;
        for (int64_t now = g_clock.millis() + 1; now <= end; ++now) {
            at(now);
            g_dispatcher.poll();
        }
    }
    // Polls g_dispatcher (the clock standing) until done or 60 s passed.
    static bool pollUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < end) {
            g_dispatcher.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    StandInWorldHost& host() { return standInWorldHost(); }

    const Position home{100, 100, 7};
    std::shared_ptr<LocalPlayer> player;
};

} // namespace localplayerkit
