// The task board and soulseal messages, encoded by our game peer and fed
// whole to the real message parser: the tables each kind raises (through the
// event tap, and one row per kind in Lua), the races taken from a static-data
// fixture, and every cut of each body, which must raise nothing.
#include <fmt/ranges.h>

#include "eventkit.h"
#include "messagecases.h"

#include "assets/thingtypemanager.h"
#include "base/resources/resourcemanager.h"
#include "game/events/taskboard.h"
#include "game/records/races.h"
#include "support/command.h"
#include "support/makeassets.h"
#include "support/paths.h"

using namespace messagecases::names;
using Table = gameevents::ValueTable;
using Tables = std::vector<gameevents::ValueTable>;
using Texts = std::vector<gameevents::TextTable>;

namespace {

// Fixed wall-clock time in seconds. End times in the messages are written as offsets from it, so
// the expected remaining days do not depend on when the test runs.
constexpr int64_t Now = 1700000000;

// Plain races out of order and repeated, one without a category, a boss
// among the monsters, one unnamed with a category past a byte, and ids 0 and
// past 16 bits that no list takes.
constexpr const char* StaticData =
    R"(monsters { raceId: 30 name: "Wolf" category: 1 outfit { looktype: 27 } } )"
    R"(monsters { raceId: 5 name: "Cave Rat" category: 2 outfit { looktype: 21 } } )"
    R"(monsters { raceId: 6 name: "Rat King" outfit { looktype: 22 } } )"
    R"(bosses { raceId: 7 name: "Ratmother" category: 1 outfit { looktype: 23 } } )"
    R"(monsters { raceId: 30 name: "Wolf" category: 1 outfit { looktype: 27 } } )"
    R"(monsters { raceId: 8 name: "" category: 300 outfit { looktype: 24 } } )"
    R"(monsters { raceId: 0 name: "None" category: 1 } )"
    R"(monsters { raceId: 70000 name: "Far" category: 1 })";

// What our game peer derives from the same description: the bounty race
// ids, the soulseal entries for the done ids, and how many of them come from
// the list (the rest are in no particular order).
json peerRaces(const std::vector<int>& done)
{
    // The expected values come from a separate Python implementation run as a child process, so
    // the client's result is compared with an independent one. The done ids are passed as one
    // comma-joined argument, for example "5,0,9"; an empty list passes an empty argument.
    dvtest::RunOptions options;
    options.env["PYTHONPATH"] = dvtest::sourceDir() + "/tools";
    // Keeps Python from writing compiled bytecode files into the source tree it imports from.
    options.env["PYTHONDONTWRITEBYTECODE"] = "1";
    const dvtest::CommandResult peer = dvtest::runProgram(
        {"/usr/bin/python3", "-m", "gamepeer.races", "--staticdata", StaticData, "--done", fmt::format("{}", fmt::join(done, ","))},
        options);
    // An ASSERT cannot be used in a function that returns a value, so a failed peer run is
    // recorded here with its error output. The empty object then avoids parsing output that may
    // not be JSON.
    EXPECT_TRUE(peer.ok()) << peer.err;
    return peer.ok() ? json::parse(peer.out) : json::object();
}

// Fixture that gives each test a message kit for client 1340, a pinned clock and races loaded from
// a generated static-data file. The clock, the search path and the loaded races live outside the
// fixture object, so SetUp and TearDown have to stay matched.
class TaskBoardMessagesTest : public eventkit::EventTest
{
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        kit = std::make_unique<Kit>(Context{1340, {}, 10}, parserkit::thingsDescription({}));
        // Weekly tasks turn an end time into remaining days, which needs a clock that stands
        // still. TearDown passes nullptr to take this one out again, so it does not carry over
        // into other tests.
        taskboard::setWallClock([] { return Now; });
        ASSERT_TRUE(g_resources.addSearchPath(m_dir.string()));
        // The catalog entry and the encoded text must name the same file: the first tells the
        // loader where the static data is, the second says what to write there.
        const json folder = {{"catalog", {{{"type", "staticdata"}, {"file", "sd.dat"}}}},
                             {"protos", {{{"schema", "staticdata"}, {"file", "sd.dat"}, {"text", StaticData}}}}};
        // The folder is written below m_dir, which was just added as a search path. That is why
        // the next step can load it by the virtual path "/sd/".
        dvtest::makeAssets({"folder", (m_dir / "sd").string(), "-"}, folder.dump());
        ASSERT_TRUE(g_things.loadStaticData("/sd/"));
        // All eight descriptions are kept at load, including the repeated Wolf, the boss, id 0 and
        // id 70000. Leaving any of them out is therefore up to the code that builds the lists,
        // which is what the tests below look at.
        ASSERT_EQ(g_things.getRaces().size(), 8u);
    }
    // Undoes SetUp from the inside out: the kit goes before the base fixture is torn down, and the
    // search path is removed while the temporary directory still exists.
    void TearDown() override
    {
        taskboard::setWallClock(nullptr);
        kit.reset();
        g_resources.removeSearchPath(m_dir.string());
        EventTest::TearDown();
    }
    using EventTest::run;
    // Declaring a run here would hide the base class overloads, hence the using line above. The
    // Lua test needs both: one call with a script string and one with rows.
    void run(const std::vector<Row>& rows) { messagecases::run(*kit, rows); }

    dvtest::TempDir m_dir{"taskboardmessages"};
    std::unique_ptr<Kit> kit;
};

// Builds task number i with a different value in almost every field, so that swapped fields show
// up in the comparison. State runs 1, 2, 3 and rarity 5, 10, 15 for the three tasks, which covers
// active and completed tasks and rarities above the expected top value of 2.
json bountyTask(int i)
{
    return {{"taskIndex", i}, {"raceId", 60000 + i}, {"totalKills", 500 + i}, {"rewardXp", 3000000 + i}, {"rewardPoints", 10 + i},
            {"currentKills", 100 + i}, {"state", i}, {"rarity", 5 * i}};
}

// Builds a bounty message with the given number of tasks and the same remaining content each time.
// Several values are out of the ordinary on purpose: difficulty 255 is expected as 1, and a
// claimDaily of 0 is expected as 1.
json bounty(int tasks)
{
    json list = json::array();
    for (int i = 0; i < tasks; ++i)
        list.push_back(bountyTask(i + 1));
    return message("task_board", {{"kind", 0},
                                  {"tasks", list},
                                  {"rerollPoints", 9},
                                  {"claimDaily", 0},
                                  {"difficulty", 255},
                                  {"paths", {{{"level", 26}, {"unused", 99}, {"active", 1}, {"upgradeCost", 700}},
                                             {{"level", 0}, {"upgradeCost", 1}},
                                             {{"level", 166}, {"upgradeCost", 900}},
                                             {{"level", 180}, {"active", 2}, {"upgradeCost", 65535}}}},
                                  {"preferred", {{{"slot", 0}, {"preferred", 5}, {"unwanted", 65535}},
                                                 {{"slot", 3}, {"preferred", 400}, {"unwanted", 6}}}}});
}

TEST_F(TaskBoardMessagesTest, BountyWithZeroToThreeTasks)
{
    // Levels become values: 26 gives 1500 with 1525 next, and 0 gives 0 with 250 next. Levels 166
    // and 180 have a next value of 0, although their upgrade costs are still passed on. The active
    // byte is not reduced to a flag, so the 2 sent for the last path stays 2.
    const Tables paths = {{{"currentValue", 1500}, {"nextValue", 1525}, {"upgradeCost", 700}, {"isActiveUpgrade", 1}},
                          {{"currentValue", 0}, {"nextValue", 250}, {"upgradeCost", 1}, {"isActiveUpgrade", 0}},
                          {{"currentValue", 5000}, {"nextValue", 0}, {"upgradeCost", 900}, {"isActiveUpgrade", 0}},
                          {{"currentValue", 10000}, {"nextValue", 0}, {"upgradeCost", 65535}, {"isActiveUpgrade", 2}}};
    // The slots sent are 0 and 3 but are expected as 1 and 2, matching their position in the list
    // counted from one. The entry sent as slot 0 is the locked one, and the price is 0 in both
    // because the message carries none.
    const Tables preferred = {{{"slot", 1}, {"locked", 1}, {"preferred", 5}, {"unwanted", 65535}, {"price", 0}},
                              {{"slot", 2}, {"locked", 0}, {"preferred", 400}, {"unwanted", 6}, {"price", 0}}};
    // States 1 and 2 are both expected as active, state 3 as completed and no longer active.
    // Rarities 5, 10 and 15 all come out as 2, and rewardReroll is 1 without being part of the
    // message.
    const Tables tasks = {
        {{"taskIndex", 1}, {"raceId", 60001}, {"currentKills", 101}, {"totalKills", 501}, {"rewardXp", 3000001},
         {"rewardPoints", 11}, {"rewardReroll", 1}, {"rarity", 2}, {"isActive", 1}, {"isCompleted", 0}},
        {{"taskIndex", 2}, {"raceId", 60002}, {"currentKills", 102}, {"totalKills", 502}, {"rewardXp", 3000002},
         {"rewardPoints", 12}, {"rewardReroll", 1}, {"rarity", 2}, {"isActive", 1}, {"isCompleted", 0}},
        {{"taskIndex", 3}, {"raceId", 60003}, {"currentKills", 103}, {"totalKills", 503}, {"rewardXp", 3000003},
         {"rewardPoints", 13}, {"rewardReroll", 1}, {"rarity", 2}, {"isActive", 0}, {"isCompleted", 1}}};
    const auto raceIds = peerRaces({})["bountyRaceIds"].get<std::vector<uint16_t>>();
    // Pins the peer's answer to literal ids, so that peer and client cannot pass by sharing a
    // mistake. From the fixture, 30 appears once, the boss 7 and the ids 0 and 70000 are left out,
    // and 6 stays although it has no category. The result is in ascending order.
    EXPECT_EQ(raceIds, (std::vector<uint16_t>{5, 6, 8, 30}));
    std::vector<Row> rows;
    // The check captures by value because the rows are run after the loop, when n is gone.
    for (size_t n = 0; n <= 3; ++n)
        rows.push_back({"bounty", {1340, {}}, bounty(int(n)), [=](const Outcome& out) {
                            // Has to be an ASSERT: the lines below index both events, and their
                            // order is part of what is checked.
                            ASSERT_EQ(out.events.size(), 2u);
                            const GameEventTap::Event& data = out.events[0];
                            ASSERT_EQ(data.name, "onBountyTaskData");
                            EXPECT_EQ(arg<Table>(data, 0), (Table{{"rerollPoints", 9}, {"claimDaily", 1}, {"difficulty", 1}}));
                            // Compares with the first n expected tasks, so the row with n = 0
                            // expects an empty list while the paths and preferred slots still
                            // arrive.
                            EXPECT_EQ(arg<Tables>(data, 1), Tables(tasks.begin(), tasks.begin() + n));
                            EXPECT_EQ(arg<Tables>(data, 2), paths);
                            const GameEventTap::Event& pref = out.events[1];
                            ASSERT_EQ(pref.name, "onBountyPreferredData");
                            EXPECT_EQ(arg<Tables>(pref, 0), preferred);
                            EXPECT_EQ(arg<int32_t>(pref, 1), 0);
                            EXPECT_EQ(arg<std::vector<uint16_t>>(pref, 2), raceIds);
                        }});
    run(rows);
}

TEST_F(TaskBoardMessagesTest, WeeklyKillAndDeliveryLists)
{
    // The inputs sit at the edges of the conversions checked in the state table. The end is 90000
    // seconds ahead, one day and one hour, which counts as 2 days. Difficulty 3 becomes 4, and an
    // unlocked difficulty of 10 is also held at 4. An extra slot of 7 becomes 1 and raises the
    // slots from 6 to 9. 4000000000 does not fit a signed 32-bit integer.
    const json summary = {{"difficulty", 3}, {"maxExperience", 4000000000u}, {"maxDeliveryExperience", 123456},
                          {"completedKillTasks", 4}, {"completedDeliveryTasks", 5}, {"finished", 0},
                          {"unlockedDifficulty", 10}, {"endTime", Now + 90000}, {"extraSlot", 7},
                          {"pointsEarned", 77777}, {"soulsealsEarned", 88888}};
    const Table state = {{"difficulty", 4}, {"currentPlayerLevel", 0}, {"remainingDays", 2}, {"totalTaskSlots", 9},
                         {"maxExperience", 4000000000u}, {"maxDeliveryExperience", 123456}, {"completedKillTasks", 4},
                         {"completedDeliveryTasks", 5}, {"pointsEarned", 77777}, {"soulsealsEarned", 88888},
                         {"extraSlot", 1}, {"unlockedDifficulty", 4}, {"weeklyProgressFinished", 0}};
    // Same summary with the end one second ago and no extra slot. Remaining days must stop at 0
    // rather than go negative, and the slot count falls back to 6. Together with empty task lists,
    // the sent difficulty of 3 is expected as 0 instead of 4.
    json past = summary;
    past["endTime"] = Now - 1;
    past["extraSlot"] = 0;
    run({
        {"head values, two kill tasks, two deliveries", {1340, {}},
         message("task_board", {{"kind", 1},
                                {"anyTotal", 10},
                                {"anyCurrent", 10},
                                {"kills", {{{"raceId", 5}, {"total", 300}, {"current", 299}}, {{"raceId", 65535}, {"total", 2}, {"current", 3}}}},
                                {"deliveries", {{{"slotIndex", 4}, {"itemId", 3031}, {"unused1", 8}, {"unused2", 9}, {"total", 100000},
                                                 {"current", 5}, {"claimed", 0}},
                                                {{"slotIndex", 1}, {"itemId", 65000}, {"total", 0}, {"current", 0}, {"claimed", 2}}}},
                                {"summary", summary}}),
         [=](const Outcome& out) {
             const GameEventTap::Event& e = onlyEvent(out, "onWeeklyTaskData");
             EXPECT_EQ(arg<Table>(e, 0), state);
             // The anyTotal and anyCurrent pair turns into a first row with race id 0, ahead of
             // the listed kills. State is 1 once current reaches total: 10 of 10 and 3 of 2 are
             // done, 299 of 300 is not. The second case sends no such pair and expects no row at
             // all.
             EXPECT_EQ(arg<Tables>(e, 1), (Tables{{{"raceId", 0}, {"current", 10}, {"total", 10}, {"state", 1}},
                                                  {{"raceId", 5}, {"current", 299}, {"total", 300}, {"state", 0}},
                                                  {{"raceId", 65535}, {"current", 3}, {"total", 2}, {"state", 1}}}));
             // The two unused fields are read past and do not reach the table. The claimed byte is
             // passed on as sent, so 2 stays 2 beside a state of 1.
             EXPECT_EQ(arg<Tables>(e, 2),
                       (Tables{{{"slotIndex", 4}, {"itemId", 3031}, {"current", 5}, {"total", 100000}, {"claimed", 0}, {"state", 0}},
                               {{"slotIndex", 1}, {"itemId", 65000}, {"current", 0}, {"total", 0}, {"claimed", 2}, {"state", 1}}}));
         }},
        {"nothing at all, the end in the past", {1340, {}}, message("task_board", {{"kind", 1}, {"summary", past}}),
         [=](const Outcome& out) {
             const GameEventTap::Event& e = onlyEvent(out, "onWeeklyTaskData");
             const Table got = arg<Table>(e, 0);
             EXPECT_EQ(got.at("difficulty"), 0u);
             EXPECT_EQ(got.at("remainingDays"), 0u);
             EXPECT_EQ(got.at("totalTaskSlots"), 6u);
             EXPECT_TRUE(arg<Tables>(e, 1).empty());
             EXPECT_TRUE(arg<Tables>(e, 2).empty());
         }},
    });
}

TEST_F(TaskBoardMessagesTest, HuntingShopOffersOfEachType)
{
    // The fields present depend on the type: addons goes with type 2, an extra unused number with
    // type 3, and type 4 has a purchase count in place of title, description and value. The unused
    // number is set to all ones so that misreading it would disturb the fields after it.
    const json offers = {
        {{"type", 1}, {"title", "Outfit"}, {"description", "a look"}, {"value", 1100}, {"price", 500}, {"state", 4}},
        {{"type", 2}, {"title", "Addon"}, {"description", ""}, {"value", 1200}, {"addons", 3}, {"price", 600}, {"state", 1}},
        {{"type", 3}, {"title", "Item"}, {"description", "d"}, {"value", 3031}, {"unused", 0xFFFFFFFFu}, {"price", 700}, {"state", 0}},
        {{"type", 4}, {"purchaseCount", 0}, {"price", 0}, {"state", 1}},
        {{"type", 4}, {"purchaseCount", 3}, {"price", 250}, {"state", 0}},
        {{"type", 5}, {"title", "Other"}, {"description", "e"}, {"value", 40000}, {"price", 4000000000u}, {"state", 4}},
    };
    // Writes out one expected offer, with numbers as decimal text because the shop table holds
    // strings. The id is the offer's position from 0, and maxPurchases is "0" throughout. The
    // value sent ends up as the look type for types 1 and 2 and as the item id for types 3 and 5.
    const auto offer = [](int id, int type, const char* title, const char* description, const char* price, int bought,
                          const char* lookType, int addons, const char* itemId, int current, const char* next) {
        return gameevents::TextTable{{"id", std::to_string(id)}, {"offerType", std::to_string(type)}, {"title", title},
                                     {"description", description}, {"price", price}, {"bought", std::to_string(bought)},
                                     {"lookType", lookType}, {"lookAddons", std::to_string(addons)}, {"itemId", itemId},
                                     {"maxPurchases", "0"}, {"currentPurchases", std::to_string(current)}, {"nextCost", next}};
    };
    // State 4 is expected as bought for types 1 and 5, while state 1 on type 2 is not. For type 4
    // the current purchases are one less than the count sent and do not drop below zero: 3 gives
    // 2, and 0 gives 0. Its price is repeated as the next cost. Capturing by reference is fine
    // because the rows run before this statement ends.
    run({{"types 1 to 5", {1340, {}}, message("task_board", {{"kind", 2}, {"offers", offers}}), [&](const Outcome& out) {
              EXPECT_EQ(arg<Texts>(onlyEvent(out, "onTaskHuntingShopData"), 0),
                        (Texts{offer(0, 1, "Outfit", "a look", "500", 1, "1100", 0, "0", 0, "0"),
                               offer(1, 2, "Addon", "", "600", 0, "1200", 3, "0", 0, "0"),
                               offer(2, 3, "Item", "d", "700", 0, "0", 0, "3031", 0, "0"),
                               offer(3, 4, "", "", "0", 1, "0", 0, "0", 0, "0"),
                               offer(4, 4, "", "", "250", 0, "0", 0, "0", 2, "250"),
                               offer(5, 5, "Other", "e", "4000000000", 1, "0", 0, "40000", 0, "0")}));
          }},
         {"no offers", {1340, {}}, message("task_board", {{"kind", 2}}),
          [](const Outcome& out) { EXPECT_TRUE(arg<Texts>(onlyEvent(out, "onTaskHuntingShopData"), 0).empty()); }}});
}

TEST_F(TaskBoardMessagesTest, UnknownKindThrowsItsNumber)
{
    // This test feeds its bodies directly instead of going through run, because it expects an
    // error rather than events, so it sets the client context itself.
    Kit::apply({1340, {}});
    const std::vector<std::string> bodies = kit->encode({message("task_board", {{"kind", 3}}), message("task_board", {{"kind", 200}})});
    for (const auto& [body, number] : {std::pair{bodies[0], "3"}, std::pair{bodies[1], "200"}}) {
        const Outcome out = kit->feedBody(body, 0x5B, messagecases::noRecord(), false);
        const std::vector<std::string> errors = out.lines(Fw::LogError);
        ASSERT_EQ(errors.size(), 1u);
        // The newline after the number makes the match exact: "3" cannot be satisfied by a longer
        // number that starts with 3. What precedes the "): " is left open.
        EXPECT_NE(errors[0].find(std::string("): [ProtocolGame::parseTaskBoardData] Unknown subtype ") + number + "\n"),
                  std::string::npos)
            << errors[0];
        EXPECT_TRUE(out.events.empty());
    }
}

using Entries = std::vector<SoulsealEntry>;

// Name, id, points, category, done and look type of each entry; the entries
// past the first `fromList` sorted, as their order is not fixed.
std::vector<std::string> entryTexts(const Entries& entries, size_t fromList)
{
    // The line format here has to stay identical to the one in peerTexts, since the two results
    // are compared as plain strings, such as "Wolf 30 20 1 done 27".
    std::vector<std::string> out;
    for (const SoulsealEntry& e : entries)
        out.push_back(fmt::format("{} {} {} {} {} {}", e.name, e.raceId, e.soulsealPoints, e.category, e.done ? "done" : "open",
                                  e.outfit.getId()));
    // The first fromList entries keep their order, so a wrong order there still fails. The min
    // keeps the start of the sort within the vector when fewer entries arrive than expected.
    std::sort(out.begin() + std::min(fromList, out.size()), out.end());
    return out;
}

// Turns the peer's JSON into the same lines as entryTexts, with the peer's own fromList deciding
// where the sorted part begins.
std::vector<std::string> peerTexts(const json& peer)
{
    std::vector<std::string> out;
    for (const json& e : peer["soulseals"])
        out.push_back(fmt::format("{} {} {} {} {} {}", e["name"].get<std::string>(), e["raceId"].get<int>(),
                                  e["soulsealPoints"].get<int>(), e["category"].get<int>(), e["done"].get<bool>() ? "done" : "open",
                                  e["looktype"].get<int>()));
    std::sort(out.begin() + std::min(peer["fromList"].get<size_t>(), out.size()), out.end());
    return out;
}

TEST_F(TaskBoardMessagesTest, SoulsealsFromTheStaticData)
{
    // Done ids with 0s, ids the list has with and without a category, a
    // boss, a repeated race, ids past the list.
    const std::vector<std::vector<int>> doneSets = {{}, {5, 0, 9, 7, 8, 6, 0}, {30, 30, 65535, 0}, {70000 % 65536, 1, 2}};
    // The last set holds 4464, which is 70000 cut to 16 bits. It must be treated as an unknown id
    // and not be matched to the race with id 70000.
    std::vector<Row> rows;
    for (const std::vector<int>& done : doneSets) {
        const json peer = peerRaces(done);
        const std::vector<std::string> want = peerTexts(peer);
        const size_t fromList = peer["fromList"].get<size_t>();
        // Four entries come from the list in file order: 30, 5, 30 again and 8. Race 6 has no
        // category, 7 is a boss, and 0 and 70000 are not taken. Points follow the category as
        // sent, ten times the category plus ten: 1 gives 20, 2 gives 30 and 300 gives 3010, even
        // though the category itself is capped at 255.
        EXPECT_EQ(fromList, 4u);
        // Feature 134 selects the body with race ids. The values are captured by copy, as the row
        // outlives this pass of the loop.
        rows.push_back({"done ids", {1340, {134}}, message("soulseals", {{"raceIds", done}}), [=](const Outcome& out) {
                            EXPECT_EQ(entryTexts(arg<Entries>(onlyEvent(out, "onSoulsealsData"), 0), fromList), want);
                        }});
    }
    rows.push_back({"without feature 134 read and dropped", {1340, {}},
                    message("soulseals", {{"pairs", {{1, 2}, {65535, 255}}}, {"groups", {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 65535}}}}),
                    [](const Outcome& out) { EXPECT_TRUE(out.events.empty()); }});
    // In the literal case below, a done 30 marks the first Wolf and leaves the repeated one open.
    // The done 0 yields no entry. Boss 7 is not in the list but is still added with its name and
    // points, while the unknown 9 is named by its number and has zeros elsewhere. The nameless
    // race 8 is likewise shown as "8".
    run(rows);
    // The peer's own reading of one case, against the rule as written.
    EXPECT_EQ(peerTexts(peerRaces({5, 0, 9, 7, 30})),
              (std::vector<std::string>{"Wolf 30 20 1 done 27", "Cave Rat 5 30 2 done 21", "Wolf 30 20 1 open 27", "8 8 3010 255 open 24",
                                        "9 9 0 0 done 0", "Ratmother 7 20 1 done 23"}));
}

// What the Lua handlers receive, one row per kind.
TEST_F(TaskBoardMessagesTest, OneRowPerKindInLua)
{
    catchEvents({"onBountyTaskData", "onBountyPreferredData", "onWeeklyTaskData", "onTaskHuntingShopData", "onSoulsealsData"});
    // Outfits reach Lua as tables, so the expected soulseal text uses this function to compare
    // just their type. It has to be defined before that text is evaluated.
    run("function looks(id) return function(o) return type(o) == 'table' and o.type == id end end");
    // The end is exactly 86400 seconds ahead and must count as 1 day, the other side of the
    // rounding from the 90000 seconds used earlier. The fields left out of the summary are
    // expected as 0, except the unlocked difficulty, which starts at 1.
    const json weekly = {{"kind", 1},
                         {"kills", {{{"raceId", 5}, {"total", 3}, {"current", 3}}}},
                         {"summary", {{"difficulty", 1}, {"endTime", Now + 86400}, {"finished", 1}, {"pointsEarned", 12}}}};
    // Type 2 with state 4 is expected as bought, complementing the same type with state 1 in the
    // shop test.
    const json shop = {{"kind", 2}, {"offers", {{{"type", 2}, {"title", "Addon"}, {"description", "d"}, {"value", 130},
                                                 {"addons", 3}, {"price", 600}, {"state", 4}}}}};
    // Naming the vector type picks the fixture's overload of run. These rows have no check of
    // their own, because the Lua calls are compared afterwards.
    run(std::vector<Row>{
        {"bounty", {1340, {}}, bounty(1)},
        {"weekly", {1340, {}}, message("task_board", weekly)},
        {"shop", {1340, {}}, message("task_board", shop)},
        {"soulseals", {1340, {134}}, message("soulseals", {{"raceIds", {30, 6}}})},
    });
    // The whole rows, then their cuts, which called nothing.
    EXPECT_EQ(callDiffers("onBountyTaskData",
                          "{n = 3, {rerollPoints = 9, claimDaily = 1, difficulty = 1},"
                          " {{taskIndex = 1, raceId = 60001, currentKills = 101, totalKills = 501, rewardXp = 3000001,"
                          " rewardPoints = 11, rewardReroll = 1, rarity = 2, isActive = 1, isCompleted = 0}},"
                          " {{currentValue = 1500, nextValue = 1525, upgradeCost = 700, isActiveUpgrade = 1},"
                          " {currentValue = 0, nextValue = 250, upgradeCost = 1, isActiveUpgrade = 0},"
                          " {currentValue = 5000, nextValue = 0, upgradeCost = 900, isActiveUpgrade = 0},"
                          " {currentValue = 10000, nextValue = 0, upgradeCost = 65535, isActiveUpgrade = 2}}}"),
              "");
    // The n field is the number of arguments the handler received, so a missing or extra argument
    // fails as well as a wrong value.
    EXPECT_EQ(callDiffers("onBountyPreferredData",
                          "{n = 3, {{slot = 1, locked = 1, preferred = 5, unwanted = 65535, price = 0},"
                          " {slot = 2, locked = 0, preferred = 400, unwanted = 6, price = 0}}, 0, {5, 6, 8, 30}}"),
              "");
    EXPECT_EQ(callDiffers("onWeeklyTaskData",
                          "{n = 3, {difficulty = 2, currentPlayerLevel = 0, remainingDays = 1, totalTaskSlots = 6,"
                          " maxExperience = 0, maxDeliveryExperience = 0, completedKillTasks = 0, completedDeliveryTasks = 0,"
                          " pointsEarned = 12, soulsealsEarned = 0, extraSlot = 0, unlockedDifficulty = 1,"
                          " weeklyProgressFinished = 1}, {{raceId = 5, current = 3, total = 3, state = 1}}, {}}"),
              "");
    // The quotes matter: shop values arrive in Lua as strings, '600' and not 600, unlike the
    // numbers of the bounty and weekly tables.
    EXPECT_EQ(callDiffers("onTaskHuntingShopData",
                          "{n = 1, {{id = '0', offerType = '2', title = 'Addon', description = 'd', price = '600', bought = '1',"
                          " lookType = '130', lookAddons = '3', itemId = '0', maxPurchases = '0', currentPurchases = '0',"
                          " nextCost = '0'}}}"),
              "");
    // Done ids 30 and 6 show both ways an entry gets in. The first Wolf in the list is marked
    // done, while Rat King, which has no category, is added after the list with 0 points.
    EXPECT_EQ(callDiffers("onSoulsealsData",
                          "{n = 1, {{name = 'Wolf', raceId = 30, soulsealPoints = 20, category = 1, done = true, outfit = looks(27)},"
                          " {name = 'Cave Rat', raceId = 5, soulsealPoints = 30, category = 2, done = false, outfit = looks(21)},"
                          " {name = 'Wolf', raceId = 30, soulsealPoints = 20, category = 1, done = false, outfit = looks(27)},"
                          " {name = '8', raceId = 8, soulsealPoints = 3010, category = 255, done = false, outfit = looks(24)},"
                          " {name = 'Rat King', raceId = 6, soulsealPoints = 0, category = 0, done = true, outfit = looks(22)}}}"),
              "");
    // Comparing arguments alone would not reveal a repeated call with the same values, so the
    // number of calls is checked separately.
    for (const char* name : {"onBountyTaskData", "onBountyPreferredData", "onWeeklyTaskData", "onTaskHuntingShopData", "onSoulsealsData"})
        EXPECT_EQ(calls(name), 1) << name;
}

TEST_F(TaskBoardMessagesTest, HugeCountsInShortBodies)
{
    // The body announces 65535 race ids but holds two, so the count cannot be met by the data that
    // follows. Feature 134 is on so that the race id form of the message is the one being read.
    messagecases::shortBodies(*kit, {1340, {134}}, {message("soulseals", {{"count", 65535}, {"raceIds", {5, 6}}})});
}

} // namespace
