/*
 * Sends the market requests: leaving, browsing, and creating, cancelling or accepting offers.
 * Whether a tier byte is written depends on the item's type data through hasTier, so the same
 * method can produce messages of different length.
 */
#include "assets/thingtype.h"
#include "assets/thingtypemanager.h"
#include "game/game.h"
#include "game/protocol/protocolgame.h"
#include "net/outputmessage.h"

namespace {
constexpr uint8_t BrowseTypeItem = 3;

// Only items sorted into classes carry a tier.
bool hasTier(uint16_t itemId)
{
    // A missing or null type counts as having no tier, so an unknown id gives a message without
    // the tier byte.
    const ThingTypePtr& type = g_things.getThingType(itemId, ThingCategoryItem);
    return type && !type->isNull() && type->getClassification() > 0;
}
} // namespace

void ProtocolGame::sendMarketLeave() { sendOpcode(0xF4); }

void ProtocolGame::sendMarketBrowse(uint8_t browseType, uint16_t itemId, uint8_t tier)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xF5);
    // Below version 1251 the item id is the whole body, and browseType and tier are ignored.
    if (g_game.getClientVersion() < 1251) {
        msg->addU16(itemId);
    } else {
        msg->addU8(browseType);
        // Item id 0 is left out entirely instead of being written as two zero bytes.
        if (itemId != 0)
            msg->addU16(itemId);
        if (browseType == BrowseTypeItem && hasTier(itemId))
            msg->addU8(tier);
    }
    send(msg);
}

void ProtocolGame::sendMarketCreateOffer(uint8_t type, uint16_t itemId, uint8_t tier, uint16_t amount,
                                         uint64_t price, bool anonymous)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xF6);
    msg->addU8(type);
    msg->addU16(itemId);
    // The tier sits between item id and amount, so writing it for an item without a class would
    // shift the fields after it.
    if (hasTier(itemId))
        msg->addU8(tier);
    msg->addU16(amount);
    msg->addU64(price);
    msg->addU8(anonymous ? 1 : 0);
    send(msg);
}

void ProtocolGame::sendMarketCancelOffer(uint32_t timestamp, uint16_t counter)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xF7);
    msg->addU32(timestamp);
    msg->addU16(counter);
    send(msg);
}

void ProtocolGame::sendMarketAcceptOffer(uint32_t timestamp, uint16_t counter, uint16_t amount)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xF8);
    msg->addU32(timestamp);
    msg->addU16(counter);
    msg->addU16(amount);
    send(msg);
}
