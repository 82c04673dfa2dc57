/*
 * Builds the messages for the wheel, its gems and weapon proficiency. Applying points always
 * writes the full set of slots, whatever the caller supplies, while gem and proficiency actions
 * pick their fields by the action byte. Opcode 0xB3 is shared by two senders: one writes the
 * caller's action, the other a fixed 3 followed by value pairs.
 */
#include <algorithm>

#include "base/log/logger.h"
#include "game/protocol/protocolgame.h"
#include "net/outputmessage.h"

namespace {
constexpr size_t WheelSlots = 36;
// Marks an empty gem place. Zero cannot serve for that, because 0 is sent as an ordinary gem
// value.
constexpr uint16_t NoGem = 0xFFFF;
} // namespace

void ProtocolGame::sendOpenWheel(uint32_t playerId)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x61);
    msg->addU32(playerId);
    send(msg);
}

void ProtocolGame::sendApplyWheelPoints(const std::vector<uint16_t>& slotPoints, uint16_t greenGem, uint16_t redGem,
                                        uint16_t aquaGem, uint16_t purpleGem)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x62);
    // Exactly 36 values go out, with no count before them. Given 10 slots, 26 zeros fill the rest;
    // given 40, the last four are ignored.
    for (size_t i = 0; i < WheelSlots; ++i)
        msg->addU16(i < slotPoints.size() ? slotPoints[i] : 0);
    // Each gem is a presence byte, followed by its value only if present, so the four take between
    // 4 and 12 bytes. Their order tells them apart.
    for (const uint16_t gem : {greenGem, redGem, aquaGem, purpleGem}) {
        msg->addU8(gem != NoGem ? 1 : 0);
        if (gem != NoGem)
            msg->addU16(gem);
    }
    msg->addU8(0);
    g_logger.debug("wheel points: {} slots given, gems {} {} {} {}", slotPoints.size(), greenGem, redGem, aquaGem,
                   purpleGem);
    send(msg);
}

void ProtocolGame::sendWheelGemAction(uint8_t actionType, uint16_t param, uint8_t pos)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xE7);
    msg->addU8(actionType);
    // The action sets the width of param: two bytes for 0, 2 and 3, one byte otherwise, which
    // keeps only the low eight bits. Action 4 then adds pos.
    if (actionType == 0 || actionType == 2 || actionType == 3)
        msg->addU16(param);
    else
        msg->addU8(uint8_t(param));
    if (actionType == 4)
        msg->addU8(pos);
    send(msg);
    g_logger.debug("wheel gem action {} {} {}", actionType, param, pos);
}

void ProtocolGame::sendWeaponProficiencyAction(uint8_t action, uint16_t value)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xB3);
    msg->addU8(action);
    if (action == 0 || action == 2)
        msg->addU16(value);
    send(msg);
}

void ProtocolGame::sendWeaponProficiencyApply(uint16_t itemId, const std::vector<uint8_t>& first,
                                              const std::vector<uint8_t>& second)
{
    // The shorter list and the one-byte count both limit the pairs: lists of 5 and 3 give 3. The
    // size_t cast gives all three values one type, which std::min needs for its list form.
    const size_t pairs = std::min({first.size(), second.size(), size_t(0xFF)});
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xB3);
    msg->addU8(3);
    msg->addU16(itemId);
    msg->addU8(uint8_t(pairs));
    for (size_t i = 0; i < pairs; ++i) {
        msg->addU8(first[i]);
        msg->addU8(second[i]);
    }
    send(msg);
}
