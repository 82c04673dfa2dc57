#pragma once
// Map views in tests: the world's objects and draw pools (the recording
// frame buffers show the posted resize), a view whose texture limit, floors
// and remembered camera a test sets, a headless window that records the
// cursor calls and holds a mouse position, and item types for each rule of
// the hover cursor.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../world/thingkit.h"
#include "../support/headlesswindow.h"
#include "base/core/outfit.h"
#include "graphics/mouse.h"
#include "mapview/mapview.h"
#include "world/creatures/creature.h"
#include "world/gameconfig.h"
#include "world/things/item.h"
#include "world/map/map.h"
#include "world/tiles/tile.h"

namespace mapviewkit {

// Item types from 100.
enum ItemId : uint16_t {
    Ground = 100,  // walkable ground
    Wall,          // a wall on the ground: not walkable
    Chest,         // a container
    Corpse,        // a lying corpse
    Lever,         // usable
    Plain,         // a common item
    GhostGround,   // ground that looks through: not clickable
    Veil,          // a common item looked through: only an any-thing selection picks it
    Lamp,          // a common item that gives light
    FullGround,    // a ground that fills its square
    LastItem = FullGround,
};

inline const char* Records = R"([
  {"attrs": [["ground", 150]]},
  {"attrs": [["onBottom"], ["notWalkable"], ["notPathable"]]},
  {"attrs": [["container"]]},
  {"attrs": [["lyingCorpse"]]},
  {"attrs": [["usable"]]},
  {},
  {"attrs": [["ground", 100], ["ignoreLook"]]},
  {"attrs": [["ignoreLook"]]},
  {"attrs": [["light", 5, 100]]},
  {"attrs": [["ground", 100], ["fullGround"]]},
  {"category": 1},
  {"category": 2},
  {"category": 3}
])";

// A view with the seams a test sets.
class TestView : public MapView
{
public:
    int getMaxTextureSize() const override { return textureLimit; }
    void setVisibleFloors(uint8_t first, uint8_t max)
    {
        m_cachedFirstVisibleFloor = first;
        m_floorMax = max;
    }
    void setLastCamera(const Position& position) { m_lastCameraPosition = position; }
    void clearUpdateFlags() { m_mustUpdateVisibleTilesCache = m_mustUpdateVisibleCreaturesCache = false; }
    std::vector<FloorCache>& floors() { return m_floors; }
    std::vector<std::vector<FloorCache>>& threadFloors() { return m_threadFloors; }
    int fadeType() const { return m_fadeType; }
    bool fadeFinished() const { return m_fadeFinished; }
    uint8_t floorMin() const { return m_floorMin; }
    uint8_t floorMax() const { return m_floorMax; }
    uint8_t lastVisibleFloor() const { return m_cachedLastVisibleFloor; }
    // The update as in a view of at most 115 tiles a side.
    void setLargeView(bool large) { m_largeView = large; }
    // The parallel update's task count (0: the pool's worker count).
    void setUpdateWorkers(size_t n) { m_updateWorkers = n; }

    int textureLimit = -1;
};

// A creature whose step the test sets.
template<typename Base>
class Walker : public Base
{
public:
    void setStep(bool walking, Plx::Direction direction, const Point& offset)
    {
        this->m_walking = walking;
        this->m_lastStepDirection = direction;
        this->m_walkOffset = offset;
    }
};

// Cursor ids from 1 per loaded name; "set <id>" and "restore" per call.
class CursorWindow : public dvtest::HeadlessWindow
{
public:
    int loadMouseCursor(const std::string&, const Point&) override { return ++m_lastCursor; }
    void setMouseCursor(int id) override { calls.push_back("set " + std::to_string(id)); }
    void restoreMouseCursor() override { calls.push_back("restore"); }
    void forgetCursors() { m_lastCursor = 0; }

    std::vector<std::string> calls;

private:
    int m_lastCursor = 0;
};

class ViewWorld : public thingkit::DrawWorld
{
protected:
    void SetUp() override
    {
        DrawWorld::SetUp();
        ASSERT_TRUE(loadThings({LastItem, 1, 1, 1}, Records));
        g_lua.registerClass<Item, Thing>("Item");
        g_lua.registerClass<Creature, Thing>("Creature");
        g_lua.registerClass<Monster, Creature>("Monster");
        g_lua.registerClass<Npc, Creature>("Npc");
        g_lua.registerClass<Walker<Monster>, Monster>("WalkerMonster");
        g_gameConfig.setSpriteSize(32);
        g_gameConfig.setMapTransparentFloorViewRange(2);
        g_map.setAwareRange({8, 6, 9, 7});
        g_map.setCentralPosition(Position());
        g_mouse.setWindow(&window);
    }
    void TearDown() override
    {
        while (g_mouse.isCursorChanged())
            g_mouse.popCursor("");
        g_mouse.terminate();
        g_mouse.setWindow(nullptr);
        for (const TilePtr& tile : g_map.getTiles(-1)) {
            g_map.createTile(tile->getPosition());
            g_map.cleanTile(tile->getPosition());
        }
        g_map.setAwareRange({8, 6, 9, 7});
        g_map.setCentralPosition(Position());
        g_gameConfig.setSpriteSize(32);
        DrawWorld::TearDown();
    }

    std::shared_ptr<TestView> makeView()
    {
        auto view = std::make_shared<TestView>();
        view->setWindow(&window);
        return view;
    }
    static ItemPtr item(uint16_t id)
    {
        auto item = std::make_shared<Item>();
        item->setId(id);
        return item;
    }
    template<typename T = Monster>
    static std::shared_ptr<T> creature(uint32_t id)
    {
        auto creature = std::make_shared<T>();
        creature->setId(id);
        Outfit outfit;
        outfit.setCategory(ThingCategoryCreature);
        outfit.setId(1);
        creature->setOutfit(outfit, false);
        return creature;
    }
    // A tile on the map with these things, in stack order.
    static TilePtr place(const Position& at, const std::vector<ThingPtr>& things)
    {
        TilePtr tile = g_map.getOrCreateTile(at);
        for (const ThingPtr& thing : things)
            g_map.addThing(thing, at);
        return tile;
    }
    // Only these cursor names, loaded in this order (ids from 1).
    void loadCursors(const std::vector<std::string>& names)
    {
        g_mouse.terminate();
        window.forgetCursors();
        for (const std::string& name : names)
            g_mouse.addCursor(name, "/cursor.png", Point());
        window.calls.clear();
    }

    CursorWindow window;
};

} // namespace mapviewkit
