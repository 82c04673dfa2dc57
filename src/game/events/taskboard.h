#pragma once
// The g_game events of the task board: bounty tasks with the talisman and
// the preferred creatures, weekly tasks and the hunting-task shop. Handlers
// get key tables (numbers, or texts for the shop) built from the decoded
// message; and the rules the parser needs to decode it.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class ProtocolGame;
struct RaceType;
struct BountyTaskBoard;
struct WeeklyTaskBoard;
struct HuntingShopOffer;

namespace gameevents {

using ValueTable = std::map<std::string, uint32_t>;
using TextTable = std::map<std::string, std::string>;

void onBountyTaskData(const BountyTaskBoard& board);
// The races come from the static data.
void onBountyPreferredData(const BountyTaskBoard& board);
// The player's level is the protocol's local player's.
void onWeeklyTaskData(const WeeklyTaskBoard& board, const ProtocolGame& protocol);
void onTaskHuntingShopData(const std::vector<HuntingShopOffer>& offers);

// The tables the events carry.
ValueTable bountyState(const BountyTaskBoard& board);
std::vector<ValueTable> bountyTasks(const BountyTaskBoard& board);
std::vector<ValueTable> bountyTalismanPaths(const BountyTaskBoard& board);
std::vector<ValueTable> bountyPreferredSlots(const BountyTaskBoard& board);
ValueTable weeklyState(const WeeklyTaskBoard& board, uint32_t playerLevel);
std::vector<ValueTable> weeklyKillTasks(const WeeklyTaskBoard& board);
std::vector<ValueTable> weeklyDeliveryTasks(const WeeklyTaskBoard& board);
std::vector<TextTable> huntingShopOffers(const std::vector<HuntingShopOffer>& offers);
// Races of 1 to 65535 that are no boss, ascending, each once.
std::vector<uint16_t> bountyRaceIds(const std::vector<RaceType>& races);

} // namespace gameevents

namespace taskboard {

// A talisman path's value at a level; paths above 3 have none.
uint16_t bountyUpgradeValue(uint8_t level, uint8_t path);
// The last level of a path.
uint8_t bountyUpgradeMaxLevel(uint8_t path);
// Whole days, rounded up, from now until a Unix time: 0 for 0 or a time not
// after now, at most 255.
uint8_t daysUntil(uint32_t time);
// Where daysUntil reads the current Unix time; empty restores the system's.
void setWallClock(std::function<int64_t()> clock);
// A difficulty byte plus 1 in 8 bits, held to 1..4.
uint32_t difficultyLevel(uint8_t byte);

} // namespace taskboard
