#pragma once
// Creatures in tests: their Lua classes, thing types written by
// tools/make-assets.py (items 100 to 3000, three creature types, an effect
// and a missile), and handlers set as an object's fields that note each
// event with its arguments.
#include <string>
#include <vector>

#include "base/core/dispatcher.h"
#include "base/core/gameinfo.h"
#include "lua/luainterface.h"
#include "thingkit.h"
#include "world/gameconfig.h"
#include "world/creatures/creature.h"
#include "world/creatures/localplayer.h"
#include "world/map/map.h"
#include "world/attached/paperdoll.h"
#include "world/attached/paperdollmanager.h"

namespace creaturekit {

// Creature 1: 1x1, four directions. Creature 2: two layers (the colour
// masks), four directions, three addon patterns, two mount patterns, an
// image of its own. Creature 3: animated always, four phases; creatures 4
// to 130 plain. Item 100 is
// a plain item, item 3000 the last one; effect 1 and missile 1.
inline std::string records()
{
    std::string out = R"([{"attrs": [["ground", 150]]})";
    for (int id = 101; id <= 3000; ++id)
        out += ",{}";
    out += R"(,{"category": 1, "attrs": [["ground", 100]], "groups": [{"px": 4}]})";
    out += R"(,{"category": 1, "groups": [{"layers": 2, "px": 4, "py": 3, "pz": 2}]})";
    out += R"(,{"category": 1, "attrs": [["animateAlways"]], "groups": [{"px": 4, "phases": 4}]})";
    for (int id = 4; id <= 130; ++id)
        out += R"(,{"category": 1})";
    out += R"(,{"category": 2},{"category": 3}])";
    return out;
}

template<typename Base>
class CreaturesOver : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        g_lua.registerClass<Creature, Thing>("Creature");
        g_lua.registerClass<Player, Creature>("Player");
        g_lua.registerClass<Npc, Creature>("Npc");
        g_lua.registerClass<Monster, Creature>("Monster");
        g_lua.registerClass<LocalPlayer, Player>("LocalPlayer");
        g_lua.registerClass<Paperdoll>("Paperdoll");
        ASSERT_TRUE(this->loadThings(thingLastIds(), thingRecords()));
        // Every creature loads the typing icon as it is made.
        dvtest::sh("convert -size 4x4 xc:white " + dvtest::quote((this->dir / "typing.png").string()));
        typingIcon = g_gameConfig.getTypingIcon();
        g_gameConfig.setTypingIcon("/typing");
        g_lua.runBuffer(R"(
            events = {}
            local function text(v)
                if type(v) == 'userdata' then return 'object' end
                if type(v) ~= 'table' then return tostring(v) end
                if v.x then return v.x .. ',' .. v.y .. ',' .. v.z end
                if v.type then return 'look ' .. v.type .. '/' .. v.auxType end
                return 'table'
            end
            function note(name, ...)
                local words = {name}
                for i = 2, select('#', ...) do table.insert(words, text((select(i, ...)))) end
                table.insert(events, table.concat(words, ' '))
            end)", "=creaturekit");
    }
    void TearDown() override
    {
        // Pending steps end, then their finish events a beat later: each
        // holds its creature, which holds it.
        this->at(2'000'000'000);
        g_dispatcher.poll();
        this->at(2'000'001'000);
        g_dispatcher.poll();
        g_paperdolls.clear();
        std::vector<uint32_t> ids;
        for (const auto& [id, creature] : g_map.getKnownCreatures())
            ids.push_back(id);
        for (uint32_t id : ids)
            g_map.removeCreatureById(id);
        std::vector<UIWidgetPtr> widgets;
        for (const auto& [widget, owner] : g_map.getAttachedWidgets())
            widgets.push_back(widget);
        for (const auto& widget : widgets)
            g_map.removeAttachedWidget(widget);
        g_gameConfig.setTypingIcon(typingIcon);
        Base::TearDown();
    }
    // The thing types loaded: records() unless a test needs more of them.
    virtual std::string thingRecords() const { return records(); }
    // The last id of each category in those records.
    virtual std::array<int, 4> thingLastIds() const { return {3000, 130, 1, 1}; }
    // Handlers of each field noting "<field> <arguments...>" (the object
    // itself left out) in the global list.
    static void listen(LuaObject& object, std::initializer_list<const char*> fields)
    {
        for (const char* field : fields) {
            g_lua.loadFunction(std::string("function(...) note('") + field + "', ...) end");
            object.luaSetField(field);
        }
    }
    // The notes so far, joined by "; ", then none.
    static std::string takeEvents()
    {
        g_lua.evaluateExpression("table.concat(events, '; ')");
        std::string out = g_lua.popString();
        g_lua.runBuffer("events = {}", "=creaturekit");
        return out;
    }
    static Outfit look(uint16_t type, uint16_t aux = 0, uint8_t category = 4)
    {
        Outfit outfit;
        outfit.setId(type);
        outfit.setAuxId(aux);
        outfit.setCategory(category);
        return outfit;
    }

    std::string typingIcon;
};

using Creatures = CreaturesOver<thingkit::World>;

} // namespace creaturekit
