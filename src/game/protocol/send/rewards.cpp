/*
 * Builds the messages for the reward wall, the item stash and quick looting. Several bodies change
 * shape with an action or variant byte, so that byte and the fields after it must be changed
 * together. List senders write a count first and then exactly that many entries, cutting the list
 * to what the count field can hold. Each finished message leaves through send, and the two reward
 * wall openers are bare opcodes.
 */
#include <algorithm>

#include "base/log/logger.h"
#include "game/game.h"
#include "game/protocol/protocolgame.h"
#include "base/core/position.h"
#include "net/outputmessage.h"

void ProtocolGame::sendOpenRewardWall() { sendOpcode(0xD8); }
void ProtocolGame::sendOpenRewardHistory() { sendOpcode(0xD9); }

void ProtocolGame::sendGetRewardDaily(uint8_t bonusShrine, const std::map<uint16_t, uint8_t>& items)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xDA);
    msg->addU8(bonusShrine);
    // One byte holds the count, so at most 255 pairs go out. The map iterates in ascending key
    // order, which means the highest item ids are the ones left out.
    const size_t count = std::min<size_t>(items.size(), 0xFF);
    msg->addU8(uint8_t(count));
    size_t written = 0;
    // The loop ends on the written count rather than on end(). This cannot run past the map,
    // because count is at most items.size(); an empty map gives 0 and no pass.
    for (auto it = items.begin(); written < count; ++it, ++written) {
        msg->addU16(it->first);
        msg->addU8(it->second);
    }
    send(msg);
}

void ProtocolGame::sendStashWithdraw(uint16_t itemId, uint32_t count, uint8_t stackPos)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x28);
    // Opcode 0x28 is shared with sendStashAction. The fixed 3 stands where that method writes its
    // action, and the body after it has no position and a different field order.
    msg->addU8(3);
    msg->addU16(itemId);
    msg->addU32(count);
    msg->addU8(stackPos);
    send(msg);
}

void ProtocolGame::sendStashAction(uint8_t action, const Position& position, uint16_t itemId, uint8_t stackPos,
                                   uint32_t count)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x28);
    msg->addU8(action);
    addPosition(*msg, position);
    msg->addU16(itemId);
    msg->addU8(stackPos);
    // Only action 0 carries a count; for other actions the argument is dropped and the message
    // ends at stackPos.
    if (action == 0)
        msg->addU32(count);
    send(msg);
}

void ProtocolGame::sendQuickLoot(uint8_t variant, const Position& position, uint16_t itemId, uint8_t stackPos)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x8F);
    if (g_game.getClientVersion() >= 1332)
        msg->addU8(variant);
    addPosition(*msg, position);
    // Variant 2 ends after the position, so its itemId and stackPos arguments are ignored.
    if (variant != 2) {
        msg->addU16(itemId);
        msg->addU8(stackPos);
    }
    send(msg);
}

void ProtocolGame::sendOpenContainerQuickLoot(uint8_t action, uint8_t category, const Position& position,
                                              uint16_t itemId, uint8_t stackPos)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x90);
    msg->addU8(action);
    // Actions 0 and 4 name an item on the map or in a container, so they need all fields; 1, 2, 3,
    // 5 and 6 send just the category. Any other action goes out with no body beyond the action
    // byte.
    switch (action) {
        case 0: case 4:
            msg->addU8(category);
            addPosition(*msg, position);
            msg->addU16(itemId);
            msg->addU8(stackPos);
            break;
        case 3: msg->addU8(category); break;
        case 1: case 2: case 5: case 6: msg->addU8(category); break;
        default: break;
    }
    send(msg);
}

void ProtocolGame::sendQuickLootBlackWhitelist(uint8_t listType, uint16_t count, const std::vector<uint16_t>& itemIds)
{
    // A count that differs from the entries would leave the server reading garbage.
    const size_t entries = std::min<size_t>(itemIds.size(), 0xFFFF);
    // The count argument serves only this comparison. Given 5 for three entries, the mismatch is
    // logged and 3 is sent with the three ids.
    if (count != entries)
        g_logger.warning("quick-loot list: a count of {} was given for {} entries; {} is sent", count,
                         itemIds.size(), entries);
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x91);
    msg->addU8(listType);
    msg->addU16(uint16_t(entries));
    for (size_t i = 0; i < entries; ++i)
        msg->addU16(itemIds[i]);
    send(msg);
}
