// Texts and lists, rule violations and reports, quests, dialogs and the aware range.
#include "game/game.h"
#include "game/protocol/protocolgame.h"

// Hands each request to the protocol object as a single message if isActionPossible() allows it,
// and otherwise drops it silently. Nothing is stored, no event is raised and no result is
// returned, so a caller cannot tell a dropped request from a sent one. Arguments are forwarded as
// they come, without tests for empty text or for range.
void Game::editText(uint32_t windowId, const std::string& text)
{
    if (isActionPossible())
        m_protocol->sendEditText(windowId, text);
}

void Game::editList(uint32_t windowId, uint8_t listKind, const std::string& text)
{
    if (isActionPossible())
        m_protocol->sendEditList(windowId, listKind, text);
}

void Game::openRuleViolation(const std::string& reporter)
{
    if (isActionPossible())
        m_protocol->sendOpenRuleViolation(reporter);
}

void Game::closeRuleViolation(const std::string& reporter)
{
    if (isActionPossible())
        m_protocol->sendCloseRuleViolation(reporter);
}

void Game::cancelRuleViolation()
{
    if (isActionPossible())
        m_protocol->sendCancelRuleViolation();
}

void Game::reportBug(const std::string& comment)
{
    if (isActionPossible())
        m_protocol->sendBugReport(comment);
}

// Several neighbouring parameters share a type, such as reason and action or comment and
// statement, so a swapped pair still compiles.
void Game::reportRuleViolation(const std::string& target, uint8_t reason, uint8_t action, const std::string& comment,
                               const std::string& statement, uint16_t statementId, bool ipBanishment)
{
    if (isActionPossible())
        m_protocol->sendRuleViolation(target, reason, action, comment, statement, statementId, ipBanishment);
}

void Game::debugReport(const std::string& a, const std::string& b, const std::string& c, const std::string& d)
{
    if (isActionPossible())
        m_protocol->sendDebugReport(a, b, c, d);
}

void Game::requestQuestLog()
{
    if (isActionPossible())
        m_protocol->sendRequestQuestLog();
}

void Game::requestQuestLine(uint16_t questId)
{
    if (isActionPossible())
        m_protocol->sendRequestQuestLine(questId);
}

// An empty mission list is not filtered out; it is sent along with the three other values.
void Game::sendRequestTrackerQuestLog(const std::vector<uint16_t>& missionIds, bool first, bool second,
                                      uint8_t third)
{
    if (isActionPossible())
        m_protocol->sendRequestTrackerQuestLog(missionIds, first, second, third);
}

void Game::answerModalDialog(uint32_t dialogId, uint8_t button, uint8_t choice)
{
    if (isActionPossible())
        m_protocol->sendAnswerModalDialog(dialogId, button, choice);
}

// Only asks for the new range; no local range is changed here.
void Game::changeMapAwareRange(uint8_t xRange, uint8_t yRange)
{
    if (isActionPossible())
        m_protocol->sendChangeMapAwareRange(xRange, yRange);
}
