#pragma once
// Races with their look: the static data's race records (the asset layer's
// RaceType, given its Lua form here) and the soulseal list. The outfit
// follows the game features at the push.
#include <cstdint>
#include <span>
#include <string>

#include "assets/racetype.h"
#include "base/core/outfit.h"
#include "lua/luagamevalues.h"

struct SoulsealEntry
{
    std::string name;
    uint16_t raceId = 0;
    uint16_t soulsealPoints = 0;
    uint8_t category = 0;
    uint8_t done = 0; // any value but 0 is done
    Outfit outfit;
};

template<>
struct LuaRecord<RaceType>
{
    static std::span<const LuaField<RaceType>> fields();
};
template<>
struct LuaRecord<SoulsealEntry>
{
    static std::span<const LuaField<SoulsealEntry>> fields();
};
