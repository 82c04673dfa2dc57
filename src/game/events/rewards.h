/*
 * Declares free functions that take the values of one event each as typed arguments, with tuples
 * for the rows of list-shaped data. No state is declared here, so a call has to carry everything
 * its event needs. Tuple fields are known by position alone and many neighbouring parameters share
 * a type, so a changed order can compile and still hand over the wrong values.
 */
#pragma once
// The g_game events of the character trackers, the cyclopedia's store
// summary, the daily rewards and the prey slots.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "world/declarations.h"

// Forward declarations are enough because both types appear below only behind references, even as
// the element of a vector. Code that builds or reads such a value must include the full
// definition.
class Outfit;
struct DailyRewardData;

namespace gameevents {

using StoreSummaryPair = std::tuple<std::string, uint8_t>;
using StoreSummaryTriple = std::tuple<uint16_t, std::string, uint8_t>;
using RewardHistoryEntry = std::tuple<uint32_t, bool, std::string, uint16_t>;

void onRestingAreaState(uint8_t first, uint8_t second, const std::string& text);
void onImpactTracker(uint8_t kind, uint32_t value, uint8_t extra, const std::string& text);
void onSupplyTracker(uint16_t itemId);
void onLootStats(const ItemPtr& item, const std::string& name);
// Bytes and flags alternate here and convert into each other silently, so check a call argument by
// argument.
void onParseCyclopediaStoreSummary(uint32_t first, uint32_t second, const std::vector<StoreSummaryPair>& pairs,
                                   uint8_t byte1, uint8_t byte2, bool flag1, uint8_t byte3, bool flag2,
                                   uint8_t byte4, const std::vector<uint16_t>& values,
                                   const std::vector<StoreSummaryTriple>& triples);
void onDailyRewardCollectionState(uint8_t state);
void onOpenRewardWall(uint8_t first, uint32_t second, uint8_t third, uint8_t layout, const std::string& text,
                      uint16_t value1, uint32_t value2, uint16_t last);
void onDailyReward(const DailyRewardData& data);
void onRewardHistory(const std::vector<RewardHistoryEntry>& entries);
void onPreyFreeRerolls(uint8_t slot, uint16_t value);
void onPreyTimeLeft(uint8_t slot, uint16_t value);

// Every prey-slot event ends with the message's tail: the value (16 bits
// widened before client 1150) and the byte (0 before 1150).
void onPreyLocked(uint8_t slot, uint8_t value, uint32_t tailValue, uint8_t tailByte);
void onPreyInactive(uint8_t slot, uint32_t tailValue, uint8_t tailByte);
// Ten arguments, the ninth always 0.
void onPreyActive(uint8_t slot, const std::string& name, const Outfit& outfit, uint8_t value1, uint16_t value2,
                  uint8_t value3, uint16_t value4, uint32_t tailValue, uint8_t tailByte);
// Names and outfits travel as separate vectors; the signature does not hold them to equal lengths.
void onPreySelection(uint8_t slot, const std::vector<std::string>& names, const std::vector<Outfit>& outfits,
                     uint32_t tailValue, uint8_t tailByte);
void onPreySelectionChangeMonster(uint8_t slot, const std::vector<std::string>& names,
                                  const std::vector<Outfit>& outfits, uint8_t value1, uint16_t value2,
                                  uint8_t value3, uint32_t tailValue, uint8_t tailByte);
void onPreyListSelection(uint8_t slot, const std::vector<uint16_t>& races, uint32_t tailValue, uint8_t tailByte);
// Same parameter types as onPreyListSelection, so the compiler cannot catch a mix-up of the two.
void onPreyWildcardSelection(uint8_t slot, const std::vector<uint16_t>& races, uint32_t tailValue,
                             uint8_t tailByte);
// Takes neither a slot nor the tail, so the prices are not tied to one prey slot.
void onPreyRerollPrice(uint32_t price, uint8_t first, uint8_t second);

} // namespace gameevents
