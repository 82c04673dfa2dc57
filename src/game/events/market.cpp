/*
 * Passes imbuing, market, boss cooldown and server error values to Lua without widening them, so a
 * tap reads a uint8_t back as uint8_t, not int. Market offers change shape on the way: a single
 * one is spread over separate arguments, and a list is split into rows of numbers and a list of
 * names.
 */
#include "game/events/market.h"

#include "game/events/raise.h"
#include "game/records/bosstiary.h"
#include "game/records/imbuement.h"
#include "game/records/market.h"
#include "world/things/item.h"

namespace gameevents {

void onOpenImbuementWindow(uint16_t value, uint32_t amount) { raise("onOpenImbuementWindow", value, amount); }

void onImbuementItem(uint16_t itemId, uint8_t tier, uint8_t slotCount,
                     const std::unordered_map<int, ImbuementSlotEntry>& activeSlots,
                     const std::vector<Imbuement>& imbuements, const std::vector<ItemPtr>& items)
{
    raise("onImbuementItem", itemId, tier, slotCount, activeSlots, imbuements, items);
}

void onImbuementScroll(const std::vector<Imbuement>& imbuements, const std::vector<ItemPtr>& items)
{
    raise("onImbuementScroll", imbuements, items);
}

void onCloseImbuementWindow() { raise("onCloseImbuementWindow"); }

void onServerError(uint8_t code, const std::string& text) { raise("onServerError", code, text); }

void onMarketEnter(const std::vector<std::vector<uint16_t>>& items, uint8_t first)
{
    // The two -1 stand where the other overload passes the value and the vocation, so a handler
    // gets four arguments from either form.
    raise("onMarketEnter", items, first, -1, -1);
}

void onMarketEnter(const std::vector<std::vector<uint16_t>>& items, uint8_t depotItems, uint64_t value,
                   uint8_t vocation)
{
    raise("onMarketEnter", items, depotItems, value, vocation);
}

void onMarketDetail(uint16_t itemId, const std::unordered_map<int, std::string>& descriptions,
                    const std::vector<MarketStatistics>& purchases, const std::vector<MarketStatistics>& sales,
                    uint8_t tier)
{
    raise("onMarketDetail", itemId, descriptions, purchases, sales, tier);
}

void onMarketReadOffer(const MarketOffer& o)
{
    // The player name is fifth, which makes the price the sixth argument; in the rows of
    // onMarketBrowse, which have no name, the price is fifth.
    raise("onMarketReadOffer", o.listNumber, o.amount, o.counter, o.itemId, o.playerName, o.price, o.state,
          o.timestamp, o.browseValue, o.tier);
}

void onMarketBrowse(const std::vector<MarketOffer>& offers)
{
    // A row holds only uint64_t, so the names need a list of their own. Both lists grow once per
    // offer, which keeps names[i] with values[i]; no offers raises two empty lists.
    std::vector<std::vector<uint64_t>> values;
    std::vector<std::string> names;
    values.reserve(offers.size());
    names.reserve(offers.size());
    for (const MarketOffer& o : offers) {
        values.push_back({o.listNumber, o.amount, o.counter, o.itemId, o.price, o.state, o.timestamp,
                          o.browseValue, o.tier});
        names.push_back(o.playerName);
    }
    raise("onMarketBrowse", values, names);
}

void onBossCooldown(const std::vector<BossCooldown>& cooldowns) { raise("onBossCooldown", cooldowns); }

} // namespace gameevents
