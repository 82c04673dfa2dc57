/*
 * Builds the client's quest log requests, bug and debug reports and modal dialog answers. Senders
 * with a body fill a fresh OutputMessage, opcode first, and pass it to send; requests without a
 * body go through sendOpcode. Nothing in a body names its fields, so the order and width of the
 * add calls are the whole format. The rule-violation sender is the exception: it only logs its
 * arguments.
 */
#include <algorithm>

#include "base/log/logger.h"
#include "game/game.h"
#include "game/protocol/protocolgame.h"
#include "base/core/position.h"
#include "net/outputmessage.h"

void ProtocolGame::sendRequestBless() { sendOpcode(0xCF); }

void ProtocolGame::sendRequestTrackerQuestLog(const std::vector<uint16_t>& questIds, uint8_t first, uint8_t second,
                                              uint8_t third)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xD0);
    // The count travels as one byte, so the list is cut to match it. With 300 ids, 255 is written
    // and the last 45 stay behind; a bare cast would announce 44 and still be followed by all 300.
    const size_t count = std::min<size_t>(questIds.size(), 0xFF);
    msg->addU8(uint8_t(count));
    for (size_t i = 0; i < count; ++i)
        msg->addU16(questIds[i]);
    // These three bytes close the message only from client version 1410 on; below that the
    // arguments are ignored.
    if (g_game.getClientVersion() >= 1410) {
        msg->addU8(first);
        msg->addU8(second);
        msg->addU8(third);
    }
    send(msg);
}

void ProtocolGame::sendBugReport(std::string_view comment)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xE6);
    // This byte depends on the protocol version, not on the client version as in the quest tracker
    // request. Version 1000 itself goes without it.
    if (g_game.getProtocolVersion() > 1000)
        msg->addU8(3);
    msg->addString(comment);
    send(msg);
}

void ProtocolGame::sendRuleViolation(std::string_view target, int reason, int action, std::string_view comment,
                                     std::string_view statement, uint16_t statementId, bool ipBanishment)
{
    // No server version is known to take this report: say so rather than guess a layout.
    g_logger.warning("rule-violation report not sent: no rule-violation opcode is confirmed for protocol version {} "
                     "(target '{}', reason {}, action {}, statement id {}, IP banishment {}, comment '{}', "
                     "statement '{}')",
                     g_game.getProtocolVersion(), target, reason, action, statementId, ipBanishment, comment,
                     statement);
}

void ProtocolGame::sendDebugReport(std::string_view a, std::string_view b, std::string_view c, std::string_view d)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xE8);
    msg->addString(a);
    msg->addString(b);
    msg->addString(c);
    msg->addString(d);
    send(msg);
}

void ProtocolGame::sendRequestQuestLog() { sendOpcode(0xF0); }

void ProtocolGame::sendRequestQuestLine(uint16_t questId)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xF1);
    msg->addU16(questId);
    send(msg);
}

void ProtocolGame::sendAnswerModalDialog(uint32_t dialogId, uint8_t button, uint8_t choice)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xF9);
    msg->addU32(dialogId);
    msg->addU8(button);
    msg->addU8(choice);
    send(msg);
}
