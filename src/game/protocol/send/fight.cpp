/*
 * Sends fight mode, attack, follow and cancel messages, some of whose fields depend on the
 * features g_game reports at the time of the call.
 */
#include "game/game.h"
#include "game/protocol/protocolgame.h"
#include "base/core/position.h"
#include "net/outputmessage.h"

namespace {
constexpr uint8_t FeatureAttackSequence = 32;
constexpr uint8_t FeaturePvpMode = 50;
constexpr uint8_t FeatureNoFightMode = 136;
} // namespace

void ProtocolGame::sendChangeFightModes(uint8_t fightMode, uint8_t chaseMode, bool safeFight, uint8_t pvpMode)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xA0);
    // Kept in a variable because it governs two fields: it removes fightMode and also forces
    // pvpMode in. With it on, the body is chaseMode, safeFight, pvpMode; with both features off,
    // it is fightMode, chaseMode, safeFight.
    const bool noFightMode = g_game.getFeature(FeatureNoFightMode);
    if (!noFightMode)
        msg->addU8(fightMode);
    msg->addU8(chaseMode);
    msg->addU8(safeFight ? 1 : 0);
    if (noFightMode || g_game.getFeature(FeaturePvpMode))
        msg->addU8(pvpMode);
    send(msg);
}

void ProtocolGame::sendAttack(uint32_t creatureId, uint32_t sequence)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xA1);
    msg->addU32(creatureId);
    // Without the feature the sequence argument is dropped and the message ends after the creature
    // id, as in sendFollow.
    if (g_game.getFeature(FeatureAttackSequence))
        msg->addU32(sequence);
    send(msg);
}

void ProtocolGame::sendFollow(uint32_t creatureId, uint32_t sequence)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xA2);
    msg->addU32(creatureId);
    if (g_game.getFeature(FeatureAttackSequence))
        msg->addU32(sequence);
    send(msg);
}

void ProtocolGame::sendSoulsealFightAction(uint16_t value)
{
    // Zero means there is nothing to send, so the call ends without a message or a log entry.
    if (value == 0)
        return;
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xBA);
    msg->addU16(value);
    send(msg);
}

void ProtocolGame::sendCancelAttackAndFollow() { sendOpcode(0xBE); }
