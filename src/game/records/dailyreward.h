/*
 * Value records nest to describe the reward window: DailyRewardData holds a list of days per
 * track, and a day holds its selectable items and its bundle. The vectors own their rows, so
 * copying the top record copies the whole tree.
 */
#pragma once
// The daily reward window: per day of the free and the premium track the
// items to choose from and the fixed bundle, and the streak bonuses.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "lua/luarecord.h"

struct DailyRewardItem
{
    uint16_t itemId = 0;
    std::string name;
    uint32_t weight = 0;
};

struct DailyRewardBundleItem
{
    uint8_t bundleType = 0;
    uint16_t itemId = 0;
    std::string name;
    // Eight bits hold at most 255; assigning 256 would wrap to 0.
    uint8_t count = 0;
};

struct DailyRewardDay
{
    uint8_t redeemMode = 0;
    uint8_t itemsToSelect = 0;
    std::vector<DailyRewardItem> selectableItems;
    std::vector<DailyRewardBundleItem> bundleItems;
};

struct DailyRewardBonus
{
    std::string name;
    uint8_t id = 0;
};

struct DailyRewardData
{
    // Stored separately from the lists, not taken from their sizes, so whoever fills the record
    // sets this and both tracks.
    uint8_t days = 0;
    std::vector<DailyRewardDay> freeRewards;
    std::vector<DailyRewardDay> premiumRewards;
    std::vector<DailyRewardBonus> bonuses;
    uint8_t maxUnlockableDragons = 0;
};

template<>
struct LuaRecord<DailyRewardItem>
{
    static std::span<const LuaField<DailyRewardItem>> fields();
};
template<>
struct LuaRecord<DailyRewardBundleItem>
{
    static std::span<const LuaField<DailyRewardBundleItem>> fields();
};
template<>
struct LuaRecord<DailyRewardDay>
{
    static std::span<const LuaField<DailyRewardDay>> fields();
};
template<>
struct LuaRecord<DailyRewardBonus>
{
    static std::span<const LuaField<DailyRewardBonus>> fields();
};
template<>
struct LuaRecord<DailyRewardData>
{
    static std::span<const LuaField<DailyRewardData>> fields();
};
