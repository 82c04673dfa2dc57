/*
 * Sends the login, logout and ping messages, most of them as a bare opcode through sendOpcode.
 */
#include "base/log/logger.h"
#include "game/game.h"
#include "game/protocol/protocolgame.h"
#include "net/outputmessage.h"

namespace {
constexpr uint8_t FeatureExtendedPing = 25;
constexpr uint8_t PingExtendedOpcode = 2;
} // namespace

void ProtocolGame::sendEnterGame()
{
    sendOpcode(0x0F);
}

void ProtocolGame::sendLogout()
{
    sendOpcode(0x14);
}

void ProtocolGame::sendPing()
{
    // With the feature on, 0x1D is not sent: the ping goes out as 0x32, then 2, then an empty
    // string.
    if (g_game.getFeature(FeatureExtendedPing))
        sendExtendedOpcode(PingExtendedOpcode, {});
    else
        sendOpcode(0x1D);
}

void ProtocolGame::sendPingBack()
{
    sendOpcode(0x1E);
}

void ProtocolGame::sendExtendedOpcode(uint8_t opcode, std::string_view buffer)
{
    // Tested before a message is built, so a refused opcode leaves an error in the log and nothing
    // reaches send().
    if (!m_extendedOpcodesEnabled) {
        g_logger.error("Unable to send extended opcode {}, extended opcodes are not enabled", opcode);
        return;
    }
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x32);
    msg->addU8(opcode);
    msg->addString(buffer);
    send(msg);
}
