#pragma once
// The unjustified kills the server announces: per day, week and month the
// kills made and those left before a red skull, and the skull's time. Read
// back from Lua as well (the seven keys, each cut to 8 bits).
#include <cstdint>
#include <span>

#include "lua/luarecord.h"

struct UnjustifiedPoints
{
    uint8_t killsDay = 0;
    uint8_t killsDayRemaining = 0;
    uint8_t killsWeek = 0;
    uint8_t killsWeekRemaining = 0;
    uint8_t killsMonth = 0;
    uint8_t killsMonthRemaining = 0;
    uint8_t skullTime = 0;

    bool operator==(const UnjustifiedPoints&) const = default;
};

template<>
struct LuaRecord<UnjustifiedPoints>
{
    static std::span<const LuaField<UnjustifiedPoints>> fields();
};
