#pragma once
// The cyclopedia's house pages: the player's house summary and one house of
// the house list with its auction and transfer state. The 64-bit amounts
// reach Lua as numbers, exact up to 2^53.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "lua/luarecord.h"

struct CyclopediaHousesInfo
{
    uint32_t playerHouseId = 0;
    uint8_t accountHouseCount = 0;
    uint8_t maxHousesPerAccount = 0; // 0: the usual limit of 3
    uint32_t highlightedHouseId = 0;
    std::vector<uint32_t> allHouseIds;
};

struct CyclopediaHouseAuction
{
    uint32_t houseId = 0;
    uint8_t state = 0;
    std::string owner;
    std::string bidName;
    std::string transferPlayer;
    uint32_t bidEnd = 0;
    uint64_t highestBid = 0;
    uint64_t bidHolderLimit = 0;
    uint8_t isHighestBidder = 0;
    uint8_t selfCanBid = 0;
    uint32_t paidUntil = 0;
    uint32_t time = 0;
    uint64_t transferValue = 0;
    uint8_t hasTransferOwner = 0;
    uint8_t canAcceptTransfer = 0;
    uint8_t rejectTransferError = 0;
    uint8_t cancelTransferError = 0;
};

template<>
struct LuaRecord<CyclopediaHousesInfo>
{
    static std::span<const LuaField<CyclopediaHousesInfo>> fields();
};
template<>
struct LuaRecord<CyclopediaHouseAuction>
{
    static std::span<const LuaField<CyclopediaHouseAuction>> fields();
};
