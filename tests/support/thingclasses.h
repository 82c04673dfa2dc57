#pragma once
// The world's Lua classes and the icon every creature loads, for test
// programs that link the world (header only: the support library does not).
#include <filesystem>
#include <sstream>

#include "graphics/png.h"
#include "lua/luainterface.h"
#include "support/files.h"
#include "world/things/container.h"
#include "world/creatures/creature.h"
#include "world/things/effect.h"
#include "world/things/item.h"
#include "world/creatures/localplayer.h"

namespace dvtest {

// Things, creatures and containers under their Lua names, as the game's
// registration names them. Once per Lua state, before any method is bound:
// a registration makes the class's tables anew.
inline void registerThingClasses()
{
    g_lua.registerClass<AttachableObject>("AttachableObject");
    g_lua.registerClass<Thing, AttachableObject>("Thing");
    g_lua.registerClass<Item, Thing>("Item");
    g_lua.registerClass<Effect, Thing>("Effect");
    g_lua.registerClass<Creature, Thing>("Creature");
    g_lua.registerClass<Player, Creature>("Player");
    g_lua.registerClass<Npc, Creature>("Npc");
    g_lua.registerClass<Monster, Creature>("Monster");
    g_lua.registerClass<LocalPlayer, Player>("LocalPlayer");
    g_lua.registerClass<Container>("Container");
}

// A white 1x1 PNG at `file`: every creature loads the typing icon as it is made.
inline void writeTypingIcon(const std::filesystem::path& file)
{
    const uint8_t pixel[4] = {255, 255, 255, 255};
    std::ostringstream png;
    encodePNG(png, 1, 1, pixel);
    std::filesystem::create_directories(file.parent_path());
    writeFile(file, png.str());
}

} // namespace dvtest
