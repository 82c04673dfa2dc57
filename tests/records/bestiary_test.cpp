// Bestiary, charm, bosstiary, race and soulseal records as scripts receive
// them.
#include "base/core/gameinfo.h"
#include "game/records/bestiary.h"
#include "game/records/bosstiary.h"
#include "game/records/races.h"
#include "recordtest.h"

namespace {

constexpr uint8_t FeatureMounts = 12;

void pushMonster(uint8_t level)
{
    BestiaryMonsterData m;
    m.id = 65535;
    m.bestClass = "Dragons";
    m.currentLevel = level;
    m.AnimusMasteryBonus = 3;
    m.AnimusMasteryPoints = 4;
    m.killCounter = 4000000000u;
    m.thirdDifficulty = 5;
    m.secondUnlock = 6;
    m.lastProgressKillCount = 7;
    m.difficulty = 2;
    m.occurrence = 1;
    m.loot = {{3031, 1, 0, "gold coin", 100}};
    m.charmValue = 25;
    m.attackMode = 1;
    m.maxHealth = 1000;
    m.experience = 700;
    m.speed = 80;
    m.armor = 30;
    m.mitigation = 1.25;
    m.combat = {{0, 100}, {4, 80}};
    m.location = "Darashia";
    push_luavalue(m);
}

#define MONSTER_BASE "id = 65535, class = 'Dragons', AnimusMasteryPoints = 4, AnimusMasteryBonus = 3, " \
                     "killCounter = 4000000000, thirdDifficulty = 5, secondUnlock = 6, lastProgressKillCount = 7, " \
                     "difficulty = 2, ocorrence = 1, loot = {{itemId = 3031, diffculty = 1, specialEvent = 0, " \
                     "name = 'gold coin', amount = 100}}, "
#define MONSTER_LEVEL2 "charmValue = 25, attackMode = 1, maxHealth = 1000, experience = 700, speed = 80, armor = 30, " \
                       "mitigation = 1.25, "

Outfit lookOf(uint16_t type)
{
    Outfit o;
    o.setId(type);
    o.setHead(1);
    o.setMount(400);
    return o;
}

} // namespace

TEST_F(RecordForms, BestiaryBosstiaryAndRaceForms)
{
    checkCases({
        {"race class with a 16-bit race",
         [] { push_luavalue(BestiaryRace{300, "Amphibic", 10, 2}); },
         "{race = 300, bestClass = 'Amphibic', count = 10, unlockedCount = 2}"},
        {"overview monster",
         [] { push_luavalue(BestiaryOverviewMonster{7, 2, 1, 50}); },
         "{id = 7, currentLevel = 2, occurrence = 1, creatureAnimusMasteryBonus = 50}"},
        {"monster page at level 1", [] { pushMonster(1); }, "{" MONSTER_BASE "currentLevel = 1}"},
        {"monster page at level 2", [] { pushMonster(2); }, "{" MONSTER_BASE MONSTER_LEVEL2 "currentLevel = 2}"},
        {"monster page at level 3: combat ids 0 and 4 under keys 1 and 5",
         [] { pushMonster(3); },
         "{" MONSTER_BASE MONSTER_LEVEL2 "combat = {[1] = 100, [5] = 80}, location = 'Darashia', currentLevel = 3}"},
        {"charms page",
         [] {
             BestiaryCharmsData c;
             c.resetAllCharmsCost = uint64_t(1) << 40;
             c.availableCharmSlots = 2;
             c.points = 4000000000u;
             c.charms = {{1, "Wound", "cuts", 600, true, false, 65535, 4000000000u, 1, 2}};
             c.finishedMonsters = {5, 65535};
             push_luavalue(c);
         },
         "{points = 4000000000, resetAllCharmsCost = 2^40, availableCharmSlots = 2, charms = {{id = 1, "
         "name = 'Wound', description = 'cuts', unlockPrice = 600, unlocked = true, asignedStatus = false, "
         "raceId = 65535, removeRuneCost = 4000000000, availableCharmSlots = 1, tier = 2}}, "
         "finishedMonsters = {5, 65535}}"},
        {"boss list entry",
         [] { push_luavalue(BosstiaryEntry{4000000000u, 2, 10, 1}); },
         "{raceId = 4000000000, category = 2, kills = 10, isTrackerActived = 1}"},
        {"boss slots: slot two's data absent, its id set",
         [] {
             BosstiarySlots s;
             s.playerPoints = 5;
             s.totalPointsNextBonus = 6;
             s.currentBonus = 7;
             s.nextBonus = 8;
             s.isSlotOneUnlocked = true;
             s.bossIdSlotOne = 11;
             s.slotOneData = BosstiarySlotData{1, 2, 3, 4, 5, 6, 0};
             s.bossIdSlotTwo = 12;
             s.boostedBossId = 13;
             s.todaySlotData = BosstiarySlotData{};
             s.bossesUnlockedData = {{9, 1}};
             push_luavalue(s);
         },
         "{playerPoints = 5, totalPointsNextBonus = 6, currentBonus = 7, nextBonus = 8, isSlotOneUnlocked = true, "
         "bossIdSlotOne = 11, slotOneData = {bossRace = 1, killCount = 2, lootBonus = 3, killBonus = 4, "
         "bossRaceRepeat = 5, removePrice = 6, inactive = 0}, isSlotTwoUnlocked = false, bossIdSlotTwo = 12, "
         "isTodaySlotUnlocked = false, boostedBossId = 13, todaySlotData = {bossRace = 0, killCount = 0, "
         "lootBonus = 0, killBonus = 0, bossRaceRepeat = 0, removePrice = 0, inactive = 0}, bossesUnlocked = false, "
         "bossesUnlockedData = {{bossId = 9, bossRace = 1}}}"},
        {"cooldown of 2^32",
         [] { push_luavalue(BossCooldown{4000000000u, uint64_t(1) << 32}); },
         "{bossRaceId = 4000000000, cooldownTime = 2^32}"},
        {"soulseal flag 2 is done",
         [] { push_luavalue(SoulsealEntry{"Rat", 65535, 300, 2, 2, lookOf(21)}); },
         "{name = 'Rat', raceId = 65535, soulsealPoints = 300, category = 2, done = true, "
         "outfit = {type = 21, auxType = 0, head = 1, body = 0, legs = 0, feet = 0}}"},
        {"soulseal flag 0 is not done",
         [] { push_luavalue(SoulsealEntry{"Rat", 1, 0, 0, 0, Outfit()}); },
         "{name = 'Rat', raceId = 1, soulsealPoints = 0, category = 0, done = false, "
         "outfit = {type = 0, auxType = 0, head = 0, body = 0, legs = 0, feet = 0}}"},
        {"race with feature 12 off: no mount",
         [] { push_luavalue(RaceType{4000000000u, 3, "Cave Rat", lookOf(56), true, false}); },
         "{raceId = 4000000000, name = 'Cave Rat', outfit = {type = 56, auxType = 0, head = 1, body = 0, legs = 0, "
         "feet = 0}, category = 3, hasCategory = true, boss = false}"},
        {"race with feature 12 on: the mount keys",
         [] {
             standInGameInfo().setFeature(FeatureMounts, true);
             push_luavalue(RaceType{7, 0, "Ratmother", lookOf(56), false, true});
         },
         "{raceId = 7, name = 'Ratmother', outfit = {type = 56, auxType = 0, head = 1, body = 0, legs = 0, "
         "feet = 0, mount = 400, mounted = false, randomizeMount = false}, category = 0, hasCategory = false, "
         "boss = true}"},
    });
}
