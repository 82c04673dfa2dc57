/*
 * Sends prey, forge and imbuement requests. In several of them an action or kind byte decides
 * which fields follow, and arguments outside the chosen layout are ignored, so a caller may pass
 * placeholders for them.
 */
#include "game/game.h"
#include "game/protocol/protocolgame.h"
#include "base/core/position.h"
#include "net/outputmessage.h"

void ProtocolGame::sendPreyAction(uint8_t slot, uint8_t action, uint16_t value)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xEB);
    msg->addU8(slot);
    msg->addU8(action);
    // The action sets the width of value: one byte for 2 and 5, two bytes for 4, and nothing for
    // the rest. Value 5 is therefore one byte under action 2 and two bytes under action 4.
    if (action == 2 || action == 5)
        msg->addU8(uint8_t(value));
    else if (action == 4)
        msg->addU16(value);
    send(msg);
}

void ProtocolGame::sendPreyRequest() { sendOpcode(0xED); }
void ProtocolGame::sendOpenPortableForge() { sendOpcode(0xED); }

void ProtocolGame::sendForgeRequest(uint8_t action, bool convergence, uint16_t firstItem, uint8_t firstTier,
                                    uint16_t secondItem, bool improveChance, bool tierLoss)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xBF);
    msg->addU8(action);
    // Actions 0 and 1 carry the full item block of eight bytes; another action sends the opcode
    // and action byte alone.
    if (action == 0 || action == 1) {
        msg->addU8(convergence ? 1 : 0);
        msg->addU16(firstItem);
        msg->addU8(firstTier);
        msg->addU16(secondItem);
        msg->addU8(improveChance ? 1 : 0);
        msg->addU8(tierLoss ? 1 : 0);
    }
    send(msg);
}

void ProtocolGame::sendForgeBrowseHistoryRequest(uint8_t page)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xC0);
    msg->addU8(page);
    send(msg);
}

void ProtocolGame::sendApplyImbuement(uint8_t slot, uint32_t imbuementId, bool protection)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xD5);
    msg->addU8(slot);
    msg->addU32(imbuementId);
    // From version 1510 on the protection argument is dropped and the message ends after the
    // imbuement id.
    if (g_game.getClientVersion() < 1510)
        msg->addU8(protection ? 1 : 0);
    send(msg);
}

void ProtocolGame::sendClearImbuement(uint8_t slot)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xD6);
    msg->addU8(slot);
    send(msg);
}

void ProtocolGame::sendCloseImbuingWindow() { sendOpcode(0xD7); }

void ProtocolGame::sendImbuementWindowSelect(uint8_t kind, const Position& position, uint16_t itemId,
                                             uint8_t stackPos)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xB2);
    msg->addU8(kind);
    // Only kind 1 points at an item, so position, item id and stack position are written for it
    // alone; other kinds end after the kind byte.
    if (kind == 1) {
        addPosition(*msg, position);
        msg->addU16(itemId);
        msg->addU8(stackPos);
    }
    send(msg);
}

void ProtocolGame::sendImbuementDurations(bool open)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x60);
    msg->addU8(open ? 1 : 0);
    send(msg);
}
