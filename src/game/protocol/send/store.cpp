/*
 * Builds the store messages: opening the store, browsing offers, buying, transaction history and
 * coin transfers. The browsing requests share opcode 0xFB, and the byte after it, 0 to 5, tells
 * them apart and fixes which fields follow. Opening the store and asking for history also depend
 * on what g_game reports about the client, so the same call can give different bodies. Nothing is
 * checked or kept here; each call builds one message and sends it.
 */
#include "game/game.h"
#include "game/protocol/protocolgame.h"
#include "net/outputmessage.h"

namespace {
constexpr uint8_t FeatureStoreServiceType = 75;
}

void ProtocolGame::sendOpenStore(uint8_t serviceType, std::string_view category)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xFA);
    // Without the feature the message is the opcode alone, and both arguments are ignored.
    if (g_game.getFeature(FeatureStoreServiceType)) {
        msg->addU8(serviceType);
        msg->addString(category);
    }
    send(msg);
}

void ProtocolGame::sendRequestStoreHome()
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xFB);
    msg->addU8(0);
    send(msg);
}

void ProtocolGame::sendRequestStorePremiumBoost()
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xFB);
    // The first 1 selects this request among those under 0xFB; the second 1 is a fixed field of
    // its body.
    msg->addU8(1);
    msg->addU8(1);
    send(msg);
}

void ProtocolGame::sendRequestStoreOffers(std::string_view category, std::string_view subCategory, uint8_t sortOrder,
                                          uint8_t serviceType)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xFB);
    msg->addU8(2);
    msg->addString(category);
    msg->addString(subCategory);
    msg->addU8(sortOrder);
    // The sort order comes before the service type in the offer list, offer-by-id and search
    // requests alike. Both are single bytes, so swapping them would compile and send a message of
    // the same length with the wrong meaning.
    msg->addU8(serviceType);
    send(msg);
}

void ProtocolGame::sendRequestUsefulThings(uint8_t offerId)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xFB);
    msg->addU8(3);
    msg->addU8(offerId);
    send(msg);
}

void ProtocolGame::sendRequestStoreOfferById(uint32_t offerId, uint8_t sortOrder, uint8_t serviceType)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xFB);
    msg->addU8(4);
    msg->addU32(offerId);
    msg->addU8(sortOrder);
    msg->addU8(serviceType);
    send(msg);
}

void ProtocolGame::sendRequestStoreSearch(std::string_view searchText, uint8_t sortOrder, uint8_t serviceType)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xFB);
    msg->addU8(5);
    msg->addString(searchText);
    msg->addU8(sortOrder);
    msg->addU8(serviceType);
    send(msg);
}

void ProtocolGame::sendBuyStoreOffer(uint32_t offerId, uint8_t action, std::string_view name, uint8_t type,
                                     std::string_view location)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xFC);
    msg->addU32(offerId);
    msg->addU8(action);
    // The fields build up with the action. Action 1, 2 or 4 adds the name, 3 adds name and type,
    // and 5 adds name, type and location in that order. Action 0 or anything above 5 ends after
    // the action byte.
    if (action >= 1 && action <= 5)
        msg->addString(name);
    if (action == 3 || action == 5)
        msg->addU8(type);
    if (action == 5)
        msg->addString(location);
    send(msg);
}

void ProtocolGame::sendOpenTransactionHistory(uint8_t entriesPerPage)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xFD);
    msg->addU8(entriesPerPage);
    send(msg);
}

void ProtocolGame::sendRequestTransactionHistory(uint32_t page, uint32_t entriesPerPage)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xFE);
    // The two layouts differ in width as well as size: above 1096 a 32-bit page and an 8-bit page
    // size, otherwise a 16-bit page and a 32-bit page size. Callers must keep entriesPerPage
    // within 255 for the first and page within 65535 for the second.
    if (g_game.getClientVersion() > 1096) {
        msg->addU32(page);
        msg->addU8(uint8_t(entriesPerPage));
    } else {
        msg->addU16(uint16_t(page));
        msg->addU32(entriesPerPage);
    }
    send(msg);
}

void ProtocolGame::sendTransferCoins(std::string_view recipient, uint32_t amount)
{
    // The field is 32 bits wide: the whole amount goes out.
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xEF);
    msg->addString(recipient);
    msg->addU32(amount);
    send(msg);
}
