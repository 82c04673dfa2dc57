/*
 * Forwards cooldown, history, tracker, channel and item values to raise unchanged, each function
 * under an event name equal to its own. Nothing is filtered or remembered, so a repeated call
 * raises the event again and an empty list is still reported.
 */
#include "game/events/trackers.h"

#include "base/core/outfit.h"
#include "game/events/raise.h"
#include "game/records/forge.h"
#include "world/things/item.h"

namespace gameevents {

void onSpellCooldown(uint16_t spell, uint32_t time) { raise("onSpellCooldown", spell, time); }

void onSpellGroupCooldown(uint8_t group, uint32_t time) { raise("onSpellGroupCooldown", group, time); }

void onBrowseForgeHistory(uint16_t first, uint16_t second, uint8_t count,
                          const std::vector<ForgeHistoryEntry>& entries)
{
    // The count is passed as given and is not compared with the number of entries.
    raise("onBrowseForgeHistory", first, second, count, entries);
}

void onReceiveExivaOptions(bool flag1, bool flag2, bool flag3, bool flag4, bool flag5, bool flag6,
                           const std::vector<std::string>& list1, const std::vector<std::string>& list2,
                           const std::vector<std::string>& list3, const std::vector<std::string>& list4)
{
    // Six flags and then four lists of one type: handlers tell them apart only by position, so
    // this order must match the declaration.
    raise("onReceiveExivaOptions", flag1, flag2, flag3, flag4, flag5, flag6, list1, list2, list3, list4);
}

void onQuestTracker(uint8_t value, const std::vector<QuestTrackerEntry>& entries)
{
    raise("onQuestTracker", value, entries);
}

void onUpdateQuestTracker(uint16_t first, uint16_t second, const std::string& text1, const std::string& text2,
                          const std::string& text3)
{
    // Carries a single update as loose values, where onQuestTracker sends a list of tuples.
    raise("onUpdateQuestTracker", first, second, text1, text2, text3);
}

void onKillTracker(const std::string& name, const Outfit& outfit, const std::vector<ItemPtr>& items)
{
    raise("onKillTracker", name, outfit, items);
}

void onParseCyclopediaTracker(uint8_t value, const std::vector<CyclopediaTrackerEntry>& entries)
{
    raise("onParseCyclopediaTracker", value, entries);
}

void onChannelEvent(uint16_t channel, const std::string& text, uint8_t type)
{
    raise("onChannelEvent", channel, text, type);
}

void onItemInfo(const std::vector<ItemInfoEntry>& entries) { raise("onItemInfo", entries); }

void onParseStoreOfferDescriptions(uint32_t offer, const std::string& text)
{
    // The offer number goes first, so that handlers can match the text to its offer.
    raise("onParseStoreOfferDescriptions", offer, text);
}

} // namespace gameevents
