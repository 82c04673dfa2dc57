/*
 * Plain value records hold the combat figures of three cyclopedia pages on their way to Lua. Small
 * row types fill the vectors of the page structs, and several lists can share one row type, so the
 * member holding a list gives its rows their meaning. The LuaRecord specialisations at the end
 * declare the function that supplies the key table of each type. The structs have no methods and
 * derive nothing: whoever fills one sets totals and parts alike. A member left unset stays 0 or
 * empty, which Lua can't tell from a real zero.
 */
#pragma once
// The cyclopedia's offence, defence and miscellaneous pages. Most figures are
// percentages or factors the server sends as doubles; they stay doubles.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "lua/luarecord.h"

// Shared by damageElements, critDamageElements and elementalPierce on the offence page and by
// resistances on the defence page, so a change to this layout reaches all four lists.
struct ElementValue
{
    uint8_t element = 0;
    double value = 0;
};

struct AccuracyEntry
{
    uint8_t range = 0;
    double chance = 0;
};

struct TargetValue
{
    std::string name;
    double value = 0;
};

// Three lists use this row: extraDamageSkills, extraDamageSpells and extraHealingSpells. The row
// doesn't say which one it came from, so keep the lists apart when copying rows.
struct SkillBonus
{
    uint8_t skillId = 0;
    double valueA = 0;
    double valueB = 0;
};

struct TimedBonus
{
    uint16_t id = 0;
    uint32_t duration = 0;
};

struct SpellAugment
{
    uint16_t spellId = 0;
    uint8_t type = 0;
    double value = 0;
};

// The flat values come before the equipment ones, as the server sends them;
// the keys keep the modules' "Equipament".
struct CyclopediaCharacterOffenceStats
{
    // The 27 members from here to cleavePercent are all doubles, so a positional initialiser with
    // two of them swapped would still compile. Assign them by name.
    double critChanceTotal = 0;
    double critChanceFlat = 0;
    double critChanceEquipament = 0;
    double critChanceImbuement = 0;
    double critChanceWheel = 0;
    double critChanceConcoction = 0;
    double critDamageTotal = 0;
    double critDamageFlat = 0;
    double critDamageEquipament = 0;
    double critDamageImbuement = 0;
    double critDamageWheel = 0;
    double critDamageConcoction = 0;
    // The leech groups have an event bonus but no flat or concoction part, so code written for the
    // critical groups doesn't carry over member by member.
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
    // Bare numbers: only the position in the vector tells them apart, so dropping or sorting
    // elements loses information. weaponAccuracy differs in that each row stores its own range.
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
    // The miscellaneous page has dodge members of the same names in separate storage. Filling this
    // record leaves those in CyclopediaCharacterMiscStats at 0.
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

// An explicit specialisation must be declared before the first use that would instantiate the
// general template for that type, so code converting these records has to include this header.
template<>
struct LuaRecord<ElementValue>
{
    static std::span<const LuaField<ElementValue>> fields();
};
template<>
struct LuaRecord<AccuracyEntry>
{
    static std::span<const LuaField<AccuracyEntry>> fields();
};
template<>
struct LuaRecord<TargetValue>
{
    static std::span<const LuaField<TargetValue>> fields();
};
template<>
struct LuaRecord<SkillBonus>
{
    static std::span<const LuaField<SkillBonus>> fields();
};
template<>
struct LuaRecord<TimedBonus>
{
    static std::span<const LuaField<TimedBonus>> fields();
};
template<>
struct LuaRecord<SpellAugment>
{
    static std::span<const LuaField<SpellAugment>> fields();
};
template<>
struct LuaRecord<CyclopediaCharacterOffenceStats>
{
    static std::span<const LuaField<CyclopediaCharacterOffenceStats>> fields();
};
template<>
struct LuaRecord<CyclopediaCharacterDefenceStats>
{
    static std::span<const LuaField<CyclopediaCharacterDefenceStats>> fields();
};
template<>
struct LuaRecord<CyclopediaCharacterMiscStats>
{
    static std::span<const LuaField<CyclopediaCharacterMiscStats>> fields();
};
