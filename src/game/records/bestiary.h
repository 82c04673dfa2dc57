/*
 * Holds the bestiary's data as plain value types and ties each one to Lua through a LuaRecord
 * specialization. The members start at zero, false or empty, so a record that is only partly
 * filled still has defined contents. The specializations only declare fields(), and the tables
 * behind them live in the source file.
 */
#pragma once
// The bestiary: the race classes, a class's monsters, one monster's page
// (its keys grow with the unlocked level) and the charms page.
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "lua/luarecord.h"

struct BestiaryRace
{
    uint16_t race = 0; // the server sends 16 bits
    std::string bestClass;
    uint16_t count = 0;
    uint16_t unlockedCount = 0;
};

struct BestiaryOverviewMonster
{
    uint16_t id = 0;
    uint8_t currentLevel = 0;
    uint8_t occurrence = 0;
    uint16_t creatureAnimusMasteryBonus = 0;
};

struct BestiaryLootItem
{
    uint16_t itemId = 0;
    uint8_t difficulty = 0;
    uint8_t specialEvent = 0;
    std::string name;
    uint8_t amount = 0;
};

// The level-bound members exist at every level and keep their defaults until someone fills them.
// C++ code must look at currentLevel first, because a maxHealth of 0 does not tell a locked value
// from a real one.
struct BestiaryMonsterData
{
    uint16_t id = 0;
    std::string bestClass; // Lua key "class"
    uint8_t currentLevel = 0;
    uint16_t AnimusMasteryBonus = 0;
    uint16_t AnimusMasteryPoints = 0;
    uint32_t killCounter = 0;
    uint16_t thirdDifficulty = 0;
    uint16_t secondUnlock = 0;
    uint16_t lastProgressKillCount = 0;
    uint8_t difficulty = 0;
    uint8_t occurrence = 0;
    std::vector<BestiaryLootItem> loot;
    // From level 2 on.
    uint16_t charmValue = 0;
    uint8_t attackMode = 0;
    uint32_t maxHealth = 0;
    uint32_t experience = 0;
    uint16_t speed = 0;
    uint16_t armor = 0;
    double mitigation = 0;
    // From level 3 on: element id to value (Lua keys are id + 1).
    std::map<uint8_t, uint16_t> combat;
    std::string location;
};

// raceId is 0 by default, so asignedStatus is the member to ask whether the charm is assigned.
struct BestiaryCharm
{
    uint8_t id = 0;
    std::string name;
    std::string description;
    uint16_t unlockPrice = 0;
    bool unlocked = false;
    bool asignedStatus = false;
    uint16_t raceId = 0;
    uint32_t removeRuneCost = 0;
    uint8_t availableCharmSlots = 0;
    uint8_t tier = 0;
};

// finishedMonsters holds bare ids, as wide as BestiaryMonsterData::id, and not whole monster
// records.
struct BestiaryCharmsData
{
    uint64_t resetAllCharmsCost = 0;
    uint8_t availableCharmSlots = 0;
    uint32_t points = 0;
    std::vector<BestiaryCharm> charms;
    std::vector<uint16_t> finishedMonsters;
};

// A specialization must be declared before the first use that would instantiate the general
// template, so code that passes these records to Lua has to include this header.
template<>
struct LuaRecord<BestiaryRace>
{
    static std::span<const LuaField<BestiaryRace>> fields();
};
template<>
struct LuaRecord<BestiaryOverviewMonster>
{
    static std::span<const LuaField<BestiaryOverviewMonster>> fields();
};
template<>
struct LuaRecord<BestiaryLootItem>
{
    static std::span<const LuaField<BestiaryLootItem>> fields();
};
template<>
struct LuaRecord<BestiaryMonsterData>
{
    static std::span<const LuaField<BestiaryMonsterData>> fields();
};
template<>
struct LuaRecord<BestiaryCharm>
{
    static std::span<const LuaField<BestiaryCharm>> fields();
};
template<>
struct LuaRecord<BestiaryCharmsData>
{
    static std::span<const LuaField<BestiaryCharmsData>> fields();
};
