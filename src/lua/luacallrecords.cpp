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

std::span<const LuaField<UnjustifiedPoints>> LuaRecord<UnjustifiedPoints>::fields()
{
    using U = UnjustifiedPoints;
    using luarecord::field;
    static const LuaField<U> table[] = {
        field<&U::killsDay>("killsDay"),     field<&U::killsDayRemaining>("killsDayRemaining"),
        field<&U::killsWeek>("killsWeek"),   field<&U::killsWeekRemaining>("killsWeekRemaining"),
        field<&U::killsMonth>("killsMonth"), field<&U::killsMonthRemaining>("killsMonthRemaining"),
        field<&U::skullTime>("skullTime"),
    };
    return table;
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
