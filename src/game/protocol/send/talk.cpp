/*
 * Builds the chat messages: speaking, channel requests, private and own channels, rule-violation
 * chats and the typing notice. sendTalk does the real work, since the message mode decides which
 * addressing field stands before the text. Requests that carry just a name share nameMessage, and
 * those without a body use sendOpcode.
 */
#include "base/log/logger.h"
#include "game/protocol/messagemodes.h"
#include "game/protocol/protocolgame.h"
#include "base/core/position.h"
#include "net/outputmessage.h"

namespace {
constexpr size_t MaxTalkLength = 255;

// Takes the client's mode numbers, not the translated ones. The private and channel sets do not
// overlap, so sendTalk writes at most one addressing field.
bool isPrivateMode(uint8_t mode)
{
    return mode == 5 || mode == 15 || mode == 48;
}

bool isChannelMode(uint8_t mode)
{
    return mode == 6 || mode == 7 || mode == 8 || mode == 13;
}
} // namespace

void ProtocolGame::sendTalk(uint8_t mode, uint16_t channelId, std::string_view receiver, std::string_view message)
{
    // Empty text is dropped silently, while text that is too long is logged. The limit counts
    // bytes, not characters: 255 bytes pass and 256 are refused whole, never cut.
    if (message.empty())
        return;
    if (message.size() > MaxTalkLength) {
        g_logger.logFunc(Fw::LogError, "message too large", __func__);
        return;
    }
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x96);
    // Only the byte on the wire is translated; the tests below keep using the untranslated mode.
    // Mode 5 is followed by the receiver, mode 7 by the channel id, and mode 1 directly by the
    // text.
    msg->addU8(translateMessageModeToServer(mode));
    // The client mode picks the field: servers may share codes between kinds.
    if (isPrivateMode(mode))
        msg->addString(receiver);
    else if (isChannelMode(mode))
        msg->addU16(channelId);
    msg->addString(message);
    send(msg);
}

void ProtocolGame::sendRequestChannels() { sendOpcode(0x97); }

void ProtocolGame::sendJoinChannel(uint16_t channelId)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x98);
    msg->addU16(channelId);
    send(msg);
}

void ProtocolGame::sendLeaveChannel(uint16_t channelId)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x99);
    msg->addU16(channelId);
    send(msg);
}

namespace {
// Returns the message unsent, because a free function has no connection; the calling member passes
// it to send.
std::shared_ptr<OutputMessage> nameMessage(uint8_t opcode, std::string_view name)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(opcode);
    msg->addString(name);
    return msg;
}
} // namespace

void ProtocolGame::sendOpenPrivateChannel(std::string_view receiver) { send(nameMessage(0x9A, receiver)); }
void ProtocolGame::sendOpenRuleViolation(std::string_view name) { send(nameMessage(0x9B, name)); }
void ProtocolGame::sendCloseRuleViolation(std::string_view name) { send(nameMessage(0x9C, name)); }
void ProtocolGame::sendCancelRuleViolation() { sendOpcode(0x9D); }
void ProtocolGame::sendCloseNpcChannel() { sendOpcode(0x9E); }
void ProtocolGame::sendOpenOwnChannel() { sendOpcode(0xAA); }
void ProtocolGame::sendInviteToOwnChannel(std::string_view name) { send(nameMessage(0xAB, name)); }
void ProtocolGame::sendExcludeFromOwnChannel(std::string_view name) { send(nameMessage(0xAC, name)); }

void ProtocolGame::sendTyping(bool typing)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0x38);
    msg->addU8(typing ? 1 : 0);
    send(msg);
}
