/*
 * Builds the client's requests for bestiary, charm, character, house auction, bosstiary, tracker
 * and highscore data. A method writes its opcode, then its arguments, and hands the finished
 * message to send(); requests without arguments go through sendOpcode. Fields are written without
 * names or tags, so their order and width are the format. Where the layout varies, the byte that
 * selects it is written before the fields that depend on it.
 */
#include <algorithm>

#include "game/protocol/protocolgame.h"
#include "net/outputmessage.h"

void ProtocolGame::sendRequestBestiary() { sendOpcode(0xE1); }

void ProtocolGame::sendRequestBestiaryOverview(std::string_view className, uint8_t kind,
                                               const std::vector<uint16_t>& raceIds)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xE2);
    msg->addU8(kind);
    // Selects one of two payloads: 0 sends className and ignores raceIds, while another value
    // sends the id list and ignores className.
    if (kind == 0) {
        msg->addString(className);
    } else {
        // The count field has 16 bits, so the list is cut to 65535 entries and the loop stops at
        // the same limit. Uncut, 70000 ids would be announced as 4464. An empty list sends a count
        // of 0 and no ids.
        const size_t count = std::min<size_t>(raceIds.size(), 0xFFFF);
        msg->addU16(uint16_t(count));
        for (size_t i = 0; i < count; ++i)
            msg->addU16(raceIds[i]);
    }
    send(msg);
}

void ProtocolGame::sendRequestBestiarySearch(uint16_t raceId)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xE3);
    msg->addU16(raceId);
    send(msg);
}

void ProtocolGame::sendBuyCharmRune(uint8_t runeId, uint8_t action, uint16_t raceId)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xE4);
    msg->addU8(runeId);
    msg->addU8(action);
    msg->addU16(raceId);
    send(msg);
}

void ProtocolGame::sendRequestCharacterInfo(uint32_t playerId, uint8_t infoType, uint16_t entriesPerPage,
                                            uint16_t page)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xE5);
    msg->addU32(playerId);
    msg->addU8(infoType);
    // The paging fields belong to types 3 and 4; for other types both arguments are dropped and
    // the message ends after infoType.
    if (infoType == 3 || infoType == 4) {
        msg->addU16(entriesPerPage);
        msg->addU16(page);
    }
    send(msg);
}

void ProtocolGame::sendInspectCharacter(uint8_t value, uint32_t creatureId)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xCE);
    msg->addU8(value);
    msg->addU32(creatureId);
    send(msg);
}

void ProtocolGame::sendCyclopediaHouseAuction(uint8_t action, uint32_t first, uint32_t second, uint64_t bid,
                                              std::string_view text)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xAD);
    msg->addU8(action);
    // Arguments that an action does not use are dropped without notice. Action 1 with first 7 and
    // bid 500 writes 7 in four bytes and 500 in eight, ignoring second and text.
    switch (action) {
        case 0: msg->addString(text); break;
        case 1:
            msg->addU32(first);
            msg->addU64(bid);
            break;
        case 2:
            msg->addU32(first);
            msg->addU32(second);
            break;
        case 3:
            msg->addU32(first);
            msg->addU32(second);
            // The text goes between second and bid here, unlike the parameter order.
            msg->addString(text);
            msg->addU64(bid);
            break;
        case 4: case 5: case 6: case 7: msg->addU32(first); break;
        // An action above 7 is still sent, as the opcode and the action byte alone.
        default: break;
    }
    send(msg);
}

void ProtocolGame::sendRequestBosstiaryInfo() { sendOpcode(0xAE); }
void ProtocolGame::sendRequestBossSlootInfo() { sendOpcode(0xAF); }

void ProtocolGame::sendRequestBossSlotAction(uint8_t action, uint32_t raceId)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xB0);
    msg->addU8(action);
    msg->addU32(raceId);
    send(msg);
}

void ProtocolGame::sendStatusTrackerBestiary(uint16_t raceId, bool status)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x2A);
    msg->addU16(raceId);
    msg->addU8(status ? 1 : 0);
    send(msg);
}

void ProtocolGame::sendHighscoreInfo(uint8_t action, uint8_t category, uint32_t vocation, std::string_view world,
                                     uint8_t worldType, uint8_t battlEye, uint16_t page, uint8_t entriesPerPage)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xB1);
    msg->addU8(action);
    msg->addU8(category);
    msg->addU32(vocation);
    msg->addString(world);
    msg->addU8(worldType);
    msg->addU8(battlEye);
    msg->addU16(page);
    msg->addU8(entriesPerPage);
    send(msg);
}
