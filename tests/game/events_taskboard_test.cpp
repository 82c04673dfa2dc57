// The task board events and the rules behind their key tables: difficulty,
// rarity and state flags, the talisman's values against a Python
// transcription of the rule, days until the weekly end, the shop's texts.
#include <sstream>

#include "eventrows.h"

#include "assets/thingtypemanager.h"
#include "base/core/dispatcher.h"
#include "base/resources/resourcemanager.h"
#include "game/events/gameevents.h"
#include "game/records/taskboard.h"
#include "support/command.h"
#include "support/makeassets.h"
#include "support/tempdir.h"

using namespace gametest;

namespace {

// Shared by the task board tests. It exists for the clock: tests that depend on the time install
// one of their own.
class TaskBoardEvents : public eventkit::RowTest
{
protected:
    void TearDown() override
    {
        // The clock set by a test belongs to the taskboard namespace, not to the fixture, so it
        // would stay in force for later tests if it weren't dropped here.
        taskboard::setWallClock(nullptr);
        RowTest::TearDown();
    }
};

// The talisman rule as written for people, run by Python.
constexpr const char* UPGRADE_VALUES = R"py(
def value(level, path):
    if level == 0:
        return 0
    if path in (0, 1, 2):
        return (level + 4) * 50 if level <= 26 else min((level + 34) * 25, 5000)
    if path == 3:
        return level * 100 if level <= 20 else min((level + 20) * 50, 10000)
    return 0
print(' '.join(str(value(level, path)) for path in range(5) for level in range(201)))
)py";

// Compares 5 paths at 201 levels each, 1005 values, with the Python text above. Path 4 lies
// outside the rule's known paths and must give 0 at every level.
TEST_F(TaskBoardEvents, UpgradeValuesMatchTheRule)
{
    // Needs python3 on the machine; if it can't run, the test stops here and prints the error
    // output of Python.
    const dvtest::CommandResult python = dvtest::runProgram({"python3", "-c", UPGRADE_VALUES});
    ASSERT_TRUE(python.ok()) << python.err;
    std::ostringstream ours;
    // The path is the outer loop and the level the inner one, as in the Python generator. Both
    // sides are compared as one long text, so the order has to be the same.
    for (int path = 0; path < 5; ++path)
        for (int level = 0; level <= 200; ++level)
            ours << (path || level ? " " : "") << taskboard::bountyUpgradeValue(uint8_t(level), uint8_t(path));
    // Python's print ends its line with a newline, which our text lacks.
    EXPECT_EQ(ours.str() + "\n", python.out);
    // The last level is the first one that reaches the cap. For paths 0 to 2 that is (166 + 34) *
    // 25 = 5000, where 165 gives 4975; for path 3 it is (180 + 20) * 50 = 10000, where 179 gives
    // 9950.
    EXPECT_EQ(taskboard::bountyUpgradeMaxLevel(0), 166);
    EXPECT_EQ(taskboard::bountyUpgradeMaxLevel(2), 166);
    EXPECT_EQ(taskboard::bountyUpgradeMaxLevel(3), 180);
}

// Time left is rounded up to whole days, is 0 once the moment has come, and stops at 255, the most
// a byte can hold. One second left is already 1 day, 86400 seconds are still 1, and 86401 make 2.
TEST_F(TaskBoardEvents, DaysUntil)
{
    const int64_t now = 1700000000;
    // The lambda keeps its own copy of now, as the clock stays installed until TearDown(), after
    // this function's locals are gone.
    taskboard::setWallClock([now] { return now; });
    const struct
    {
        uint32_t time;
        int days;
    } rows[] = {
        {0, 0},
        {uint32_t(now - 1), 0},
        {uint32_t(now), 0},
        {uint32_t(now + 1), 1},
        {uint32_t(now + 86400), 1},
        {uint32_t(now + 86401), 2},
        {uint32_t(now + 365 * 86400), 255},
        {4294967295u, 255},
    };
    for (const auto& row : rows)
        EXPECT_EQ(int(taskboard::daysUntil(row.time)), row.days) << row.time;
    // Far ahead of a clock near zero the sum does not wrap.
    taskboard::setWallClock([] { return int64_t(10); });
    // 4294967285 seconds remain. Rounding up by adding 86399 in 32 bits would wrap to 86388 and
    // give 0 days in place of 255.
    EXPECT_EQ(int(taskboard::daysUntil(4294967295u)), 255);
}

// State and rarity are the two fields whose translation is tested; the others are fixed, so
// taskForm can be shared by every task.
BountyTask task(uint8_t state, uint8_t rarity)
{
    BountyTask t;
    t.taskIndex = 1;
    t.raceId = 65535;
    t.totalKills = 300;
    t.rewardXp = 4294967295u;
    t.rewardPoints = 5;
    t.currentKills = 12;
    t.state = state;
    t.rarity = rarity;
    return t;
}

TEST_F(TaskBoardEvents, BountyTables)
{
    const struct
    {
        uint8_t byte;
        // The level is the byte plus one, held at 4: 2 gives 3, while 3 and 9 both give 4. A byte
        // of 255 counts like 0 and gives 1.
        uint32_t level;
    } difficulties[] = {{255, 1}, {0, 1}, {2, 3}, {3, 4}, {9, 4}};
    for (const auto& d : difficulties)
        EXPECT_EQ(taskboard::difficultyLevel(d.byte), d.level) << int(d.byte);

    BountyTaskBoard board;
    // State 2 sets isActive, 3 sets isCompleted and 0 sets neither. Rarity 7 is expected as 2,
    // while 1 and 2 pass unchanged.
    board.tasks = {task(2, 7), task(3, 1), task(0, 2)};
    board.rerollPoints = 9;
    // The flag arrives inverted: 0 here becomes claimDaily = 1, and the 1 in atLast becomes 0.
    board.claimDaily = 0;
    board.difficulty = 255;
    // The place in the array is the path, and each entry starts with its level. Path 0 at level 0
    // goes from 0 to (1 + 4) * 50 = 250. Path 1 is at its last level, so its nextValue is 0. Path
    // 2 at level 30 has (30 + 34) * 25 = 1600 and could still rise, but with a cost of 0 its
    // nextValue is 0 too.
    board.paths = {BountyTalismanPath{0, 1, 100}, BountyTalismanPath{166, 0, 100}, BountyTalismanPath{30, 0, 0},
                   BountyTalismanPath{179, 1, 5}};

    // The part that is the same for all three tasks. rewardReroll is expected as 1, although
    // task() sets nothing for it.
    const std::string taskForm = "{taskIndex = 1, raceId = 65535, currentKills = 12, totalKills = 300,"
                                 " rewardXp = 4294967295, rewardPoints = 5, rewardReroll = 1, ";
    const std::string expected =
        "{n = 3, {rerollPoints = 9, claimDaily = 1, difficulty = 1}, {" + taskForm +
        "rarity = 2, isActive = 1, isCompleted = 0}, " + taskForm + "rarity = 1, isActive = 0, isCompleted = 1}, " +
        taskForm +
        "rarity = 2, isActive = 0, isCompleted = 0}},"
        " {{currentValue = 0, nextValue = 250, upgradeCost = 100, isActiveUpgrade = 1},"
        "  {currentValue = 5000, nextValue = 0, upgradeCost = 100, isActiveUpgrade = 0},"
        "  {currentValue = 1600, nextValue = 0, upgradeCost = 0, isActiveUpgrade = 0},"
        "  {currentValue = 9950, nextValue = 10000, upgradeCost = 5, isActiveUpgrade = 1}}}";
    // A copy, since the first row still reads board by reference when check() runs.
    BountyTaskBoard atLast = board;
    atLast.tasks.clear();
    atLast.claimDaily = 1;
    atLast.difficulty = 3;
    // One level on from 179, path 3 is at its end: nextValue drops to 0, while the cost of 5 and
    // the active flag are passed on as they are.
    atLast.paths[3].level = 180;
    check({
        {"bounty tasks", [&] { gameevents::onBountyTaskData(board); }, "onBountyTaskData", expected.c_str()},
        {"path 3 at its last level", [&] { gameevents::onBountyTaskData(atLast); }, "onBountyTaskData",
         "{n = 3, {rerollPoints = 9, claimDaily = 0, difficulty = 4}, {},"
         " {{currentValue = 0, nextValue = 250, upgradeCost = 100, isActiveUpgrade = 1},"
         "  {currentValue = 5000, nextValue = 0, upgradeCost = 100, isActiveUpgrade = 0},"
         "  {currentValue = 1600, nextValue = 0, upgradeCost = 0, isActiveUpgrade = 0},"
         "  {currentValue = 10000, nextValue = 0, upgradeCost = 5, isActiveUpgrade = 1}}}"},
    });
}

// A board with totals and bytes but no tasks, no any-creature progress and no finished flag; each
// case below adds what it needs. Difficulty 2 stands for level 3, and the unlocked byte 255 for
// level 1.
WeeklyTaskBoard weekly()
{
    WeeklyTaskBoard w;
    w.difficulty = 2;
    w.maxExperience = 4294967295u;
    w.maxDeliveryExperience = 7;
    w.completedKillTasks = 1;
    w.completedDeliveryTasks = 2;
    w.unlockedDifficulty = 255;
    w.extraSlot = 3;
    w.pointsEarned = 11;
    w.soulsealsEarned = 12;
    return w;
}

// Covers what counts as weekly data, how task states are derived and how the extra slot changes
// the slot total. The four boards differ from weekly() in few fields, so a changed result points
// at its cause.
TEST_F(TaskBoardEvents, WeeklyTables)
{
    const int64_t now = 1700000000;
    taskboard::setWallClock([now] { return now; });
    const auto protocol = std::make_shared<TestProtocolGame>();

    WeeklyTaskBoard none = weekly();
    // The totals from weekly() are still set here, and yet the board counts as having no data.
    none.endTime = 0;
    WeeklyTaskBoard tasks = weekly();
    // These two values become an entry with raceId 0 ahead of the kill tasks. Its state is 1, as
    // 12 of 10 is done, and the surplus isn't cut off.
    tasks.anyCreatureTotal = 10;
    tasks.anyCreatureCurrent = 12;
    // A total of 0 with 0 killed is not a finished task: its state stays 0. The second task has 2
    // of 3 and is open as well.
    tasks.killTasks = {{65535, 0, 0}, {5, 3, 2}};
    // A delivery has state 1 when its amount is reached, as 10 of 10, or when it is already
    // claimed, as slot 2 with 0 of 0. Slot 3, 0 of 0 and unclaimed, stays open.
    tasks.deliveryTasks = {{1, 3031, 10, 10, 0}, {2, 7, 0, 0, 1}, {3, 8, 0, 0, 0}};
    tasks.finished = 1;
    // Without the extra slot there are 6 task slots in total and the flag is 0. The byte 3 from
    // weekly() gives 9 slots and a flag of 1, not 3.
    tasks.extraSlot = 0;
    // One second ahead of the fixed clock, which rounds up to remainingDays = 1.
    tasks.endTime = uint32_t(now + 1);
    WeeklyTaskBoard finishedOnly = weekly();
    finishedOnly.finished = 1;
    WeeklyTaskBoard started = weekly();
    // Progress of 5 with a total of 0: one of the two values is enough to create the entry, but
    // not to finish it.
    started.anyCreatureCurrent = 5;

    // The fields that come out alike for all three rows, whether or not the board counts as having
    // data.
    const std::string state = "maxExperience = 4294967295, maxDeliveryExperience = 7, completedKillTasks = 1,"
                              " completedDeliveryTasks = 2, pointsEarned = 11, soulsealsEarned = 12,"
                              " unlockedDifficulty = 1, currentPlayerLevel = 0, ";
    const std::string noneForm = "{n = 3, {" + state +
                                 "difficulty = 0, remainingDays = 0, totalTaskSlots = 9, extraSlot = 1,"
                                 " weeklyProgressFinished = 0}, {}, {}}";
    const std::string finishedForm = "{n = 3, {" + state +
                                     "difficulty = 3, remainingDays = 0, totalTaskSlots = 9, extraSlot = 1,"
                                     " weeklyProgressFinished = 1}, {}, {}}";
    const std::string tasksForm =
        "{n = 3, {" + state +
        "difficulty = 3, remainingDays = 1, totalTaskSlots = 6, extraSlot = 0, weeklyProgressFinished = 1},"
        " {{raceId = 0, total = 10, current = 12, state = 1}, {raceId = 65535, total = 0, current = 0, state = 0},"
        "  {raceId = 5, total = 3, current = 2, state = 0}},"
        " {{slotIndex = 1, itemId = 3031, total = 10, current = 10, claimed = 0, state = 1},"
        "  {slotIndex = 2, itemId = 7, total = 0, current = 0, claimed = 1, state = 1},"
        "  {slotIndex = 3, itemId = 8, total = 0, current = 0, claimed = 0, state = 0}}}";
    check({
        // No weekly data at all: difficulty 0 whatever the byte, no any-creature task.
        {"no weekly data", [&] { gameevents::onWeeklyTaskData(none, *protocol); }, "onWeeklyTaskData",
         noneForm.c_str()},
        // The finished byte alone counts as data.
        {"only finished", [&] { gameevents::onWeeklyTaskData(finishedOnly, *protocol); }, "onWeeklyTaskData",
         finishedForm.c_str()},
        {"tasks", [&] { gameevents::onWeeklyTaskData(tasks, *protocol); }, "onWeeklyTaskData", tasksForm.c_str()},
    });
    // One leading value is enough for the any-creature task and for data.
    run("eventCalls = {}");
    catchEvent("onWeeklyTaskData");
    gameevents::onWeeklyTaskData(started, *protocol);
    // Compares the second argument alone, the list of kills; an empty result means no difference.
    EXPECT_EQ(eval("eventDiff(eventCalls.onWeeklyTaskData[1][2], {{raceId = 0, total = 0, current = 5, state = 0}}, 'kills')"),
              "");
    // Shows that the board now counts as data: byte 2 gives 3, not the 0 of the empty board.
    EXPECT_EQ(eval("eventCalls.onWeeklyTaskData[1][1].difficulty"), "3");
}

// Title, description and addons are filled in for every kind, so the test can show which kinds
// pass them on and which drop them.
HuntingShopOffer shopOffer(uint8_t kind, uint32_t value, uint32_t price, uint8_t state)
{
    HuntingShopOffer o;
    o.kind = kind;
    o.title = "Title";
    o.description = "Text";
    o.value = value;
    o.addons = 3;
    o.price = price;
    o.state = state;
    return o;
}

// Every field reaches Lua as text, numbers and flags included, and the id is the offer's place in
// the list, counted from 0. The value goes to lookType for kinds 1 and 2 and to itemId for kind 3.
// The addons are passed on for kind 2 alone.
TEST_F(TaskBoardEvents, ShopValuesAreTexts)
{
    // Kind 4 loses its title and description and is the kind that reports purchases and a next
    // cost.
    HuntingShopOffer counted = shopOffer(4, 0, 0, 1);
    counted.purchaseCount = 0;
    HuntingShopOffer countedTwice = shopOffer(4, 0, 900, 0);
    // A purchaseCount of 2 is expected as currentPurchases = '1', one less, while the 0 above
    // stays '0' and doesn't go below it. nextCost repeats the price of 900.
    countedTwice.purchaseCount = 2;
    check({
        {"offers", [&] {
             // State 4 of the kind 2 offer comes out as bought = '1', not as 4. The fixed order of
             // this list decides the ids '0' to '5'.
             gameevents::onTaskHuntingShopData({counted, shopOffer(1, 128, 500, 0), shopOffer(2, 130, 750, 4),
                                                shopOffer(3, 3031, 4294967295u, 0), countedTwice,
                                                shopOffer(5, 0, 0, 0)});
         }, "onTaskHuntingShopData",
         "{n = 1, {"
         " {id = '0', offerType = '4', title = '', description = '', price = '0', bought = '1', lookType = '0',"
         "  lookAddons = '0', itemId = '0', maxPurchases = '0', currentPurchases = '0', nextCost = '0'},"
         " {id = '1', offerType = '1', title = 'Title', description = 'Text', price = '500', bought = '0',"
         "  lookType = '128', lookAddons = '0', itemId = '0', maxPurchases = '0', currentPurchases = '0', nextCost = '0'},"
         " {id = '2', offerType = '2', title = 'Title', description = 'Text', price = '750', bought = '1',"
         "  lookType = '130', lookAddons = '3', itemId = '0', maxPurchases = '0', currentPurchases = '0', nextCost = '0'},"
         " {id = '3', offerType = '3', title = 'Title', description = 'Text', price = '4294967295', bought = '0',"
         "  lookType = '0', lookAddons = '0', itemId = '3031', maxPurchases = '0', currentPurchases = '0', nextCost = '0'},"
         " {id = '4', offerType = '4', title = '', description = '', price = '900', bought = '0', lookType = '0',"
         "  lookAddons = '0', itemId = '0', maxPurchases = '0', currentPurchases = '1', nextCost = '900'},"
         // Only kind 4 is bought for nothing.
         " {id = '5', offerType = '5', title = 'Title', description = 'Text', price = '0', bought = '0', lookType = '0',"
         "  lookAddons = '0', itemId = '0', maxPurchases = '0', currentPurchases = '0', nextCost = '0'}}}"},
        {"no offers", [] { gameevents::onTaskHuntingShopData({}); }, "onTaskHuntingShopData", "{n = 1, {}}"},
    });
}

// Adds a small static data file to the task board fixture, since the list of races a player can
// choose from is taken from there and not from the board.
class PreferredRaces : public TaskBoardEvents
{
protected:
    // The order matters: the temporary directory must be on the search path and the files written
    // before "/sd/" can be loaded. After a failed ASSERT here GoogleTest skips the test body but
    // still calls TearDown().
    void SetUp() override
    {
        TaskBoardEvents::SetUp();
        g_things.init();
        ASSERT_TRUE(g_resources.addSearchPath(m_dir.string()));
        // A boss, a repeated race and races out of order.
        dvtest::makeAssets({"folder", (m_dir / "sd").string(), "-"},
                           std::string(R"({"catalog": [{"type": "staticdata", "file": "sd.dat"}], )") +
                               R"("protos": [{"schema": "staticdata", "file": "sd.dat", "text": ")" +
                               R"(monsters { raceId: 30 name: \"Wolf\" } monsters { raceId: 5 name: \"Rat\" } )" +
                               R"(bosses { raceId: 7 name: \"Ratmother\" } monsters { raceId: 30 name: \"Wolf\" } )" +
                               R"(monsters { raceId: 70000 name: \"Far\" } monsters { raceId: 0 name: \"None\" }"}]})");
        ASSERT_TRUE(g_things.loadStaticData("/sd/"));
        // Runs what is waiting in the dispatcher, so nothing from the setup is left over for the
        // test.
        g_dispatcher.poll();
    }
    // Undoes SetUp() in its own steps first and leaves the base fixture for last.
    void TearDown() override
    {
        g_things.terminate();
        g_resources.removeSearchPath(m_dir.string());
        TaskBoardEvents::TearDown();
    }

    // A member, so it outlives TearDown(), which still needs the path to take it off the search
    // list.
    dvtest::TempDir m_dir{"taskboard"};
};

// The third argument is the list of races: of the six entries 5 and 30 remain, sorted and each
// once. The boss 7 is left out, as are 0 and 70000, which doesn't fit in 16 bits. The list is the
// same for a board without slots.
TEST_F(PreferredRaces, FromTheStaticData)
{
    BountyTaskBoard board;
    // Slots are numbered from 1 in list order. A leading 0 is expected as locked = 1 and a leading
    // 2 as locked = 0.
    board.preferredSlots = {{0, 5, 65535}, {2, 0, 30}};
    check({
        {"slots", [&] { gameevents::onBountyPreferredData(board); }, "onBountyPreferredData",
         "{n = 3, {{slot = 1, locked = 1, preferred = 5, unwanted = 65535, price = 0},"
         " {slot = 2, locked = 0, preferred = 0, unwanted = 30, price = 0}}, 0, {5, 30}}"},
        {"no slots", [] { gameevents::onBountyPreferredData(BountyTaskBoard{}); }, "onBountyPreferredData",
         "{n = 3, {}, 0, {5, 30}}"},
    });
}

// A failing handler of the first bounty event does not keep the second from
// being raised.
TEST_F(TaskBoardEvents, FailingFirstBountyHandler)
{
    // Replaces the handler on g_game directly with one that throws a Lua error.
    run("g_game.onBountyTaskData = function() error('first handler failed') end");
    catchEvent("onBountyPreferredData");
    // Has to exist before the raises, so that the message of the failing handler is captured.
    LogCapture log;
    const BountyTaskBoard board;
    gameevents::onBountyTaskData(board);
    gameevents::onBountyPreferredData(board);
    // Lets queued work run before the log and the calls are read.
    g_dispatcher.poll();
    // The error must end up in the log; the second check alone would also pass if the first
    // handler had never run.
    EXPECT_NE(log.all().find("first handler failed"), std::string::npos);
    EXPECT_EQ(calls("onBountyPreferredData"), 1);
}

} // namespace
