/*
 * Value records cover the forge from configuration to result. ForgeConfig holds the rates and
 * price lists, ForgeOpenData the items on offer, and ForgeResult and ForgeHistoryEntry what came
 * of an action. ForgeItem and ForgeTierPrice are the shared rows beneath them. Nothing here checks
 * a price or chance; the records only carry what was put in.
 */
#pragma once
// The forge: its prices and rates, the open-forge window with what can be
// fused or transferred, the outcome of one action and the history lines.
// Prices are 64-bit and reach Lua whole (exact to 2^53).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "lua/luarecord.h"

struct ForgeItem
{
    uint16_t id = 0;
    uint8_t tier = 0;
    uint16_t count = 0;
};

// Used both inside ForgeClassPrices, where a price depends on class and tier, and directly in the
// two convergence lists of ForgeConfig, where it depends on the tier alone.
struct ForgeTierPrice
{
    uint8_t tier = 0;
    // Needs 64 bits because 32 end at 4294967295, so a price of 5 billion would not fit.
    uint64_t price = 0;
};

struct ForgeFusionGrade
{
    uint8_t tier = 0;
    uint8_t exaltedCores = 0;
};

struct ForgeClassPrices
{
    uint8_t classId = 0;
    std::vector<ForgeTierPrice> tiers;
};

// Pairs two lists within one group. Donors belong with the receivers of the same entry, so
// flattening several transfers into one would lose which items go together.
struct ForgeTransfer
{
    std::vector<ForgeItem> donors;
    std::vector<ForgeItem> receivers;
};

struct ForgeOpenData
{
    std::vector<ForgeItem> fusionItems;
    std::vector<std::vector<ForgeItem>> convergenceFusion; // one list per group
    std::vector<ForgeTransfer> transfers;
    std::vector<ForgeTransfer> convergenceTransfers;
    uint16_t dustLevel = 0;
};

struct ForgeResult
{
    // The left and right items carry separate ids and tiers, and all of them default to 0, so a
    // default result also reads as unsuccessful.
    uint8_t actionType = 0;
    bool convergence = false;
    bool success = false;
    uint16_t leftItemId = 0;
    uint8_t leftTier = 0;
    uint16_t rightItemId = 0;
    uint8_t rightTier = 0;
    uint8_t bonus = 0;
    uint8_t coreCount = 0;
};

struct ForgeHistoryEntry
{
    uint32_t createdAt = 0;
    uint8_t actionType = 0;
    std::string description;
    uint8_t bonus = 0;
};

// The convergence dust keys exist only while hasConvergence holds.
struct ForgeConfig
{
    std::vector<ForgeClassPrices> classPrices;
    std::vector<ForgeFusionGrade> fusionGrades;
    std::vector<ForgeTierPrice> convergenceFusionPrices;
    std::vector<ForgeTierPrice> convergenceTransferPrices;
    // The 8-bit rates and costs in this struct end at 255, while the two dust limits below are
    // 16-bit and reach 65535. Check the width before raising a value.
    uint8_t dustPercent = 0;
    uint8_t dustToSliver = 0;
    uint8_t sliverToCore = 0;
    uint8_t dustPercentUpgrade = 0;
    uint16_t maxDustLevel = 0;
    uint16_t maxDustCap = 0;
    uint8_t normalDustFusion = 0;
    uint8_t convergenceDustFusion = 0;
    uint8_t normalDustTransfer = 0;
    uint8_t convergenceDustTransfer = 0;
    uint8_t fusionChanceBase = 0;
    uint8_t fusionChanceImproved = 0;
    uint8_t fusionReduceTierLoss = 0;
    bool hasConvergence = false;
};

template<>
struct LuaRecord<ForgeItem>
{
    static std::span<const LuaField<ForgeItem>> fields();
};
template<>
struct LuaRecord<ForgeTierPrice>
{
    static std::span<const LuaField<ForgeTierPrice>> fields();
};
template<>
struct LuaRecord<ForgeFusionGrade>
{
    static std::span<const LuaField<ForgeFusionGrade>> fields();
};
template<>
struct LuaRecord<ForgeClassPrices>
{
    static std::span<const LuaField<ForgeClassPrices>> fields();
};
template<>
struct LuaRecord<ForgeTransfer>
{
    static std::span<const LuaField<ForgeTransfer>> fields();
};
template<>
struct LuaRecord<ForgeOpenData>
{
    static std::span<const LuaField<ForgeOpenData>> fields();
};
template<>
struct LuaRecord<ForgeResult>
{
    static std::span<const LuaField<ForgeResult>> fields();
};
template<>
struct LuaRecord<ForgeHistoryEntry>
{
    static std::span<const LuaField<ForgeHistoryEntry>> fields();
};
template<>
struct LuaRecord<ForgeConfig>
{
    static std::span<const LuaField<ForgeConfig>> fields();
};
