// Talking and channels, the party, the outfit and the VIP list.
#include "base/core/outfit.h"
#include "game/game.h"
#include "game/protocol/protocolgame.h"

namespace {
constexpr uint8_t MessageSay = 1;
constexpr uint8_t FeatureEditVip = 52;
// Decides only whether the group list is filled in the edit message, not whether that message is
// sent.
constexpr uint8_t FeatureVipGroups = 96;
} // namespace

void Game::talk(const std::string& message)
{
    // Plain speech is a channel message with mode 1 and channel 0, so the checks in talkChannel()
    // cover it: an empty message is dropped.
    talkChannel(MessageSay, 0, message);
}

void Game::talkChannel(uint8_t mode, uint16_t channelId, const std::string& message)
{
    if (isActionPossible() && !message.empty())
        m_protocol->sendTalk(mode, channelId, "", message);
}

// Uses the same protocol message as talkChannel(), but fills in the receiver and fixes the channel
// at 0. Both texts must be non-empty, or nothing is sent.
void Game::talkPrivate(uint8_t mode, const std::string& receiver, const std::string& message)
{
    if (isActionPossible() && !receiver.empty() && !message.empty())
        m_protocol->sendTalk(mode, 0, receiver, message);
}

void Game::openPrivateChannel(const std::string& receiver)
{
    if (isActionPossible() && !receiver.empty())
        m_protocol->sendOpenPrivateChannel(receiver);
}

void Game::requestChannels()
{
    if (isActionPossible())
        m_protocol->sendRequestChannels();
}

// Joining and leaving only send a request; no list of open channels is kept or changed here.
void Game::joinChannel(uint16_t channelId)
{
    if (isActionPossible())
        m_protocol->sendJoinChannel(channelId);
}

void Game::leaveChannel(uint16_t channelId)
{
    if (isActionPossible())
        m_protocol->sendLeaveChannel(channelId);
}

void Game::closeNpcChannel()
{
    if (isActionPossible())
        m_protocol->sendCloseNpcChannel();
}

void Game::openOwnChannel()
{
    if (isActionPossible())
        m_protocol->sendOpenOwnChannel();
}

void Game::inviteToOwnChannel(const std::string& name)
{
    // An empty name is dropped without notice, here and in the matching exclude call.
    if (isActionPossible() && !name.empty())
        m_protocol->sendInviteToOwnChannel(name);
}

void Game::excludeFromOwnChannel(const std::string& name)
{
    if (isActionPossible() && !name.empty())
        m_protocol->sendExcludeFromOwnChannel(name);
}

// The party calls name a player by creature id. The id is passed on unchecked, and no party state
// changes on this side.
void Game::partyInvite(uint32_t creatureId)
{
    if (isActionPossible())
        m_protocol->sendInviteToParty(creatureId);
}

void Game::partyJoin(uint32_t creatureId)
{
    if (isActionPossible())
        m_protocol->sendJoinParty(creatureId);
}

void Game::partyRevokeInvitation(uint32_t creatureId)
{
    if (isActionPossible())
        m_protocol->sendRevokeInvitation(creatureId);
}

void Game::partyPassLeadership(uint32_t creatureId)
{
    if (isActionPossible())
        m_protocol->sendPassLeadership(creatureId);
}

void Game::partyLeave()
{
    if (isActionPossible())
        m_protocol->sendLeaveParty();
}

void Game::partyShareExperience(bool active)
{
    if (isActionPossible())
        m_protocol->sendShareExperience(active);
}

void Game::sendPartyAnalyzerAction(uint8_t action)
{
    if (isActionPossible())
        m_protocol->sendPartyAnalyzerAction(action);
}

void Game::requestOutfit()
{
    if (isActionPossible())
        m_protocol->sendRequestOutfit();
}

void Game::changeOutfit(const Outfit& outfit)
{
    // Only the request is sent; the local player's look is not touched here.
    if (isActionPossible())
        m_protocol->sendChangeOutfit(outfit);
}

void Game::addVip(const std::string& name)
{
    // The entry comes with the server's confirmation.
    if (isActionPossible() && !name.empty())
        m_protocol->sendAddVip(name);
}

void Game::removeVip(uint32_t playerId)
{
    // The order matters: the entry is erased only once isActionPossible() has passed, and the
    // server is told only if there was an entry to erase. Unlike addVip(), this changes the local
    // list at once, without waiting for an answer.
    if (!isActionPossible() || !m_vips.erase(playerId))
        return;
    m_protocol->sendRemoveVip(playerId);
}

void Game::editVip(uint32_t playerId, const std::string& description, uint32_t iconId, bool notifyLogin,
                   const std::vector<uint8_t>& groups)
{
    if (!isActionPossible())
        return;
    // The local entry is edited first, and a failed edit stops the call, so the server does not
    // hear of a change the list did not take. The full group list is handed over here even when
    // the server lacks groups, in which case the message carries an empty one.
    if (!m_vips.edit(playerId, description, int(iconId), notifyLogin, groups))
        return;
    // Servers without the edit message keep the change on this client only.
    if (getFeature(FeatureEditVip))
        m_protocol->sendEditVip(playerId, description, iconId, notifyLogin,
                                getFeature(FeatureVipGroups) ? groups : std::vector<uint8_t>{});
}

void Game::editVipGroups(uint8_t action, uint8_t groupId, const std::string& name)
{
    // No feature is tested here, unlike in editVip(), so callers have to know whether the server
    // handles groups.
    if (isActionPossible())
        m_protocol->sendEditVipGroups(action, groupId, name);
}
