/*
 * Keeps the bosstiary's data in plain structs with defined defaults and declares for each the
 * LuaRecord specialization that exposes it to scripts. BosstiarySlots gathers the whole page and
 * contains the slot and unlocked-boss records by value, so copying it copies everything.
 */
#pragma once
// The bosstiary: the boss list, the boss slots page (each slot's data is
// present or not, whatever its boss id) and the bosses' cooldowns.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "lua/luarecord.h"

struct BosstiaryEntry
{
    uint32_t raceId = 0;
    uint8_t category = 0;
    uint32_t kills = 0;
    uint8_t isTrackerActived = 0;
};

struct BosstiarySlotData
{
    uint8_t bossRace = 0;
    uint32_t killCount = 0;
    uint16_t lootBonus = 0;
    uint8_t killBonus = 0;
    uint8_t bossRaceRepeat = 0;
    uint32_t removePrice = 0;
    uint8_t inactive = 0;
};

struct BosstiaryUnlockedBoss
{
    uint32_t bossId = 0;
    uint8_t bossRace = 0;
};

// For each slot the unlocked flag, the boss id and the optional data are independent members, and
// nothing here keeps them in step. Code that fills the page sets all three, and code that reads it
// tests the optional before using its contents.
struct BosstiarySlots
{
    uint32_t playerPoints = 0;
    uint32_t totalPointsNextBonus = 0;
    uint16_t currentBonus = 0;
    uint16_t nextBonus = 0;
    bool isSlotOneUnlocked = false;
    uint32_t bossIdSlotOne = 0;
    std::optional<BosstiarySlotData> slotOneData;
    bool isSlotTwoUnlocked = false;
    uint32_t bossIdSlotTwo = 0;
    std::optional<BosstiarySlotData> slotTwoData;
    bool isTodaySlotUnlocked = false;
    uint32_t boostedBossId = 0;
    std::optional<BosstiarySlotData> todaySlotData;
    bool bossesUnlocked = false;
    std::vector<BosstiaryUnlockedBoss> bossesUnlockedData;
};

// cooldownTime has 64 bits, unlike the 32-bit numbers around it, so keep that width when copying
// it.
struct BossCooldown
{
    uint32_t bossRaceId = 0;
    uint64_t cooldownTime = 0;
};

template<>
struct LuaRecord<BosstiaryEntry>
{
    static std::span<const LuaField<BosstiaryEntry>> fields();
};
template<>
struct LuaRecord<BosstiarySlotData>
{
    static std::span<const LuaField<BosstiarySlotData>> fields();
};
template<>
struct LuaRecord<BosstiaryUnlockedBoss>
{
    static std::span<const LuaField<BosstiaryUnlockedBoss>> fields();
};
template<>
struct LuaRecord<BosstiarySlots>
{
    static std::span<const LuaField<BosstiarySlots>> fields();
};
template<>
struct LuaRecord<BossCooldown>
{
    static std::span<const LuaField<BossCooldown>> fields();
};
