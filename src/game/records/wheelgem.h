#pragma once
// One revealed gem of the wheel window. It also reads back from a table:
// each key an integer cut to its field's width, a missing one 0.
#include <cstdint>
#include <span>

#include "lua/luarecord.h"

struct WheelGem
{
    uint16_t gemID = 0;
    uint8_t locked = 0; // 0 or 1, a number in Lua
    uint8_t gemDomain = 0;
    uint8_t gemType = 0;
    uint8_t lesserBonus = 0;
    uint8_t regularBonus = 0;
    uint8_t supremeBonus = 0;

    bool operator==(const WheelGem&) const = default;
};

template<>
struct LuaRecord<WheelGem>
{
    static std::span<const LuaField<WheelGem>> fields();
};
