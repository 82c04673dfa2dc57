/*
 * Turns typed calls into named events by handing the arguments to raise, whose string is the name
 * that handlers see. Most of the functions add nothing, but three decide something first: the
 * category list is flattened, a product page picks between two event names, and a light update
 * without a change is dropped. No state is kept between calls.
 */
#include "game/events/store.h"

#include <string_view>
#include <unordered_map>

#include "base/core/gameinfo.h"
#include "game/events/raise.h"
#include "game/records/forge.h"
#include "game/records/store.h"
#include "game/records/trade.h"
#include "world/creatures/localplayer.h"

namespace gameevents {

void onStoreInit(const std::string& text, uint16_t value) { raise("onStoreInit", text, value); }

void onNpcChatWindow(const NpcChatWindowData& window) { raise("onNpcChatWindow", window); }

void onNpcChatWindowClose() { raise("onNpcChatWindowClose"); }

// Takes two passes: the first groups the children by parent name, the second emits each top-level
// entry followed by its group. With A, B (parent A) and C (parent B) the result is A, B; C is
// dropped because B is not top-level, as is a child whose parent name matches nothing.
std::vector<StoreCategory> flattenStoreCategories(const std::vector<StoreCategory>& categories)
{
    // The children of each parent name, in message order: one pass, so a long
    // hostile list costs no more than its length.
    std::unordered_map<std::string_view, std::vector<const StoreCategory*>> children;
    // The map holds views and pointers into categories, which stay valid because the input is
    // neither changed nor outlived.
    for (const StoreCategory& child : categories)
        if (!child.parent.empty())
            children[child.parent].push_back(&child);
    std::vector<StoreCategory> flat;
    for (const StoreCategory& top : categories) {
        if (!top.parent.empty())
            continue;
        StoreCategory entry = top;
        // The list is rebuilt from the parent names alone; whatever the input held there is
        // discarded.
        entry.subCategories.clear();
        if (const auto found = children.find(top.name); found != children.end()) {
            for (const StoreCategory* child : found->second) {
                StoreCategory copy = *child;
                copy.subCategories.clear(); // a child's own list is always empty
                entry.subCategories.push_back(std::move(copy));
            }
        }
        // Copied, not moved, because the loop below still reads entry.subCategories.
        flat.push_back(entry);
        for (const StoreCategory& child : entry.subCategories)
            flat.push_back(child);
    }
    return flat;
}

void onParseStoreGetCategories(const std::vector<StoreCategory>& categories)
{
    raise("onParseStoreGetCategories", flattenStoreCategories(categories));
}

void onParseStoreGetCoin(uint32_t first, uint32_t second) { raise("onParseStoreGetCoin", first, second); }

void onParseStoreGetPurchaseStatus(const std::string& text) { raise("onParseStoreGetPurchaseStatus", text); }

void onParseStoreGetHistory(uint32_t first, uint32_t second, const std::vector<StoreHistoryEntry>& entries)
{
    raise("onParseStoreGetHistory", first, second, entries);
}

void onParseStoreCreateProducts(const StoreProducts& products)
{
    // Both conditions must hold: at version 1290 a "Home" page still goes out under the products
    // name. The payload is the same either way.
    const bool home = gameInfo().getClientVersion() >= 1291 && products.categoryName == "Home";
    raise(home ? "onParseStoreCreateHome" : "onParseStoreCreateProducts", products);
}

void onParseStoreError(const std::string& text, uint8_t type) { raise("onParseStoreError", text, type); }

void onTeleport(const LocalPlayerPtr& player, const Position& position, const Position& oldPosition)
{
    raise("onTeleport", player, position, oldPosition);
}

void onWorldLightChange(const Light& light, const Light& previous)
{
    // Relies on the caller to pass the light that was in force before the update.
    if (light == previous)
        return;
    raise("onWorldLightChange", light, previous);
}

void forgeResultData(const ForgeResult& result) { raise("forgeResultData", result); }

void forgeData(const ForgeConfig& config) { raise("forgeData", config); }

void onOpenForge(const ForgeOpenData& data) { raise("onOpenForge", data); }

} // namespace gameevents
