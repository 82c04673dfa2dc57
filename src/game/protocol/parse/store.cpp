// The store and coin balance messages. The store's only native state is the
// local player's coin balances; everything else is read whole into its record
// and raised, so a short body throws before anything is raised. Lists grow as
// they are read, never sized from a wire count.
#include <algorithm>
#include <array>

#include "game/game.h"
#include "game/events/store.h"
#include "game/protocol/protocolgame.h"
#include "game/records/store.h"
#include "net/inputmessage.h"
#include "world/creatures/localplayer.h"

namespace {
// Turns the store's replies into records and hands them to the game events, except for the coin
// balances, which go straight onto the local player. Offer pages split by client version: the
// newer layout builds home or product offers from small helper readers, while the older one reads
// its offers in a single loop. Both fill the same record, so the event does not depend on the
// version. A message has one read position, so fields that are dropped still have to be read, at
// their width and in their place.
constexpr uint8_t FeatureStoreCategoryState = 74;
constexpr uint8_t FeatureTournamentCoins = 92;
// The resource balances the coin message fills.
constexpr uint8_t CoinResources[] = {90, 91, 92, 93};

// The newer store layout: home page, banners and sub-offers.
bool newerStore() { return g_game.getClientVersion() >= 1291; }

// The count is a plain value, so a caller can read it from the message inside the call: it is
// evaluated before the first string is taken. A count of 0 reads nothing and gives an empty list.
std::vector<std::string> strings(const Protocol::InputMessagePtr& msg, uint32_t count)
{
    std::vector<std::string> list;
    for (; count > 0; --count)
        list.push_back(msg->getString());
    return list;
}

StoreHomeOffer homeOffer(const Protocol::InputMessagePtr& msg)
{
    StoreHomeOffer offer;
    offer.name = msg->getString();
    offer.unknownByte = msg->getU8();
    offer.id = msg->getU32();
    offer.unknownU16 = msg->getU16();
    offer.price = msg->getU32();
    offer.coinType = msg->getU8();
    // Only a flag of 1 brings the reason block: one dropped byte, then a 16-bit index from version
    // 1300 or a dropped string before it. At 1300 a flag of 1 is therefore followed by 1 + 2 = 3
    // more bytes, and any other flag by none.
    if (msg->getU8() == 1) {
        msg->getU8();
        if (g_game.getClientVersion() >= 1300)
            offer.disabledReasonIndex = msg->getU16();
        else
            msg->getString();
    }
    offer.unknownByte2 = msg->getU8();
    offer.type = msg->getU8();
    // The type decides which display fields follow, so each case must take exactly its own bytes;
    // type 2, for example, takes 2 + 4 = 6. A type outside 0 to 3 takes none, and reading goes on
    // at tryOnType.
    switch (offer.type) {
    case 0: offer.icon = msg->getString(); break;
    case 1: offer.mountClientId = msg->getU16(); break;
    case 3: offer.itemType = msg->getU16(); break;
    case 2:
        offer.sexId = msg->getU16();
        offer.lookHead = msg->getU8();
        offer.lookBody = msg->getU8();
        offer.lookLegs = msg->getU8();
        offer.lookFeet = msg->getU8();
        break;
    default: break;
    }
    offer.tryOnType = msg->getU8();
    offer.collection = msg->getU16();
    offer.popularityScore = msg->getU16();
    offer.stateNewUntil = msg->getU32();
    offer.userConfiguration = msg->getU8();
    offer.productsCapacity = msg->getU16();
    return offer;
}

// One priced variant of a product offer. Two parts are optional, the reasons of a disabled one and
// the extra prices of state 2, so the length differs from one sub-offer to the next.
StoreSubOffer subOffer(const Protocol::InputMessagePtr& msg)
{
    StoreSubOffer sub;
    sub.id = msg->getU32();
    sub.count = msg->getU16();
    sub.price = msg->getU32();
    sub.coinType = msg->getU8();
    sub.disabled = msg->getU8() == 1;
    if (sub.disabled) {
        // The reasons are a counted list, but the record holds a single id: with reasons 5, 9 and
        // 12 it ends up as 12. Before version 1300 they are strings, read only to get past them.
        for (uint8_t k = msg->getU8(); k > 0; --k) {
            if (g_game.getClientVersion() >= 1300)
                sub.reasonIdDisable = msg->getU16(); // the last one stays
            else
                msg->getString();
        }
    }
    sub.state = msg->getU8();
    // Only state 2 carries these eight bytes. For other states both fields keep the value they had
    // when the record was created.
    if (sub.state == 2) {
        sub.validUntil = msg->getU32();
        sub.basePrice = msg->getU32();
    }
    return sub;
}

// Shared by offer types 2 and 4, whose four colour bytes have the same order. It must be called
// after the outfit ids are read, since the colours follow them.
void outfitColours(const Protocol::InputMessagePtr& msg, StoreOffer& offer)
{
    offer.outfitHead = msg->getU8();
    offer.outfitBody = msg->getU8();
    offer.outfitLegs = msg->getU8();
    offer.outfitFeet = msg->getU8();
}

StoreOffer productOffer(const Protocol::InputMessagePtr& msg)
{
    StoreOffer offer;
    offer.name = msg->getString();
    // The sub-offers stand between the name and the type, so the whole list has to be read before
    // the type can be known.
    for (uint8_t n = msg->getU8(); n > 0; --n)
        offer.subOffers.push_back(subOffer(msg));
    offer.type = msg->getU8();
    switch (offer.type) {
    case 0: offer.icon = msg->getString(); break;
    case 1: offer.mountId = msg->getU16(); break;
    case 2:
        offer.outfitId = msg->getU16();
        outfitColours(msg, offer);
        break;
    case 3: offer.itemId = msg->getU16(); break;
    // Type 4 has two outfit ids with one set of colours for both, where type 2 has a single id.
    case 4:
        offer.sex = msg->getU8();
        offer.maleOutfitId = msg->getU16();
        offer.femaleOutfitId = msg->getU16();
        outfitColours(msg, offer);
        break;
    default: break;
    }
    offer.tryOnType = msg->getU8();
    // The bound is strict: version 1310 itself still sends a string here, which is dropped, and
    // the 16-bit collection starts above it. The reason list in newerOffers already starts at
    // 1310, so the two checks cannot share one condition.
    if (g_game.getClientVersion() > 1310)
        offer.collection = msg->getU16();
    else
        msg->getString();
    offer.popularityScore = msg->getU16();
    offer.stateNewUntil = msg->getU32();
    offer.configurable = msg->getU8() == 1;
    offer.productsCapacity = msg->getU16();
    // The capacity is also the number of entries that follow. A copy is counted down so that the
    // record keeps the full value; the entries themselves are read and dropped. A home offer ends
    // at its capacity and has no such entries.
    for (uint16_t n = offer.productsCapacity; n > 0; --n) {
        msg->getString();
        msg->getU8();
        msg->getU16();
    }
    return offer;
}

StoreProducts newerOffers(const Protocol::InputMessagePtr& msg)
{
    StoreProducts page;
    page.categoryName = msg->getString();
    page.redirectId = msg->getU32();
    msg->getU8();
    page.menuFilter = strings(msg, msg->getU8());
    // A skip past the end is a short message, the position kept in the body.
    const uint16_t skip = msg->getU16();
    const uint32_t unread = msg->getUnreadSize();
    // The skip is clamped to what is left. With a skip of 10 and 6 bytes unread, 6 are skipped and
    // the read after it then runs past the end, which throws.
    msg->skipBytes(std::min<uint32_t>(skip, unread));
    if (skip > unread)
        msg->getU8();
    if (g_game.getClientVersion() >= 1310)
        page.disableReasons = strings(msg, msg->getU16());
    // One count serves both kinds of page, so it is read before the category name decides how the
    // entries are laid out.
    const uint16_t count = msg->getU16();
    // The name from the wire selects the layout. The home page has its own offer record, then
    // banners and their delay, and returns early because nothing of the product part belongs to
    // it.
    if (page.categoryName == "Home") {
        for (uint16_t i = 0; i < count; ++i)
            page.homeOffers.push_back(homeOffer(msg));
        for (uint8_t n = msg->getU8(); n > 0; --n) {
            StoreBanner& banner = page.banners.emplace_back();
            banner.image = msg->getString();
            banner.bannerType = msg->getU8();
            banner.offerId = msg->getU32();
            banner.unknownByte1 = msg->getU8();
            banner.unknownByte2 = msg->getU8();
        }
        page.bannerDelay = msg->getU8();
        return page;
    }
    for (uint16_t i = 0; i < count; ++i)
        page.offers.push_back(productOffer(msg));
    // Only a search page ends with this byte; reading it for another category would run past that
    // page's last field.
    if (page.categoryName == "Search")
        page.tooManyResults = msg->getU8() == 1;
    return page;
}

StoreProducts olderOffers(const Protocol::InputMessagePtr& msg)
{
    StoreProducts page;
    page.categoryName = msg->getString();
    // The same feature guards two separate fields below, the state dates and the disable reason.
    const bool stateFields = g_game.getFeature(FeatureStoreCategoryState);
    for (uint16_t n = msg->getU16(); n > 0; --n) {
        StoreOffer& offer = page.offers.emplace_back();
        offer.id = msg->getU32();
        offer.name = msg->getString();
        offer.description = msg->getString();
        offer.price = msg->getU32();
        offer.state = msg->getU8();
        // All three conditions must hold before the eight bytes are there. An offer in state 2
        // without the feature, or below 1097, goes straight on to the disabled flag.
        if (offer.state == 2 && stateFields && g_game.getClientVersion() >= 1097) {
            offer.stateNewUntil = msg->getU32();
            offer.basePrice = msg->getU32();
        }
        offer.disabled = msg->getU8() == 1;
        // The flag byte is present either way, but the reason text follows it only with the
        // feature on.
        if (stateFields && offer.disabled)
            offer.reasonIdDisable = msg->getString();
        for (uint8_t i = msg->getU8(); i > 0; --i)
            offer.icon = msg->getString(); // the last one stays
        for (uint16_t s = msg->getU16(); s > 0; --s) {
            StoreSubOffer& sub = offer.subOffers.emplace_back();
            sub.name = msg->getString();
            sub.description = msg->getString();
            // A sub-offer keeps its whole icon list, unlike the offer above it, which keeps one.
            sub.icons = strings(msg, msg->getU8());
            sub.parent = msg->getString();
        }
    }
    return page;
}
} // namespace

// Handles the coin message and also the block that opens the category list of versions up to 1100.
// A leading 0 means that no balances follow.
void ProtocolGame::parseCoinBalance(const InputMessagePtr& msg)
{
    if (msg->getU8() == 0)
        return;
    // Read whole before any is stored: a short body changes no balance.
    std::array<bool, 4> present{true, true, g_game.getClientVersion() >= 1281,
                                g_game.getFeature(FeatureTournamentCoins)};
    std::array<uint32_t, 4> balances{};
    // The first two balances are always sent, the others only when their condition holds. At
    // version 1290 without the tournament feature, three values or 12 bytes are read, and
    // resources 90, 91 and 92 are set.
    for (size_t i = 0; i < balances.size(); ++i)
        if (present[i])
            balances[i] = msg->getU32();
    // Checked after the reading, not before, so that parseStoreCategories finds the message at its
    // category count even without a local player.
    if (!m_localPlayer)
        return;
    // One index ties together the presence flags, the values and CoinResources, so the three must
    // keep the same order and length. An absent balance is left as it was, not set to 0.
    for (size_t i = 0; i < balances.size(); ++i)
        if (present[i])
            m_localPlayer->setResourceBalance(CoinResources[i], balances[i]);
}

void ProtocolGame::parseStoreError(const InputMessagePtr& msg)
{
    // Read in its own statement because C++ does not fix the order in which call arguments are
    // evaluated, and the type stands before the text.
    const uint8_t type = msg->getU8();
    gameevents::onParseStoreError(msg->getString(), type);
}

void ProtocolGame::parseStoreCoinBalance(const InputMessagePtr& msg)
{
    // The older layout has a single byte here, which is dropped, and no event is raised. Those
    // clients get the coin event from parseStoreCompletePurchase.
    if (!newerStore()) {
        msg->getU8();
        return;
    }
    if (msg->getU8() == 0)
        return;
    msg->getU8();
    msg->getU8();
    const uint32_t first = msg->getU32();
    const uint32_t second = msg->getU32();
    // Only the first two values reach the event. This one, and a fourth with the tournament
    // feature, are read past.
    msg->getU32();
    if (g_game.getFeature(FeatureTournamentCoins))
        msg->getU32();
    gameevents::onParseStoreGetCoin(first, second);
}

void ProtocolGame::parseStoreCategories(const InputMessagePtr& msg)
{
    // Up to version 1100 the message starts with the balance block. It is stored on the player at
    // this point, before the categories are read.
    if (g_game.getClientVersion() <= 1100)
        parseCoinBalance(msg);
    std::vector<StoreCategory> categories;
    const bool withState = g_game.getFeature(FeatureStoreCategoryState);
    for (uint16_t n = msg->getU16(); n > 0; --n) {
        StoreCategory& category = categories.emplace_back();
        category.name = msg->getString();
        if (g_game.getClientVersion() <= 1290)
            msg->getString();
        if (withState)
            category.state = msg->getU8();
        category.icons = strings(msg, msg->getU8());
        category.parent = msg->getString();
    }
    if (g_game.getClientVersion() >= 1332) {
        msg->getU8();
        msg->getU8();
    }
    gameevents::onParseStoreGetCategories(categories);
}

void ProtocolGame::parseStoreOffers(const InputMessagePtr& msg)
{
    gameevents::onParseStoreCreateProducts(newerStore() ? newerOffers(msg) : olderOffers(msg));
}

void ProtocolGame::parseStoreTransactionHistory(const InputMessagePtr& msg)
{
    uint32_t first = 0;
    uint32_t second = 0;
    // Before 1097 three other bytes stand here and are dropped, so the event gets 0 for both
    // values.
    if (g_game.getClientVersion() >= 1097) {
        first = msg->getU32();
        second = msg->getU32();
    } else {
        msg->getU16();
        msg->getU8();
    }
    std::vector<gameevents::StoreHistoryEntry> entries;
    for (uint8_t n = msg->getU8(); n > 0; --n) {
        if (!newerStore()) {
            const uint32_t time = msg->getU32();
            const uint8_t type = msg->getU8();
            const uint32_t amount = msg->getU32();
            // The amount is read unsigned and reinterpreted as signed, so 0xFFFFFF9C becomes -100.
            // The older layout has no coin type, so 1 is filled in.
            entries.emplace_back(time, type, int32_t(amount), uint8_t(1), msg->getString());
            continue;
        }
        // The newer entry has a dropped word in front, a coin type after the amount and a dropped
        // byte behind the description.
        msg->getU32();
        const uint32_t time = msg->getU32();
        const uint8_t type = msg->getU8();
        const uint32_t amount = msg->getU32();
        const uint8_t coinType = msg->getU8();
        std::string description = msg->getString();
        msg->getU8();
        entries.emplace_back(time, type, int32_t(amount), coinType, std::move(description));
    }
    gameevents::onParseStoreGetHistory(first, second, entries);
}

void ProtocolGame::parseStoreCompletePurchase(const InputMessagePtr& msg)
{
    msg->getU8();
    const std::string message = msg->getString();
    // The older layout appends both balances to the purchase reply. Their event is raised first,
    // so listeners have the new balances before the purchase status arrives.
    if (!newerStore()) {
        const uint32_t first = msg->getU32();
        const uint32_t second = msg->getU32();
        gameevents::onParseStoreGetCoin(first, second);
    }
    gameevents::onParseStoreGetPurchaseStatus(message);
}
