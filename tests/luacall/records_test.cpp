// The game records as the events hand them to the scripts.
#include "luacall_test.h"

#include <cstdint>

#include "base/core/gameinfo.h"
#include "game/records/bestiary.h"
#include "game/records/bosstiary.h"
#include "game/records/unjustifiedpoints.h"

// Adds a g_game table that answers to whatever event name is raised, so these tests need no
// install step. Whole records are compared through takeCalls(), single keys and types through the
// Lua global last, where last[1] is the first argument of the latest call.
class RecordTest : public LuaCallTest
{
protected:
    void SetUp() override
    {
        LuaCallTest::SetUp();
        // The table itself stays empty: looking up onParseItemDetail misses, and __index builds a
        // handler for it on the spot. The argument count is stored as n because the length of a
        // Lua table holding nils is unreliable. Each call overwrites last, while calls keeps
        // growing until takeCalls() empties it.
        run(R"lua(
            g_game = setmetatable({}, { __index = function(_, name)
                return function(...) last = { n = select("#", ...), ... } record(...) end
            end })
        )lua");
    }
};

TEST_F(RecordTest, SmallRecordsInFull)
{
    auto item = object<TestItem>("item");
    // The values follow the member order of the struct, but the expected text sorts its keys. The
    // third value is killsWeek=3 and the fifth killsMonth=5, though killsMonth is printed ahead of
    // killsWeek.
    UnjustifiedPoints points{1, 2, 3, 4, 5, 6, 7};
    g_lua.callGlobalField("g_game", "onUnjustifiedPointsChange", points);
    EXPECT_EQ(takeCalls(), "({killsDay=1,killsDayRemaining=2,killsMonth=5,killsMonthRemaining=6,killsWeek=3,"
                           "killsWeekRemaining=4,skullTime=7})");

    ItemDetail detail;
    detail.inspectionType = 1;
    detail.creatureId = 4000000000u;
    detail.name = "sword";
    detail.item = item;
    detail.imbuements = {3, 4};
    detail.descriptions = {{"Weight", "5 oz"}};
    detail.marketAveragePrice = uint64_t(1) << 40;
    g_lua.callGlobalField("g_game", "onParseItemDetail", detail);
    EXPECT_EQ(takeCalls(), "({creatureId=4000000000,descriptions={{key=Weight,value=5 oz}},imbuements={3,4},"
                           "inspectionType=1,item=<item>,marketAveragePrice=1099511627776,name=sword})");

    // Setting a Lua table field to nil stores nothing, so the item key is missing from the text
    // instead of showing as item=nil.
    ItemDetail empty;
    g_lua.callGlobalField("g_game", "onParseItemDetail", empty);
    EXPECT_EQ(takeCalls(), "({creatureId=0,descriptions={},imbuements={},inspectionType=0,marketAveragePrice=0,name=})")
        << "no item gives nil, lists stay tables";

    CyclopediaItemSummary summary;
    summary.inventory = {{3031, 0, 100}, {3035, 1, 5}};
    g_lua.callGlobalField("g_game", "onUpdateCyclopediaCharacterItemSummary", summary);
    EXPECT_EQ(takeCalls(), "({depot={},inbox={},inventory={{amount=100,itemId=3031,tier=0},{amount=5,itemId=3035,tier=1}},"
                           "stash={},store={}})");

    g_lua.callGlobalField("g_game", "onCyclopediaCharacterRecentKills",
                          std::vector<RecentKillEntry>{{10, "first", 1}, {20, "second", 0}});
    EXPECT_EQ(takeCalls(), "({{description=first,status=1,timestamp=10},{description=second,status=0,timestamp=20}})");
    g_lua.callGlobalField("g_game", "onCyclopediaCharacterRecentDeaths", std::vector<RecentDeathEntry>{{5, "a dragon"}});
    EXPECT_EQ(takeCalls(), "({{cause=a dragon,timestamp=5}})");

    // Eight different values reveal a swapped member: head, body, legs and feet take 1 to 4, and
    // the mount's parts take 5 to 8 in the same order.
    AppearanceColors colors{1, 2, 3, 4, 5, 6, 7, 8};
    g_lua.callGlobalField("g_game", "onParseCyclopediaCharacterAppearances", colors,
                          std::vector<AppearanceOutfitEntry>{{128, "Citizen", 3, 1, 1}},
                          std::vector<AppearanceMountEntry>{{368, "Horse", 0, 0}},
                          std::vector<AppearanceFamiliarEntry>{});
    EXPECT_EQ(takeCalls(), "({lookBody=2,lookFeet=4,lookHead=1,lookLegs=3,lookMountBody=6,lookMountFeet=8,lookMountHead=5,"
                           "lookMountLegs=7},{{addons=3,isCurrent=1,lookType=128,name=Citizen,type=1}},"
                           "{{isCurrent=0,mountId=368,name=Horse,type=0}},{})");

    CyclopediaCharacterCombatStats combat{1, 2, 3, 4, 5, 6, 1};
    // Records become tables with named keys, but tuples become positional lists, so the tuple (1,
    // 2) shows as {1,2}. An empty inner vector keeps its place: {{1, 2}, {}} gives {{1,2},{}}.
    g_lua.callGlobalField("g_game", "onParseCyclopediaCharacterCombatStats", combat, 12.5,
                          std::vector<std::vector<uint16_t>>{{1, 2}, {}}, std::vector<std::vector<uint16_t>>{},
                          std::vector<uint16_t>{9}, std::vector<std::tuple<uint8_t, uint16_t>>{{1, 2}},
                          std::vector<std::tuple<uint16_t, uint16_t>>{});
    EXPECT_EQ(takeCalls(), "({armor=6,defense=5,haveBlessings=1,weaponElement=1,weaponElementDamage=3,weaponElementType=4,"
                           "weaponMaxHitChance=2},12.5,{{1,2},{}},{},{9},{{1,2}},{})");
}

TEST_F(RecordTest, InspectionCarriesItsItemsAndOutfit)
{
    auto item = object<TestItem>("helmet");
    CharacterInspection inspection;
    inspection.inspectionType = 2;
    inspection.creatureId = 77;
    inspection.playerName = "Ann";
    // The outfit shows the six keys that are sent while no game feature is on, so the expected
    // text relies on the feature flags being clear when this test runs.
    inspection.outfit.setId(136);
    // Member order is slot, name, item, imbuements, descriptions. This entry fills the
    // descriptions and leaves the imbuements empty, and the next does the reverse, so swapping the
    // two lists would fail here.
    inspection.inventoryItems.push_back({1, "helmet", item, {}, {{"Armor", "5"}}});
    inspection.inventoryItems.push_back({2, "empty slot", nullptr, {7}, {}});
    inspection.playerDescriptions = {{"Level", "8"}};
    g_lua.callGlobalField("g_game", "onParseCharacterInspection", inspection);
    EXPECT_EQ(takeCalls(), "({creatureId=77,inspectionType=2,inventoryItems={{descriptions={{key=Armor,value=5}},"
                           "imbuements={},item=<helmet>,name=helmet,slot=1},{descriptions={},imbuements={7},"
                           "name=empty slot,slot=2}},outfit={auxType=0,body=0,feet=0,head=0,legs=0,type=136},"
                           "playerDescriptions={{key=Level,value=8}},playerName=Ann})");
}

TEST_F(RecordTest, GeneralStatsKeepWideValues)
{
    CyclopediaCharacterGeneralStats stats;
    // 2^32 + 5 = 4294967301; cut to 32 bits it would read 5.
    stats.experience = (uint64_t(1) << 32) + 5;
    stats.level = 300;
    stats.canBuyXpBoost = 1;
    stats.maxHealth = 4000000000u;
    g_lua.callGlobalField("g_game", "onParseCyclopediaCharacterGeneralStats", stats,
                          std::vector<std::vector<uint16_t>>{}, std::vector<std::tuple<uint8_t, uint16_t>>{});
    EXPECT_EQ(eval("string.format('%.17g', last[1].xperiencee)"), "4294967301");
    // The flag has to arrive as a number. Lua treats 0 as true, so a script must compare it with 0
    // or 1, and a boolean would break that comparison.
    EXPECT_EQ(eval("type(last[1].canBuyXpBoost) .. last[1].canBuyXpBoost"), "number1");
    EXPECT_EQ(eval("last[1].maxHealth == 4000000000"), "true");
    EXPECT_EQ(eval("last[1].XpBoostPercent"), "0");
    EXPECT_EQ(eval("last.n"), "3");
    int keys = 0;
    // A field set to nil isn't visited by pairs, so the 26 below counts keys that really hold a
    // value. Adding a field to the record or dropping one changes the count.
    run("local n = 0 for _ in pairs(last[1]) do n = n + 1 end keycount = n");
    keys = std::stoi(eval("keycount"));
    EXPECT_EQ(keys, 26);
}

TEST_F(RecordTest, BestiaryMonsterKeysFollowTheLevel)
{
    BestiaryMonsterData monster;
    monster.id = 5;
    monster.bestClass = "Dragons";
    monster.occurrence = 2;
    monster.difficulty = 3;
    monster.loot = {{3031, 1, 0, "gold coin", 100}};
    monster.mitigation = 1.25;
    // Combat keys move up by one on the way to Lua: 0 becomes combat[1] and 3 becomes combat[4],
    // which leaves combat[0] nil.
    monster.combat = {{0, 100}, {3, 80}};
    monster.location = "Darashia";
    // The record stays filled and just its level changes, so the missing combat at level 1 and the
    // missing location at level 2 are due to the level. Class, occurrence and loot are there from
    // level 1, and location appears at level 3.
    const struct { uint8_t level; const char* expression; const char* expected; } cases[] = {
        {1, "last[1].charmValue", "nil"},
        {1, "last[1].combat", "nil"},
        {1, "last[1].ocorrence .. ' ' .. last[1].class", "2 Dragons"},
        {1, "last[1].loot[1].diffculty .. ' ' .. last[1].loot[1].name", "1 gold coin"},
        {2, "last[1].mitigation", "1.25"},
        {2, "last[1].location", "nil"},
        {3, "last[1].combat[1] .. ' ' .. last[1].combat[4] .. ' ' .. tostring(last[1].combat[0])", "100 80 nil"},
        {3, "last[1].location", "Darashia"},
    };
    for (const auto& c : cases) {
        monster.currentLevel = c.level;
        g_lua.callGlobalField("g_game", "onUpdateBestiaryMonsterData", monster);
        EXPECT_EQ(eval(c.expression), c.expected) << int(c.level) << " " << c.expression;
    }
}

TEST_F(RecordTest, BestiaryAndBosstiaryLists)
{
    g_lua.callGlobalField("g_game", "onParseBestiaryRaces", std::vector<BestiaryRace>{{1, "Amphibic", 10, 2}});
    EXPECT_EQ(takeCalls(), "({{bestClass=Amphibic,count=10,race=1,unlockedCount=2}})");
    g_lua.callGlobalField("g_game", "onParseBestiaryOverview", std::string("Amphibic"),
                          std::vector<BestiaryOverviewMonster>{{7, 2, 1, 50}}, uint16_t(1));
    EXPECT_EQ(takeCalls(), "(Amphibic,{{creatureAnimusMasteryBonus=50,currentLevel=2,id=7,occurrence=1}},1)");
    g_lua.callGlobalField("g_game", "onParseSendBosstiary", std::vector<BosstiaryEntry>{{1234, 2, 10, 1}});
    EXPECT_EQ(takeCalls(), "({{category=2,isTrackerActived=1,kills=10,raceId=1234}})");

    BestiaryCharmsData charms;
    charms.points = 100;
    charms.resetAllCharmsCost = uint64_t(1) << 33;
    // availableCharmSlots occurs at two depths: the record's own, left at 0, and the charm's, set
    // to 1 by the ninth value here. unlocked and asignedStatus arrive as booleans, whereas
    // isTrackerActived above is a number.
    charms.charms.push_back({1, "Wound", "desc", 600, true, false, 0, 0, 1, 0});
    charms.finishedMonsters = {5, 6};
    g_lua.callGlobalField("g_game", "onUpdateBestiaryCharmsData", charms);
    EXPECT_EQ(takeCalls(), "({availableCharmSlots=0,charms={{asignedStatus=false,availableCharmSlots=1,description=desc,"
                           "id=1,name=Wound,raceId=0,removeRuneCost=0,tier=0,unlockPrice=600,unlocked=true}},"
                           "finishedMonsters={5,6},points=100,resetAllCharmsCost=8589934592})");

    BosstiarySlots slots;
    slots.playerPoints = 5;
    slots.isSlotOneUnlocked = true;
    slots.slotOneData = BosstiarySlotData{1, 2, 3, 4, 5, 6, 0};
    slots.bossesUnlockedData = {{9, 1}};
    g_lua.callGlobalField("g_game", "onParseBosstiarySlots", slots);
    EXPECT_EQ(takeCalls(), "({boostedBossId=0,bossIdSlotOne=0,bossIdSlotTwo=0,bossesUnlocked=false,"
                           "bossesUnlockedData={{bossId=9,bossRace=1}},currentBonus=0,isSlotOneUnlocked=true,"
                           "isSlotTwoUnlocked=false,isTodaySlotUnlocked=false,nextBonus=0,playerPoints=5,"
                           "slotOneData={bossRace=1,bossRaceRepeat=5,inactive=0,killBonus=4,killCount=2,lootBonus=3,"
                           "removePrice=6},totalPointsNextBonus=0})");
}

TEST_F(RecordTest, CombatPages)
{
    CyclopediaCharacterOffenceStats offence;
    offence.critChanceTotal = 12.5;
    offence.flatDamage = 7;
    offence.damageElements = {{1, 0.5}};
    g_lua.callGlobalField("g_game", "onCyclopediaCharacterOffenceStats", offence);
    EXPECT_EQ(eval("last[1].critChanceTotal"), "12.5");
    EXPECT_EQ(eval("last[1].critChanceEquipament"), "0");
    EXPECT_EQ(eval("last[1].flatDamage"), "7");
    EXPECT_EQ(eval("last[1].damageElements[1].element .. ' ' .. last[1].damageElements[1].value"), "1 0.5");
    // The length operator raises an error on nil, so this expression can't pass unless the lists
    // exist. It reads 0 for the first, the type name for the second and 0 for the third.
    EXPECT_EQ(eval("#last[1].elementalPierce .. type(last[1].perfectShotDamage) .. #last[1].weaponAccuracy"), "0table0")
        << "empty lists are still tables";
    run("local n = 0 for _ in pairs(last[1]) do n = n + 1 end keycount = n");
    EXPECT_EQ(eval("keycount"), "60");

    CyclopediaCharacterDefenceStats defence;
    defence.dodgeTotal = 1.5;
    defence.resistances = {{2, 0.25}};
    g_lua.callGlobalField("g_game", "onCyclopediaCharacterDefenceStats", defence);
    EXPECT_EQ(eval("last[1].dodgeTotal .. ' ' .. last[1].resistances[1].value"), "1.5 0.25");

    CyclopediaCharacterMiscStats misc;
    misc.dodgeTotal = 2.5;
    misc.haveBlesses = 1;
    misc.concoctions = {{3, 60}};
    misc.wheelAugments = {{10, 1, 0.75}};
    g_lua.callGlobalField("g_game", "onCyclopediaCharacterMiscStats", misc);
    EXPECT_EQ(eval("last[1].dodgeTotal .. ' ' .. type(last[1].haveBlesses) .. last[1].haveBlesses"), "2.5 number1");
    EXPECT_EQ(eval("last[1].concoctions[1].id .. ' ' .. last[1].concoctions[1].duration"), "3 60");
    EXPECT_EQ(eval("last[1].wheelAugments[1].spellId .. ' ' .. last[1].wheelAugments[1].value"), "10 0.75");
    EXPECT_EQ(eval("#last[1].equippedAugments"), "0");
}

TEST_F(RecordTest, PositionAndOutfitReadBack)
{
    // x lies above 65535 and y is negative to show that both keep their full value, whereas z is
    // cut: 300 - 256 = 44.
    run("p = { x = 70000, y = -3, z = 300 }");
    g_lua.getGlobal("p");
    const Position p = g_lua.popValue<Position>();
    EXPECT_EQ(p, Position(70000, -3, 44)) << "z keeps its low 8 bits";
    // A number is no table, so the cast throws. The failed popValue leaves the 5 on the stack,
    // which is why pop(1) follows; without it the final getTop() check would see 1.
    g_lua.pushInteger(5);
    EXPECT_THROW(g_lua.popValue<Position>(), LuaBadValueCastException);
    g_lua.pop(1);
    // A bad field inside a table is treated more mildly than a wrong value type: head is cut to
    // 300 - 256 = 44, feet = 'x' falls back to 0, and nothing is thrown.
    run("o = { type = 130, head = 300, feet = 'x' }");
    g_lua.getGlobal("o");
    const Outfit o = g_lua.popValue<Outfit>();
    EXPECT_EQ(o.getId(), 130);
    EXPECT_EQ(o.getHead(), 44);
    EXPECT_EQ(o.getFeet(), 0);
    EXPECT_EQ(g_lua.getTop(), 0);
}

TEST_F(RecordTest, OutfitKeysFollowTheGameFeatures)
{
    // Fields are filled even for rows whose feature is off, which shows that a missing key is held
    // back by the feature and not by an empty value.
    Outfit outfit;
    outfit.setId(130);
    outfit.setAuxId(7);
    outfit.setAddons(3);
    outfit.setHead(1);
    outfit.setBody(2);
    outfit.setLegs(3);
    outfit.setFeet(4);
    outfit.setMount(370);
    outfit.setMounted(true);
    outfit.setFamiliar(9);
    outfit.setWings(11);
    outfit.setAuras(12);
    outfit.setEffects(13);
    outfit.setShader("glow");
    const std::string base = "auxType=7,body=2,feet=4,head=1,legs=3";
    // Compared with the first row, which has no feature on, 44 adds addons, 12 adds the three
    // mount keys, 123 adds familiar, and 118 adds wings, auras, effects and shaders.
    struct Row
    {
        std::vector<uint8_t> features;
        std::string expected;
    } const rows[] = {
        {{}, "({" + base + ",type=130})"},
        {{44}, "({addons=3," + base + ",type=130})"},
        {{12}, "({" + base + ",mount=370,mounted=true,randomizeMount=false,type=130})"},
        {{123}, "({auxType=7,body=2,familiar=9,feet=4,head=1,legs=3,type=130})"},
        {{118}, "({auras=12,auxType=7,body=2,effects=13,feet=4,head=1,legs=3,shaders=glow,type=130,wings=11})"},
    };
    for (const Row& row : rows) {
        // The flags are shared state. Without this reset the addons of the second row would also
        // show up in the third.
        standInGameInfo().reset();
        for (uint8_t feature : row.features)
            standInGameInfo().setFeature(feature, true);
        g_lua.callGlobalField("g_game", "onOutfitChange", outfit);
        EXPECT_EQ(takeCalls(), row.expected);
    }

    // Every key read back, whatever the features.
    for (uint8_t feature : {12, 44, 118, 123})
        standInGameInfo().setFeature(feature, true);
    g_lua.callGlobalField("g_game", "onOutfitChange", outfit);
    takeCalls();
    // last holds the arguments, so the outfit is last[1]. rawGeti pushes it above last, popValue
    // takes it off again, and pop(1) then drops last itself.
    g_lua.getGlobal("last");
    g_lua.rawGeti(1);
    const Outfit back = g_lua.popValue<Outfit>();
    g_lua.pop(1);
    // The flags outlive this test; left on, they would add keys to the outfits sent by tests that
    // run afterwards.
    standInGameInfo().reset();
    EXPECT_EQ(back, outfit);
    EXPECT_EQ(back.getBodyColor(), getOutfitColor(2)) << "indexes read back take their colours";
    EXPECT_EQ(g_lua.getTop(), 0);
}
