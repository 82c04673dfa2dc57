#pragma once
// The imbuing window's imbuements with the items they consume, and the
// imbuement tracker's equipped items with their active imbuements.
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "lua/luarecord.h"
#include "world/declarations.h"

struct ImbuementSource
{
    ItemPtr item; // nil in Lua when absent
    std::string description;
};

struct Imbuement
{
    uint32_t id = 0;
    std::string name;
    std::string description;
    std::string group;
    uint16_t imageId = 0;
    uint32_t duration = 0;
    bool premiumOnly = false;
    std::vector<ImbuementSource> sources;
    uint32_t cost = 0;
    uint8_t successRate = 0;
    uint32_t protectionCost = 0;
    uint8_t tier = 0; // the group's source from client 1510; Lua does not see it
};

// One active imbuement; a tracked item holds it under its slot id, which
// the push writes into id.
struct ImbuementSlot
{
    uint8_t id = 0;
    std::string name;
    uint16_t iconId = 0;
    uint32_t duration = 0;
    bool state = false;
};

struct ImbuementTrackerItem
{
    uint8_t slot = 0;
    uint8_t totalSlots = 0;
    ItemPtr item;
    std::map<uint8_t, ImbuementSlot> slots; // by slot id; Lua keys are id + 1
};

template<>
struct LuaRecord<ImbuementSource>
{
    static std::span<const LuaField<ImbuementSource>> fields();
};
template<>
struct LuaRecord<Imbuement>
{
    static std::span<const LuaField<Imbuement>> fields();
};
template<>
struct LuaRecord<ImbuementSlot>
{
    static std::span<const LuaField<ImbuementSlot>> fields();
};
template<>
struct LuaRecord<ImbuementTrackerItem>
{
    static std::span<const LuaField<ImbuementTrackerItem>> fields();
};
