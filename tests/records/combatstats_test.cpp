// The cyclopedia's offence, defence and miscellaneous pages as Lua tables.
#include "formcheck.h"

#include "game/records/combatstats.h"

namespace {

// Every field a value of its own, so a key set from another field shows.
CyclopediaCharacterOffenceStats offenceFilled()
{
    CyclopediaCharacterOffenceStats page;
    page.critChanceTotal = 1.25;
    page.critChanceEquipament = 2.25;
    page.critChanceFlat = 3.25;
    page.critChanceImbuement = 4.25;
    page.critChanceWheel = 5.25;
    page.critChanceConcoction = 6.25;
    page.critDamageTotal = 7.25;
    page.critDamageEquipament = 8.25;
    page.critDamageFlat = 9.25;
    page.critDamageImbuement = 10.25;
    page.critDamageWheel = 11.25;
    page.critDamageConcoction = 12.25;
    page.lifeLeechTotal = 13.25;
    page.lifeLeechEquipament = 14.25;
    page.lifeLeechImbuement = 15.25;
    page.lifeLeechWheel = 16.25;
    page.lifeLeechEventBonus = 17.25;
    page.manaLeechTotal = 18.25;
    page.manaLeechEquipament = 19.25;
    page.manaLeechImbuement = 20.25;
    page.manaLeechWheel = 21.25;
    page.manaLeechEventBonus = 22.25;
    page.onslaught = 23.25;
    page.onslaughtBase = 24.25;
    page.onslaughtBonus = 25.25;
    page.onslaughtEventBonus = 26.25;
    page.cleavePercent = 27.25;
    page.perfectShotDamage = {28, 65535};
    page.flatDamage = 1029;
    page.flatDamageBase = 1030;
    page.flatDamageWheel = 1031;
    page.weaponAttack = 1032;
    page.weaponFlatModifier = 1033;
    page.weaponDamage = 1034;
    page.weaponSkillType = 35;
    page.weaponSkillLevel = 1036;
    page.weaponSkillModifier = 1037;
    page.weaponElement = 38;
    page.weaponElementDamage = 39.25;
    page.weaponElementType = 40;
    page.weaponAccuracy = {{1, 90.5}, {5, 60.25}};
    page.damagePowerfulFoes = 42.25;
    page.damageSpecificTargets = {{"dragon", 1.5}, {"rat", 0.125}};
    page.damageElements = {{44, 0.5}, {0, 44.75}};
    page.offensiveRuneDamage = 45.25;
    page.autoAttackDamage = 46.25;
    page.critDamageElements = {{47, 0.5}, {0, 47.75}};
    page.critDamageOffensiveRunes = 48.25;
    page.critDamageAutoAttack = 49.25;
    page.lifeGainHit = 1050;
    page.manaGainHit = 1051;
    page.lifeGainKill = 1052;
    page.manaGainKill = 1053;
    page.extraDamageSkills = {{54, 1.5, 2.5}};
    page.extraDamageSpells = {{55, 1.5, 2.5}};
    page.extraHealingSpells = {{56, 1.5, 2.5}};
    page.damageHighHp = 57.25;
    page.damageLowHp = 58.25;
    page.armorPenetration = 59.25;
    page.elementalPierce = {{60, 0.5}, {0, 60.75}};
    return page;
}

const char* const offenceFilledForm = R"({
    critChanceTotal = 1.25, critChanceEquipament = 2.25, critChanceFlat = 3.25, critChanceImbuement = 4.25,
    critChanceWheel = 5.25, critChanceConcoction = 6.25, critDamageTotal = 7.25, critDamageEquipament = 8.25,
    critDamageFlat = 9.25, critDamageImbuement = 10.25, critDamageWheel = 11.25, critDamageConcoction = 12.25,
    lifeLeechTotal = 13.25, lifeLeechEquipament = 14.25, lifeLeechImbuement = 15.25, lifeLeechWheel = 16.25,
    lifeLeechEventBonus = 17.25, manaLeechTotal = 18.25, manaLeechEquipament = 19.25,
    manaLeechImbuement = 20.25, manaLeechWheel = 21.25, manaLeechEventBonus = 22.25, onslaught = 23.25,
    onslaughtBase = 24.25, onslaughtBonus = 25.25, onslaughtEventBonus = 26.25, cleavePercent = 27.25,
    perfectShotDamage = { 28, 65535 }, flatDamage = 1029, flatDamageBase = 1030, flatDamageWheel = 1031,
    weaponAttack = 1032, weaponFlatModifier = 1033, weaponDamage = 1034, weaponSkillType = 35,
    weaponSkillLevel = 1036, weaponSkillModifier = 1037, weaponElement = 38, weaponElementDamage = 39.25,
    weaponElementType = 40, weaponAccuracy = { { range = 1, chance = 90.5 }, { range = 5, chance = 60.25 } },
    damagePowerfulFoes = 42.25,
    damageSpecificTargets = { { name = "dragon", value = 1.5 }, { name = "rat", value = 0.125 } },
    damageElements = { { element = 44, value = 0.5 }, { element = 0, value = 44.75 } },
    offensiveRuneDamage = 45.25, autoAttackDamage = 46.25,
    critDamageElements = { { element = 47, value = 0.5 }, { element = 0, value = 47.75 } },
    critDamageOffensiveRunes = 48.25, critDamageAutoAttack = 49.25, lifeGainHit = 1050, manaGainHit = 1051,
    lifeGainKill = 1052, manaGainKill = 1053,
    extraDamageSkills = { { skillId = 54, valueA = 1.5, valueB = 2.5 } },
    extraDamageSpells = { { skillId = 55, valueA = 1.5, valueB = 2.5 } },
    extraHealingSpells = { { skillId = 56, valueA = 1.5, valueB = 2.5 } }, damageHighHp = 57.25,
    damageLowHp = 58.25, armorPenetration = 59.25,
    elementalPierce = { { element = 60, value = 0.5 }, { element = 0, value = 60.75 } }
})";

CyclopediaCharacterDefenceStats defenceFilled()
{
    CyclopediaCharacterDefenceStats page;
    page.dodgeTotal = 1.25;
    page.dodgeBase = 2.25;
    page.dodgeBonus = 3.25;
    page.dodgeWheel = 4.25;
    page.magicShieldCapacity = 4000000000u;
    page.magicShieldCapacityFlat = 1006;
    page.magicShieldCapacityPercent = 7.25;
    page.reflectPhysical = 1008;
    page.armor = 1009;
    page.defense = 1010;
    page.defenseEquipment = 1011;
    page.defenseSkillType = 12;
    page.shieldingSkill = 1013;
    page.defenseWheel = 1014;
    page.mitigation = 15.25;
    page.mitigationBase = 16.25;
    page.mitigationEquipment = 17.25;
    page.mitigationShield = 18.25;
    page.mitigationWheel = 19.25;
    page.mitigationCombatTactics = 20.25;
    page.resistances = {{21, 0.5}, {0, 21.75}};
    return page;
}

const char* const defenceFilledForm = R"({
    dodgeTotal = 1.25, dodgeBase = 2.25, dodgeBonus = 3.25, dodgeWheel = 4.25,
    magicShieldCapacity = 4000000000, magicShieldCapacityFlat = 1006, magicShieldCapacityPercent = 7.25,
    reflectPhysical = 1008, armor = 1009, defense = 1010, defenseEquipment = 1011, defenseSkillType = 12,
    shieldingSkill = 1013, defenseWheel = 1014, mitigation = 15.25, mitigationBase = 16.25,
    mitigationEquipment = 17.25, mitigationShield = 18.25, mitigationWheel = 19.25,
    mitigationCombatTactics = 20.25,
    resistances = { { element = 21, value = 0.5 }, { element = 0, value = 21.75 } }
})";

CyclopediaCharacterMiscStats miscFilled()
{
    CyclopediaCharacterMiscStats page;
    page.momentumTotal = 1.25;
    page.momentumBase = 2.25;
    page.momentumBonus = 3.25;
    page.momentumWheel = 4.25;
    page.dodgeTotal = 5.25;
    page.dodgeBase = 6.25;
    page.dodgeBonus = 7.25;
    page.dodgeWheel = 8.25;
    page.damageReflectionTotal = 9.25;
    page.damageReflectionBase = 10.25;
    page.damageReflectionBonus = 11.25;
    page.haveBlesses = 1;
    page.totalBlesses = 13;
    page.concoctions = {{1014, 4000000000u}, {7, 60}};
    page.activeFoods = {{1015, 4000000000u}, {7, 60}};
    page.weaponProficiencyAugments = {{1016, 16, 0.5}};
    page.wheelAugments = {{1017, 17, 0.5}};
    page.equippedAugments = {{1018, 18, 0.5}};
    return page;
}

const char* const miscFilledForm = R"({
    momentumTotal = 1.25, momentumBase = 2.25, momentumBonus = 3.25, momentumWheel = 4.25, dodgeTotal = 5.25,
    dodgeBase = 6.25, dodgeBonus = 7.25, dodgeWheel = 8.25, damageReflectionTotal = 9.25,
    damageReflectionBase = 10.25, damageReflectionBonus = 11.25, haveBlesses = 1, totalBlesses = 13,
    concoctions = { { id = 1014, duration = 4000000000 }, { id = 7, duration = 60 } },
    activeFoods = { { id = 1015, duration = 4000000000 }, { id = 7, duration = 60 } },
    weaponProficiencyAugments = { { spellId = 1016, type = 16, value = 0.5 } },
    wheelAugments = { { spellId = 1017, type = 17, value = 0.5 } },
    equippedAugments = { { spellId = 1018, type = 18, value = 0.5 } }
})";

} // namespace

TEST_F(RecordFormTest, CombatPages)
{
    CyclopediaCharacterOffenceStats plainOffence;
    plainOffence.critChanceTotal = 12.5;
    plainOffence.flatDamage = 7;
    CyclopediaCharacterDefenceStats plainDefence;
    plainDefence.dodgeTotal = 1.5;
    CyclopediaCharacterMiscStats plainMisc;
    plainMisc.dodgeTotal = 2.5;

    const struct
    {
        const char* what;
        std::function<int()> push;
        const char* want;
    } rows[] = {
        {"an offence page with every field set", [] { return push_luavalue(offenceFilled()); }, offenceFilledForm},
        {"an offence page with every list empty", [&] { return push_luavalue(plainOffence); }, R"({
            critChanceTotal = 12.5, critChanceEquipament = 0, critChanceFlat = 0, critChanceImbuement = 0,
            critChanceWheel = 0, critChanceConcoction = 0, critDamageTotal = 0, critDamageEquipament = 0,
            critDamageFlat = 0, critDamageImbuement = 0, critDamageWheel = 0, critDamageConcoction = 0,
            lifeLeechTotal = 0, lifeLeechEquipament = 0, lifeLeechImbuement = 0, lifeLeechWheel = 0,
            lifeLeechEventBonus = 0, manaLeechTotal = 0, manaLeechEquipament = 0, manaLeechImbuement = 0,
            manaLeechWheel = 0, manaLeechEventBonus = 0, onslaught = 0, onslaughtBase = 0, onslaughtBonus = 0,
            onslaughtEventBonus = 0, cleavePercent = 0, perfectShotDamage = {}, flatDamage = 7, flatDamageBase = 0,
            flatDamageWheel = 0, weaponAttack = 0, weaponFlatModifier = 0, weaponDamage = 0, weaponSkillType = 0,
            weaponSkillLevel = 0, weaponSkillModifier = 0, weaponElement = 0, weaponElementDamage = 0,
            weaponElementType = 0, weaponAccuracy = {}, damagePowerfulFoes = 0, damageSpecificTargets = {},
            damageElements = {}, offensiveRuneDamage = 0, autoAttackDamage = 0, critDamageElements = {},
            critDamageOffensiveRunes = 0, critDamageAutoAttack = 0, lifeGainHit = 0, manaGainHit = 0,
            lifeGainKill = 0, manaGainKill = 0, extraDamageSkills = {}, extraDamageSpells = {},
            extraHealingSpells = {}, damageHighHp = 0, damageLowHp = 0, armorPenetration = 0,
            elementalPierce = {} })"},
        {"a defence page with every field set", [] { return push_luavalue(defenceFilled()); }, defenceFilledForm},
        {"a defence page with every list empty", [&] { return push_luavalue(plainDefence); }, R"({
            dodgeTotal = 1.5, dodgeBase = 0, dodgeBonus = 0, dodgeWheel = 0, magicShieldCapacity = 0,
            magicShieldCapacityFlat = 0, magicShieldCapacityPercent = 0, reflectPhysical = 0, armor = 0,
            defense = 0, defenseEquipment = 0, defenseSkillType = 0, shieldingSkill = 0, defenseWheel = 0,
            mitigation = 0, mitigationBase = 0, mitigationEquipment = 0, mitigationShield = 0,
            mitigationWheel = 0, mitigationCombatTactics = 0, resistances = {} })"},
        {"a miscellaneous page with every field set", [] { return push_luavalue(miscFilled()); }, miscFilledForm},
        {"a miscellaneous page with every list empty", [&] { return push_luavalue(plainMisc); }, R"({
            momentumTotal = 0, momentumBase = 0, momentumBonus = 0, momentumWheel = 0, dodgeTotal = 2.5,
            dodgeBase = 0, dodgeBonus = 0, dodgeWheel = 0, damageReflectionTotal = 0, damageReflectionBase = 0,
            damageReflectionBonus = 0, haveBlesses = 0, totalBlesses = 0, concoctions = {}, activeFoods = {},
            weaponProficiencyAugments = {}, wheelAugments = {}, equippedAugments = {} })"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(differencesOf(row.push, row.want), "") << row.what;
}

// Each record's keys, as the pages' tables list them, for a record with every
// field set.
TEST_F(RecordFormTest, CombatPageKeySets)
{
    const struct
    {
        const char* record;
        std::vector<std::string> keys;
        std::vector<std::string> expected;
    } rows[] = {
        {"ElementValue", keysOf(ElementValue{1, 1.5}), {"element", "value"}},
        {"AccuracyEntry", keysOf(AccuracyEntry{1, 1.5}), {"range", "chance"}},
        {"TargetValue", keysOf(TargetValue{"a", 1.5}), {"name", "value"}},
        {"SkillBonus", keysOf(SkillBonus{1, 1.5, 2.5}), {"skillId", "valueA", "valueB"}},
        {"TimedBonus", keysOf(TimedBonus{1, 2}), {"id", "duration"}},
        {"SpellAugment", keysOf(SpellAugment{1, 2, 1.5}), {"spellId", "type", "value"}},
        {"CyclopediaCharacterOffenceStats", keysOf(offenceFilled()), {
          "critChanceTotal", "critChanceEquipament", "critChanceFlat", "critChanceImbuement", "critChanceWheel",
          "critChanceConcoction", "critDamageTotal", "critDamageEquipament", "critDamageFlat", "critDamageImbuement",
          "critDamageWheel", "critDamageConcoction", "lifeLeechTotal", "lifeLeechEquipament", "lifeLeechImbuement",
          "lifeLeechWheel", "lifeLeechEventBonus", "manaLeechTotal", "manaLeechEquipament", "manaLeechImbuement",
          "manaLeechWheel", "manaLeechEventBonus", "onslaught", "onslaughtBase", "onslaughtBonus",
          "onslaughtEventBonus", "cleavePercent", "perfectShotDamage", "flatDamage", "flatDamageBase",
          "flatDamageWheel", "weaponAttack", "weaponFlatModifier", "weaponDamage", "weaponSkillType",
          "weaponSkillLevel", "weaponSkillModifier", "weaponElement", "weaponElementDamage", "weaponElementType",
          "weaponAccuracy", "damagePowerfulFoes", "damageSpecificTargets", "damageElements", "offensiveRuneDamage",
          "autoAttackDamage", "critDamageElements", "critDamageOffensiveRunes", "critDamageAutoAttack",
          "lifeGainHit", "manaGainHit", "lifeGainKill", "manaGainKill", "extraDamageSkills", "extraDamageSpells",
          "extraHealingSpells", "damageHighHp", "damageLowHp", "armorPenetration", "elementalPierce"}},
        {"CyclopediaCharacterDefenceStats", keysOf(defenceFilled()), {
          "dodgeTotal", "dodgeBase", "dodgeBonus", "dodgeWheel", "magicShieldCapacity", "magicShieldCapacityFlat",
          "magicShieldCapacityPercent", "reflectPhysical", "armor", "defense", "defenseEquipment",
          "defenseSkillType", "shieldingSkill", "defenseWheel", "mitigation", "mitigationBase",
          "mitigationEquipment", "mitigationShield", "mitigationWheel", "mitigationCombatTactics", "resistances"}},
        {"CyclopediaCharacterMiscStats", keysOf(miscFilled()), {
          "momentumTotal", "momentumBase", "momentumBonus", "momentumWheel", "dodgeTotal", "dodgeBase", "dodgeBonus",
          "dodgeWheel", "damageReflectionTotal", "damageReflectionBase", "damageReflectionBonus", "haveBlesses",
          "totalBlesses", "concoctions", "activeFoods", "weaponProficiencyAugments", "wheelAugments",
          "equippedAugments"}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.keys, sorted(row.expected)) << row.record;
}
