/*
 * Sends the player's actions on items, containers, text windows and map fields. Methods that act
 * on a thing on the map or in a container write the position through addPosition, then the item id
 * and the stack position, so many bodies look alike and are told apart by the opcode. Counts go
 * through addCount, whose width depends on a feature of g_game. A few requests are dropped
 * silently when a feature is off or a type is not accepted.
 */
#include "game/game.h"
#include "game/protocol/protocolgame.h"
#include "base/core/position.h"
#include "net/outputmessage.h"

namespace {
constexpr uint8_t FeatureBrowseField = 58;
constexpr uint8_t FeatureContainerPagination = 40;
constexpr uint8_t FeatureContainerSeekFlag = 113;
constexpr uint8_t FeatureWideCounts = 104;
} // namespace

// Shares opcode 0x77 with sendEquipItem, but ends in a tier byte where that method writes a count.
// The caller picks the method that fits the item.
void ProtocolGame::sendEquipItemWithTier(uint16_t itemId, uint8_t tier)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x77);
    msg->addU16(itemId);
    msg->addU8(tier);
    send(msg);
}

void ProtocolGame::sendEquipItem(uint16_t itemId, int countOrSubType)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x77);
    msg->addU16(itemId);
    // The feature sets both width and limit: 300 goes out as 300 in two bytes with wide counts,
    // and as 255 in one byte without them.
    addCount(*msg, countOrSubType, g_game.getFeature(FeatureWideCounts));
    send(msg);
}

void ProtocolGame::sendMove(const Position& from, uint16_t thingId, uint8_t stackPos, const Position& to, int count)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x78);
    // The source position, thing id and stack position come first, then the destination, and the
    // count last. The destination has no stack position of its own.
    addPosition(*msg, from);
    msg->addU16(thingId);
    msg->addU8(stackPos);
    addPosition(*msg, to);
    addCount(*msg, count, g_game.getFeature(FeatureWideCounts));
    send(msg);
}

void ProtocolGame::sendUseItem(const Position& position, uint16_t itemId, uint8_t stackPos, uint8_t index)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x82);
    addPosition(*msg, position);
    msg->addU16(itemId);
    msg->addU8(stackPos);
    msg->addU8(index);
    send(msg);
}

// The source triple is written completely before the target triple, and both have the same layout,
// so swapping them would still give a well-formed message that uses the wrong item.
void ProtocolGame::sendUseItemWith(const Position& from, uint16_t itemId, uint8_t fromStackPos, const Position& to,
                                   uint16_t toThingId, uint8_t toStackPos)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x83);
    addPosition(*msg, from);
    msg->addU16(itemId);
    msg->addU8(fromStackPos);
    addPosition(*msg, to);
    msg->addU16(toThingId);
    msg->addU8(toStackPos);
    send(msg);
}

// The target is named by creature id alone, so no second position is written, unlike in
// sendUseItemWith.
void ProtocolGame::sendUseOnCreature(const Position& position, uint16_t itemId, uint8_t stackPos, uint32_t creatureId)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x84);
    addPosition(*msg, position);
    msg->addU16(itemId);
    msg->addU8(stackPos);
    msg->addU32(creatureId);
    send(msg);
}

// The body is identical to those of sendWrapItem and sendLook; the opcode alone separates rotating
// from the other two.
void ProtocolGame::sendRotateItem(const Position& position, uint16_t itemId, uint8_t stackPos)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x85);
    addPosition(*msg, position);
    msg->addU16(itemId);
    msg->addU8(stackPos);
    send(msg);
}

void ProtocolGame::sendWrapItem(const Position& position, uint16_t itemId, uint8_t stackPos)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x8B);
    addPosition(*msg, position);
    msg->addU16(itemId);
    msg->addU8(stackPos);
    send(msg);
}

void ProtocolGame::sendLook(const Position& position, uint16_t thingId, uint8_t stackPos)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x8C);
    addPosition(*msg, position);
    msg->addU16(thingId);
    msg->addU8(stackPos);
    send(msg);
}

void ProtocolGame::sendCloseContainer(uint8_t containerId)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x87);
    msg->addU8(containerId);
    send(msg);
}

void ProtocolGame::sendOpenParentContainer(uint8_t containerId)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x88);
    msg->addU8(containerId);
    send(msg);
}

void ProtocolGame::sendRefreshContainer(uint8_t containerId)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xCA);
    msg->addU8(containerId);
    send(msg);
}

void ProtocolGame::sendEditText(uint32_t windowId, std::string_view text)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x89);
    msg->addU32(windowId);
    msg->addString(text);
    send(msg);
}

void ProtocolGame::sendEditList(uint32_t windowId, uint8_t listValue, std::string_view text)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x8A);
    // The list value is written before the window id, the reverse of the parameter order.
    msg->addU8(listValue);
    msg->addU32(windowId);
    msg->addString(text);
    send(msg);
}

void ProtocolGame::sendLookCreature(uint32_t creatureId)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x8D);
    msg->addU32(creatureId);
    send(msg);
}

void ProtocolGame::sendBrowseField(const Position& position)
{
    // Without the feature the request is dropped before a message is built, and the caller gets no
    // sign of it.
    if (!g_game.getFeature(FeatureBrowseField))
        return;
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xCB);
    addPosition(*msg, position);
    send(msg);
}

void ProtocolGame::sendSeekInContainer(uint8_t containerId, uint16_t index)
{
    if (!g_game.getFeature(FeatureContainerPagination))
        return;
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xCC);
    msg->addU8(containerId);
    msg->addU16(index);
    // This feature adds a trailing byte, written as a constant 0. It matters only once the
    // pagination check above has passed.
    if (g_game.getFeature(FeatureContainerSeekFlag))
        msg->addU8(0);
    send(msg);
}

void ProtocolGame::sendInspectionNormalObject(const Position& position)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xCD);
    // The type byte 0 marks a position as the payload. sendInspectionObject uses the same opcode
    // with other types, followed by an item id and a value.
    msg->addU8(0);
    addPosition(*msg, position);
    send(msg);
}

void ProtocolGame::sendInspectionObject(uint8_t inspectionType, uint16_t itemId, uint8_t value)
{
    // Type 0 is refused because under 0xCD it is followed by a five-byte position, which
    // sendInspectionNormalObject writes. Type 2 and types above 4 are dropped as well.
    if (inspectionType != 1 && inspectionType != 3 && inspectionType != 4)
        return;
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xCD);
    msg->addU8(inspectionType);
    msg->addU16(itemId);
    msg->addU8(value);
    send(msg);
}

void ProtocolGame::sendRequestItemInfo(uint16_t itemId, uint8_t subType, uint8_t index)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xF3);
    // The subtype goes ahead of the item id, unlike the parameter order.
    msg->addU8(subType);
    msg->addU16(itemId);
    msg->addU8(index);
    send(msg);
}
