#include "lua/luacallrecords.h"

namespace {
// Sets table[key] (the table on top) to the value's Lua form.
template<typename T>
void set(const char* key, const T& value)
{
    push_luavalue(value);
    g_lua.setField(key, -2);
}

void beginRecord(int keys)
{
    luaconv::checkStack(3);
    luaconv::createTable(0, keys);
}

}

int Conv<CyclopediaCharacterGeneralStats>::push(const CyclopediaCharacterGeneralStats& v)
{
    beginRecord(26);
    set("xperiencee", v.experience);
    set("level", v.level);
    set("levelPercent", v.levelPercent);
    set("baseExpGain", v.baseExpGain);
    set("lowLevelExpBonus", v.lowLevelExpBonus);
    set("XpBoostPercent", v.XpBoostPercent);
    set("staminaExpBonus", v.staminaExpBonus);
    set("XpBoostBonusRemainingTime", v.XpBoostBonusRemainingTime);
    set("canBuyXpBoost", v.canBuyXpBoost);
    set("health", v.health);
    set("maxHealth", v.maxHealth);
    set("mana", v.mana);
    set("maxMana", v.maxMana);
    set("soul", v.soul);
    set("staminaMinutes", v.staminaMinutes);
    set("regenerationCondition", v.regenerationCondition);
    set("offlineTrainingTime", v.offlineTrainingTime);
    set("speed", v.speed);
    set("baseSpeed", v.baseSpeed);
    set("capacity", v.capacity);
    set("baseCapacity", v.baseCapacity);
    set("freeCapacity", v.freeCapacity);
    set("magicLevel", v.magicLevel);
    set("baseMagicLevel", v.baseMagicLevel);
    set("loyaltyMagicLevel", v.loyaltyMagicLevel);
    set("magicLevelPercent", v.magicLevelPercent);
    return 1;
}

int Conv<CyclopediaCharacterCombatStats>::push(const CyclopediaCharacterCombatStats& v)
{
    beginRecord(7);
    set("weaponElement", v.weaponElement);
    set("weaponMaxHitChance", v.weaponMaxHitChance);
    set("weaponElementDamage", v.weaponElementDamage);
    set("weaponElementType", v.weaponElementType);
    set("defense", v.defense);
    set("armor", v.armor);
    set("haveBlessings", v.haveBlessings);
    return 1;
}

int Conv<ItemSummaryEntry>::push(const ItemSummaryEntry& v)
{
    beginRecord(3);
    set("itemId", v.itemId);
    set("tier", v.tier);
    set("amount", v.amount);
    return 1;
}

int Conv<CyclopediaItemSummary>::push(const CyclopediaItemSummary& v)
{
    beginRecord(5);
    set("inventory", v.inventory);
    set("store", v.store);
    set("stash", v.stash);
    set("depot", v.depot);
    set("inbox", v.inbox);
    return 1;
}

int Conv<RecentKillEntry>::push(const RecentKillEntry& v)
{
    beginRecord(3);
    set("timestamp", v.timestamp);
    set("description", v.description);
    set("status", v.status);
    return 1;
}

int Conv<RecentDeathEntry>::push(const RecentDeathEntry& v)
{
    beginRecord(2);
    set("timestamp", v.timestamp);
    set("cause", v.cause);
    return 1;
}

int Conv<AppearanceColors>::push(const AppearanceColors& v)
{
    beginRecord(8);
    set("lookHead", v.lookHead);
    set("lookBody", v.lookBody);
    set("lookLegs", v.lookLegs);
    set("lookFeet", v.lookFeet);
    set("lookMountHead", v.lookMountHead);
    set("lookMountBody", v.lookMountBody);
    set("lookMountLegs", v.lookMountLegs);
    set("lookMountFeet", v.lookMountFeet);
    return 1;
}

int Conv<AppearanceOutfitEntry>::push(const AppearanceOutfitEntry& v)
{
    beginRecord(5);
    set("lookType", v.lookType);
    set("name", v.name);
    set("addons", v.addons);
    set("type", v.type);
    set("isCurrent", v.isCurrent);
    return 1;
}

int Conv<AppearanceMountEntry>::push(const AppearanceMountEntry& v)
{
    beginRecord(4);
    set("mountId", v.mountId);
    set("name", v.name);
    set("type", v.type);
    set("isCurrent", v.isCurrent);
    return 1;
}

int Conv<AppearanceFamiliarEntry>::push(const AppearanceFamiliarEntry& v)
{
    beginRecord(4);
    set("lookType", v.lookType);
    set("name", v.name);
    set("type", v.type);
    set("isCurrent", v.isCurrent);
    return 1;
}

int Conv<DescriptionPair>::push(const DescriptionPair& v)
{
    beginRecord(2);
    set("key", v.key);
    set("value", v.value);
    return 1;
}

int Conv<InspectedItem>::push(const InspectedItem& v)
{
    beginRecord(5);
    set("slot", v.slot);
    set("name", v.name);
    set("item", v.item);
    set("imbuements", v.imbuements);
    set("descriptions", v.descriptions);
    return 1;
}

int Conv<CharacterInspection>::push(const CharacterInspection& v)
{
    beginRecord(6);
    set("inspectionType", v.inspectionType);
    set("creatureId", v.creatureId);
    set("inventoryItems", v.inventoryItems);
    set("playerName", v.playerName);
    set("outfit", v.outfit);
    set("playerDescriptions", v.playerDescriptions);
    return 1;
}

int Conv<ItemDetail>::push(const ItemDetail& v)
{
    beginRecord(7);
    set("inspectionType", v.inspectionType);
    set("creatureId", v.creatureId);
    set("name", v.name);
    set("item", v.item);
    set("imbuements", v.imbuements);
    set("descriptions", v.descriptions);
    set("marketAveragePrice", v.marketAveragePrice);
    return 1;
}

namespace {
template<typename... F>
void setAll(int keys, const F&... fields)
{
    beginRecord(keys);
    (set(fields.first, fields.second), ...);
}
template<typename T>
std::pair<const char*, const T&> kv(const char* key, const T& value) { return {key, value}; }
}

int Conv<ElementValue>::push(const ElementValue& v) { setAll(2, kv("element", v.element), kv("value", v.value)); return 1; }
int Conv<AccuracyEntry>::push(const AccuracyEntry& v) { setAll(2, kv("range", v.range), kv("chance", v.chance)); return 1; }
int Conv<TargetValue>::push(const TargetValue& v) { setAll(2, kv("name", v.name), kv("value", v.value)); return 1; }
int Conv<SkillBonus>::push(const SkillBonus& v)
{
    setAll(3, kv("skillId", v.skillId), kv("valueA", v.valueA), kv("valueB", v.valueB));
    return 1;
}
int Conv<TimedBonus>::push(const TimedBonus& v) { setAll(2, kv("id", v.id), kv("duration", v.duration)); return 1; }
int Conv<SpellAugment>::push(const SpellAugment& v)
{
    setAll(3, kv("spellId", v.spellId), kv("type", v.type), kv("value", v.value));
    return 1;
}

int Conv<CyclopediaCharacterOffenceStats>::push(const CyclopediaCharacterOffenceStats& v)
{
    beginRecord(60);
    set("critChanceTotal", v.critChanceTotal);
    set("critChanceEquipament", v.critChanceEquipament);
    set("critChanceFlat", v.critChanceFlat);
    set("critChanceImbuement", v.critChanceImbuement);
    set("critChanceWheel", v.critChanceWheel);
    set("critChanceConcoction", v.critChanceConcoction);
    set("critDamageTotal", v.critDamageTotal);
    set("critDamageEquipament", v.critDamageEquipament);
    set("critDamageFlat", v.critDamageFlat);
    set("critDamageImbuement", v.critDamageImbuement);
    set("critDamageWheel", v.critDamageWheel);
    set("critDamageConcoction", v.critDamageConcoction);
    set("lifeLeechTotal", v.lifeLeechTotal);
    set("lifeLeechEquipament", v.lifeLeechEquipament);
    set("lifeLeechImbuement", v.lifeLeechImbuement);
    set("lifeLeechWheel", v.lifeLeechWheel);
    set("lifeLeechEventBonus", v.lifeLeechEventBonus);
    set("manaLeechTotal", v.manaLeechTotal);
    set("manaLeechEquipament", v.manaLeechEquipament);
    set("manaLeechImbuement", v.manaLeechImbuement);
    set("manaLeechWheel", v.manaLeechWheel);
    set("manaLeechEventBonus", v.manaLeechEventBonus);
    set("onslaught", v.onslaught);
    set("onslaughtBase", v.onslaughtBase);
    set("onslaughtBonus", v.onslaughtBonus);
    set("onslaughtEventBonus", v.onslaughtEventBonus);
    set("cleavePercent", v.cleavePercent);
    set("perfectShotDamage", v.perfectShotDamage);
    set("flatDamage", v.flatDamage);
    set("flatDamageBase", v.flatDamageBase);
    set("flatDamageWheel", v.flatDamageWheel);
    set("weaponAttack", v.weaponAttack);
    set("weaponFlatModifier", v.weaponFlatModifier);
    set("weaponDamage", v.weaponDamage);
    set("weaponSkillType", v.weaponSkillType);
    set("weaponSkillLevel", v.weaponSkillLevel);
    set("weaponSkillModifier", v.weaponSkillModifier);
    set("weaponElement", v.weaponElement);
    set("weaponElementDamage", v.weaponElementDamage);
    set("weaponElementType", v.weaponElementType);
    set("weaponAccuracy", v.weaponAccuracy);
    set("damagePowerfulFoes", v.damagePowerfulFoes);
    set("damageSpecificTargets", v.damageSpecificTargets);
    set("damageElements", v.damageElements);
    set("offensiveRuneDamage", v.offensiveRuneDamage);
    set("autoAttackDamage", v.autoAttackDamage);
    set("critDamageElements", v.critDamageElements);
    set("critDamageOffensiveRunes", v.critDamageOffensiveRunes);
    set("critDamageAutoAttack", v.critDamageAutoAttack);
    set("lifeGainHit", v.lifeGainHit);
    set("manaGainHit", v.manaGainHit);
    set("lifeGainKill", v.lifeGainKill);
    set("manaGainKill", v.manaGainKill);
    set("extraDamageSkills", v.extraDamageSkills);
    set("extraDamageSpells", v.extraDamageSpells);
    set("extraHealingSpells", v.extraHealingSpells);
    set("damageHighHp", v.damageHighHp);
    set("damageLowHp", v.damageLowHp);
    set("armorPenetration", v.armorPenetration);
    set("elementalPierce", v.elementalPierce);
    return 1;
}

int Conv<CyclopediaCharacterDefenceStats>::push(const CyclopediaCharacterDefenceStats& v)
{
    beginRecord(21);
    set("dodgeTotal", v.dodgeTotal);
    set("dodgeBase", v.dodgeBase);
    set("dodgeBonus", v.dodgeBonus);
    set("dodgeWheel", v.dodgeWheel);
    set("magicShieldCapacity", v.magicShieldCapacity);
    set("magicShieldCapacityFlat", v.magicShieldCapacityFlat);
    set("magicShieldCapacityPercent", v.magicShieldCapacityPercent);
    set("reflectPhysical", v.reflectPhysical);
    set("armor", v.armor);
    set("defense", v.defense);
    set("defenseEquipment", v.defenseEquipment);
    set("defenseSkillType", v.defenseSkillType);
    set("shieldingSkill", v.shieldingSkill);
    set("defenseWheel", v.defenseWheel);
    set("mitigation", v.mitigation);
    set("mitigationBase", v.mitigationBase);
    set("mitigationEquipment", v.mitigationEquipment);
    set("mitigationShield", v.mitigationShield);
    set("mitigationWheel", v.mitigationWheel);
    set("mitigationCombatTactics", v.mitigationCombatTactics);
    set("resistances", v.resistances);
    return 1;
}

int Conv<CyclopediaCharacterMiscStats>::push(const CyclopediaCharacterMiscStats& v)
{
    beginRecord(18);
    set("momentumTotal", v.momentumTotal);
    set("momentumBase", v.momentumBase);
    set("momentumBonus", v.momentumBonus);
    set("momentumWheel", v.momentumWheel);
    set("dodgeTotal", v.dodgeTotal);
    set("dodgeBase", v.dodgeBase);
    set("dodgeBonus", v.dodgeBonus);
    set("dodgeWheel", v.dodgeWheel);
    set("damageReflectionTotal", v.damageReflectionTotal);
    set("damageReflectionBase", v.damageReflectionBase);
    set("damageReflectionBonus", v.damageReflectionBonus);
    set("haveBlesses", v.haveBlesses);
    set("totalBlesses", v.totalBlesses);
    set("concoctions", v.concoctions);
    set("activeFoods", v.activeFoods);
    set("weaponProficiencyAugments", v.weaponProficiencyAugments);
    set("wheelAugments", v.wheelAugments);
    set("equippedAugments", v.equippedAugments);
    return 1;
}
