#pragma once
// The g_game events of the imbuing window, the server error, the market and
// the boss cooldowns.
#include <cstdint>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "world/declarations.h"

struct Imbuement;
struct MarketOffer;
struct BossCooldown;

namespace gameevents {

// An occupied slot: its imbuement and the two values that follow it.
using ImbuementSlotEntry = std::tuple<Imbuement, uint32_t, uint32_t>;
// Market statistics: six numbers per entry.
using MarketStatistics = std::vector<uint64_t>;

void onOpenImbuementWindow(uint16_t value, uint32_t amount);
// The occupied slots keyed by their index from 0.
void onImbuementItem(uint16_t itemId, uint8_t tier, uint8_t slotCount,
                     const std::unordered_map<int, ImbuementSlotEntry>& activeSlots,
                     const std::vector<Imbuement>& imbuements, const std::vector<ItemPtr>& items);
void onImbuementScroll(const std::vector<Imbuement>& imbuements, const std::vector<ItemPtr>& items);
void onCloseImbuementWindow();
void onServerError(uint8_t code, const std::string& text);
// From client 1281: the entries {id, tier, count}, the opening byte, -1, -1.
void onMarketEnter(const std::vector<std::vector<uint16_t>>& items, uint8_t first);
// Older clients: the entries {id, count}, the byte before them, the opening
// value and the vocation.
void onMarketEnter(const std::vector<std::vector<uint16_t>>& items, uint8_t depotItems, uint64_t value,
                   uint8_t vocation);
void onMarketDetail(uint16_t itemId, const std::unordered_map<int, std::string>& descriptions,
                    const std::vector<MarketStatistics>& purchases, const std::vector<MarketStatistics>& sales,
                    uint8_t tier);
void onMarketReadOffer(const MarketOffer& offer);
// All kept offers as nine numbers each, and their player names at the same
// indexes.
void onMarketBrowse(const std::vector<MarketOffer>& offers);
void onBossCooldown(const std::vector<BossCooldown>& cooldowns);

} // namespace gameevents
