/*
 * Builds the team finder messages. Three senders share opcode 0x2C and are told apart by the next
 * byte, while the list request has its own opcode, 0x2D.
 */
#include "game/protocol/protocolgame.h"
#include "net/outputmessage.h"

void ProtocolGame::sendRequestTeamFinderLeader(uint8_t value)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x2C);
    // This byte sits where the other two senders write 2 and 3. Those values announce longer
    // bodies than the one sent here, so callers should pass neither.
    msg->addU8(value);
    send(msg);
}

void ProtocolGame::sendTeamFinderMemberStatus(uint32_t playerId, uint8_t status)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x2C);
    msg->addU8(2);
    msg->addU32(playerId);
    msg->addU8(status);
    send(msg);
}

void ProtocolGame::sendAssembleTeamFinder(uint16_t minLevel, uint16_t maxLevel, uint8_t vocations, uint16_t slots,
                                          uint16_t freeSlots, bool partyOnly, uint32_t timestamp,
                                          uint8_t activityType, uint16_t first, uint16_t second)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x2C);
    msg->addU8(3);
    msg->addU16(minLevel);
    msg->addU16(maxLevel);
    msg->addU8(vocations);
    msg->addU16(slots);
    msg->addU16(freeSlots);
    msg->addU8(partyOnly ? 1 : 0);
    msg->addU32(timestamp);
    msg->addU8(activityType);
    // Activity types 1 and 3 add one value, type 2 adds both, and any other type ends the message
    // at the type byte.
    if (activityType >= 1 && activityType <= 3)
        msg->addU16(first);
    if (activityType == 2)
        msg->addU16(second);
    send(msg);
}

void ProtocolGame::sendTeamFinderList(uint8_t action, uint32_t leaderId)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x2D);
    msg->addU8(action);
    // Action 0 concerns no particular leader, so leaderId is ignored and the body is one byte.
    if (action != 0)
        msg->addU32(leaderId);
    send(msg);
}
