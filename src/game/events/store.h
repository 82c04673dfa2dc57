#pragma once
// The g_game events of the store, the NPC chat window, teleports, the world
// light and the forge.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "base/core/light.h"
#include "base/core/position.h"
#include "world/declarations.h"

struct NpcChatWindowData;
struct StoreCategory;
struct StoreProducts;
struct ForgeResult;
struct ForgeConfig;
struct ForgeOpenData;

namespace gameevents {

// One line of the store history, in message order.
using StoreHistoryEntry = std::tuple<uint32_t, uint8_t, int32_t, uint8_t, std::string>;

void onStoreInit(const std::string& text, uint16_t value);
void onNpcChatWindow(const NpcChatWindowData& window);
void onNpcChatWindowClose();
// Handlers get each top-level category followed by copies of its direct
// children; deeper categories are left out.
void onParseStoreGetCategories(const std::vector<StoreCategory>& categories);
void onParseStoreGetCoin(uint32_t first, uint32_t second);
void onParseStoreGetPurchaseStatus(const std::string& text);
void onParseStoreGetHistory(uint32_t first, uint32_t second, const std::vector<StoreHistoryEntry>& entries);
// Raised as onParseStoreCreateHome for the page named exactly "Home" from
// client 1291, else as onParseStoreCreateProducts.
void onParseStoreCreateProducts(const StoreProducts& products);
void onParseStoreError(const std::string& text, uint8_t type);
void onTeleport(const LocalPlayerPtr& player, const Position& position, const Position& oldPosition);
// Raises nothing when the light did not change.
void onWorldLightChange(const Light& light, const Light& previous);
void forgeResultData(const ForgeResult& result);
void forgeData(const ForgeConfig& config);
void onOpenForge(const ForgeOpenData& data);

// The categories in the order the handlers receive them.
std::vector<StoreCategory> flattenStoreCategories(const std::vector<StoreCategory>& categories);

} // namespace gameevents
