// The server's messages that Game only hands on: each operation called as its
// parser calls it raises its g_game event with the arguments in order, seen
// by the tap with its native arguments and by a Lua catcher.
#include "gamefixture.h"

#include "game/game.h"
#include "game/events/tap.h"
#include "game/records/bestiary.h"
#include "game/records/bosstiary.h"
#include "game/events/gameevents.h"
#include "world/things/item.h"

using namespace gametest;
using Events = std::vector<std::string>;

namespace {

class ServerEventsTest : public GameTest
{
protected:
    // The catcher is in place before each test body, so no event of a call can slip past it.
    void SetUp() override { catchGameEvents(); }
};

// Makes an item of its own for each call. The Lua catcher writes any of them as "#0", so its lines
// can't tell one item from another.
ItemPtr tradedItem(uint16_t id)
{
    ItemPtr made = Item::create(id);
    made->setPosition(Position(65535, 65535, 255), 0);
    return made;
}

// One call for each row must give exactly one event, seen twice: as text on the Lua side and with
// its argument count on the native side.
TEST_F(ServerEventsTest, ForwardedInOrder)
{
    struct Row
    {
        std::function<void()> call;
        std::string lua;  // the catcher's line
        // The text alone can be ambiguous: "a b" may be one argument or two. The count from the
        // tap settles it.
        size_t arguments; // as the tap sees them
    };
    const Position at(100, 200, 7);
    // In the expected lines a record is written in brackets with commas, and list entries are
    // joined by commas. An empty list still counts as an argument and leaves a space behind the
    // name, as in "onChannelList ", while an event without arguments ends with its name.
    const std::vector<Row> rows = {
        {[] { g_game.processPlayerHelpers(3); }, "onPlayerHelpersUpdate 3", 1},
        {[] { g_game.processTextMessage(22, "You see a rat."); }, "onTextMessage 22 You see a rat.", 2},
        {[&] { g_game.processTalk("Ann", 12, 1, "hi", 0, at); }, "onTalk Ann 12 1 hi 0 100,200,7", 6},
        {[] { g_game.processChannelList({{1, "Guild"}, {5, "Trade"}}); }, "onChannelList (1,Guild),(5,Trade)", 1},
        {[] { g_game.processChannelList({}); }, "onChannelList ", 1},
        {[] { g_game.processOpenChannel(5, "Trade"); }, "onOpenChannel 5 Trade", 2},
        {[] { g_game.processOpenPrivateChannel("Bo"); }, "onOpenPrivateChannel Bo", 1},
        {[] { g_game.processOpenOwnPrivateChannel(9, "Ann's"); }, "onOpenOwnPrivateChannel 9 Ann's", 2},
        {[] { g_game.processCloseChannel(9); }, "onCloseChannel 9", 1},
        {[] { g_game.processRuleViolationChannel(4); }, "onRuleViolationChannel 4", 1},
        {[] { g_game.processRuleViolationRemove("Ann"); }, "onRuleViolationRemove Ann", 1},
        {[] { g_game.processRuleViolationCancel("Bo"); }, "onRuleViolationCancel Bo", 1},
        {[] { g_game.processRuleViolationLock(); }, "onRuleViolationLock", 0},
        {[] { g_game.processVipGroupChange({{1, "Friends", true}, {2, "Enemies", false}}, 3); },
         "onVipGroupChange (1,Friends,true),(2,Enemies,false) 3", 2},
        {[] { g_game.processTutorialHint(8); }, "onTutorialHint 8", 1},
        {[&] { g_game.processAddAutomapFlag(at, 2, "cave"); }, "onAddAutomapFlag 100,200,7 2 cave", 3},
        {[&] { g_game.processRemoveAutomapFlag(at, 2, "cave"); }, "onRemoveAutomapFlag 100,200,7 2 cave", 3},
        {[] { g_game.processCloseNpcTrade(); }, "onCloseNpcTrade", 0},
        {[] { g_game.processOwnTrade("Ann", {tradedItem(100), tradedItem(102)}); }, "onOwnTrade Ann #0,#0", 2},
        {[] { g_game.processCounterTrade("Bo", {tradedItem(101)}); }, "onCounterTrade Bo #0", 2},
        {[] { g_game.processCloseTrade(); }, "onCloseTrade", 0},
        {[] { g_game.processEditText(70000, 100, 512, "text", "Ann", "today"); },
         "onEditText 70000 100 512 text Ann today", 6},
        {[] { g_game.processEditList(70001, 3, "Ann\nBo"); }, "onEditList 70001 3 Ann\nBo", 3},
        {[] { g_game.processQuestLog({{1, "First", true}, {2, "Second", false}}); },
         "onQuestLog (1,First,true),(2,Second,false)", 1},
        {[] { g_game.processQuestLine(1, {{7, "Rats", "Kill them."}}); }, "onQuestLine 1 (7,Rats,Kill them.)", 2},
        {[] { g_game.processModalDialog(9, "Title", "Message", {{1, "Ok"}, {2, "Cancel"}}, 1, 2, {{4, "A"}}, true); },
         "onModalDialog 9 Title Message (1,Ok),(2,Cancel) 1 2 (4,A) true", 8},
        {[] { g_game.processInspectionState(44, 1); }, "onInspectionState 44 1", 2},
        {[] {
             // The score of 5000000000 does not fit in 32 bits and must reach Lua whole. The empty
             // text after Ann shows as two commas in a row.
             g_game.processHighscores("Server", "Testworld", 1, 0, {{4, "Knight"}}, {{6, "Experience"}}, 2, 9,
                                      {{1, "Ann", "", 4, "Testworld", 300, 0, 5000000000ull}}, 1700000000);
         },
         "onProcessHighscores Server Testworld 1 0 (4,Knight) (6,Experience) 2 9 (1,Ann,,4,Testworld,300,0,5000000000) "
         "1700000000",
         10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.lua);
        // A tap of its own for each row, so that the count below covers this call alone.
        GameEventTap tap;
        row.call();
        EXPECT_EQ(gameEvents(), Events{row.lua});
        // An assertion, not an expectation, since the next lines index the first event.
        ASSERT_EQ(tap.events().size(), 1u);
        // The name is the line up to the first space. For "onCloseTrade" find gives npos and
        // substr then takes the whole line.
        EXPECT_EQ(tap.events()[0].name, row.lua.substr(0, row.lua.find(' ')));
        EXPECT_EQ(tap.events()[0].args.size(), row.arguments);
    }
    // The trade's items reach the handlers as the very objects.
    GameEventTap tap;
    // The same pointers are handed to both calls, the second one shared between them, so that
    // identity can be compared afterwards.
    const std::vector<ItemPtr> items = {tradedItem(100), tradedItem(101)};
    g_game.processOwnTrade("Ann", items);
    g_game.processCounterTrade("Bo", {items[1]});
    gameEvents();
    ASSERT_EQ(tap.events().size(), 2u);
    // Compares the pointers, not the contents, so an equal copy of an item would fail. The
    // any_cast also throws if the argument is held as any other type than this vector.
    EXPECT_EQ(std::any_cast<std::vector<ItemPtr>>(tap.events()[0].args[1]), items);
    EXPECT_EQ(std::any_cast<std::vector<ItemPtr>>(tap.events()[1].args[1]), std::vector<ItemPtr>{items[1]});
    EXPECT_EQ(std::any_cast<std::string>(tap.events()[1].args[0]), "Bo");
}

// The state messages that need no run.
TEST_F(ServerEventsTest, StateWithoutARun)
{
    // Opened before the first call, as it counts the events of the whole online part together.
    GameEventTap tap;
    // A list with actions in it is what makes the player a GM here.
    g_game.processGMActions({1, 5, 9});
    EXPECT_EQ(g_game.getGMActions(), (std::vector<uint8_t>{1, 5, 9}));
    EXPECT_TRUE(g_game.isGM());
    // Unchanged values are raised all the same.
    g_game.processPlayerModes(2, 0, true, 0);
    // Each call raises its four mode events, and the getters then give the values of this second
    // call.
    g_game.processPlayerModes(1, 1, false, 3);
    EXPECT_EQ(g_game.getFightMode(), 1);
    EXPECT_EQ(g_game.getChaseMode(), 1);
    EXPECT_FALSE(g_game.isSafeFight());
    EXPECT_EQ(g_game.getPVPMode(), 3);
    g_game.processVipAdd(5, "Ann", 1, "friend", 2, true, {3});
    g_game.processVipAdd(5, "Ann", 0, "", 0, false, {4}); // replaces the first
    // The event carries the groups of the stored entry. They are {4} from the second add, not {3}
    // from the first, which shows that the entry was replaced and not merged.
    g_game.processVipStateChange(5, 2);
    g_game.processVipStateChange(6, 1); // unknown: told, and no entry
    // The unknown id 6 has no entry to take groups from, so its line ends in the space before an
    // empty list.
    EXPECT_EQ(gameEvents(), (Events{"onGMActions 1,5,9", "onFightModeChange 2", "onChaseModeChange 0",
                                    "onSafeFightChange true", "onPVPModeChange 0", "onFightModeChange 1",
                                    "onChaseModeChange 1", "onSafeFightChange false", "onPVPModeChange 3",
                                    "onAddVip 5 Ann 1 friend 2 true 3", "onAddVip 5 Ann 0  0 false 4",
                                    "onVipStateChange 5 2 4", "onVipStateChange 6 1 "}));
    // One for the GM actions, two times four for the modes, two for the adds and two for the state
    // changes: 1 + 8 + 2 + 2 = 13.
    EXPECT_EQ(tap.events().size(), 13u);
    // Must hold before the lookups by id, since at() throws on a missing key.
    ASSERT_EQ(g_game.getVips().size(), 1u);
    EXPECT_EQ(g_game.getVips().at(5).status, 2u);
    EXPECT_EQ(g_game.getVips().at(5).groups, std::vector<uint8_t>{4});
    EXPECT_FALSE(g_game.getVips().contains(6));
    // Offline: no unjustified points, no PVP situations, nothing to cancel.
    const UnjustifiedPoints before = g_game.getUnjustifiedPoints();
    const uint8_t situations = g_game.getOpenPvpSituations(); // kept from run to run
    UnjustifiedPoints points;
    // Sets the points apart from the ones read before, so that a stored record would show up in
    // the comparison.
    points.killsDay = 99;
    g_game.processUnjustifiedPoints(points);
    // Adding one always gives a different value, even at the top: 255 + 1 is cut back to 0 by the
    // cast. The old value may be left from an earlier test, so it is compared with and not assumed
    // to be 0.
    g_game.processOpenPvpSituations(uint8_t(situations + 1));
    g_game.processAttackCancel(0);
    // Being ignored offline means both that nothing is raised, checked here, and that nothing is
    // stored, checked by the two lines below.
    EXPECT_EQ(gameEvents(), Events{});
    EXPECT_EQ(g_game.getUnjustifiedPoints(), before);
    EXPECT_EQ(g_game.getOpenPvpSituations(), situations);
}

// Records reach Lua as tables of their forms: each line names the event and
// carries the record's distinctive values.
TEST_F(ServerEventsTest, RecordsForwardedInTheirForms)
{
    // Each record that is filled in gets a number or text no other has, 4711 to 4715 among them,
    // so a value found in a line can only come from its own record. The others stay at their
    // defaults and are checked by event name and argument count.
    ItemDetail detail;
    detail.name = "Sword";
    detail.creatureId = 4711;
    CharacterInspection inspection;
    inspection.playerName = "Knight Rho";
    CyclopediaItemSummary summary;
    BestiaryRace race;
    race.bestClass = "Rodents";
    race.count = 31;
    BestiaryOverviewMonster monster;
    monster.id = 4712;
    BestiaryMonsterData monsterData;
    BestiaryCharmsData charms;
    BosstiaryEntry boss;
    boss.raceId = 4713;
    BosstiarySlots slots;
    RecentDeathEntry death;
    death.timestamp = 4714;
    death.cause = "drowned";
    RecentKillEntry kill;
    kill.timestamp = 4715;
    kill.description = "a rat";
    struct Row
    {
        std::function<void()> call;
        std::string event;
        std::vector<std::string> values; // found in the Lua line
        size_t arguments;
    };
    // Where plain arguments follow a record's table, the expected text starts with a space, which
    // ties it to the start of an argument. The overview's " 7" needs this, as a bare 7 would
    // already be found in 4712. The badges row has no table in front and can give its whole line.
    const std::vector<Row> rows = {
        {[&] { g_game.processItemDetail(detail); }, "onParseItemDetail", {"Sword", "4711"}, 1},
        {[&] { g_game.processCharacterInspection(inspection); }, "onParseCyclopediaCharacterInspection", {"Knight Rho"}, 1},
        {[] { g_game.processCyclopediaOffenceStats({}); }, "onCyclopediaCharacterOffenceStats", {}, 1},
        {[] { g_game.processCyclopediaDefenceStats({}); }, "onCyclopediaCharacterDefenceStats", {}, 1},
        {[] { g_game.processCyclopediaMiscStats({}); }, "onCyclopediaCharacterMiscStats", {}, 1},
        {[&] { g_game.processCyclopediaItemSummary(summary); }, "onUpdateCyclopediaCharacterItemSummary", {}, 1},
        {[&] { g_game.processBestiaryRaces({race}); }, "onParseBestiaryRaces", {"Rodents", "31"}, 1},
        {[&] { g_game.processBestiaryOverview("Rats", {monster}, 7); }, "onParseBestiaryOverview", {"Rats", "4712", " 7"}, 3},
        {[&] { g_game.processBestiaryMonsterData(monsterData); }, "onUpdateBestiaryMonsterData", {}, 1},
        {[&] { g_game.processBestiaryCharmsData(charms); }, "onUpdateBestiaryCharmsData", {}, 1},
        {[&] { g_game.processSendBosstiary({boss}); }, "onParseSendBosstiary", {"4713"}, 1},
        {[&] { g_game.processBosstiarySlots(slots); }, "onParseBosstiarySlots", {}, 1},
        {[] { g_game.processOpenNpcTrade({{tradedItem(3031), "gold coin", 10, 1, 2}}); }, "onOpenNpcTrade",
         {"(#0,gold coin,10,1,2)"}, 1},
        {[] { g_game.processPlayerGoods(5000000000ull, {{tradedItem(3031), 100}}); }, "onPlayerGoods", {"5000000000", "(#0,100)"}, 2},
        {[] { g_game.processCyclopediaGeneralStats({}, {{1, 2}, {3}}, {{4, 5}}); }, "onParseCyclopediaCharacterGeneralStats",
         {" (1,2),(3) (4,5)"}, 3},
        {[] { g_game.processCyclopediaCombatStats({}, 0.5, {{6}}, {{7, 8}}, {9, 10}, {{11, 12}}, {{13, 14}}); },
         "onParseCyclopediaCharacterCombatStats", {" 0.5 (6) (7,8) 9,10 (11,12) (13,14)"}, 7},
        {[] { g_game.processCyclopediaBadges(1, 0, 1, "Rho", {{70000, "Badge"}}); }, "onParseCyclopediaCharacterBadges",
         {"onParseCyclopediaCharacterBadges 1 0 1 Rho (70000,Badge)"}, 5},
        {[] { g_game.processCyclopediaAppearances({}, {}, {}, {}); }, "onParseCyclopediaCharacterAppearances", {}, 4},
        {[&] { g_game.processCyclopediaRecentDeaths({death}); }, "onCyclopediaCharacterRecentDeaths", {"drowned", "4714"}, 1},
        {[&] { g_game.processCyclopediaRecentKills({kill}); }, "onCyclopediaCharacterRecentKills", {"a rat", "4715"}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.event);
        GameEventTap tap;
        row.call();
        const Events lines = gameEvents();
        // Exactly one Lua line for each call; the checks below index it.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].substr(0, lines[0].find(' ')), row.event);
        // Looks for each value anywhere in the line, so the order of fields within a record's
        // table is left open. A row without values passes this loop untested and relies on the
        // name and the count.
        for (const std::string& value : row.values)
            EXPECT_NE(lines[0].find(value), std::string::npos) << value << " in " << lines[0];
        ASSERT_EQ(tap.events().size(), 1u);
        EXPECT_EQ(tap.events()[0].name, row.event);
        // Counts native arguments: a record is one, however many fields its Lua table has.
        EXPECT_EQ(tap.events()[0].args.size(), row.arguments);
    }
}

} // namespace
