/*
 * Builds the messages for trading with NPCs and with other players. Item amounts go through
 * addCount together with a game feature flag, so their encoding follows the features enabled when
 * the call is made. Both accepting and rejecting a player trade, as well as closing the NPC trade,
 * are bare opcodes.
 */
#include "game/game.h"
#include "game/protocol/protocolgame.h"
#include "base/core/position.h"
#include "net/outputmessage.h"

namespace {
constexpr uint8_t FeatureWideTradeAmounts = 39;
constexpr uint8_t FeatureWideCounts = 104;
} // namespace

void ProtocolGame::sendInspectNpcTrade(uint16_t itemId, int count)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x79);
    msg->addU16(itemId);
    // Inspecting asks for a different feature than buying and selling do, so a change to one flag
    // does not carry over to the other.
    addCount(*msg, count, g_game.getFeature(FeatureWideCounts));
    send(msg);
}

void ProtocolGame::sendBuyItem(uint16_t itemId, uint8_t subType, int amount, bool firstFlag, bool secondFlag)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x7A);
    msg->addU16(itemId);
    msg->addU8(subType);
    addCount(*msg, amount, g_game.getFeature(FeatureWideTradeAmounts));
    // Flags go out as one byte each, in parameter order. Both are bools, so a swapped pair at the
    // call would compile unnoticed.
    msg->addU8(firstFlag ? 1 : 0);
    msg->addU8(secondFlag ? 1 : 0);
    send(msg);
}

void ProtocolGame::sendSellItem(uint16_t itemId, uint8_t subType, int amount, bool flag)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x7B);
    msg->addU16(itemId);
    msg->addU8(subType);
    addCount(*msg, amount, g_game.getFeature(FeatureWideTradeAmounts));
    msg->addU8(flag ? 1 : 0);
    send(msg);
}

void ProtocolGame::sendCloseNpcTrade() { sendOpcode(0x7C); }

void ProtocolGame::sendRequestTrade(const Position& position, uint16_t itemId, uint8_t stackPos, uint32_t creatureId)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x7D);
    addPosition(*msg, position);
    msg->addU16(itemId);
    msg->addU8(stackPos);
    // The creature id is written on every request, whatever the position is, so the body has one
    // fixed layout.
    msg->addU32(creatureId);
    send(msg);
}

void ProtocolGame::sendInspectTrade(uint8_t first, uint8_t second)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x7E);
    msg->addU8(first);
    msg->addU8(second);
    send(msg);
}

void ProtocolGame::sendAcceptTrade() { sendOpcode(0x7F); }
void ProtocolGame::sendRejectTrade() { sendOpcode(0x80); }
