#pragma once
// The inspection of a character (its worn items, look and descriptions) and
// of one item. A record that holds no item has no "item" key in Lua.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/core/outfit.h"
#include "lua/luarecord.h"
#include "world/declarations.h"

// One {"key", "value"} line of an inspection.
struct DescriptionPair
{
    std::string key;
    std::string value;
};

struct InspectedItem
{
    uint8_t slot = 0;
    std::string name;
    ItemPtr item;
    std::vector<uint16_t> imbuements;
    std::vector<DescriptionPair> descriptions;
};

struct CharacterInspection
{
    uint8_t inspectionType = 0;
    uint32_t creatureId = 0;
    std::vector<InspectedItem> inventoryItems;
    std::string playerName;
    Outfit outfit; // its keys follow the game features at the push
    std::vector<DescriptionPair> playerDescriptions;
};

struct ItemDetail
{
    uint8_t inspectionType = 0;
    uint32_t creatureId = 0;
    std::string name;
    ItemPtr item;
    std::vector<uint16_t> imbuements;
    std::vector<DescriptionPair> descriptions;
    uint64_t marketAveragePrice = 0;
};

template<>
struct LuaRecord<DescriptionPair>
{
    static std::span<const LuaField<DescriptionPair>> fields();
};
template<>
struct LuaRecord<InspectedItem>
{
    static std::span<const LuaField<InspectedItem>> fields();
};
template<>
struct LuaRecord<CharacterInspection>
{
    static std::span<const LuaField<CharacterInspection>> fields();
};
template<>
struct LuaRecord<ItemDetail>
{
    static std::span<const LuaField<ItemDetail>> fields();
};
