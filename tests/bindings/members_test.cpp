// Every listed member called on nil and on an object of another class, with
// surplus arguments: the warning, and the default result of its type.
#include <map>

#include "assets/thingtype.h"
#include "base/core/event.h"
#include "bindingtest.h"
#include "lua/luainterface.h"
#include "markup/config.h"
#include "markup/module.h"
#include "world/tiles/tile.h"

namespace {

// Objects of classes unrelated to the member's own; a derived class's
// members also meet an object of its base.
std::vector<std::string> othersFor(const std::string& owner)
{
    static const std::map<std::string, std::vector<std::string>> game = {
        {"ProtocolGame", {"aThingType"}}, {"AttachableObject", {"aThingType"}}, {"Thing", {"aThingType", "aTile"}},
        {"ThingType", {"aTile"}},         {"AttachedEffect", {"aThingType"}},   {"Tile", {"aWidget"}},
        {"Container", {"aThingType", "aTile"}}, {"Creature", {"aThingType", "aTile"}},
        // a plain widget is no game widget
        {"UIItem", {"aWidget"}}, {"UIEffect", {"aWidget"}}, {"UIMissile", {"aWidget"}}, {"UISprite", {"aWidget"}},
        {"UICreature", {"aWidget"}}, {"UIMap", {"aWidget"}}, {"UIMinimap", {"aWidget"}},
        {"UIProgressRect", {"aWidget"}}, {"UIGraph", {"aWidget"}},
        {"Item", {"aThingType", "aTile"}}, {"Effect", {"aTile"}}, {"Missile", {"aTile"}},
        {"Paperdoll", {"aThingType"}}, {"StaticText", {"aThingType"}}, {"AnimatedText", {"aThingType"}},
    };
    if (const auto it = game.find(owner); it != game.end())
        return it->second;
    std::vector<std::string> others = {owner == "Module" ? "aConfig" : "aModule"};
    if (owner == "ScheduledEvent")
        others.push_back("anEvent");
    return others;
}

} // namespace

TEST_F(BindingTest, MembersOnNilOrAnotherClassWarnAndGiveTheirDefault)
{
    setGlobal("aConfig", std::make_shared<Config>());
    setGlobal("aModule", std::make_shared<Module>("probe"));
    setGlobal("anEvent", makeEvent("plain", nullptr));
    setGlobal("aThingType", std::make_shared<ThingType>());
    setGlobal("aTile", std::make_shared<Tile>(Position(1, 1, 7)));
    run("aWidget = UIWidget.create()");
    const std::vector<std::string> problems = walkMembers(manifest(), othersFor, [] { return logged(); });
    for (const std::string& problem : problems)
        ADD_FAILURE() << problem;
}

TEST_F(BindingTest, DerivedObjectsReachTheirBasesMembers)
{
    run("e = g_dispatcher.scheduleEvent(nil, 50) e:cancel()");
    EXPECT_EQ(eval("e:getClassName()"), "ScheduledEvent");
    EXPECT_EQ(eval("e:isCanceled()"), "true");
    EXPECT_EQ(eval("e.cancel == Event.cancel and ScheduledEvent.isExecuted == Event.isExecuted"), "true");
    EXPECT_EQ(eval("Config.getClassName == LuaObject.getClassName"), "true");
    EXPECT_EQ(eval("rawget(ScheduledEvent, 'cancel')"), "nil"); // found through the base, not copied
}
