// The market messages: enter (0xF6, an older form below client 1281), item
// detail (0xF8) and browse (0xF9). From client 1281 an item id may be followed
// by a tier byte, present when the item's classification is not 0; a wrong
// answer shifts every later field, so the classification table follows the
// thing types that are loaded now.
#include <ctime>
#include <unordered_map>

#include "assets/thingtypemanager.h"
#include "game/game.h"
#include "game/events/market.h"
#include "game/protocol/protocolgame.h"
#include "game/records/market.h"
#include "net/inputmessage.h"
#include "world/creatures/localplayer.h"

namespace {
// The two 16-bit request values below share one field with item ids, so a request is either one of
// these codes or the id being browsed.
constexpr uint16_t RequestOwnOffers = 0xFFFE;
constexpr uint16_t RequestOwnHistory = 0xFFFF;
// In the 8-bit form from client 1281, this value means that an item id follows and takes the
// request's place.
constexpr uint8_t RequestByItem = 3;
constexpr int64_t SecondsPerDay = 86400;

int64_t systemSeconds() { return int64_t(std::time(nullptr)); }

// The time source of the statistics; setMarketClock can replace it, and passing null there brings
// back the system clock.
ProtocolGame::WallClock g_marketClock = systemSeconds;

bool tiered() { return g_game.getClientVersion() >= 1281; }

// The classifications of the item ids that marketable types name, their own
// and their trade-as ids. Built on first use and again after every load of
// the thing types (a flags-only load changes classifications in place).
class MarketClassifications
{
public:
    uint16_t find(uint16_t id)
    {
        // A changed load count marks the table as out of date, so the lookup rebuilds it first. An
        // id that is not in the table counts as classification 0, which means no tier byte.
        if (!m_built || m_loadCount != g_things.getLoadCount())
            rebuild();
        const auto found = m_table.find(id);
        return found == m_table.end() ? 0 : found->second;
    }

private:
    void rebuild()
    {
        m_table.clear();
        for (const ThingTypePtr& type : g_things.findThingTypeByAttr(ThingAttrMarket, ThingCategoryItem)) {
            const uint16_t classification = type->getClassification();
            if (classification == 0)
                continue;
            m_table[type->getId()] = classification;
            // A trade-as id gets the classification of the type that names it, because messages
            // may use that id. If several types write the same id, the last one visited wins.
            if (const uint16_t tradeAs = type->getMarketData().tradeAs; tradeAs != 0)
                m_table[tradeAs] = classification;
        }
        // Recorded after the table is filled, so it names the load that the entries came from.
        m_loadCount = g_things.getLoadCount();
        m_built = true;
    }

    std::unordered_map<uint16_t, uint16_t> m_table;
    uint32_t m_loadCount = 0;
    bool m_built = false;
};

MarketClassifications& classifications()
{
    static MarketClassifications table;
    return table;
}

// The market's wide values: 64 bits from client 1281.
uint64_t wideValue(const Protocol::InputMessagePtr& msg) { return tiered() ? msg->getU64() : msg->getU32(); }

// How many description attributes the server sends at the client version.
int descriptionCount()
{
    // Tested from the newest version down, so the first match decides. getMarketDescriptions uses
    // the result as the highest attribute number it reads, with 23 exempt from that limit.
    const uint16_t client = g_game.getClientVersion();
    if (client >= 1510)
        return 26;
    if (client >= 1500)
        return 25;
    if (client >= 1282)
        return 23;
    if (client >= 1270)
        return 22;
    if (client >= 1100)
        return 17;
    return 15;
}

// A second filter beside the count. At client 1100 the count is 17, but attribute 16 needs client
// 1281, so 1 to 15 and 17 are read.
bool descriptionSupported(int attribute)
{
    if (attribute <= 15 || attribute == 17)
        return true;
    if (attribute == 26)
        return g_game.getClientVersion() >= 1510;
    return g_game.getClientVersion() >= 1281;
}

// The start of yesterday in seconds of the wall clock, the same for every
// entry of one message.
uint64_t statisticsTime()
{
    const int64_t now = g_marketClock();
    // The integer division cuts to the start of the current day in UTC, then one day is taken off:
    // 200000 becomes 172800 and then 86400.
    return uint64_t(now / SecondsPerDay * SecondsPerDay - SecondsPerDay);
}
} // namespace

void ProtocolGame::setMarketClock(WallClock clock) { g_marketClock = clock ? clock : systemSeconds; }

// Asks the item's own type first and turns to the market table when that type is absent or has
// classification 0, which covers ids known just as the trade-as id of another item. The result
// decides whether a tier byte is read.
uint16_t ProtocolGame::getMarketItemClassification(uint16_t itemId)
{
    const std::vector<ThingTypePtr>& types = g_things.getThingTypes(ThingCategoryItem);
    if (itemId != 0 && itemId < types.size() && types[itemId]) {
        if (const uint16_t own = types[itemId]->getClassification(); own != 0)
            return own;
    }
    return classifications().find(itemId);
}

// Must be called right after the item id is read, since the tier byte, if present, comes next. A
// return of 0 without reading means that the message has no such byte here.
uint8_t ProtocolGame::getMarketItemTier(const InputMessagePtr& msg, uint16_t itemId)
{
    if (!tiered() || getMarketItemClassification(itemId) == 0)
        return 0;
    return msg->getU8();
}

// Reads one offer, whose layout depends on the request. The codes 1, 2, 0xFFFE and 0xFFFF cover
// several items, so the offer names its own item and has no player name. For other values the
// request is itself the item id and a player name ends the offer.
MarketOffer ProtocolGame::getMarketOffer(const InputMessagePtr& msg, uint8_t listNumber, uint16_t request)
{
    MarketOffer offer;
    offer.listNumber = listNumber;
    offer.browseValue = request;
    offer.timestamp = msg->getU32();
    offer.counter = msg->getU16();
    if (request == 1 || request == 2 || request == RequestOwnOffers || request == RequestOwnHistory) {
        offer.itemId = msg->getU16();
        offer.tier = getMarketItemTier(msg, offer.itemId);
    } else {
        offer.itemId = request;
    }
    offer.amount = msg->getU16();
    offer.price = wideValue(msg);
    // The history requests alone carry a state byte, after the price.
    if (request == RequestOwnHistory || request == 1)
        offer.state = msg->getU8();
    if (request != RequestOwnHistory && request != 1 && request != RequestOwnOffers && request != 2)
        offer.playerName = msg->getString();
    return offer;
}

std::unordered_map<int, std::string> ProtocolGame::getMarketDescriptions(const InputMessagePtr& msg)
{
    // The order on the wire, not the numeric one: attribute 23 comes after 24, 25 and 26.
    static constexpr int Order[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                    14, 15, 16, 17, 18, 19, 20, 21, 22, 24, 25, 26, 23};
    const int count = descriptionCount();
    std::unordered_map<int, std::string> texts;
    for (const int attribute : Order) {
        if ((attribute > count && attribute != 23) || !descriptionSupported(attribute))
            continue;
        // An empty text is a zero length with no characters. Its two bytes are consumed and no
        // entry is made, so a missing key means that the server sent nothing for the attribute.
        if (msg->peekU16() == 0) {
            msg->getU16();
            continue;
        }
        std::string text = msg->getString();
        texts.emplace(attribute, std::move(text));
    }
    return texts;
}

std::vector<gameevents::MarketStatistics> ProtocolGame::getMarketStatistics(const InputMessagePtr& msg,
                                                                             uint8_t listNumber, uint64_t time)
{
    std::vector<gameevents::MarketStatistics> entries;
    // A count of 0 gives an empty list. The entries share the time passed in, as the message holds
    // none of its own.
    for (uint8_t n = msg->getU8(); n > 0; --n) {
        const uint32_t count = msg->getU32();
        const uint64_t first = wideValue(msg);
        const uint64_t second = wideValue(msg);
        const uint64_t third = wideValue(msg);
        entries.push_back({time, listNumber, count, first, second, third});
    }
    return entries;
}

void ProtocolGame::parseMarketEnter(const InputMessagePtr& msg)
{
    const uint8_t first = msg->getU8();
    std::vector<std::vector<uint16_t>> items;
    for (uint16_t n = msg->getU16(); n > 0; --n) {
        const uint16_t id = msg->getU16();
        const uint8_t tier = getMarketItemTier(msg, id);
        // Each row is id, tier and a third value, the tier being 0 when none was sent. Id and tier
        // must be read before this last value.
        items.push_back({id, tier, msg->getU16()});
    }
    gameevents::onMarketEnter(items, first);
}

void ProtocolGame::parseMarketEnterOld(const InputMessagePtr& msg)
{
    const uint64_t value = g_game.getClientVersion() >= 981 ? msg->getU64() : msg->getU32();
    uint8_t vocation = 0;
    // Below client 950 the message carries the vocation; later it comes from the game's player, or
    // stays 0 if there is none.
    if (g_game.getClientVersion() < 950)
        vocation = msg->getU8();
    else if (const LocalPlayerPtr& player = g_game.getLocalPlayer())
        vocation = player->getVocation();
    const uint8_t depotItems = msg->getU8();
    std::vector<std::vector<uint16_t>> items;
    for (uint16_t n = msg->getU16(); n > 0; --n) {
        const uint16_t id = msg->getU16();
        items.push_back({id, msg->getU16()});
    }
    gameevents::onMarketEnter(items, depotItems, value, vocation);
}

void ProtocolGame::parseMarketDetail(const InputMessagePtr& msg)
{
    const uint16_t itemId = msg->getU16();
    const uint8_t tier = getMarketItemTier(msg, itemId);
    const std::unordered_map<int, std::string> texts = getMarketDescriptions(msg);
    // Taken once for both lists, so purchases and sales cannot fall on different days when
    // midnight passes during parsing.
    const uint64_t time = statisticsTime();
    const auto purchases = getMarketStatistics(msg, 0, time);
    const auto sales = getMarketStatistics(msg, 1, time);
    gameevents::onMarketDetail(itemId, texts, purchases, sales, tier);
}

void ProtocolGame::parseMarketBrowse(const InputMessagePtr& msg)
{
    uint16_t request = 0;
    if (!tiered()) {
        request = msg->getU16();
    } else {
        request = msg->getU8();
        if (request == RequestByItem) {
            request = msg->getU16();
            // The call stays even though its result is dropped: without it a tier byte would be
            // read as part of the first offer count.
            getMarketItemTier(msg, request); // consumed, not used
        }
    }
    // Each offer is raised as soon as it is read; a short body keeps those.
    std::vector<MarketOffer> offers;
    // List 0 comes first, then list 1, each with its own 32-bit count. Empty lists still end in
    // onMarketBrowse with no offers.
    for (uint8_t list = 0; list < 2; ++list) {
        for (uint32_t n = msg->getU32(); n > 0; --n) {
            offers.push_back(getMarketOffer(msg, list, request));
            gameevents::onMarketReadOffer(offers.back());
        }
    }
    gameevents::onMarketBrowse(offers);
}
