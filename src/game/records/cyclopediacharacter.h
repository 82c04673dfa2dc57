/*
 * Value records describe a character for the cyclopedia: two flat statistics structs, item lists
 * by place, history rows and appearance rows. CyclopediaItemSummary is the only struct here that
 * nests another; the rest hold numbers and strings. Numbers start at 0 and lists empty, so a
 * default record is valid but blank. The LuaRecord specialisations below declare the key tables
 * through which the records reach Lua.
 */
#pragma once
// The cyclopedia's character pages: general and combat statistics, where the
// character's items are, recent kills and deaths, and the owned appearances.
// Every flag here is a number 0 or 1 in Lua, never a boolean.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "lua/luarecord.h"

struct CyclopediaCharacterGeneralStats
{
    // A Lua number stored as a double is exact for whole numbers only up to 2^53,
    // 9007199254740992; a larger total may arrive rounded.
    uint64_t experience = 0; // "xperiencee", as the modules read it
    uint16_t level = 0;
    uint16_t levelPercent = 0;
    uint16_t baseExpGain = 0;
    uint16_t lowLevelExpBonus = 0;
    uint16_t XpBoostPercent = 0;
    uint16_t staminaExpBonus = 0;
    uint16_t XpBoostBonusRemainingTime = 0;
    // The integer type is what makes this a number in Lua. There 0 counts as true, so scripts must
    // compare with 0 or 1 instead of testing the value directly.
    uint8_t canBuyXpBoost = 0;
    uint32_t health = 0;
    uint32_t maxHealth = 0;
    uint32_t mana = 0;
    uint32_t maxMana = 0;
    uint8_t soul = 0;
    uint16_t staminaMinutes = 0;
    uint16_t regenerationCondition = 0;
    uint16_t offlineTrainingTime = 0;
    uint16_t speed = 0;
    uint16_t baseSpeed = 0;
    uint32_t capacity = 0;
    uint32_t baseCapacity = 0;
    uint32_t freeCapacity = 0;
    uint16_t magicLevel = 0;
    uint16_t baseMagicLevel = 0;
    uint16_t loyaltyMagicLevel = 0;
    uint16_t magicLevelPercent = 0;
};

struct CyclopediaCharacterCombatStats
{
    uint8_t weaponElement = 0;
    uint16_t weaponMaxHitChance = 0;
    uint8_t weaponElementDamage = 0;
    uint8_t weaponElementType = 0;
    uint16_t defense = 0;
    uint16_t armor = 0;
    uint8_t haveBlessings = 0;
};

// One item kind and how many of it lie in one place.
struct ItemSummaryEntry
{
    uint16_t itemId = 0;
    uint8_t tier = 0;
    uint32_t amount = 0;
};

// An item can appear in several lists, and no total is stored. With 2 in inventory and 5 in depot,
// the caller has to add them up to get 7.
struct CyclopediaItemSummary
{
    std::vector<ItemSummaryEntry> inventory;
    std::vector<ItemSummaryEntry> store;
    std::vector<ItemSummaryEntry> stash;
    std::vector<ItemSummaryEntry> depot;
    std::vector<ItemSummaryEntry> inbox;
};

struct RecentKillEntry
{
    uint32_t timestamp = 0;
    std::string description;
    uint8_t status = 0;
};

struct RecentDeathEntry
{
    uint32_t timestamp = 0;
    std::string cause;
};

struct AppearanceColors
{
    // Two sets of four, the second with Mount in its names. This record carries colours only, no
    // look type.
    uint8_t lookHead = 0;
    uint8_t lookBody = 0;
    uint8_t lookLegs = 0;
    uint8_t lookFeet = 0;
    uint8_t lookMountHead = 0;
    uint8_t lookMountBody = 0;
    uint8_t lookMountLegs = 0;
    uint8_t lookMountFeet = 0;
};

struct AppearanceOutfitEntry
{
    uint16_t lookType = 0;
    std::string name;
    uint8_t addons = 0;
    uint8_t type = 0;
    // Still a 0 or 1 flag despite its 32 bits. The mount and familiar rows use the same width, and
    // no row knows about the others, so nothing here enforces a single current entry.
    uint32_t isCurrent = 0;
};

struct AppearanceMountEntry
{
    uint16_t mountId = 0;
    std::string name;
    uint8_t type = 0;
    uint32_t isCurrent = 0;
};

struct AppearanceFamiliarEntry
{
    uint16_t lookType = 0;
    std::string name;
    uint8_t type = 0;
    uint32_t isCurrent = 0;
};

// Each declaration needs its definition in the source file. Without one, code that calls fields()
// compiles and then fails to link.
template<>
struct LuaRecord<CyclopediaCharacterGeneralStats>
{
    static std::span<const LuaField<CyclopediaCharacterGeneralStats>> fields();
};
template<>
struct LuaRecord<CyclopediaCharacterCombatStats>
{
    static std::span<const LuaField<CyclopediaCharacterCombatStats>> fields();
};
template<>
struct LuaRecord<ItemSummaryEntry>
{
    static std::span<const LuaField<ItemSummaryEntry>> fields();
};
template<>
struct LuaRecord<CyclopediaItemSummary>
{
    static std::span<const LuaField<CyclopediaItemSummary>> fields();
};
template<>
struct LuaRecord<RecentKillEntry>
{
    static std::span<const LuaField<RecentKillEntry>> fields();
};
template<>
struct LuaRecord<RecentDeathEntry>
{
    static std::span<const LuaField<RecentDeathEntry>> fields();
};
template<>
struct LuaRecord<AppearanceColors>
{
    static std::span<const LuaField<AppearanceColors>> fields();
};
template<>
struct LuaRecord<AppearanceOutfitEntry>
{
    static std::span<const LuaField<AppearanceOutfitEntry>> fields();
};
template<>
struct LuaRecord<AppearanceMountEntry>
{
    static std::span<const LuaField<AppearanceMountEntry>> fields();
};
template<>
struct LuaRecord<AppearanceFamiliarEntry>
{
    static std::span<const LuaField<AppearanceFamiliarEntry>> fields();
};
