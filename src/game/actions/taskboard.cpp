// Prey, the task board, training, the forge, imbuing and the stash.
#include "base/log/logger.h"
#include "game/game.h"
#include "game/protocol/protocolgame.h"

namespace {
// Fills the position field of the imbuement message when a scroll is chosen, as there is no item
// position to give.
const Position InvalidPosition(65535, 65535, 255);

// The interface counts difficulties from 1, the server from 0.
uint16_t toServerDifficulty(uint16_t value)
{
    // Zero must be caught before the subtraction, because 0 - 1 converted to uint16_t would be
    // 65535. It is logged and answered with 1, the same result as for an input of 2.
    if (value == 0) {
        g_logger.warning("ToServerDifficulty received invalid UI difficulty 0");
        return 1;
    }
    // Inputs 1, 2 and 3 become 0, 1 and 2; 4 and everything above become 3, so the result stays
    // within 0 to 3.
    return value <= 3 ? uint16_t(value - 1) : 3;
}
} // namespace

void Game::preyAction(uint8_t slot, uint8_t action, uint16_t index)
{
    if (isActionPossible())
        m_protocol->sendPreyAction(slot, action, index);
}

void Game::preyRequest()
{
    if (isActionPossible())
        m_protocol->sendPreyRequest();
}

// Translates the interface's action numbers into task board codes, which follow a different order.
// The value matters only for actions 1 and 3, and only 3 converts it as a difficulty: action 3
// with value 2 is sent as (2, 1, 0).
void Game::bountyTaskAction(uint8_t action, uint16_t value)
{
    if (!isActionPossible())
        return;
    switch (action) {
        case 0: m_protocol->sendTaskBoardAction(3, 0, 0); break;
        case 1: m_protocol->sendTaskBoardAction(5, value, 0); break;
        case 2: m_protocol->sendTaskBoardAction(6, 0, 0); break;
        case 3: m_protocol->sendTaskBoardAction(2, toServerDifficulty(value), 0); break;
        case 4: m_protocol->sendTaskBoardAction(0, 0, 0); break;
        case 5: m_protocol->sendTaskBoardAction(4, 0, 0); break;
        // An unknown action is logged and nothing is sent.
        default: g_logger.warning("Unknown bounty task action type {}", action); break;
    }
}

// Has its own action numbering, so the same number means something else than in
// bountyTaskAction(). Action 0 takes a difficulty counted from 1, and value 4 is sent as (9, 3,
// 0); action 1 passes its value unchanged.
void Game::weeklyTaskAction(uint8_t action, uint16_t value)
{
    if (!isActionPossible())
        return;
    switch (action) {
        case 0: m_protocol->sendTaskBoardAction(9, toServerDifficulty(value), 0); break;
        case 1: m_protocol->sendTaskBoardAction(8, value, 0); break;
        case 2: m_protocol->sendTaskBoardAction(1, 0, 0); break;
        default: g_logger.warning("Unknown weekly task action type {}", action); break;
    }
}

void Game::taskHuntingShopRequest()
{
    if (isActionPossible())
        m_protocol->sendTaskBoardAction(10, 0, 0);
}

// Shares the board message with the task actions, told apart by the code alone: 10 asks for the
// shop, 11 buys the offer at the given index.
void Game::taskHuntingShopPurchase(uint8_t offerIndex)
{
    if (isActionPossible())
        m_protocol->sendTaskBoardAction(11, offerIndex, 0);
}

void Game::bountyTalismanUpgrade(uint8_t pathIndex)
{
    if (!isActionPossible())
        return;
    // Paths are numbered 0 to 3; anything higher is logged rather than sent.
    if (pathIndex < 4)
        m_protocol->sendTaskBoardAction(7, pathIndex, 0);
    else
        g_logger.warning("BountyTalismanUpgrade: invalid pathIndex {}", pathIndex);
}

void Game::bountyPreferredAction(uint8_t action, uint16_t raceId, uint16_t value)
{
    if (!isActionPossible())
        return;
    // Tested first so that an unknown action is logged even when raceId is 0, and so that the
    // switch below needs no default.
    if (action > 5) {
        g_logger.warning("Unknown bounty preferred action type {}", action);
        return;
    }
    // Every action but the first names a race; the two weighted ones a value too.
    if (action != 0 && raceId == 0)
        return;
    // A missing value is dropped silently, like a missing race, so the caller gets no sign that
    // nothing was sent.
    if ((action == 2 || action == 3) && value == 0)
        return;
    // The codes do not rise with the action numbers: 2 and 3 go to 15 and 16, while 4 and 5 go to
    // 13 and 14. Action 2 with race 35 and value 4 is sent as (15, 35, 4). Action 0 sends the same
    // message as action 4 of bountyTaskAction().
    switch (action) {
        case 0: m_protocol->sendTaskBoardAction(0, 0, 0); break;
        case 1: m_protocol->sendTaskBoardAction(12, raceId, 0); break;
        case 2: m_protocol->sendTaskBoardAction(15, raceId, value); break;
        case 3: m_protocol->sendTaskBoardAction(16, raceId, value); break;
        case 4: m_protocol->sendTaskBoardAction(13, raceId, 0); break;
        case 5: m_protocol->sendTaskBoardAction(14, raceId, 0); break;
    }
}

void Game::soulsealFightAction(uint16_t id)
{
    // An id of 0 counts as no choice and is dropped.
    if (isActionPossible() && id != 0)
        m_protocol->sendSoulsealFightAction(id);
}

void Game::sendStartOfflineTraining(uint8_t skill)
{
    if (isActionPossible())
        m_protocol->sendStartOfflineTraining(skill);
}

void Game::sendTutorialChangeVocation(uint8_t vocation)
{
    if (isActionPossible())
        m_protocol->sendTutorialChangeVocation(vocation);
}

void Game::openPortableForgeRequest()
{
    if (isActionPossible())
        m_protocol->sendOpenPortableForge();
}

// The tier stands between the two item ids, and the integer and bool parameters convert into one
// another, so arguments in the wrong order may still compile.
void Game::forgeRequest(uint8_t action, bool convergence, uint16_t firstItemId, uint8_t tier, uint16_t secondItemId,
                        bool core, bool reduceLoss)
{
    if (isActionPossible())
        m_protocol->sendForgeRequest(action, convergence, firstItemId, tier, secondItemId, core, reduceLoss);
}

void Game::sendForgeBrowseHistoryRequest(uint16_t page)
{
    // The message has one byte for the page.
    if (isActionPossible())
        m_protocol->sendForgeBrowseHistoryRequest(uint8_t(std::min<uint16_t>(page, 255)));
}

void Game::sendExivaOptions(bool allowAll, bool allowMembers, bool allowVips, bool allowParty, bool allowGuild,
                            bool allowMembersList, const std::vector<std::string>& allowedPlayers,
                            const std::vector<std::string>& allowedGuilds,
                            const std::vector<std::string>& blockedPlayers,
                            const std::vector<std::string>& blockedGuilds)
{
    // Needs m_canExivaOptions as well as the usual check. The four name lists have the same type
    // and must keep their order: allowed players, allowed guilds, blocked players, blocked guilds.
    if (isActionPossible() && m_canExivaOptions)
        m_protocol->sendExivaOptions(allowAll, allowMembers, allowVips, allowParty, allowGuild, allowMembersList,
                                     allowedPlayers, allowedGuilds, blockedPlayers, blockedGuilds);
}

void Game::applyImbuement(uint8_t slot, uint32_t imbuementId, bool protectionCharm)
{
    if (isActionPossible())
        m_protocol->sendApplyImbuement(slot, imbuementId, protectionCharm);
}

void Game::clearImbuement(uint8_t slot)
{
    if (isActionPossible())
        m_protocol->sendClearImbuement(slot);
}

void Game::closeImbuingWindow()
{
    if (isActionPossible())
        m_protocol->sendCloseImbuingWindow();
}

void Game::selectImbuementItem(uint16_t itemId, const Position& position, uint8_t stackPos)
{
    // The leading 1 marks the choice of an item, which is named by position, id and stack
    // position.
    if (isActionPossible())
        m_protocol->sendImbuementWindowSelect(1, position, itemId, stackPos);
}

void Game::selectImbuementScroll()
{
    // The leading 2 marks the choice of a scroll; no item is named, so the remaining fields hold
    // placeholders.
    if (isActionPossible())
        m_protocol->sendImbuementWindowSelect(2, InvalidPosition, 0, 0);
}

void Game::imbuementDurations(bool open)
{
    if (isActionPossible())
        m_protocol->sendImbuementDurations(open);
}

void Game::stashWithdraw(uint16_t itemId, uint32_t count, uint8_t stackPos)
{
    if (isActionPossible())
        m_protocol->sendStashWithdraw(itemId, count, stackPos);
}

void Game::stashStowItem(const Position& position, uint16_t itemId, uint32_t count, uint8_t stackPos,
                         uint8_t stowType)
{
    // The order differs from this method's own parameters: the stow type moves to the front and
    // the count to the end.
    if (isActionPossible())
        m_protocol->sendStashAction(stowType, position, itemId, stackPos, count);
}
