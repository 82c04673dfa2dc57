// The server's messages that Game only hands on to Lua, arguments in the
// order the parsers give them.
#include "game/game.h"
#include "game/events/gameevents.h"

// Game keeps no copy of the value, and the event fires on each call, even when the number is the
// same as last time.
void Game::processPlayerHelpers(uint16_t helpers) { gameevents::onPlayerHelpersUpdate(helpers); }
void Game::processTextMessage(uint8_t mode, const std::string& text) { gameevents::onTextMessage(mode, text); }

// All six values are passed whatever the mode is. Nothing here checks which of them have a meaning
// for that mode, so the choice is left to the receiver of the event.
void Game::processTalk(const std::string& name, uint16_t level, uint8_t mode, const std::string& text,
                       uint16_t channelId, const Position& position)
{
    gameevents::onTalk(name, level, mode, text, channelId, position);
}

// The list is handed over whole, and an empty one still raises the event.
void Game::processChannelList(const IdNames& channels) { gameevents::onChannelList(channels); }
void Game::processOpenChannel(uint16_t channelId, const std::string& name) { gameevents::onOpenChannel(channelId, name); }
// A private channel is known here by its name alone: there is no id to pass on.
void Game::processOpenPrivateChannel(const std::string& name) { gameevents::onOpenPrivateChannel(name); }

// Unlike processOpenPrivateChannel, this message carries an id as well as the name, so the two
// need separate events.
void Game::processOpenOwnPrivateChannel(uint16_t channelId, const std::string& name)
{
    gameevents::onOpenOwnPrivateChannel(channelId, name);
}

void Game::processCloseChannel(uint16_t channelId) { gameevents::onCloseChannel(channelId); }
void Game::processRuleViolationChannel(uint16_t channelId) { gameevents::onRuleViolationChannel(channelId); }
void Game::processRuleViolationRemove(const std::string& name) { gameevents::onRuleViolationRemove(name); }
void Game::processRuleViolationCancel(const std::string& name) { gameevents::onRuleViolationCancel(name); }
void Game::processRuleViolationLock() { gameevents::onRuleViolationLock(); }

// The tuples are read by position, so a change to their order or types has to reach the parser and
// the event together. groupsLeft is passed on as received, not worked out from the size of groups.
void Game::processVipGroupChange(const std::vector<std::tuple<int, std::string, bool>>& groups, uint8_t groupsLeft)
{
    gameevents::onVipGroupChange(groups, groupsLeft);
}

void Game::processTutorialHint(uint8_t hintId) { gameevents::onTutorialHint(hintId); }

void Game::processAddAutomapFlag(const Position& position, uint8_t icon, const std::string& description)
{
    gameevents::onAddAutomapFlag(position, icon, description);
}

// Takes the same three values as the add message. No list of flags is searched here, so finding
// the flag to remove is up to the receiver.
void Game::processRemoveAutomapFlag(const Position& position, uint8_t icon, const std::string& description)
{
    gameevents::onRemoveAutomapFlag(position, icon, description);
}

void Game::processCloseNpcTrade() { gameevents::onCloseNpcTrade(); }
// The two sides of a trade arrive in separate calls, this one and processCounterTrade. Neither
// waits for the other or checks that it came.
void Game::processOwnTrade(const std::string& name, const std::vector<ItemPtr>& items) { gameevents::onOwnTrade(name, items); }

void Game::processCounterTrade(const std::string& name, const std::vector<ItemPtr>& items)
{
    gameevents::onCounterTrade(name, items);
}

void Game::processCloseTrade() { gameevents::onCloseTrade(); }

// The last three parameters are all strings, so the compiler would accept them in the wrong order:
// keep text, writer, date the same here and in the event.
void Game::processEditText(uint32_t windowId, uint16_t itemId, uint16_t maxLength, const std::string& text,
                           const std::string& writer, const std::string& date)
{
    gameevents::onEditText(windowId, itemId, maxLength, text, writer, date);
}

void Game::processEditList(uint32_t windowId, uint8_t doorId, const std::string& text)
{
    gameevents::onEditList(windowId, doorId, text);
}

void Game::processQuestLog(const std::vector<std::tuple<int, std::string, bool>>& quests)
{
    gameevents::onQuestLog(quests);
}

void Game::processQuestLine(uint16_t questId, const std::vector<std::tuple<int, std::string, std::string>>& missions)
{
    gameevents::onQuestLine(questId, missions);
}

// buttons and choices share one type, as do enterButton and escapeButton, so a swapped pair would
// still compile. The two button values are not checked against the ids in buttons.
void Game::processModalDialog(uint32_t dialogId, const std::string& title, const std::string& message,
                              const IdNames& buttons, uint8_t enterButton, uint8_t escapeButton, const IdNames& choices,
                              bool priority)
{
    gameevents::onModalDialog(dialogId, title, message, buttons, enterButton, escapeButton, choices, priority);
}

void Game::processInspectionState(uint32_t playerId, uint8_t state) { gameevents::onInspectionState(playerId, state); }
