// The extended-opcode channel and the trade windows: NPC offers, the goods
// the player can sell, and the two sides of a trade with another player.
#include "game/game.h"
#include "game/protocol/protocolgame.h"
#include "net/inputmessage.h"
#include "world/things/item.h"
#include "world/creatures/localplayer.h"

namespace {
// Decodes each message into locals in wire order and then makes one closing call, to g_game for
// the trade windows or to onExtendedOpcodeMessage for the extended channel. The client version and
// the game features decide which fields exist and how wide they are, so a wrong branch shifts
// every later read. The two player trade parsers share readTradeSide and differ only in the call
// that ends them.
constexpr uint8_t FeatureNpcName = 5;
constexpr uint8_t FeatureDoubleShopSellAmount = 39;
constexpr uint8_t FeatureDoublePlayerGoodsMoney = 98;
// The server's "no value" for the last two numbers of an NPC offer.
constexpr uint32_t NoValue = 0xFFFFFFFF;

ItemPtr makeItem(uint16_t id, int countOrSubType)
{
    ItemPtr item = Item::create(id);
    item->setCountOrSubType(countOrSubType);
    item->updatePatterns();
    return item;
}
} // namespace

void ProtocolGame::parseExtendedOpcode(const InputMessagePtr& msg)
{
    const uint8_t opcode = msg->getU8();
    const std::string buffer = msg->getString();
    onExtendedOpcodeMessage(opcode, buffer);
}

void ProtocolGame::parseOpenNpcTrade(const InputMessagePtr& msg)
{
    const uint16_t client = g_game.getClientVersion();
    if (g_game.getFeature(FeatureNpcName))
        msg->getString();
    // These values are dropped, but they must still be read or the offer count below would come
    // from the wrong bytes.
    if (client >= 1281) {
        msg->getU16();
        msg->getString();
    }
    const uint16_t count = client >= 900 ? msg->getU16() : msg->getU8();
    Game::NpcTradeList items;
    for (uint16_t i = 0; i < count; ++i) {
        // Reading into locals fixes the field order; C++ leaves the evaluation order of function
        // arguments unspecified.
        const uint16_t id = msg->getU16();
        const uint8_t subType = msg->getU8();
        std::string name = msg->getString();
        const uint32_t a = msg->getU32();
        const uint32_t b = msg->getU32();
        const uint32_t c = msg->getU32();
        // Only b and c are translated: 4294967295 becomes 0, so the game cannot tell it from a
        // sent 0. The first number, a, passes unchanged.
        items.emplace_back(makeItem(id, subType), std::move(name), a, b == NoValue ? 0 : b, c == NoValue ? 0 : c);
    }
    g_game.processOpenNpcTrade(items);
}

void ProtocolGame::parsePlayerGoods(const InputMessagePtr& msg)
{
    const uint16_t client = g_game.getClientVersion();
    uint64_t money = 0;
    // Up to client 1280 the money comes first in the message; from 1281 no money bytes are read
    // here and the sum is filled in after the goods.
    if (client <= 1280)
        money = g_game.getFeature(FeatureDoublePlayerGoodsMoney) ? msg->getU64() : msg->getU32();
    const uint16_t count = client >= 1334 ? msg->getU16() : msg->getU8();
    Game::GoodsList goods;
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t id = msg->getU16();
        const int amount = g_game.getFeature(FeatureDoubleShopSellAmount) ? msg->getU16() : msg->getU8();
        goods.emplace_back(Item::create(id), amount);
    }
    // Without a local player the money stays 0 and the goods are still handed on.
    if (client >= 1281 && m_localPlayer)
        money = m_localPlayer->getResourceBalance(0) + m_localPlayer->getResourceBalance(1);
    g_game.processPlayerGoods(money, goods);
}

void ProtocolGame::parseCloseNpcTrade(const InputMessagePtr&)
{
    g_game.processCloseNpcTrade();
}

namespace {
// A side of a player trade: the trader's name and the offered items.
std::pair<std::string, std::vector<ItemPtr>> readTradeSide(ProtocolGame& protocol,
                                                           const Protocol::InputMessagePtr& msg)
{
    std::string name = g_game.formatCreatureName(msg->getString());
    const uint8_t count = msg->getU8();
    std::vector<ItemPtr> items;
    items.reserve(count);
    // A uint8_t index is wide enough: with the largest count, 255, it stops at 255 before it could
    // wrap.
    for (uint8_t i = 0; i < count; ++i)
        items.push_back(protocol.getItem(msg));
    return {std::move(name), std::move(items)};
}
} // namespace

void ProtocolGame::parseOwnTrade(const InputMessagePtr& msg)
{
    const auto [name, items] = readTradeSide(*this, msg);
    g_game.processOwnTrade(name, items);
}

void ProtocolGame::parseCounterTrade(const InputMessagePtr& msg)
{
    const auto [name, items] = readTradeSide(*this, msg);
    g_game.processCounterTrade(name, items);
}

void ProtocolGame::parseCloseTrade(const InputMessagePtr&)
{
    g_game.processCloseTrade();
}
