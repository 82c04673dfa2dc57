/*
 * Sends party invitations, membership changes, experience sharing and analyzer actions. Requests
 * aimed at one creature share the creatureMessage builder and differ in opcode alone.
 */
#include <algorithm>

#include "game/game.h"
#include "game/protocol/protocolgame.h"
#include "base/core/position.h"
#include "net/outputmessage.h"

namespace {
constexpr uint8_t PartyAnalyzerPriceList = 3;

// Returns an unsent message so that the calling method, a member of ProtocolGame, can pass it to
// send().
std::shared_ptr<OutputMessage> creatureMessage(uint8_t opcode, uint32_t creatureId)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(opcode);
    msg->addU32(creatureId);
    return msg;
}
} // namespace

void ProtocolGame::sendInviteToParty(uint32_t creatureId) { send(creatureMessage(0xA3, creatureId)); }
void ProtocolGame::sendJoinParty(uint32_t creatureId) { send(creatureMessage(0xA4, creatureId)); }
void ProtocolGame::sendRevokeInvitation(uint32_t creatureId) { send(creatureMessage(0xA5, creatureId)); }
void ProtocolGame::sendPassLeadership(uint32_t creatureId) { send(creatureMessage(0xA6, creatureId)); }
void ProtocolGame::sendLeaveParty() { sendOpcode(0xA7); }

void ProtocolGame::sendShareExperience(bool active)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xA8);
    msg->addU8(active ? 1 : 0);
    // Versions below 910 get an extra trailing 0; from 910 on the message ends with the active
    // flag.
    if (g_game.getClientVersion() < 910)
        msg->addU8(0);
    send(msg);
}

void ProtocolGame::sendPartyAnalyzerAction(uint8_t action, const std::vector<std::pair<uint16_t, uint64_t>>& prices)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x2B);
    msg->addU8(action);
    // The price list belongs to action 3 alone; for another action prices is ignored and the
    // message ends after the action byte.
    if (action == PartyAnalyzerPriceList) {
        // The count and the entries agree even for a list longer than the count field.
        const size_t count = std::min<size_t>(prices.size(), 0xFFFF);
        // An empty list still writes a count of 0. Each entry takes ten bytes, two for first and
        // eight for second, so two entries add twenty bytes after the count.
        msg->addU16(uint16_t(count));
        for (size_t i = 0; i < count; ++i) {
            msg->addU16(prices[i].first);
            msg->addU64(prices[i].second);
        }
    }
    send(msg);
}
