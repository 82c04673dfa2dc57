/*
 * Plain data carriers for values that C++ code hands to Lua: a caller fills a record and passes it
 * to the matching Conv<T>::push. The page records hold lists of small entry records, so the
 * entries are declared before the pages that use them, and both kinds get a push of their own at
 * the end. Numbers start at 0 and strings and lists start empty, so a field left unset still has a
 * defined value. Nothing here checks or adds up the fields: whoever fills a record keeps its parts
 * consistent.
 */
#pragma once
// The game values and records that the guarded calls push, in their least
// form until the game's own types land: the game then owns them, fills in the
// missing fields and keys, and holds its Item type where these hold the
// script-visible object.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/core/outfit.h"
#include "lua/luagamevalues.h"
#include "lua/luavaluecasts.h"

// Cyclopedia character pages and inspections. Every flag is a number here,
// never a boolean.
struct CyclopediaCharacterGeneralStats
{
    // 64 bits wide, so a total above 4294967295 fits. The 16-bit members below wrap past 65535:
    // 65536 stored in level would read back as 0.
    uint64_t experience = 0;
    uint16_t level = 0, levelPercent = 0, baseExpGain = 0, lowLevelExpBonus = 0, XpBoostPercent = 0,
             staminaExpBonus = 0, XpBoostBonusRemainingTime = 0;
    // Lua counts the number 0 as true, so a script must compare a flag like this with 0 instead of
    // testing it bare.
    uint8_t canBuyXpBoost = 0;
    uint32_t health = 0, maxHealth = 0, mana = 0, maxMana = 0;
    uint8_t soul = 0;
    uint16_t staminaMinutes = 0, regenerationCondition = 0, offlineTrainingTime = 0, speed = 0, baseSpeed = 0;
    uint32_t capacity = 0, baseCapacity = 0, freeCapacity = 0;
    uint16_t magicLevel = 0, baseMagicLevel = 0, loyaltyMagicLevel = 0, magicLevelPercent = 0;
};

struct CyclopediaCharacterCombatStats
{
    uint8_t weaponElement = 0;
    uint16_t weaponMaxHitChance = 0;
    // Only 8 bits here, while CyclopediaCharacterOffenceStats keeps weaponElementDamage as a
    // double: 12.5 there can be at most 12 here, and nothing above 255 fits.
    uint8_t weaponElementDamage = 0, weaponElementType = 0;
    uint16_t defense = 0, armor = 0;
    uint8_t haveBlessings = 0;
};

// An entry carries one tier, so the same itemId held in two tiers takes two entries, each with its
// own amount.
struct ItemSummaryEntry
{
    uint16_t itemId = 0;
    uint8_t tier = 0;
    uint32_t amount = 0;
};

struct CyclopediaItemSummary
{
    // The five places stay separate lists. An item present in both depot and inbox has an entry in
    // each, and a grand total is the reader's sum.
    std::vector<ItemSummaryEntry> inventory, store, stash, depot, inbox;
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
    uint8_t lookHead = 0, lookBody = 0, lookLegs = 0, lookFeet = 0;
    uint8_t lookMountHead = 0, lookMountBody = 0, lookMountLegs = 0, lookMountFeet = 0;
};

struct AppearanceOutfitEntry
{
    uint16_t lookType = 0;
    std::string name;
    uint8_t addons = 0, type = 0;
    uint32_t isCurrent = 0;
};

struct AppearanceMountEntry
{
    uint16_t mountId = 0;
    std::string name;
    uint8_t type = 0;
    uint32_t isCurrent = 0;
};

// Shaped like AppearanceMountEntry, but identified by a lookType instead of a mountId, so the two
// numbers must not be mixed.
struct AppearanceFamiliarEntry
{
    uint16_t lookType = 0;
    std::string name;
    uint8_t type = 0;
    uint32_t isCurrent = 0;
};

// Kept in vectors instead of a map, so the lines stay in the order they were added and a key may
// occur twice.
struct DescriptionPair
{
    std::string key, value;
};

struct InspectedItem
{
    uint8_t slot = 0;
    // Stored beside the item, not looked up through it: filling item alone leaves the name empty.
    std::string name;
    LuaObjectPtr item;
    std::vector<uint16_t> imbuements;
    std::vector<DescriptionPair> descriptions;
};

struct CharacterInspection
{
    uint8_t inspectionType = 0;
    uint32_t creatureId = 0;
    std::vector<InspectedItem> inventoryItems;
    std::string playerName;
    Outfit outfit;
    std::vector<DescriptionPair> playerDescriptions;
};

// Repeats the members of InspectedItem except slot, and adds the inspection header and a price.
// The two types are unrelated in C++, so a member added to one has to be added to the other by
// hand.
struct ItemDetail
{
    uint8_t inspectionType = 0;
    uint32_t creatureId = 0;
    std::string name;
    LuaObjectPtr item;
    std::vector<uint16_t> imbuements;
    std::vector<DescriptionPair> descriptions;
    uint64_t marketAveragePrice = 0;
};

// Cyclopedia combat pages: most figures are doubles.
struct ElementValue { uint8_t element = 0; double value = 0; };
// These small records are aggregates and can be filled by position: AccuracyEntry{4, 87.5} means
// range 4, chance 87.5. Reordering their members changes what such initializers mean.
struct AccuracyEntry { uint8_t range = 0; double chance = 0; };
struct TargetValue { std::string name; double value = 0; };
// valueA and valueB share a type, so swapping them in an initializer still compiles.
struct SkillBonus { uint8_t skillId = 0; double valueA = 0, valueB = 0; };
struct TimedBonus { uint16_t id = 0; uint32_t duration = 0; };
struct SpellAugment { uint16_t spellId = 0; uint8_t type = 0; double value = 0; };

struct CyclopediaCharacterOffenceStats
{
    // Totals are stored, not computed from the parts that follow: setting critChanceFlat to 5
    // leaves critChanceTotal at 0 until it is set as well.
    double critChanceTotal = 0;
    double critChanceEquipament = 0;
    double critChanceFlat = 0;
    double critChanceImbuement = 0;
    double critChanceWheel = 0;
    double critChanceConcoction = 0;
    double critDamageTotal = 0;
    double critDamageEquipament = 0;
    double critDamageFlat = 0;
    double critDamageImbuement = 0;
    double critDamageWheel = 0;
    double critDamageConcoction = 0;
    double lifeLeechTotal = 0;
    double lifeLeechEquipament = 0;
    double lifeLeechImbuement = 0;
    double lifeLeechWheel = 0;
    double lifeLeechEventBonus = 0;
    double manaLeechTotal = 0;
    double manaLeechEquipament = 0;
    double manaLeechImbuement = 0;
    double manaLeechWheel = 0;
    double manaLeechEventBonus = 0;
    double onslaught = 0;
    double onslaughtBase = 0;
    double onslaughtBonus = 0;
    double onslaughtEventBonus = 0;
    double cleavePercent = 0;
    // Bare numbers with no range beside them, unlike weaponAccuracy, so an entry is told apart
    // only by its position. Dropping a zero from the middle would shift the ones after it.
    std::vector<uint16_t> perfectShotDamage;
    uint16_t flatDamage = 0;
    uint16_t flatDamageBase = 0;
    uint16_t flatDamageWheel = 0;
    uint16_t weaponAttack = 0;
    uint16_t weaponFlatModifier = 0;
    uint16_t weaponDamage = 0;
    uint8_t weaponSkillType = 0;
    uint16_t weaponSkillLevel = 0;
    uint16_t weaponSkillModifier = 0;
    uint8_t weaponElement = 0;
    double weaponElementDamage = 0;
    uint8_t weaponElementType = 0;
    std::vector<AccuracyEntry> weaponAccuracy;
    double damagePowerfulFoes = 0;
    std::vector<TargetValue> damageSpecificTargets;
    // Only the elements added appear here, and nothing stops one from being listed twice.
    // critDamageElements, elementalPierce and the defence page's resistances use the same entry
    // type, so the compiler cannot catch one list passed for another.
    std::vector<ElementValue> damageElements;
    double offensiveRuneDamage = 0;
    double autoAttackDamage = 0;
    std::vector<ElementValue> critDamageElements;
    double critDamageOffensiveRunes = 0;
    double critDamageAutoAttack = 0;
    uint16_t lifeGainHit = 0;
    uint16_t manaGainHit = 0;
    uint16_t lifeGainKill = 0;
    uint16_t manaGainKill = 0;
    std::vector<SkillBonus> extraDamageSkills;
    std::vector<SkillBonus> extraDamageSpells;
    std::vector<SkillBonus> extraHealingSpells;
    double damageHighHp = 0;
    double damageLowHp = 0;
    double armorPenetration = 0;
    std::vector<ElementValue> elementalPierce;
};

struct CyclopediaCharacterDefenceStats
{
    double dodgeTotal = 0;
    double dodgeBase = 0;
    double dodgeBonus = 0;
    double dodgeWheel = 0;
    uint32_t magicShieldCapacity = 0;
    uint16_t magicShieldCapacityFlat = 0;
    double magicShieldCapacityPercent = 0;
    uint16_t reflectPhysical = 0;
    uint16_t armor = 0;
    uint16_t defense = 0;
    uint16_t defenseEquipment = 0;
    uint8_t defenseSkillType = 0;
    uint16_t shieldingSkill = 0;
    uint16_t defenseWheel = 0;
    double mitigation = 0;
    double mitigationBase = 0;
    double mitigationEquipment = 0;
    double mitigationShield = 0;
    double mitigationWheel = 0;
    double mitigationCombatTactics = 0;
    std::vector<ElementValue> resistances;
};

struct CyclopediaCharacterMiscStats
{
    double momentumTotal = 0;
    double momentumBase = 0;
    double momentumBonus = 0;
    double momentumWheel = 0;
    // The four dodge figures also exist in CyclopediaCharacterDefenceStats. They are separate
    // copies, so code that fills both pages must set both.
    double dodgeTotal = 0;
    double dodgeBase = 0;
    double dodgeBonus = 0;
    double dodgeWheel = 0;
    double damageReflectionTotal = 0;
    double damageReflectionBase = 0;
    double damageReflectionBonus = 0;
    uint8_t haveBlesses = 0;
    uint8_t totalBlesses = 0;
    std::vector<TimedBonus> concoctions;
    std::vector<TimedBonus> activeFoods;
    std::vector<SpellAugment> weaponProficiencyAugments;
    std::vector<SpellAugment> wheelAugments;
    std::vector<SpellAugment> equippedAugments;
};

// Declares a full specialization of Conv with push alone, so these records go from C++ to Lua and
// have no cast back. Each push needs exactly one definition in a source file, written without
// template<>. The specialization must be visible before its first use, so code that pushes a
// record includes this header.
#define DV_LUA_RECORD_PUSH(T)                                                                                          \
    template<>                                                                                                         \
    struct Conv<T>                                                                                                     \
    {                                                                                                                  \
        static int push(const T& value);                                                                               \
    };
// A new record needs a line here, nested entry types included. The lines take no semicolon because
// the macro ends with one.
DV_LUA_RECORD_PUSH(CyclopediaCharacterGeneralStats)
DV_LUA_RECORD_PUSH(CyclopediaCharacterCombatStats)
DV_LUA_RECORD_PUSH(ItemSummaryEntry)
DV_LUA_RECORD_PUSH(CyclopediaItemSummary)
DV_LUA_RECORD_PUSH(RecentKillEntry)
DV_LUA_RECORD_PUSH(RecentDeathEntry)
DV_LUA_RECORD_PUSH(AppearanceColors)
DV_LUA_RECORD_PUSH(AppearanceOutfitEntry)
DV_LUA_RECORD_PUSH(AppearanceMountEntry)
DV_LUA_RECORD_PUSH(AppearanceFamiliarEntry)
DV_LUA_RECORD_PUSH(DescriptionPair)
DV_LUA_RECORD_PUSH(InspectedItem)
DV_LUA_RECORD_PUSH(CharacterInspection)
DV_LUA_RECORD_PUSH(ItemDetail)
DV_LUA_RECORD_PUSH(ElementValue)
DV_LUA_RECORD_PUSH(AccuracyEntry)
DV_LUA_RECORD_PUSH(TargetValue)
DV_LUA_RECORD_PUSH(SkillBonus)
DV_LUA_RECORD_PUSH(TimedBonus)
DV_LUA_RECORD_PUSH(SpellAugment)
DV_LUA_RECORD_PUSH(CyclopediaCharacterOffenceStats)
DV_LUA_RECORD_PUSH(CyclopediaCharacterDefenceStats)
DV_LUA_RECORD_PUSH(CyclopediaCharacterMiscStats)
#undef DV_LUA_RECORD_PUSH
