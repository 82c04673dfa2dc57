#pragma once
// The blessings dialog: each blessing with the player's count of it, the
// losses that the blessings and the account's state leave, and the history.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "lua/luarecord.h"

struct BlessEntry
{
    uint16_t blessBitwise = 0;
    uint8_t playerBlessCount = 0;
    uint8_t store = 0;
};

struct BlessHistoryEntry
{
    uint32_t timestamp = 0;
    uint8_t colorMessage = 0;
    std::string historyMessage;
};

struct BlessDialogData
{
    uint8_t totalBless = 0;
    std::vector<BlessEntry> blesses;
    uint8_t premium = 0;
    uint8_t promotion = 0;
    uint8_t pvpMinXpLoss = 0;
    uint8_t pvpMaxXpLoss = 0;
    uint8_t pveExpLoss = 0;
    uint8_t equipPvpLoss = 0;
    uint8_t equipPveLoss = 0;
    uint8_t skull = 0;
    uint8_t aol = 0;
    std::vector<BlessHistoryEntry> logs;
};

template<>
struct LuaRecord<BlessEntry>
{
    static std::span<const LuaField<BlessEntry>> fields();
};
template<>
struct LuaRecord<BlessHistoryEntry>
{
    static std::span<const LuaField<BlessHistoryEntry>> fields();
};
template<>
struct LuaRecord<BlessDialogData>
{
    static std::span<const LuaField<BlessDialogData>> fields();
};
