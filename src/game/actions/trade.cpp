// Trading with NPCs and players, the store and the market.
#include "game/game.h"
#include "game/events/gameevents.h"
#include "game/protocol/protocolgame.h"
#include "world/things/item.h"

// Turns trade, store and market calls into protocol messages, each sent only while
// isActionPossible() holds. Calls that take an item or a creature also need it to be non-null, and
// reduce it to ids, counts and positions before sending. No trade or market state is kept here,
// and a refused call ends silently. Leaving the market is the one action that also raises a local
// event.
void Game::inspectNpcTrade(const ItemPtr& item)
{
    if (isActionPossible() && item)
        m_protocol->sendInspectNpcTrade(uint16_t(item->getId()), item->getCount());
}

// The item's own count or subtype goes out as one byte beside the amount; the amount is the
// caller's and is not derived from the item.
void Game::buyItem(const ItemPtr& item, uint16_t amount, bool firstFlag, bool secondFlag)
{
    if (isActionPossible() && item)
        m_protocol->sendBuyItem(uint16_t(item->getId()), uint8_t(item->getCountOrSubType()), amount, firstFlag,
                                secondFlag);
}

void Game::sellItem(const ItemPtr& item, uint16_t amount, bool flag)
{
    // Selling sends the plain subtype, while buying sends the count or subtype, so the two calls
    // do not describe an item in the same way.
    if (isActionPossible() && item)
        m_protocol->sendSellItem(uint16_t(item->getId()), uint8_t(item->getSubType()), amount, flag);
}

void Game::closeNpcTrade()
{
    if (isActionPossible())
        m_protocol->sendCloseNpcTrade();
}

void Game::requestTrade(const ItemPtr& item, const CreaturePtr& creature)
{
    // The item is named by where it lies as well as by id, so it must still have its position when
    // this is called; the partner is named by creature id alone.
    if (isActionPossible() && item && creature)
        m_protocol->sendRequestTrade(item->getPosition(), uint16_t(item->getId()), uint8_t(item->getStackPos()),
                                     creature->getId());
}

void Game::inspectTrade(bool counterOffer, uint8_t index)
{
    if (isActionPossible())
        m_protocol->sendInspectTrade(counterOffer, index);
}

// Only sends the acceptance; nothing here marks the trade as finished or moves an item.
void Game::acceptTrade()
{
    if (isActionPossible())
        m_protocol->sendAcceptTrade();
}

void Game::rejectTrade()
{
    if (isActionPossible())
        m_protocol->sendRejectTrade();
}

void Game::buyStoreOffer(uint32_t offerId, uint8_t productType, const std::string& name, uint8_t type,
                         const std::string& location)
{
    if (isActionPossible())
        m_protocol->sendBuyStoreOffer(offerId, productType, name, type, location);
}

// Takes both the page and the page size as 32-bit values. openTransactionHistory() takes no page,
// and its page size is a single byte.
void Game::requestTransactionHistory(uint32_t page, uint32_t entriesPerPage)
{
    if (isActionPossible())
        m_protocol->sendRequestTransactionHistory(page, entriesPerPage);
}

void Game::requestStoreOffers(const std::string& category, const std::string& subCategory, uint8_t sortOrder,
                              uint8_t serviceType)
{
    if (isActionPossible())
        m_protocol->sendRequestStoreOffers(category, subCategory, sortOrder, serviceType);
}

void Game::sendRequestStoreHome()
{
    if (isActionPossible())
        m_protocol->sendRequestStoreHome();
}

void Game::sendRequestStorePremiumBoost()
{
    if (isActionPossible())
        m_protocol->sendRequestStorePremiumBoost();
}

void Game::sendRequestUsefulThings(uint8_t offerId)
{
    if (isActionPossible())
        m_protocol->sendRequestUsefulThings(offerId);
}

void Game::sendRequestStoreOfferById(uint32_t offerId, uint8_t sortOrder, uint8_t serviceType)
{
    if (isActionPossible())
        m_protocol->sendRequestStoreOfferById(offerId, sortOrder, serviceType);
}

// The search text is not tested, so an empty one is sent as well.
void Game::sendRequestStoreSearch(const std::string& text, uint8_t sortOrder, uint8_t serviceType)
{
    if (isActionPossible())
        m_protocol->sendRequestStoreSearch(text, sortOrder, serviceType);
}

void Game::openStore(uint8_t serviceType, const std::string& category)
{
    if (isActionPossible())
        m_protocol->sendOpenStore(serviceType, category);
}

void Game::transferCoins(const std::string& recipient, uint32_t amount)
{
    // Neither an empty recipient nor an amount of 0 is filtered out here, so a caller wanting such
    // checks has to make them first.
    if (isActionPossible())
        m_protocol->sendTransferCoins(recipient, amount);
}

void Game::openTransactionHistory(uint8_t entriesPerPage)
{
    if (isActionPossible())
        m_protocol->sendOpenTransactionHistory(entriesPerPage);
}

void Game::leaveMarket()
{
    if (!isActionPossible())
        return;
    // The message goes out before the event, so whatever a listener sends in response follows the
    // leave message. If the action is not possible, neither happens, and a listener must not count
    // on the event then.
    m_protocol->sendMarketLeave();
    gameevents::onMarketLeave();
}

void Game::browseMarket(uint8_t browseId, uint16_t itemId, uint8_t tier)
{
    if (isActionPossible())
        m_protocol->sendMarketBrowse(browseId, itemId, tier);
}

void Game::createMarketOffer(uint8_t type, uint16_t itemId, uint8_t tier, uint16_t amount, uint64_t price,
                             uint8_t anonymous)
{
    // Any non-zero byte means anonymous: 1 and 2 both become true.
    if (isActionPossible())
        m_protocol->sendMarketCreateOffer(type, itemId, tier, amount, price, anonymous != 0);
}

// An offer is identified by timestamp and counter together, the same pair that acceptMarketOffer()
// takes, so both values must be kept from the offer.
void Game::cancelMarketOffer(uint32_t timestamp, uint16_t counter)
{
    if (isActionPossible())
        m_protocol->sendMarketCancelOffer(timestamp, counter);
}

void Game::acceptMarketOffer(uint32_t timestamp, uint16_t counter, uint16_t amount)
{
    if (isActionPossible())
        m_protocol->sendMarketAcceptOffer(timestamp, counter, amount);
}
