#pragma once
// The Lua forms of the game's value types, as records:
//   Position {x, y, z}; the invalid position (65535, 65535, 255) is nil.
//   Light {color, intensity}.
//   Outfit "type", "auxType", "addons" (game feature 44), "head", "body",
//   "legs", "feet", "mount", "mounted", "randomizeMount" (feature 12),
//   "familiar" (123), "wings", "effects", "auras", "shaders" (118). A cast
//   reads only the keys of the features that are on; a missing "mounted"
//   means mounted exactly when the mount is not 0, a missing
//   "randomizeMount" keeps the flag.
#include <span>

#include "base/core/light.h"
#include "base/core/outfit.h"
#include "base/core/position.h"
#include "lua/luarecord.h"

template<>
struct LuaRecord<Position>
{
    static std::span<const LuaField<Position>> fields();
    static bool isNil(const Position& p) { return p.x == 65535 && p.y == 65535 && p.z == 255; }
};

template<>
struct LuaRecord<Light>
{
    static std::span<const LuaField<Light>> fields();
};

template<>
struct LuaRecord<Outfit>
{
    static std::span<const LuaField<Outfit>> fields();
};
