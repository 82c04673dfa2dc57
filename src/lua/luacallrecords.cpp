#include "lua/luacallrecords.h"

#include "base/core/gameinfo.h"

namespace {
// The game features that decide the outfit keys.
constexpr uint8_t FeatureMounts = 12;
constexpr uint8_t FeatureOutfitAddons = 44;
constexpr uint8_t FeatureWingsAurasEffectsShader = 118;
constexpr uint8_t FeatureFamiliars = 123;

void setInteger(const char* key, int64_t value)
{
    luaconv::pushInteger(value);
    g_lua.setField(key, -2);
}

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

int64_t readInteger(int table, const char* key)
{
    g_lua.getField(key, table);
    int64_t value = 0;
    luaconv::getInteger(-1, value);
    g_lua.pop(1);
    return value;
}

// An absolute index, so pushes do not move it.
int absolute(int index) { return index < 0 && index > LuaInterface::REGISTRY_INDEX ? g_lua.getTop() + index + 1 : index; }
}

int Conv<Position>::push(const Position& position)
{
    if (!position.isValid()) {
        luaconv::pushNil();
        return 1;
    }
    luaconv::checkStack(2);
    luaconv::createTable(0, 3);
    setInteger("x", position.x);
    setInteger("y", position.y);
    setInteger("z", position.z);
    return 1;
}

bool Conv<Position>::get(int index, Position& out)
{
    if (!luaconv::isTable(index))
        return false;
    const int table = absolute(index);
    out.x = static_cast<int32_t>(readInteger(table, "x"));
    out.y = static_cast<int32_t>(readInteger(table, "y"));
    out.z = static_cast<uint8_t>(readInteger(table, "z"));
    return true;
}

int Conv<Outfit>::push(const Outfit& outfit)
{
    const GameInfo& game = gameInfo();
    luaconv::checkStack(2);
    luaconv::createTable(0, 15);
    setInteger("type", outfit.getId());
    setInteger("auxType", outfit.getAuxId());
    if (game.getFeature(FeatureOutfitAddons))
        setInteger("addons", outfit.getAddons());
    setInteger("head", outfit.getHead());
    setInteger("body", outfit.getBody());
    setInteger("legs", outfit.getLegs());
    setInteger("feet", outfit.getFeet());
    if (game.getFeature(FeatureMounts)) {
        setInteger("mount", outfit.getMount());
        set("mounted", outfit.isMounted());
        set("randomizeMount", outfit.isRandomizeMount());
    }
    if (game.getFeature(FeatureFamiliars))
        setInteger("familiar", outfit.getFamiliar());
    if (game.getFeature(FeatureWingsAurasEffectsShader)) {
        setInteger("wings", outfit.getWings());
        setInteger("effects", outfit.getEffects());
        setInteger("auras", outfit.getAuras());
        set("shaders", outfit.getShader());
    }
    return 1;
}

bool Conv<Outfit>::get(int index, Outfit& out)
{
    if (!luaconv::isTable(index))
        return false;
    const int table = absolute(index);
    const auto integer = [table](const char* key, auto store) {
        g_lua.getField(key, table);
        int64_t value = 0;
        if (!luaconv::isNil(-1) && luaconv::getInteger(-1, value))
            store(value);
        g_lua.pop(1);
    };
    const auto flag = [table](const char* key, auto store) {
        g_lua.getField(key, table);
        if (!luaconv::isNil(-1))
            store(luaconv::getBoolean(-1));
        g_lua.pop(1);
    };
    integer("type", [&](int64_t v) { out.setId(uint16_t(v)); });
    integer("auxType", [&](int64_t v) { out.setAuxId(uint16_t(v)); });
    integer("addons", [&](int64_t v) { out.setAddons(uint8_t(v)); });
    integer("head", [&](int64_t v) { out.setHead(uint8_t(v)); });
    integer("body", [&](int64_t v) { out.setBody(uint8_t(v)); });
    integer("legs", [&](int64_t v) { out.setLegs(uint8_t(v)); });
    integer("feet", [&](int64_t v) { out.setFeet(uint8_t(v)); });
    integer("mount", [&](int64_t v) { out.setMount(uint16_t(v)); });
    flag("mounted", [&](bool v) { out.setMounted(v); });
    flag("randomizeMount", [&](bool v) { out.setRandomizeMount(v); });
    integer("familiar", [&](int64_t v) { out.setFamiliar(uint16_t(v)); });
    integer("wings", [&](int64_t v) { out.setWings(uint16_t(v)); });
    integer("effects", [&](int64_t v) { out.setEffects(uint16_t(v)); });
    integer("auras", [&](int64_t v) { out.setAuras(uint16_t(v)); });
    g_lua.getField("shaders", table);
    if (!luaconv::isNil(-1)) {
        std::string shader;
        luaconv::getString(-1, shader);
        out.setShader(std::move(shader));
    }
    g_lua.pop(1);
    return true;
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

int Conv<UnjustifiedPoints>::push(const UnjustifiedPoints& v)
{
    beginRecord(7);
    set("killsDay", v.killsDay);
    set("killsDayRemaining", v.killsDayRemaining);
    set("killsWeek", v.killsWeek);
    set("killsWeekRemaining", v.killsWeekRemaining);
    set("killsMonth", v.killsMonth);
    set("killsMonthRemaining", v.killsMonthRemaining);
    set("skullTime", v.skullTime);
    return 1;
}

bool Conv<UnjustifiedPoints>::get(int index, UnjustifiedPoints& out)
{
    if (!luaconv::isTable(index))
        return false;
    const int table = absolute(index);
    out.killsDay = static_cast<uint8_t>(readInteger(table, "killsDay"));
    out.killsDayRemaining = static_cast<uint8_t>(readInteger(table, "killsDayRemaining"));
    out.killsWeek = static_cast<uint8_t>(readInteger(table, "killsWeek"));
    out.killsWeekRemaining = static_cast<uint8_t>(readInteger(table, "killsWeekRemaining"));
    out.killsMonth = static_cast<uint8_t>(readInteger(table, "killsMonth"));
    out.killsMonthRemaining = static_cast<uint8_t>(readInteger(table, "killsMonthRemaining"));
    out.skullTime = static_cast<uint8_t>(readInteger(table, "skullTime"));
    return true;
}

int Conv<BestiaryRace>::push(const BestiaryRace& v)
{
    beginRecord(4);
    set("race", v.race);
    set("bestClass", v.bestClass);
    set("count", v.count);
    set("unlockedCount", v.unlockedCount);
    return 1;
}

int Conv<BestiaryOverviewMonster>::push(const BestiaryOverviewMonster& v)
{
    beginRecord(4);
    set("id", v.id);
    set("currentLevel", v.currentLevel);
    set("occurrence", v.occurrence);
    set("creatureAnimusMasteryBonus", v.creatureAnimusMasteryBonus);
    return 1;
}

int Conv<BestiaryLootItem>::push(const BestiaryLootItem& v)
{
    beginRecord(5);
    set("itemId", v.itemId);
    set("diffculty", v.difficulty);
    set("specialEvent", v.specialEvent);
    set("name", v.name);
    set("amount", v.amount);
    return 1;
}

int Conv<BestiaryMonsterData>::push(const BestiaryMonsterData& v)
{
    beginRecord(21);
    set("id", v.id);
    set("class", v.bestClass);
    set("currentLevel", v.currentLevel);
    set("AnimusMasteryPoints", v.AnimusMasteryPoints);
    set("AnimusMasteryBonus", v.AnimusMasteryBonus);
    set("killCounter", v.killCounter);
    set("thirdDifficulty", v.thirdDifficulty);
    set("secondUnlock", v.secondUnlock);
    set("lastProgressKillCount", v.lastProgressKillCount);
    set("difficulty", v.difficulty);
    set("ocorrence", v.occurrence);
    set("loot", v.loot);
    if (v.currentLevel >= 2) {
        set("charmValue", v.charmValue);
        set("attackMode", v.attackMode);
        set("maxHealth", v.maxHealth);
        set("experience", v.experience);
        set("speed", v.speed);
        set("armor", v.armor);
        set("mitigation", v.mitigation);
    }
    if (v.currentLevel >= 3) {
        // Keyed by element id + 1, so id 0 lands at 1.
        luaconv::createTable(0, static_cast<int>(v.combat.size()));
        for (const auto& [element, value] : v.combat) {
            luaconv::pushInteger(value);
            luaconv::rawSeti(element + 1);
        }
        g_lua.setField("combat", -2);
        set("location", v.location);
    }
    return 1;
}

int Conv<BestiaryCharm>::push(const BestiaryCharm& v)
{
    beginRecord(10);
    set("id", v.id);
    set("name", v.name);
    set("description", v.description);
    set("unlockPrice", v.unlockPrice);
    set("unlocked", v.unlocked);
    set("asignedStatus", v.asignedStatus);
    set("raceId", v.raceId);
    set("removeRuneCost", v.removeRuneCost);
    set("availableCharmSlots", v.availableCharmSlots);
    set("tier", v.tier);
    return 1;
}

int Conv<BestiaryCharmsData>::push(const BestiaryCharmsData& v)
{
    beginRecord(5);
    set("points", v.points);
    set("resetAllCharmsCost", v.resetAllCharmsCost);
    set("availableCharmSlots", v.availableCharmSlots);
    set("charms", v.charms);
    set("finishedMonsters", v.finishedMonsters);
    return 1;
}

int Conv<BosstiaryEntry>::push(const BosstiaryEntry& v)
{
    beginRecord(4);
    set("raceId", v.raceId);
    set("category", v.category);
    set("kills", v.kills);
    set("isTrackerActived", v.isTrackerActived);
    return 1;
}

int Conv<BosstiarySlotData>::push(const BosstiarySlotData& v)
{
    beginRecord(7);
    set("bossRace", v.bossRace);
    set("killCount", v.killCount);
    set("lootBonus", v.lootBonus);
    set("killBonus", v.killBonus);
    set("bossRaceRepeat", v.bossRaceRepeat);
    set("removePrice", v.removePrice);
    set("inactive", v.inactive);
    return 1;
}

int Conv<BosstiaryUnlockedBoss>::push(const BosstiaryUnlockedBoss& v)
{
    beginRecord(2);
    set("bossId", v.bossId);
    set("bossRace", v.bossRace);
    return 1;
}

int Conv<BosstiarySlots>::push(const BosstiarySlots& v)
{
    beginRecord(15);
    set("playerPoints", v.playerPoints);
    set("totalPointsNextBonus", v.totalPointsNextBonus);
    set("currentBonus", v.currentBonus);
    set("nextBonus", v.nextBonus);
    set("isSlotOneUnlocked", v.isSlotOneUnlocked);
    set("bossIdSlotOne", v.bossIdSlotOne);
    if (v.slotOneData)
        set("slotOneData", *v.slotOneData);
    set("isSlotTwoUnlocked", v.isSlotTwoUnlocked);
    set("bossIdSlotTwo", v.bossIdSlotTwo);
    if (v.slotTwoData)
        set("slotTwoData", *v.slotTwoData);
    set("isTodaySlotUnlocked", v.isTodaySlotUnlocked);
    set("boostedBossId", v.boostedBossId);
    if (v.todaySlotData)
        set("todaySlotData", *v.todaySlotData);
    set("bossesUnlocked", v.bossesUnlocked);
    set("bossesUnlockedData", v.bossesUnlockedData);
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
