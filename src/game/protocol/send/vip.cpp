/*
 * Builds the messages that edit the VIP list, its groups and the exiva permissions. Adding works
 * by name, while removing and editing work by player id. Some messages depend on the game's
 * features: group ids are appended only when supported, and the exiva options are not sent at all
 * when g_game rules them out. Lists are written as a count and that many entries.
 */
#include <algorithm>

#include "game/game.h"
#include "game/protocol/protocolgame.h"
#include "base/core/position.h"
#include "net/outputmessage.h"

namespace {
constexpr uint8_t FeatureVipGroups = 96;
}

void ProtocolGame::sendAddVip(std::string_view name)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xDC);
    msg->addString(name);
    send(msg);
}

void ProtocolGame::sendRemoveVip(uint32_t playerId)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xDD);
    msg->addU32(playerId);
    send(msg);
}

void ProtocolGame::sendEditVip(uint32_t playerId, std::string_view description, uint32_t iconId, bool notify,
                               const std::vector<uint8_t>& groupIds)
{
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xDE);
    msg->addU32(playerId);
    msg->addString(description);
    msg->addU32(iconId);
    msg->addU8(notify ? 1 : 0);
    // Without the feature the body ends at the notify byte and groupIds is ignored. With it the
    // count is sent even for an empty list, as a single 0.
    if (g_game.getFeature(FeatureVipGroups)) {
        const size_t count = std::min<size_t>(groupIds.size(), 0xFF);
        msg->addU8(uint8_t(count));
        for (size_t i = 0; i < count; ++i)
            msg->addU8(groupIds[i]);
    }
    send(msg);
}

void ProtocolGame::sendEditVipGroups(uint8_t action, uint8_t groupId, std::string_view groupName)
{
    // Only actions 1 to 3 have a layout; others are dropped without a log entry.
    if (action < 1 || action > 3)
        return;
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xDF);
    msg->addU8(action);
    // Action 1 sends only the name, 2 sends id and name, and 3 sends only the id. The id always
    // precedes the name.
    if (action != 1)
        msg->addU8(groupId);
    if (action != 3)
        msg->addString(groupName);
    send(msg);
}

void ProtocolGame::sendExivaOptions(bool allowAll, bool allowMembers, bool allowVips, bool allowParty,
                                    bool allowGuild, bool allowMembersList,
                                    const std::vector<std::string>& allowedPlayers,
                                    const std::vector<std::string>& allowedGuilds,
                                    const std::vector<std::string>& blockedPlayers,
                                    const std::vector<std::string>& blockedGuilds)
{
    if (!g_game.canExivaOptions())
        return;
    auto msg = std::make_shared<OutputMessage>();
    msg->addU8(0xCA);
    // The six flags are told apart by position alone, so this list's order is part of the format.
    for (const bool flag : {allowAll, allowMembers, allowVips, allowParty, allowGuild, allowMembersList})
        msg->addU8(flag ? 1 : 0);
    // The four lists follow in fixed order, each with its own count, and an empty one still writes
    // 0 to hold its place. Iterating over pointers avoids copying the vectors into the initializer
    // list.
    for (const auto* names : {&allowedPlayers, &allowedGuilds, &blockedPlayers, &blockedGuilds}) {
        // The count is a u16: only as many names as it says go out.
        const size_t count = std::min<size_t>(names->size(), 0xFFFF);
        msg->addU16(uint16_t(count));
        for (size_t i = 0; i < count; ++i)
            msg->addString((*names)[i]);
    }
    send(msg);
}
