#pragma once
// The party analyser's lines: per member its amounts and its name. The
// amounts are 64-bit and reach Lua whole (exact to 2^53).
#include <cstdint>
#include <span>
#include <string>

#include "lua/luarecord.h"

struct PartyMemberStats
{
    uint32_t memberID = 0;
    uint8_t highlight = 0;
    uint64_t loot = 0;
    uint64_t supply = 0;
    uint64_t damage = 0;
    uint64_t healing = 0;
};

struct PartyMemberName
{
    uint32_t memberID = 0;
    std::string memberName;
};

template<>
struct LuaRecord<PartyMemberStats>
{
    static std::span<const LuaField<PartyMemberStats>> fields();
};
template<>
struct LuaRecord<PartyMemberName>
{
    static std::span<const LuaField<PartyMemberName>> fields();
};
