#pragma once
// The g_game events of the cooldowns, the forge history, the exiva options,
// the quest, kill and cyclopedia trackers, channel events, item information
// and the store's offer descriptions. Floor changes raise onTeleport
// (events/store.h).
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "world/declarations.h"

class Outfit;
struct ForgeHistoryEntry;

namespace gameevents {

// (value from client 1410, else 0; the entry's first value; three texts).
using QuestTrackerEntry = std::tuple<uint16_t, uint16_t, std::string, std::string, std::string>;
using CyclopediaTrackerEntry = std::tuple<uint16_t, uint32_t, uint16_t, uint16_t, uint16_t, uint8_t>;
using ItemInfoEntry = std::tuple<ItemPtr, std::string>;

void onSpellCooldown(uint16_t spell, uint32_t time);
void onSpellGroupCooldown(uint8_t group, uint32_t time);
void onBrowseForgeHistory(uint16_t first, uint16_t second, uint8_t count,
                          const std::vector<ForgeHistoryEntry>& entries);
void onReceiveExivaOptions(bool flag1, bool flag2, bool flag3, bool flag4, bool flag5, bool flag6,
                           const std::vector<std::string>& list1, const std::vector<std::string>& list2,
                           const std::vector<std::string>& list3, const std::vector<std::string>& list4);
void onQuestTracker(uint8_t value, const std::vector<QuestTrackerEntry>& entries);
void onUpdateQuestTracker(uint16_t first, uint16_t second, const std::string& text1, const std::string& text2,
                          const std::string& text3);
void onKillTracker(const std::string& name, const Outfit& outfit, const std::vector<ItemPtr>& items);
void onParseCyclopediaTracker(uint8_t value, const std::vector<CyclopediaTrackerEntry>& entries);
void onChannelEvent(uint16_t channel, const std::string& text, uint8_t type);
void onItemInfo(const std::vector<ItemInfoEntry>& entries);
void onParseStoreOfferDescriptions(uint32_t offer, const std::string& text);

} // namespace gameevents
