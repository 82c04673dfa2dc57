#pragma once
// NPC trade: the sale entries and market description of an item type (the
// asset layer's records, given their Lua forms here) and the NPC chat window.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "assets/thingtypedata.h"
#include "lua/luarecord.h"

struct NpcChatButton
{
    uint16_t id = 0;
    std::string text;
};

struct NpcChatWindowData
{
    std::vector<uint32_t> npcIds;
    std::vector<NpcChatButton> buttons;
};

// Read back as well: a list of them casts from every table entry of a table.
template<>
struct LuaRecord<NPCData>
{
    static std::span<const LuaField<NPCData>> fields();
};

template<>
struct LuaRecord<MarketData>
{
    static std::span<const LuaField<MarketData>> fields();
};

template<>
struct LuaRecord<NpcChatButton>
{
    static std::span<const LuaField<NpcChatButton>> fields();
};

template<>
struct LuaRecord<NpcChatWindowData>
{
    static std::span<const LuaField<NpcChatWindowData>> fields();
};
