/*
 * Supplies the pieces the other send methods share: a message of one opcode, and writers that
 * append to a message the caller must still send.
 */
#include <algorithm>

#include "game/protocol/protocolgame.h"
#include "base/core/position.h"
#include "net/outputmessage.h"

void ProtocolGame::sendOpcode(uint8_t opcode)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(opcode);
    send(msg);
}

void ProtocolGame::addPosition(OutputMessage& msg, const Position& position)
{
    msg.addU16(uint16_t(position.x));
    msg.addU16(uint16_t(position.y));
    msg.addU8(position.z);
}

// Negative counts become 0, and with wide set 70000 becomes 65535.
void ProtocolGame::addCount(OutputMessage& msg, int count, bool wide)
{
    // Wrapping would move 44 of 300 items: the field's largest value is the nearest.
    if (wide)
        msg.addU16(uint16_t(std::clamp(count, 0, 0xFFFF)));
    else
        msg.addU8(uint8_t(std::clamp(count, 0, 0xFF)));
}
