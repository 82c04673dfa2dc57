/*
 * Translates decoded task board records into the key tables that event handlers read, and holds
 * the level, difficulty and time rules used on the way. Each on... function builds its tables
 * afresh through the builders above it and passes them to raise, so a table can be checked without
 * raising an event. The only shared state is the replaceable clock behind daysUntil, which makes
 * the weekly table depend on when it is built.
 */
#include "game/events/taskboard.h"

#include <algorithm>
#include <ctime>
#include <mutex>

#include "assets/racetype.h"
#include "assets/thingtypemanager.h"
#include "game/events/raise.h"
#include "game/protocol/protocolgame.h"
#include "game/records/taskboard.h"
#include "world/creatures/localplayer.h"

namespace taskboard {

namespace {

// Guards g_wallClock, so that a clock cannot be replaced while wallNow is calling it.
std::mutex g_wallClockMutex;
std::function<int64_t()> g_wallClock;

int64_t wallNow()
{
    // The lock is held during the call and is not recursive, so an installed clock must not itself
    // call setWallClock or daysUntil.
    std::lock_guard lock(g_wallClockMutex);
    return g_wallClock ? g_wallClock() : static_cast<int64_t>(std::time(nullptr));
}

} // namespace

uint16_t bountyUpgradeValue(uint8_t level, uint8_t path)
{
    if (level == 0)
        return 0;
    // Steps of 50 up to level 26, then of 25: level 1 gives 250, 26 gives 1500, 27 gives 1525, and
    // 5000 is reached at 166.
    if (path <= 2)
        return static_cast<uint16_t>(level <= 26 ? (level + 4) * 50 : std::min((level + 34) * 25, 5000));
    // Steps of 100 up to level 20, then of 50: 20 gives 2000, 21 gives 2050, and 10000 is reached
    // at 180.
    if (path == 3)
        return static_cast<uint16_t>(level <= 20 ? level * 100 : std::min((level + 20) * 50, 10000));
    return 0;
}

// These are the levels at which bountyUpgradeValue reaches its caps, so the two functions must
// change together.
uint8_t bountyUpgradeMaxLevel(uint8_t path) { return path == 3 ? 180 : 166; }

uint8_t daysUntil(uint32_t time)
{
    const auto now = static_cast<uint32_t>(wallNow());
    // Also protects the unsigned subtraction below, which would wrap for a time in the past.
    if (time == 0 || time <= now)
        return 0;
    // Wide arithmetic: a 32-bit sum would wrap for times far ahead.
    const uint64_t days = (uint64_t(time) - now + 86399) / 86400;
    // Without the cap, 256 days would become 0 in the cast. As for the rounding, one second ahead
    // gives 1 day, 86400 seconds still 1, and 86401 give 2.
    return static_cast<uint8_t>(std::min<uint64_t>(days, 255));
}

void setWallClock(std::function<int64_t()> clock)
{
    std::lock_guard lock(g_wallClockMutex);
    g_wallClock = std::move(clock);
}

uint32_t difficultyLevel(uint8_t byte)
{
    // The cast matters for 255, which wraps to 0 and is then raised to 1; without it 256 would be
    // clamped to 4.
    const auto next = static_cast<uint8_t>(byte + 1);
    return std::clamp<uint32_t>(next, 1, 4);
}

} // namespace taskboard

namespace gameevents {

namespace {

uint32_t flag(bool on) { return on ? 1 : 0; }

} // namespace

ValueTable bountyState(const BountyTaskBoard& board)
{
    // The daily flag is inverted: a board value of 0 is sent as 1, anything else as 0.
    return {{"rerollPoints", board.rerollPoints},
            {"claimDaily", flag(board.claimDaily == 0)},
            {"difficulty", taskboard::difficultyLevel(board.difficulty)}};
}

std::vector<ValueTable> bountyTasks(const BountyTaskBoard& board)
{
    std::vector<ValueTable> tasks;
    // States 1 and 2 count as active and 3 as completed; any other state leaves both flags 0.
    // Rarity is held to 2, and rewardReroll is a constant, not a board value.
    for (const BountyTask& t : board.tasks)
        tasks.push_back({{"taskIndex", t.taskIndex},
                         {"raceId", t.raceId},
                         {"currentKills", t.currentKills},
                         {"totalKills", t.totalKills},
                         {"rewardXp", t.rewardXp},
                         {"rewardPoints", t.rewardPoints},
                         {"rewardReroll", 1},
                         {"rarity", std::min<uint32_t>(t.rarity, 2)},
                         {"isActive", flag(t.state == 1 || t.state == 2)},
                         {"isCompleted", flag(t.state == 3)}});
    return tasks;
}

std::vector<ValueTable> bountyTalismanPaths(const BountyTaskBoard& board)
{
    std::vector<ValueTable> paths;
    // The index doubles as the path number, so the order of board.paths decides which value curve
    // and last level apply.
    for (uint8_t i = 0; i < board.paths.size(); ++i) {
        const BountyTalismanPath& p = board.paths[i];
        // A zero cost or the last level means there is no next step, and nextValue is then 0. Path
        // 3 at level 20 with a cost shows 2000 and 2050.
        const bool upgradable = p.level < taskboard::bountyUpgradeMaxLevel(i) && p.upgradeCost != 0;
        paths.push_back({{"currentValue", taskboard::bountyUpgradeValue(p.level, i)},
                         {"nextValue", upgradable ? taskboard::bountyUpgradeValue(p.level + 1, i) : 0u},
                         {"upgradeCost", p.upgradeCost},
                         {"isActiveUpgrade", p.active}});
    }
    return paths;
}

std::vector<ValueTable> bountyPreferredSlots(const BountyTaskBoard& board)
{
    std::vector<ValueTable> slots;
    uint32_t position = 0;
    // Slots are numbered from 1 by their place in the list; the record's own slot value only
    // decides whether the entry is locked.
    for (const BountyPreferredSlot& s : board.preferredSlots)
        slots.push_back({{"slot", ++position},
                         {"locked", flag(s.slot == 0)},
                         {"preferred", s.preferred},
                         {"unwanted", s.unwanted},
                         {"price", 0}});
    return slots;
}

std::vector<uint16_t> bountyRaceIds(const std::vector<RaceType>& races)
{
    std::vector<uint16_t> ids;
    // The range test comes before the cast, which would turn 65536 into 0.
    for (const RaceType& race : races)
        if (!race.boss && race.raceId >= 1 && race.raceId <= 65535)
            ids.push_back(static_cast<uint16_t>(race.raceId));
    // std::unique removes only adjacent duplicates, so the sort has to come first.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

void onBountyTaskData(const BountyTaskBoard& board)
{
    raise("onBountyTaskData", bountyState(board), bountyTasks(board), bountyTalismanPaths(board));
}

void onBountyPreferredData(const BountyTaskBoard& board)
{
    raise("onBountyPreferredData", bountyPreferredSlots(board), int32_t(0), bountyRaceIds(g_things.getRaces()));
}

ValueTable weeklyState(const WeeklyTaskBoard& board, uint32_t playerLevel)
{
    // An empty board reports difficulty 0, a value difficultyLevel never returns, so handlers can
    // tell it from a real one.
    const bool empty = board.anyCreatureTotal == 0 && board.anyCreatureCurrent == 0 && board.killTasks.empty() &&
                       board.deliveryTasks.empty() && board.finished == 0;
    ValueTable state = {{"difficulty", empty ? 0 : taskboard::difficultyLevel(board.difficulty)},
                        {"currentPlayerLevel", playerLevel},
                        {"remainingDays", taskboard::daysUntil(board.endTime)},
                        {"totalTaskSlots", board.extraSlot ? 9u : 6u},
                        {"maxExperience", board.maxExperience},
                        {"maxDeliveryExperience", board.maxDeliveryExperience},
                        {"completedKillTasks", board.completedKillTasks},
                        {"completedDeliveryTasks", board.completedDeliveryTasks},
                        {"pointsEarned", board.pointsEarned},
                        {"soulsealsEarned", board.soulsealsEarned},
                        {"extraSlot", flag(board.extraSlot != 0)}};
    // Not subject to the empty test: even an empty board reports at least 1 here.
    state["unlockedDifficulty"] = taskboard::difficultyLevel(board.unlockedDifficulty);
    state["weeklyProgressFinished"] = board.finished;
    return state;
}

std::vector<ValueTable> weeklyKillTasks(const WeeklyTaskBoard& board)
{
    // A total of 0 never counts as done; otherwise reaching the total does, so 10 of 10 gives
    // state 1.
    const auto task = [](uint32_t raceId, uint32_t total, uint32_t current) {
        return ValueTable{{"raceId", raceId},
                          {"current", current},
                          {"total", total},
                          {"state", flag(total != 0 && current >= total)}};
    };
    std::vector<ValueTable> tasks;
    // The any-creature goal becomes a first row with raceId 0, added when either of its counters
    // is set.
    if (board.anyCreatureTotal != 0 || board.anyCreatureCurrent != 0)
        tasks.push_back(task(0, board.anyCreatureTotal, board.anyCreatureCurrent));
    for (const WeeklyKillTask& t : board.killTasks)
        tasks.push_back(task(t.raceId, t.total, t.current));
    return tasks;
}

std::vector<ValueTable> weeklyDeliveryTasks(const WeeklyTaskBoard& board)
{
    std::vector<ValueTable> tasks;
    // A claimed delivery is done whatever its counters say: claimed with 0 of 5 still gives state
    // 1.
    for (const WeeklyDeliveryTask& t : board.deliveryTasks)
        tasks.push_back({{"slotIndex", t.slotIndex},
                         {"itemId", t.itemId},
                         {"current", t.current},
                         {"total", t.total},
                         {"claimed", t.claimed},
                         {"state", flag(t.claimed != 0 || (t.total != 0 && t.current >= t.total))}});
    return tasks;
}

void onWeeklyTaskData(const WeeklyTaskBoard& board, const ProtocolGame& protocol)
{
    const LocalPlayerPtr& player = protocol.getLocalPlayer();
    // Without a local player the event is still raised, with level 0.
    const uint32_t level = player ? uint32_t(player->getLevel()) : 0;
    raise("onWeeklyTaskData", weeklyState(board, level), weeklyKillTasks(board), weeklyDeliveryTasks(board));
}

std::vector<TextTable> huntingShopOffers(const std::vector<HuntingShopOffer>& offers)
{
    std::vector<TextTable> tables;
    uint32_t id = 0;
    for (const HuntingShopOffer& o : offers) {
        // Kind 4 is the counted offer: its texts are blank, its itemId is 0, its price is repeated
        // as nextCost, and a price of 0 marks it bought. Its purchaseCount is sent less one, so 3
        // becomes "2", while 0 stays "0" instead of wrapping.
        const bool counted = o.kind == 4;
        // For these kinds value is a look type and itemId stays 0; only kind 2 passes its addons
        // on.
        const bool look = o.kind == 1 || o.kind == 2;
        const bool bought = o.state == 4 || (counted && o.price == 0);
        const auto text = [](uint32_t v) { return std::to_string(v); };
        // The id is the offer's place in this list, counted from 0, so it identifies an offer only
        // within the same event.
        tables.push_back({{"id", text(id++)},
                          {"offerType", text(o.kind)},
                          {"title", counted ? "" : o.title},
                          {"description", counted ? "" : o.description},
                          {"price", text(o.price)},
                          {"bought", bought ? "1" : "0"},
                          {"lookType", text(look ? o.value : 0)},
                          {"lookAddons", text(o.kind == 2 ? o.addons : 0)},
                          {"itemId", text(!look && !counted ? o.value : 0)},
                          {"maxPurchases", "0"},
                          {"currentPurchases", text(counted && o.purchaseCount > 0 ? o.purchaseCount - 1 : 0)},
                          {"nextCost", text(counted ? o.price : 0)}});
    }
    return tables;
}

void onTaskHuntingShopData(const std::vector<HuntingShopOffer>& offers)
{
    raise("onTaskHuntingShopData", huntingShopOffers(offers));
}

} // namespace gameevents
