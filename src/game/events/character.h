#pragma once
// The g_game events of the cyclopedia's house pages, the party analyser, the
// imbuement tracker, the blessings dialog, the soulseals, quick loot, the
// supply stash and the passive data.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

class ProtocolGame;
struct CyclopediaHousesInfo;
struct CyclopediaHouseAuction;
struct PartyMemberStats;
struct PartyMemberName;
struct ImbuementTrackerItem;
struct BlessDialogData;
struct RaceType;
struct SoulsealEntry;

namespace gameevents {

// (kind, id, second id from client 1332, else 0).
using QuickLootEntry = std::tuple<uint8_t, uint16_t, uint16_t>;

void onCyclopediaHousesInfo(const CyclopediaHousesInfo& info);
void onCyclopediaHouseList(const std::vector<CyclopediaHouseAuction>& houses);
void onCyclopediaHouseAuctionMessage(uint32_t house, uint8_t kind, uint8_t result);
// At most once per second per protocol object: a call sooner than 1000 ms of
// the steady clock after the last raise is dropped. Answers whether it raised.
bool onPartyAnalyzer(ProtocolGame& protocol, uint32_t first, uint32_t second, uint8_t value,
                     const std::vector<PartyMemberStats>& members, const std::vector<PartyMemberName>& names);
void onUpdateImbuementTracker(const std::vector<ImbuementTrackerItem>& items);
void onUpdateBlessDialog(const BlessDialogData& data);
// The soulseal list from the static data's races and the race ids the server
// named (0 ignored).
void onSoulsealsData(const std::vector<uint16_t>& namedRaceIds);
void onQuickLootContainers(bool fallback, const std::vector<QuickLootEntry>& containers);
// Each entry {item id, count}.
void onSupplyStashEnter(const std::vector<std::vector<uint32_t>>& items);
void onPassiveData(uint32_t first, uint32_t second, bool flag);

// Every race that is no boss, has a category and an id of 1 to 65535, in the
// races' order, done when named; then, done, each named id not covered yet.
std::vector<SoulsealEntry> buildSoulseals(const std::vector<RaceType>& races, const std::vector<uint16_t>& namedRaceIds);

} // namespace gameevents
