#pragma once
// The game values and records that the guarded calls push, in their least
// form until the game's own types land: the game then owns them, fills in the
// missing fields and keys, and holds its Item type where these hold the
// script-visible object.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/core/outfit.h"
#include "lua/luagamevalues.h"
#include "lua/luavaluecasts.h"

struct UnjustifiedPoints
{
    uint8_t killsDay = 0, killsDayRemaining = 0, killsWeek = 0, killsWeekRemaining = 0, killsMonth = 0,
            killsMonthRemaining = 0, skullTime = 0;
};

// Bestiary and bosstiary.
struct BestiaryRace
{
    uint8_t race = 0;
    std::string bestClass;
    uint16_t count = 0, unlockedCount = 0;
};

struct BestiaryOverviewMonster
{
    uint16_t id = 0;
    uint8_t currentLevel = 0, occurrence = 0;
    uint16_t creatureAnimusMasteryBonus = 0;
};

struct BestiaryLootItem
{
    uint16_t itemId = 0;
    uint8_t difficulty = 0, specialEvent = 0;
    std::string name;
    uint8_t amount = 0;
};

struct BestiaryMonsterData
{
    uint16_t id = 0;
    std::string bestClass; // "class"
    uint8_t currentLevel = 0;
    uint16_t AnimusMasteryBonus = 0, AnimusMasteryPoints = 0;
    uint32_t killCounter = 0;
    uint16_t thirdDifficulty = 0, secondUnlock = 0, lastProgressKillCount = 0;
    uint8_t difficulty = 0, occurrence = 0;
    std::vector<BestiaryLootItem> loot;
    uint16_t charmValue = 0;
    uint8_t attackMode = 0;
    uint32_t maxHealth = 0, experience = 0;
    uint16_t speed = 0, armor = 0;
    double mitigation = 0;
    std::map<uint8_t, uint16_t> combat;
    std::string location;
};

struct BestiaryCharm
{
    uint8_t id = 0;
    std::string name, description;
    uint16_t unlockPrice = 0;
    bool unlocked = false, asignedStatus = false;
    uint16_t raceId = 0;
    uint32_t removeRuneCost = 0;
    uint8_t availableCharmSlots = 0, tier = 0;
};

struct BestiaryCharmsData
{
    uint64_t resetAllCharmsCost = 0;
    uint8_t availableCharmSlots = 0;
    uint32_t points = 0;
    std::vector<BestiaryCharm> charms;
    std::vector<uint16_t> finishedMonsters;
};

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
    uint8_t killBonus = 0, bossRaceRepeat = 0;
    uint32_t removePrice = 0;
    uint8_t inactive = 0;
};

struct BosstiaryUnlockedBoss
{
    uint32_t bossId = 0;
    uint8_t bossRace = 0;
};

struct BosstiarySlots
{
    uint32_t playerPoints = 0, totalPointsNextBonus = 0;
    uint16_t currentBonus = 0, nextBonus = 0;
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

#define DV_LUA_RECORD_PUSH(T)                                                                                          \
    template<>                                                                                                         \
    struct Conv<T>                                                                                                     \
    {                                                                                                                  \
        static int push(const T& value);                                                                               \
    };
DV_LUA_RECORD_PUSH(BestiaryRace)
DV_LUA_RECORD_PUSH(BestiaryOverviewMonster)
DV_LUA_RECORD_PUSH(BestiaryLootItem)
DV_LUA_RECORD_PUSH(BestiaryMonsterData)
DV_LUA_RECORD_PUSH(BestiaryCharm)
DV_LUA_RECORD_PUSH(BestiaryCharmsData)
DV_LUA_RECORD_PUSH(BosstiaryEntry)
DV_LUA_RECORD_PUSH(BosstiarySlotData)
DV_LUA_RECORD_PUSH(BosstiaryUnlockedBoss)
DV_LUA_RECORD_PUSH(BosstiarySlots)
#undef DV_LUA_RECORD_PUSH

// Also read back by the game's binding that takes it.
template<>
struct LuaRecord<UnjustifiedPoints>
{
    static std::span<const LuaField<UnjustifiedPoints>> fields();
};
