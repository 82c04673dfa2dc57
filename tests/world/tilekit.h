#pragma once
// Tiles in tests: item, creature and effect types for every attribute the
// tile summarises, things that note where and in which draw order the tile
// drew them, the map emptied after each test, and Lua handlers that keep
// what the tile's events handed them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/core/dispatcher.h"
#include "graphics/fontmanager.h"
#include "base/core/outfit.h"
#include "graphics/drawpoolmanager.h"
#include "thingkit.h"
#include "world/creatures/creature.h"
#include "world/things/effect.h"
#include "world/things/item.h"
#include "world/creatures/localplayer.h"
#include "world/map/map.h"
#include "world/tiles/tile.h"
#include "support/paths.h"

namespace tilekit {

// Item types from 100.
enum ItemId : uint16_t {
    Ground = 100,      // speed 150, minimap colour 10
    Border,            // one square, minimap colour 20
    LargeBorder,       // 2 x 2
    Bottom,            // blocks projectiles, hooks south
    BottomEast,        // hooks east, fluid container, minimap colour 30
    Top,               // lens help, minimap colour 40
    Plain,             // a common item
    Elevated,          // elevation 8
    Wall,              // not walkable, not pathable, blocks projectiles
    FullGround,        // ground, full ground
    Corpse,            // lying corpse, 2 x 2
    Lamp,              // light
    Displaced,         // displacement (8, 8)
    Ghost,             // ignore look
    Huge,              // 3 x 3
    Splash,            // splash
    Lever,             // force use
    Boulder,           // not moveable
    Stairs,            // ground, floor change
    BigGround,         // ground, 2 x 2
    Awning,            // on bottom, don't hide
    Switch,            // usable, ignore look
    Tall,              // 1 x 2
    Wide,              // 2 x 1
    GhostGround,       // ground, ignore look
    Hangable,          // two x patterns
    Hangable3,         // three x patterns
    LastItem = Hangable3,
};
// Effect types: 1 one square, 2 two by two, 3 a top effect, up to 13 (the
// invisible look's effect).
enum EffectId : uint16_t { SmallEffect = 1, LargeEffect = 2, TopEffect = 3, LastEffect = 13 };

// With a larger last item id, plain items fill the list up to it.
inline std::string records(int lastItem = LastItem)
{
    std::string r = R"([
  {"attrs": [["ground", 150], ["minimapColor", 10]]},
  {"attrs": [["groundBorder"], ["minimapColor", 20]]},
  {"attrs": [["groundBorder"]], "groups": [{"width": 2, "height": 2}]},
  {"attrs": [["onBottom"], ["blockProjectile"], ["hookSouth"]]},
  {"attrs": [["onBottom"], ["hookEast"], ["fluidContainer"], ["minimapColor", 30]]},
  {"attrs": [["onTop"], ["lensHelp", 1100], ["minimapColor", 40]]},
  {},
  {"attrs": [["elevation", 8]]},
  {"attrs": [["notWalkable"], ["notPathable"], ["blockProjectile"]]},
  {"attrs": [["ground", 100], ["fullGround"]]},
  {"attrs": [["lyingCorpse"]], "groups": [{"width": 2, "height": 2}]},
  {"attrs": [["light", 5, 100]]},
  {"attrs": [["displacement", 8, 8]]},
  {"attrs": [["ignoreLook"]]},
  {"groups": [{"width": 3, "height": 3}]},
  {"attrs": [["splash"]]},
  {"attrs": [["forceUse"]]},
  {"attrs": [["notMoveable"]]},
  {"attrs": [["ground", 100], ["floorChange"]]},
  {"attrs": [["ground", 100]], "groups": [{"width": 2, "height": 2}]},
  {"attrs": [["onBottom"], ["dontHide"]]},
  {"attrs": [["usable"], ["ignoreLook"]]},
  {"groups": [{"height": 2}]},
  {"groups": [{"width": 2}]},
  {"attrs": [["ground", 100], ["ignoreLook"]]},
  {"attrs": [["hangable"]], "groups": [{"px": 2}]},
  {"attrs": [["hangable"]], "groups": [{"px": 3}]},)";
    for (int id = LastItem + 1; id <= lastItem; ++id)
        r += "\n  {},";
    r += R"(
  {"category": 1},
  {"category": 2},
  {"category": 2, "groups": [{"width": 2, "height": 2}]},
  {"category": 2, "attrs": [["topEffect"]]})";
    for (int id = TopEffect + 1; id <= LastEffect; ++id)
        r += R"(,
  {"category": 2})";
    r += R"(,
  {"category": 3}
])";
    return r;
}

// Where and how the tile drew a thing.
struct Drawn
{
    uint32_t id;
    Point point;
    int drawOrder;
    bool drawThings;
    bool light; // a light pass (drawLight) rather than a draw
    bool operator==(const Drawn&) const = default;
};
inline std::vector<Drawn>& drawLog()
{
    static std::vector<Drawn> log;
    return log;
}
inline std::ostream& operator<<(std::ostream& out, const Drawn& d)
{
    return out << "{" << d.id << " at " << d.point.x << "," << d.point.y << " order " << d.drawOrder
               << (d.drawThings ? "" : " no-things") << (d.light ? " light" : "") << "}";
}

// A thing of the real class that notes its draws instead of drawing.
template<typename Base>
class Logged : public Base
{
public:
    void draw(const Point& dest, bool drawThings, LightView*) override
    {
        drawLog().push_back({this->getId(), dest, g_drawPool.getCurrentPool()->getDrawOrder(), drawThings, false});
    }
    void drawLight(const Point& dest, LightView*) override { drawLog().push_back({this->getId(), dest, -1, false, true}); }
};

class TileWorld : public thingkit::DrawWorld
{
protected:
    void SetUp() override
    {
        DrawWorld::SetUp();
        ASSERT_TRUE(loadThings({LastItem, 1, LastEffect, 1}, records()));
        g_lua.registerClass<Item, Thing>("Item");
        g_lua.registerClass<Effect, Thing>("Effect");
        g_lua.registerClass<Creature, Thing>("Creature");
        g_lua.registerClass<Player, Creature>("Player");
        g_lua.registerClass<Monster, Creature>("Monster");
        g_lua.registerClass<LocalPlayer, Player>("LocalPlayer");
        g_lua.registerClass<Logged<Item>, Item>("LoggedItem");
        g_lua.registerClass<Logged<Effect>, Effect>("LoggedEffect");
        g_lua.registerClass<Logged<Player>, Player>("LoggedPlayer");
        g_lua.registerClass<Logged<Monster>, Monster>("LoggedMonster");
        g_lua.registerClass<Logged<LocalPlayer>, LocalPlayer>("LoggedLocalPlayer");
        drawLog().clear();
        select(DrawPoolType::MAP);
    }
    void TearDown() override
    {
        // Every pending task (foreground tiles, effect ends) runs now, not in
        // a later test.
        at(1'000'000'000);
        g_dispatcher.poll();
        g_mapTextDispatcher.poll();
        // Steps that ended just now finish a beat later.
        at(1'000'001'000);
        g_dispatcher.poll();
        thingkit::clearMap();
        drawLog().clear();
        DrawWorld::TearDown();
    }

    static ItemPtr item(uint16_t id)
    {
        auto item = std::make_shared<Logged<Item>>();
        item->setId(id);
        return item;
    }
    static EffectPtr effect(uint16_t id)
    {
        auto effect = std::make_shared<Logged<Effect>>();
        effect->setId(id);
        return effect;
    }
    // A creature of type 1 with that id (a monster unless T says otherwise).
    template<typename T = Monster>
    static std::shared_ptr<Logged<T>> creature(uint32_t id)
    {
        auto creature = std::make_shared<Logged<T>>();
        creature->setId(id);
        Outfit outfit;
        outfit.setCategory(ThingCategoryCreature);
        outfit.setId(1);
        creature->setOutfit(outfit, false);
        return creature;
    }
    static void makeInvisible(const CreaturePtr& creature)
    {
        Outfit outfit;
        outfit.setCategory(ThingCategoryEffect);
        outfit.setAuxId(13);
        creature->setOutfit(outfit, false);
    }
    // A tile with these things, each added by stack priority.
    static TilePtr tileWith(const std::vector<ThingPtr>& things, const Position& at = Position(100, 100, 7))
    {
        auto tile = std::make_shared<Tile>(at);
        for (const auto& thing : things)
            tile->addThing(thing, -1);
        return tile;
    }
    // Lua handlers for the tile's two events: each appends {event, thing}
    // to the global list "tileEvents".
    static void listen(Tile& tile)
    {
        standInWorldHost().tileThingLuaCallback = true;
        for (const char* field : {"onAddThing", "onRemoveThing"}) {
            g_lua.evaluateExpression(std::string("function(tile, thing) tileEvents = tileEvents or {}; "
                                                 "table.insert(tileEvents, {event = '") +
                                     field + "', thing = thing}) end");
            tile.luaSetField(field);
        }
    }
    struct Event
    {
        std::string event;
        LuaObjectPtr thing;
    };
    static std::vector<Event> takeEvents()
    {
        std::vector<Event> out;
        g_lua.evaluateExpression("#(tileEvents or {})");
        const int count = g_lua.popInteger();
        for (int i = 1; i <= count; ++i) {
            g_lua.evaluateExpression("tileEvents[" + std::to_string(i) + "].event");
            std::string event = g_lua.popString();
            g_lua.evaluateExpression("tileEvents[" + std::to_string(i) + "].thing");
            out.push_back({event, g_lua.popObject()});
        }
        g_lua.runBuffer("tileEvents = {}", "reset");
        return out;
    }
};

// The tile world with a synthetic bitmap font as the default font, so tile
// texts lay out and draw.
class TextWorld : public TileWorld
{
protected:
    void SetUp() override
    {
        TileWorld::SetUp();
        const auto made = dvtest::run("/usr/bin/python3 " + dvtest::quote(dvtest::sourceDir() + "/tools/make-bitmap-font.py") +
                                      " synthetic " + dvtest::quote(dir.string()) + " tiletext");
        ASSERT_TRUE(made.ok()) << made.err;
        ASSERT_TRUE(g_fonts.importFont("/tiletext.qvfont"));
    }
    void TearDown() override
    {
        g_fonts.clearFonts();
        TileWorld::TearDown();
    }
};

} // namespace tilekit
