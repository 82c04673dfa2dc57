// The quest, tracker, VIP and bestiary messages, encoded by our game peer
// from the message tables and fed whole to the real message parser: what
// each raises (through the event tap), the VIP list it keeps, and every cut
// of each body, which must raise nothing.
#include <fmt/format.h>

#include "eventkit.h"
#include "messagecases.h"

#include "game/game.h"
#include "game/events/trackers.h"
#include "world/things/item.h"
#include "game/records/bestiary.h"

using namespace messagecases::names;
using messagecases::noRecord;

namespace {

// One kit serves all rows of a test, and a fresh one is made for the next test. A test lists rows,
// and each row brings its own client version and features, the message to encode and a check on
// the outcome.
class QuestMessagesTest : public GameTest
{
protected:
    void SetUp() override
    {
        // Version 1200 without features is only the starting context, since the rows carry their
        // own.
        kit = std::make_unique<Kit>(Context{1200, {}, 10}, parserkit::thingsDescription({json::object(), json::object()}));
    }
    void TearDown() override
    {
        // The kit goes first, so that its destructor runs before the base fixture takes down its
        // own state.
        kit.reset();
        GameTest::TearDown();
    }

    void run(const std::vector<Row>& rows) { messagecases::run(*kit, rows); }

    std::unique_ptr<Kit> kit;
};

using Entries = std::vector<gameevents::QuestTrackerEntry>;

TEST_F(QuestMessagesTest, QuestTrackerByKindAndVersion)
{
    // The fields are a superset: the same object serves both versions, and the peer's table for
    // the version decides which are sent. B is 300, past a byte, so reading it as one byte would
    // give 44.
    const json one = {{"kind", 0}, {"A", 7}, {"B", 300}, {"S1", "first"}, {"S2", "second"}, {"S3", "third"}};
    // The second entry has an empty S1, which must not shift S2 and S3 into the wrong place.
    const json whole = {{"kind", 1},
                        {"R", 4},
                        {"entries", {{{"A", 11}, {"B", 12}, {"S1", "a"}, {"S2", "b"}, {"S3", "c"}},
                                     {{"A", 21}, {"B", 22}, {"S1", ""}, {"S2", "e"}, {"S3", "f"}}}}};
    // Builds the check for a kind 0 row from the two values that depend on the version; B, S2 and
    // S3 must come through alike in both. The returned lambda keeps s1 as a bare pointer and runs
    // after this call has ended, so pass string literals.
    const auto update = [](uint16_t a, const char* s1) {
        return [a, s1](const Outcome& out) {
            const GameEventTap::Event& e = onlyEvent(out, "onUpdateQuestTracker");
            EXPECT_EQ(arg<uint16_t>(e, 0), a);
            EXPECT_EQ(arg<uint16_t>(e, 1), 300);
            EXPECT_EQ(arg<std::string>(e, 2), s1);
            EXPECT_EQ(arg<std::string>(e, 3), "second");
            EXPECT_EQ(arg<std::string>(e, 4), "third");
        };
    };
    run({
        {"kind 0 at 1410: A leads, S1 sent", {1410, {}}, message("quest_tracker", one), update(7, "first")},
        {"kind 0 at 1409: no A, no S1", {1409, {}}, message("quest_tracker", one), update(0, "")},
        {"kind 1 at 1410: B then A per entry", {1410, {}}, message("quest_tracker", whole),
         [](const Outcome& out) {
             const GameEventTap::Event& e = onlyEvent(out, "onQuestTracker");
             EXPECT_EQ(arg<uint8_t>(e, 0), 4);
             // The event's entry holds A before B although B comes first in the body. A parser
             // that filled the entry in reading order would give {12, 11} for the first one.
             EXPECT_EQ(arg<Entries>(e, 1), (Entries{{11, 12, "a", "b", "c"}, {21, 22, "", "e", "f"}}));
         }},
        {"kind 1 at 1409: one u16 per entry, A is 0", {1409, {}}, message("quest_tracker", whole),
         [](const Outcome& out) {
             const GameEventTap::Event& e = onlyEvent(out, "onQuestTracker");
             // B still lands in the second place, 12 and 22, and A stays 0 instead of taking B's
             // value. The empty S1 of the second entry survives here too.
             EXPECT_EQ(arg<Entries>(e, 1), (Entries{{0, 12, "a", "b", "c"}, {0, 22, "", "e", "f"}}));
         }},
        {"kind 2 reads the kind byte alone", {1410, {}}, message("quest_tracker", {{"kind", 2}}),
         [](const Outcome& out) { EXPECT_TRUE(out.events.empty()); }},
    });
}

TEST_F(QuestMessagesTest, KillTrackerQuestLogAndLine)
{
    using Quests = std::vector<std::tuple<int, std::string, bool>>;
    using Missions = std::vector<std::tuple<int, std::string, std::string>>;
    // The id 40000 does not fit a signed 16-bit number: read as one it would come out as -25536.
    // The second mission has an empty description and must still be listed.
    const json missions = {{{"id", 40000}, {"name", "Start"}, {"description", "Go"}}, {{"id", 2}, {"name", "End"}, {"description", ""}}};
    run({
        {"kill tracker: outfit without mount, two items", {1200, {}},
         message("kill_tracker", {{"name", "rat"}, {"outfit", {{"type", 12}, {"head", 1}, {"body", 2}, {"legs", 3}, {"feet", 4}}},
                                  {"items", {{{"item", 100}}, {{"item", 101}}}}}),
         [](const Outcome& out) {
             const GameEventTap::Event& e = onlyEvent(out, "onKillTracker");
             EXPECT_EQ(arg<std::string>(e, 0), "rat");
             const Outfit outfit = arg<Outfit>(e, 1);
             EXPECT_EQ(outfit.getId(), 12);
             EXPECT_EQ(outfit.getFeet(), 4);
             const auto items = arg<std::vector<ItemPtr>>(e, 2);
             // The size is asserted, not just expected, because the next lines index the vector. A
             // fatal failure leaves this lambda at once, before an access past the end.
             ASSERT_EQ(items.size(), 2u);
             EXPECT_EQ(items[0]->getId(), 100);
             EXPECT_EQ(items[1]->getId(), 101);
         }},
        {"quest log", {1200, {}},
         message("quest_log", {{"quests", {{{"id", 65535}, {"name", "Long"}, {"completed", 2}}, {{"id", 1}, {"name", "Short"}}}}}),
         [](const Outcome& out) {
             // The completed byte counts as true for a value other than 1 as well: 2 gives true.
             // The second quest names no completed field and comes out false. 65535 is the largest
             // id a u16 holds, and a signed read would turn it into -1.
             EXPECT_EQ(arg<Quests>(onlyEvent(out, "onQuestLog"), 0), (Quests{{65535, "Long", true}, {1, "Short", false}}));
         }},
        {"quest line at 1200 with mission ids", {1200, {}}, message("quest_line", {{"questId", 9}, {"missions", missions}}),
         [](const Outcome& out) {
             const GameEventTap::Event& e = onlyEvent(out, "onQuestLine");
             EXPECT_EQ(arg<int>(e, 0), 9);
             EXPECT_EQ(arg<Missions>(e, 1), (Missions{{40000, "Start", "Go"}, {2, "End", ""}}));
         }},
        {"quest line at 1199: ids 0", {1199, {}}, message("quest_line", {{"questId", 9}, {"missions", missions}}),
         [](const Outcome& out) {
             // The message is the same as in the row above, but the ids 40000 and 2 are not sent
             // at 1199. Both missions get 0, so scripts cannot tell them apart by id at that
             // version; names and descriptions keep their order.
             EXPECT_EQ(arg<Missions>(onlyEvent(out, "onQuestLine"), 1), (Missions{{0, "Start", "Go"}, {0, "End", ""}}));
         }},
    });
}

TEST_F(QuestMessagesTest, VipMessagesByFeature)
{
    // Values are picked to show a field read too narrow or out of place: iconId 70000 would be
    // 4464 in 16 bits, and notify 3 must still become true. As the rows below share this object,
    // the features alone decide what is sent.
    const json vip = {{"id", 0x10000005}, {"name", "bob the brave"}, {"description", "friend"}, {"iconId", 70000},
                      {"notify", 3}, {"status", 2}, {"groups", {1, 9}}};
    using Groups = std::vector<std::tuple<int, std::string, bool>>;
    run({
        {"add with 52 and 96", {1200, {52, 96}}, message("vip_add", vip),
         [](const Outcome& out) {
             // The event's order is id, name, status, description, icon, notify, groups. Status
             // comes third there, ahead of the three fields that feature 52 brings.
             const GameEventTap::Event& e = onlyEvent(out, "onAddVip");
             EXPECT_EQ(arg<uint32_t>(e, 0), 0x10000005u);
             EXPECT_EQ(arg<std::string>(e, 1), "bob the brave");
             EXPECT_EQ(arg<uint32_t>(e, 2), 2u);
             EXPECT_EQ(arg<std::string>(e, 3), "friend");
             EXPECT_EQ(arg<uint32_t>(e, 4), 70000u);
             EXPECT_TRUE(arg<bool>(e, 5));
             EXPECT_EQ(arg<std::vector<int>>(e, 6), (std::vector<int>{1, 9}));
             // Besides the event, the game's own VIP list must hold the entry. The count is
             // asserted first because at() throws when the id is not there.
             ASSERT_EQ(g_game.getVips().count(0x10000005), 1u);
             EXPECT_EQ(g_game.getVips().at(0x10000005).description, "friend");
         }},
        {"add without 52 and 96: empty, 0 and false", {1200, {}}, message("vip_add", vip),
         [](const Outcome& out) {
             // Status 2 must arrive even though the optional fields around it are gone. That shows
             // the parser skips them by feature and does not take status bytes for a description.
             const GameEventTap::Event& e = onlyEvent(out, "onAddVip");
             EXPECT_EQ(arg<uint32_t>(e, 2), 2u);
             EXPECT_EQ(arg<std::string>(e, 3), "");
             EXPECT_EQ(arg<uint32_t>(e, 4), 0u);
             EXPECT_FALSE(arg<bool>(e, 5));
             EXPECT_TRUE(arg<std::vector<int>>(e, 6).empty());
         }},
        {"add with 52 alone", {1200, {52}}, message("vip_add", vip),
         [](const Outcome& out) {
             // The description and icon come with 52, while the groups wait for 96. The two
             // features are independent, which this row and the next check one at a time.
             const GameEventTap::Event& e = onlyEvent(out, "onAddVip");
             EXPECT_EQ(arg<std::string>(e, 3), "friend");
             EXPECT_EQ(arg<uint32_t>(e, 4), 70000u);
             EXPECT_TRUE(arg<std::vector<int>>(e, 6).empty());
         }},
        {"add with 96 alone", {1200, {96}}, message("vip_add", vip),
         [](const Outcome& out) {
             // With 96 but not 52, the groups must still read as 1 and 9, so the parser may not
             // expect a description, icon or notify before them.
             const GameEventTap::Event& e = onlyEvent(out, "onAddVip");
             EXPECT_EQ(arg<uint32_t>(e, 2), 2u);
             EXPECT_EQ(arg<std::string>(e, 3), "");
             EXPECT_EQ(arg<std::vector<int>>(e, 6), (std::vector<int>{1, 9}));
         }},
        {"state with 35", {1200, {35}}, message("vip_state", {{"id", 77}, {"status", 2}}),
         [](const Outcome& out) {
             // Status 2 is used since the next row expects the fixed 1: with a sent status of 1
             // the two rows could not be told apart.
             const GameEventTap::Event& e = onlyEvent(out, "onVipStateChange");
             EXPECT_EQ(arg<uint32_t>(e, 0), 77u);
             EXPECT_EQ(arg<uint32_t>(e, 1), 2u);
         }},
        {"state without 35 is status 1", {1200, {}}, message("vip_state", {{"id", 77}, {"status", 2}}),
         [](const Outcome& out) { EXPECT_EQ(arg<uint32_t>(onlyEvent(out, "onVipStateChange"), 1), 1u); }, true},
        {"groups with 96", {1200, {96}},
         message("vip_group_data", {{"groups", {{{"id", 1}, {"name", "Friends"}, {"editable", 0}}, {{"id", 200}, {"name", "Foes"}, {"editable", 5}}}},
                                    {"groupsLeft", 3}}),
         [](const Outcome& out) {
             // Any non-zero editable byte is meant to count as true, here 5. The group id 200
             // would be -56 as a signed byte, so it also checks that the id is read unsigned. The
             // groups left follow as the second argument.
             const GameEventTap::Event& e = onlyEvent(out, "onVipGroupChange");
             EXPECT_EQ(arg<Groups>(e, 0), (Groups{{1, "Friends", false}, {200, "Foes", true}}));
             EXPECT_EQ(arg<int>(e, 1), 3);
         }},
        {"without 96 a VIP id gone offline", {1200, {}}, message("vip_group_data", {{"id", 0x10000009}}),
         [](const Outcome& out) {
             // The same message has another meaning without the feature: its body is a single VIP
             // id, and it raises the state event with status 0 instead of the group event.
             const GameEventTap::Event& e = onlyEvent(out, "onVipStateChange");
             EXPECT_EQ(arg<uint32_t>(e, 0), 0x10000009u);
             EXPECT_EQ(arg<uint32_t>(e, 1), 0u);
         }},
    });
}

TEST_F(QuestMessagesTest, VipNameIsFormattedWithItsFeature)
{
    const int formatNames = 22; // names capitalised word by word
    // Features 52 and 96 are off, so only the name differs from a plain add. The VIP rows above,
    // run without this feature, expect the name exactly as sent.
    run({{"formatted", {1200, {formatNames}}, message("vip_add", {{"id", 1}, {"name", "bob the brave"}}),
          [](const Outcome& out) { EXPECT_EQ(arg<std::string>(onlyEvent(out, "onAddVip"), 1), "Bob The Brave"); }}});
}

TEST_F(QuestMessagesTest, BestiaryRacesIndexPastAByte)
{
    json races = json::array();
    // 300 classes take the index beyond 255: kept in a byte, entry 256 would become 0 and entry
    // 299 would become 43. The count is twice the unlocked number, so swapping the two shows at
    // the last entry, 598 against 299.
    for (int i = 0; i < 300; ++i)
        races.push_back({{"class", fmt::format("class {}", i)}, {"count", i * 2}, {"unlocked", i}});
    run({{"300 classes", {1200, {}}, message("bestiary_races", {{"races", races}}), [](const Outcome& out) {
              const auto list = arg<std::vector<BestiaryRace>>(onlyEvent(out, "onParseBestiaryRaces"), 0);
              ASSERT_EQ(list.size(), 300u);
              EXPECT_EQ(list[0].race, 0);
              EXPECT_EQ(list[256].race, 256) << "the 257th class keeps its index";
              EXPECT_EQ(list[299].race, 299);
              EXPECT_EQ(list[299].bestClass, "class 299");
              EXPECT_EQ(list[299].count, 598);
              EXPECT_EQ(list[299].unlockedCount, 299);
          }}});
}

TEST_F(QuestMessagesTest, BestiaryOverviewByVersion)
{
    // The first monster is given occurrence 9 at level 0 on purpose. The check wants 0 for it, so
    // a 9 turning up would mean the byte was sent and read after all.
    const json monsters = {{{"id", 5}, {"level", 0}, {"occurrence", 9}, {"bonus", 11}},
                           {{"id", 6}, {"level", 3}, {"occurrence", 2}, {"bonus", 12}}};
    // Builds the check for one version. Each wanted array is id, level, occurrence and bonus, in
    // that order. Both parameters are captured by value because the check runs after this lambda
    // has returned.
    const auto expect = [](std::vector<std::array<int, 4>> want, int value) {
        return [want, value](const Outcome& out) {
            const GameEventTap::Event& e = onlyEvent(out, "onParseBestiaryOverview");
            EXPECT_EQ(arg<std::string>(e, 0), "Mammals");
            std::vector<std::array<int, 4>> got;
            // The monsters are flattened into plain int arrays, so one comparison covers the
            // number of monsters, their order and the four fields.
            for (const auto& m : arg<std::vector<BestiaryOverviewMonster>>(e, 1))
                got.push_back({m.id, m.currentLevel, m.occurrence, m.creatureAnimusMasteryBonus});
            EXPECT_EQ(got, want);
            EXPECT_EQ(arg<int>(e, 2), value);
        };
    };
    // The value 77 is in the fields for both versions. It must come out as 77 at 1340 and as 0 at
    // 1339, where it is not sent, and the bonuses 11 and 12 follow the same rule.
    const json fields = {{"name", "Mammals"}, {"monsters", monsters}, {"value", 77}};
    run({
        // Level 0 sends no occurrence byte: the peer leaves it out.
        {"1340: bonus and trailing value", {1340, {}}, message("bestiary_overview", fields), expect({{5, 0, 0, 11}, {6, 3, 2, 12}}, 77)},
        {"1339: neither", {1339, {}}, message("bestiary_overview", fields), expect({{5, 0, 0, 0}, {6, 3, 2, 0}}, 0)},
    });
}

BestiaryMonsterData monsterOf(const Outcome& out)
{
    // Returns a copy, so the data can be held in a local and passed to several checks.
    return arg<BestiaryMonsterData>(onlyEvent(out, "onUpdateBestiaryMonsterData"), 0);
}

TEST_F(QuestMessagesTest, BestiaryMonsterDataByLevel)
{
    // This has no level; the helper below adds it. The fields cover all levels, and the table
    // picks those to send. killCounter and maxHealth are past 16 bits, combat names element 0
    // twice, and the second loot item has id 0 with no name or amount.
    const json base = {{"id", 300},
                       {"bestClass", "Mammals"},
                       {"animusBonus", 15},
                       {"animusPoints", 25},
                       {"killCounter", 100000},
                       {"thirdDifficulty", 500},
                       {"secondUnlock", 250},
                       {"lastProgressKillCount", 25},
                       {"difficulty", 2},
                       {"occurrence", 1},
                       {"loot", {{{"itemId", 3031}, {"difficulty", 1}, {"specialEvent", 0}, {"name", "gold coin"}, {"amount", 50}},
                                 {{"itemId", 0}, {"difficulty", 4}, {"specialEvent", 1}}}},
                       {"charmValue", 15},
                       {"attackMode", 1},
                       {"dropped", 9},
                       {"maxHealth", 70000},
                       {"experience", 12000},
                       {"speed", 220},
                       {"armor", 30},
                       {"mitigation", 1.25},
                       {"combat", {{0, 100}, {3, 80}, {0, 110}}},
                       {"location", "Plains"},
                       {"trailing", {1, 2, 3}}};
    // Each call works on its own copy of the base, so setting a level for one row cannot change
    // another.
    const auto at = [&](int level) {
        json fields = base;
        fields["level"] = level;
        return message("bestiary_monster_data", fields);
    };
    // Holds for levels 1 to 4. The animus fields must be 0 below 1340, not leftovers of the next
    // field. The assert on the loot size ends only this lambda: the caller goes on to its
    // remaining checks after a failure here.
    const auto common = [](const BestiaryMonsterData& d, bool animus) {
        EXPECT_EQ(d.id, 300);
        EXPECT_EQ(d.bestClass, "Mammals");
        EXPECT_EQ(d.AnimusMasteryBonus, animus ? 15 : 0);
        EXPECT_EQ(d.AnimusMasteryPoints, animus ? 25 : 0);
        EXPECT_EQ(d.killCounter, 100000u);
        EXPECT_EQ(d.thirdDifficulty, 500);
        EXPECT_EQ(d.secondUnlock, 250);
        EXPECT_EQ(d.lastProgressKillCount, 25);
        EXPECT_EQ(d.difficulty, 2);
        EXPECT_EQ(d.occurrence, 1);
        ASSERT_EQ(d.loot.size(), 2u);
        EXPECT_EQ(d.loot[0].name, "gold coin");
        EXPECT_EQ(d.loot[0].amount, 50);
        // An unseen item is its id, difficulty and event alone.
        EXPECT_EQ(d.loot[1].itemId, 0);
        EXPECT_EQ(d.loot[1].difficulty, 4);
        EXPECT_EQ(d.loot[1].specialEvent, 1);
        EXPECT_EQ(d.loot[1].name, "");
    };
    // Stats the rows for levels 2 and 3 check. 1.25 has an exact binary form, so a difference here
    // comes from the decoding and not from writing the number down.
    const auto stats = [](const BestiaryMonsterData& d) {
        EXPECT_EQ(d.charmValue, 15);
        EXPECT_EQ(d.attackMode, 1);
        EXPECT_EQ(d.maxHealth, 70000u);
        EXPECT_EQ(d.experience, 12000u);
        EXPECT_EQ(d.speed, 220);
        EXPECT_EQ(d.armor, 30);
        EXPECT_DOUBLE_EQ(d.mitigation, 1.25);
    };
    const auto combat = [](const BestiaryMonsterData& d) {
        // Three pairs are sent and two remain: element 0 is set to 100 and then overwritten with
        // 110. An insert that keeps the first value would leave 100.
        EXPECT_EQ(d.combat, (std::map<uint8_t, uint16_t>{{0, 110}, {3, 80}})) << "the later element 0 wins";
        EXPECT_EQ(d.location, "Plains");
    };
    std::vector<Row> rows;
    // The versions sit on both sides of the two borders: 1340, where the animus fields begin, and
    // 1410, where the trailing block ends. With four levels each, that makes 16 rows.
    for (uint16_t client : {1339, 1340, 1409, 1410}) {
        const bool animus = client >= 1340;
        // The checks capture by value because they run after the loop has ended, when this pass's
        // animus and client no longer exist.
        rows.push_back({"level 1 ends after the loot", {client, {}}, at(1), [=](const Outcome& out) {
                            const BestiaryMonsterData d = monsterOf(out);
                            common(d, animus);
                            // The fields do hold a maxHealth of 70000, so 0 proves that the level
                            // cut it off and that nothing was read in its place.
                            EXPECT_EQ(d.maxHealth, 0u);
                        }});
        rows.push_back({"level 2 adds the stats", {client, {}}, at(2), [=](const Outcome& out) {
                            const BestiaryMonsterData d = monsterOf(out);
                            common(d, animus);
                            stats(d);
                            // Combat is in the fields here as well, but level 2 stops before it.
                            // The map must stay empty, with no element holding a zero.
                            EXPECT_TRUE(d.combat.empty());
                        }});
        rows.push_back({"level 3 adds combat and location", {client, {}}, at(3), [=](const Outcome& out) {
                            const BestiaryMonsterData d = monsterOf(out);
                            common(d, animus);
                            stats(d);
                            combat(d);
                        }});
        // Below 1410 the peer sends the trailing block, at 1410 not: the
        // sentinel shows which was read.
        rows.push_back({"level 4", {client, {}}, at(4), [=](const Outcome& out) {
                            // The stats are not compared again at this level; combat and location
                            // come after them in the data, so a wrong length there would tend to
                            // show in this check.
                            const BestiaryMonsterData d = monsterOf(out);
                            common(d, animus);
                            combat(d);
                        }});
    }
    // The built message keeps its fields at the top level, so one can still be changed after the
    // level is set. Flag 0 is followed by one value, 7, where the base's flag 1 is followed by
    // two, 2 and 3. The parser has to choose the length by the flag.
    json flagZero = at(4);
    flagZero["trailing"] = {0, 7};
    rows.push_back({"level 4 below 1410, trailing flag 0: one byte after", {1409, {}}, flagZero,
                    [](const Outcome& out) { EXPECT_EQ(monsterOf(out).id, 300); }});
    // Level 3 is the lowest level that carries a location, so this tests the empty string with as
    // little as possible after it.
    json noLocation = at(3);
    noLocation["location"] = "";
    rows.push_back({"no location: the u16 0 alone", {1410, {}}, noLocation,
                    [](const Outcome& out) { EXPECT_EQ(monsterOf(out).location, ""); }});
    run(rows);
}

TEST_F(QuestMessagesTest, BestiaryCharmsByVersion)
{
    // The three charms differ in what they hold: the first is unlocked and assigned, the second
    // unlocked but not assigned, and the third has 2 in its unlocked field. Names, tiers and race
    // fields are all given where useful, and the version decides which of them count.
    const json charms = {{{"id", 1}, {"name", "Wound"}, {"description", "cuts"}, {"dropped", 4}, {"unlockPrice", 600}, {"unlocked", 1},
                          {"assigned", 1}, {"raceId", 300}, {"removeRuneCost", 70000}, {"tier", 2}},
                         {{"id", 2}, {"name", "Enflame"}, {"description", "burns"}, {"unlockPrice", 1000}, {"unlocked", 1}, {"assigned", 0}},
                         {{"id", 3}, {"name", "Poison"}, {"description", ""}, {"unlockPrice", 50}, {"unlocked", 2}, {"tier", 1}}};
    const json fields = {{"points", 1234}, {"resetCost", 5000000000ull}, {"charms", charms}, {"slots", 6}, {"finished", {5, 70000}}};
    const auto charmsOf = [](const Outcome& out) {
        return arg<BestiaryCharmsData>(onlyEvent(out, "onUpdateBestiaryCharmsData"), 0);
    };
    run({
        {"1409: points, the old charm form, u16 finished", {1409, {}},
         [&] {
             // The finished ids are u16 at 1409, which cannot hold 70000, so this copy sends 4464
             // instead. That is 70000 - 65536, the value the 1410 row ends up with, and both rows
             // can therefore expect the same list.
             json f = fields;
             f["finished"] = {5, 4464};
             return message("bestiary_charms_data", f);
         }(),
         [&](const Outcome& out) {
             const BestiaryCharmsData d = charmsOf(out);
             EXPECT_EQ(d.points, 1234u);
             EXPECT_EQ(d.resetAllCharmsCost, 0u);
             EXPECT_EQ(d.availableCharmSlots, 0) << "the byte is dropped below 1410";
             ASSERT_EQ(d.charms.size(), 3u);
             EXPECT_EQ(d.charms[0].name, "Wound");
             EXPECT_EQ(d.charms[0].description, "cuts");
             EXPECT_EQ(d.charms[0].unlockPrice, 600);
             EXPECT_TRUE(d.charms[0].unlocked);
             // The tier is not sent in this form but follows from the unlocked state: the first
             // charm gets 1 though its field says 2, and the locked third gets 0 though its field
             // says 1.
             EXPECT_EQ(d.charms[0].tier, 1);
             EXPECT_TRUE(d.charms[0].asignedStatus);
             EXPECT_EQ(d.charms[0].raceId, 300);
             EXPECT_EQ(d.charms[0].removeRuneCost, 70000u);
             EXPECT_TRUE(d.charms[1].unlocked);
             EXPECT_FALSE(d.charms[1].asignedStatus);
             // No race follows an assigned flag of 0, so raceId keeps 0 and the third charm must
             // still read correctly after it.
             EXPECT_EQ(d.charms[1].raceId, 0);
             EXPECT_FALSE(d.charms[2].unlocked) << "only 1 is unlocked";
             EXPECT_EQ(d.charms[2].tier, 0);
             EXPECT_EQ(d.finishedMonsters, (std::vector<uint16_t>{5, 4464}));
         }},
        {"1410: reset cost, tiers, u32 finished in 16 bits", {1410, {}}, message("bestiary_charms_data", fields),
         [&](const Outcome& out) {
             const BestiaryCharmsData d = charmsOf(out);
             // The points field is 1234 here too, but this form does not carry it. The reset cost
             // of 5000000000 takes its place and needs more than 32 bits.
             EXPECT_EQ(d.points, 0u);
             EXPECT_EQ(d.resetAllCharmsCost, 5000000000ull);
             EXPECT_EQ(d.availableCharmSlots, 6);
             ASSERT_EQ(d.charms.size(), 3u);
             EXPECT_EQ(d.charms[0].name, "");
             EXPECT_EQ(d.charms[0].tier, 2);
             EXPECT_TRUE(d.charms[0].asignedStatus);
             EXPECT_EQ(d.charms[0].raceId, 300);
             EXPECT_EQ(d.charms[0].removeRuneCost, 70000u);
             // The fields still say assigned 0 for this charm. At 1410 that flag has no say: the
             // unlocked state alone sets asignedStatus, so the locked third charm gets false.
             EXPECT_TRUE(d.charms[1].asignedStatus) << "an unlocked charm carries its race from 1410";
             EXPECT_FALSE(d.charms[2].unlocked);
             EXPECT_EQ(d.charms[2].tier, 1);
             EXPECT_FALSE(d.charms[2].asignedStatus);
             EXPECT_EQ(d.finishedMonsters, (std::vector<uint16_t>{5, 4464}));
         }},
    });
}

// What the Lua handlers receive from the bestiary and tracker messages:
// the keys scripts read, conditional keys left out, combat by element + 1.
class QuestLuaTest : public eventkit::EventTest
{
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        kit = std::make_unique<Kit>(Context{1410, {}, 10}, parserkit::thingsDescription({}));
    }
    void TearDown() override
    {
        // As in the fixture above, the kit is destroyed before the base is taken down.
        kit.reset();
        EventTest::TearDown();
    }

    std::unique_ptr<Kit> kit;
};

TEST_F(QuestLuaTest, BestiaryAndTrackerInLua)
{
    // The handlers have to be in place before the messages run, because the checks at the end look
    // at the recorded calls.
    catchEvents({"onUpdateBestiaryMonsterData", "onUpdateBestiaryCharmsData", "onParseBestiaryRaces", "onQuestTracker"});
    const json monster = {{"id", 300}, {"bestClass", "Mammals"}, {"level", 3}, {"animusBonus", 15}, {"animusPoints", 25},
                          {"killCounter", 100000}, {"thirdDifficulty", 500}, {"secondUnlock", 250}, {"lastProgressKillCount", 25},
                          {"difficulty", 2}, {"occurrence", 1},
                          {"loot", {{{"itemId", 0}, {"difficulty", 4}, {"specialEvent", 1}}}},
                          {"charmValue", 15}, {"attackMode", 1}, {"maxHealth", 70000}, {"experience", 12000}, {"speed", 220},
                          {"armor", 30}, {"mitigation", 1.25}, {"combat", {{0, 100}, {3, 80}, {0, 110}}}, {"location", "Plains"}};
    json levelTwo = monster;
    levelTwo["level"] = 2;
    // Points, name, description and unlock price are left out, and the handler must get 0 or an
    // empty string for them. The reset cost would be 705032704 if cut to 32 bits.
    const json charms = {{"resetCost", 5000000000ull},
                         {"charms", {{{"id", 1}, {"tier", 2}, {"unlocked", 1}, {"raceId", 300}, {"removeRuneCost", 70000}}}},
                         {"slots", 6},
                         {"finished", {70000}}};
    // The order matters for the monster rows: level 3 makes the first recorded call and level 2
    // the second, and the checks below pick them by that position.
    messagecases::run(*kit, {
        {"monster level 3", {1410, {}}, message("bestiary_monster_data", monster)},
        {"monster level 2", {1410, {}}, message("bestiary_monster_data", levelTwo)},
        {"charms", {1410, {}}, message("bestiary_charms_data", charms)},
        {"races", {1410, {}}, message("bestiary_races", {{"races", {{{"class", "Birds"}, {"count", 7}, {"unlocked", 3}}}}})},
        {"tracker", {1410, {}},
         message("quest_tracker", {{"kind", 1}, {"R", 4}, {"entries", {{{"A", 11}, {"B", 12}, {"S1", "a"}, {"S2", "b"}, {"S3", "c"}}}}})},
    });
    // The keys that both levels share. Spellings such as ocorrence and diffculty are compared
    // literally, so renaming a key on the Lua side of the parser fails here.
    const std::string head = "id = 300, class = 'Mammals', AnimusMasteryPoints = 25, AnimusMasteryBonus = 15, killCounter = 100000,"
                             " thirdDifficulty = 500, secondUnlock = 250, lastProgressKillCount = 25, difficulty = 2, ocorrence = 1,"
                             " loot = {{itemId = 0, diffculty = 4, specialEvent = 1, name = '', amount = 0}},"
                             " charmValue = 15, attackMode = 1, maxHealth = 70000, experience = 12000, speed = 220, armor = 30,"
                             " mitigation = 1.25";
    // An empty result means the call matched. Element 0 arrives under key 1 and element 3 under
    // key 4, and the repeated element again ends as 110.
    EXPECT_EQ(callDiffers("onUpdateBestiaryMonsterData",
                          "{n = 1, {" + head + ", currentLevel = 3, combat = {[1] = 110, [4] = 80}, location = 'Plains'}}"),
              "");
    // The last argument selects the second call. Combat and location must be missing from the
    // table, not present as empty values.
    EXPECT_EQ(callDiffers("onUpdateBestiaryMonsterData", "{n = 1, {" + head + ", currentLevel = 2}}", 2), "");
    // A reset cost past 32 bits arrives whole (cut to its low bits it would
    // show a wrong price); a finished monster is its low 16 bits.
    EXPECT_EQ(callDiffers("onUpdateBestiaryCharmsData",
                          "{n = 1, {points = 0, resetAllCharmsCost = 5000000000, availableCharmSlots = 6,"
                          " charms = {{id = 1, name = '', description = '', unlockPrice = 0, unlocked = true, asignedStatus = true,"
                          " raceId = 300, removeRuneCost = 70000, availableCharmSlots = 0, tier = 2}}, finishedMonsters = {4464}}}"),
              "");
    EXPECT_EQ(callDiffers("onParseBestiaryRaces", "{n = 1, {{race = 0, bestClass = 'Birds', count = 7, unlockedCount = 3}}}"), "");
    // Tracker entries reach Lua as plain arrays in the order A, B, S1, S2, S3, unlike the keyed
    // tables of the bestiary. R comes first as an argument of its own, hence n = 2.
    EXPECT_EQ(callDiffers("onQuestTracker", "{n = 2, 4, {{11, 12, 'a', 'b', 'c'}}}"), "");
    EXPECT_EQ(calls("onUpdateBestiaryMonsterData"), 2) << "a cut called the handler";
}

// Counts far past the body: the eof error and nothing raised.
TEST_F(QuestMessagesTest, HugeCountsInShortBodies)
{
    // Each record gives a count without a list to match it, at the limit of its width: 65535 for a
    // u16, and 255 for the mission count, which is one byte. A parser that trusted the count would
    // go on reading or allocating beyond the data.
    const std::vector<json> records = {
        message("bestiary_races", {{"count", 65535}}),
        message("quest_log", {{"count", 65535}}),
        message("quest_line", {{"count", 255}}),
        message("bestiary_charms_data", {{"finishedCount", 65535}}),
        message("bestiary_overview", {{"count", 65535}}),
    };
    messagecases::shortBodies(*kit, {1410, {}}, records);
}

} // namespace
