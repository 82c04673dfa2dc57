/*
 * Passes resting area, tracker, store summary, daily reward and prey values to Lua in their native
 * types, without state or checks. The prey events start with the slot, except the reroll price,
 * which has none. Those that describe a slot's state end with tailValue and tailByte. Many
 * neighbouring arguments are plain numbers, so a handler depends on their exact order.
 */
#include "game/events/rewards.h"

#include "base/core/outfit.h"
#include "game/events/raise.h"
#include "game/records/dailyreward.h"
#include "world/things/item.h"

namespace gameevents {

void onRestingAreaState(uint8_t first, uint8_t second, const std::string& text)
{
    raise("onRestingAreaState", first, second, text);
}

void onImpactTracker(uint8_t kind, uint32_t value, uint8_t extra, const std::string& text)
{
    raise("onImpactTracker", kind, value, extra, text);
}

void onSupplyTracker(uint16_t itemId) { raise("onSupplyTracker", itemId); }

void onLootStats(const ItemPtr& item, const std::string& name) { raise("onLootStats", item, name); }

// Bytes and flags alternate in the order byte1, byte2, flag1, byte3, flag2, byte4. A bool and a
// uint8_t convert into each other silently, so a slip in a call compiles.
void onParseCyclopediaStoreSummary(uint32_t first, uint32_t second, const std::vector<StoreSummaryPair>& pairs,
                                   uint8_t byte1, uint8_t byte2, bool flag1, uint8_t byte3, bool flag2,
                                   uint8_t byte4, const std::vector<uint16_t>& values,
                                   const std::vector<StoreSummaryTriple>& triples)
{
    raise("onParseCyclopediaStoreSummary", first, second, pairs, byte1, byte2, flag1, byte3, flag2, byte4, values,
          triples);
}

void onDailyRewardCollectionState(uint8_t state) { raise("onDailyRewardCollectionState", state); }

// Every value is passed whatever the layout says, so the argument count stays at eight.
void onOpenRewardWall(uint8_t first, uint32_t second, uint8_t third, uint8_t layout, const std::string& text,
                      uint16_t value1, uint32_t value2, uint16_t last)
{
    raise("onOpenRewardWall", first, second, third, layout, text, value1, value2, last);
}

void onDailyReward(const DailyRewardData& data) { raise("onDailyReward", data); }

void onRewardHistory(const std::vector<RewardHistoryEntry>& entries) { raise("onRewardHistory", entries); }

void onPreyFreeRerolls(uint8_t slot, uint16_t value) { raise("onPreyFreeRerolls", slot, value); }

void onPreyTimeLeft(uint8_t slot, uint16_t value) { raise("onPreyTimeLeft", slot, value); }

void onPreyLocked(uint8_t slot, uint8_t value, uint32_t tailValue, uint8_t tailByte)
{
    raise("onPreyLocked", slot, value, tailValue, tailByte);
}

void onPreyInactive(uint8_t slot, uint32_t tailValue, uint8_t tailByte)
{
    raise("onPreyInactive", slot, tailValue, tailByte);
}

void onPreyActive(uint8_t slot, const std::string& name, const Outfit& outfit, uint8_t value1, uint16_t value2,
                  uint8_t value3, uint16_t value4, uint32_t tailValue, uint8_t tailByte)
{
    // The literal 0 fills the ninth place and has no parameter. Without it tailByte would move
    // from tenth to ninth and reach the handler as the wrong argument.
    raise("onPreyActive", slot, name, outfit, value1, value2, value3, value4, tailValue, 0, tailByte);
}

// Names and outfits go as two separate lists, so the caller has to keep them in step if a handler
// pairs them by index.
void onPreySelection(uint8_t slot, const std::vector<std::string>& names, const std::vector<Outfit>& outfits,
                     uint32_t tailValue, uint8_t tailByte)
{
    raise("onPreySelection", slot, names, outfits, tailValue, tailByte);
}

// Three more values sit before the tail, which puts tailValue seventh here but fourth in
// onPreySelection.
void onPreySelectionChangeMonster(uint8_t slot, const std::vector<std::string>& names,
                                  const std::vector<Outfit>& outfits, uint8_t value1, uint16_t value2,
                                  uint8_t value3, uint32_t tailValue, uint8_t tailByte)
{
    raise("onPreySelectionChangeMonster", slot, names, outfits, value1, value2, value3, tailValue, tailByte);
}

// Gives race ids in place of names and outfits. The arguments match onPreyWildcardSelection, so
// only the event's name tells the two apart.
void onPreyListSelection(uint8_t slot, const std::vector<uint16_t>& races, uint32_t tailValue, uint8_t tailByte)
{
    raise("onPreyListSelection", slot, races, tailValue, tailByte);
}

void onPreyWildcardSelection(uint8_t slot, const std::vector<uint16_t>& races, uint32_t tailValue,
                             uint8_t tailByte)
{
    raise("onPreyWildcardSelection", slot, races, tailValue, tailByte);
}

void onPreyRerollPrice(uint32_t price, uint8_t first, uint8_t second)
{
    raise("onPreyRerollPrice", price, first, second);
}

} // namespace gameevents
