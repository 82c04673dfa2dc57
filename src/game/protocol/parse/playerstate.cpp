// Small messages of the player's and the world's state: the NPC chat window,
// item and character inspections, the bosstiary list, helpers, blessings,
// unjustified kills, open PVP situations, resource balances and the world
// time, and the few whose fields are read and dropped.
#include <vector>

#include "base/core/outfit.h"
#include "base/log/logger.h"
#include "game/game.h"
#include "game/events/gameevents.h"
#include "game/protocol/protocolgame.h"
#include "game/records/bosstiary.h"
#include "game/records/inspection.h"
#include "game/records/trade.h"
#include "game/records/unjustifiedpoints.h"
#include "net/inputmessage.h"
#include "world/creatures/localplayer.h"
#include "world/map/map.h"

namespace {
// Gates the three 16-bit ids and the string that follow the outfit in a character inspection; when
// it is off, none of them is read and the descriptions come next.
constexpr uint8_t FeatureWingsAuras = 118;
constexpr uint8_t InspectCharacter = 1;
// A character inspection reaches Lua with this type, whatever the server sent.
constexpr uint8_t CharacterInspectionType = 3;

// Takes a byte count and that many 16-bit ids. The count is at most 255, so reserving from it
// costs little, and a count of 0 gives an empty vector. Both inspection forms call this between
// the item and its descriptions.
std::vector<uint16_t> readImbuements(const Protocol::InputMessagePtr& msg)
{
    const uint8_t count = msg->getU8();
    std::vector<uint16_t> ids;
    ids.reserve(count);
    for (uint8_t i = 0; i < count; ++i)
        ids.push_back(msg->getU16());
    return ids;
}

// Reads a byte count, then that many string pairs with the key ahead of the value. It serves items
// as well as the inspected player, and returns an empty vector for a count of 0.
std::vector<DescriptionPair> readDescriptions(const Protocol::InputMessagePtr& msg)
{
    const uint8_t count = msg->getU8();
    std::vector<DescriptionPair> pairs;
    pairs.reserve(count);
    for (uint8_t i = 0; i < count; ++i) {
        DescriptionPair pair;
        pair.key = msg->getString();
        pair.value = msg->getString();
        pairs.push_back(std::move(pair));
    }
    return pairs;
}

// Tells parseResourceBalance how wide a balance is on the wire: the listed types take 4 bytes, the
// others 8. Type 33 is read as 32 bits and type 34 as 64. A type on the wrong side would leave the
// read position 4 bytes off.
bool isNarrowResource(uint8_t type)
{
    switch (type) {
    case 30: case 31: case 32: case 33: case 86: case 87:
        return true;
    default:
        return false;
    }
}
} // namespace

// Builds the record from the message, starting right behind the item count, which the caller must
// already have read and passes in. After the items come the player's name, the outfit and the
// player's own descriptions; the reads have to keep this order, since no field is labelled on the
// wire.
CharacterInspection ProtocolGame::getCharacterInspection(const InputMessagePtr& msg, uint8_t itemCount,
                                                         uint32_t creatureId)
{
    CharacterInspection inspection;
    inspection.inspectionType = CharacterInspectionType;
    inspection.creatureId = creatureId;
    inspection.inventoryItems.reserve(itemCount);
    for (uint8_t i = 0; i < itemCount; ++i) {
        InspectedItem entry;
        entry.slot = msg->getU8();
        entry.name = msg->getString();
        // getItem reads from the same message, so it has to stay between the name and the
        // imbuements.
        entry.item = getItem(msg);
        entry.imbuements = readImbuements(msg);
        entry.descriptions = readDescriptions(msg);
        inspection.inventoryItems.push_back(std::move(entry));
    }
    inspection.playerName = msg->getString();
    inspection.outfit = getOutfit(msg, false);
    // These extras are stored into the outfit just read, so this has to follow the assignment from
    // getOutfit, which would overwrite them.
    if (g_game.getFeature(FeatureWingsAuras)) {
        inspection.outfit.setWings(msg->getU16());
        inspection.outfit.setAuras(msg->getU16());
        inspection.outfit.setEffects(msg->getU16());
        inspection.outfit.setShader(msg->getString());
    }
    inspection.playerDescriptions = readDescriptions(msg);
    return inspection;
}

// The leading byte decides the form: non-zero closes the window and nothing more is read, zero is
// followed by the NPC ids and then the buttons. Either list may be empty, and the window event is
// still raised.
void ProtocolGame::parseNpcChatWindow(const InputMessagePtr& msg)
{
    if (msg->getU8() != 0) {
        gameevents::onNpcChatWindowClose();
        return;
    }
    NpcChatWindowData window;
    const uint8_t npcs = msg->getU8();
    window.npcIds.reserve(npcs);
    for (uint8_t i = 0; i < npcs; ++i)
        window.npcIds.push_back(msg->getU32());
    const uint8_t buttons = msg->getU8();
    window.buttons.reserve(buttons);
    for (uint8_t i = 0; i < buttons; ++i) {
        NpcChatButton button;
        button.id = msg->getU8();
        button.text = msg->getString();
        window.buttons.push_back(std::move(button));
    }
    gameevents::onNpcChatWindow(window);
}

// An entry takes 10 bytes (4 + 1 + 4 + 1), or 11 from client version 1320 on, where the tracker
// byte is added. Three entries thus fill 30 or 33 bytes after the count.
void ProtocolGame::parseBosstiaryInfo(const InputMessagePtr& msg)
{
    const uint16_t count = msg->getU16();
    const bool withTracker = g_game.getClientVersion() >= 1320;
    std::vector<BosstiaryEntry> entries;
    // The count is the server's: the list grows as entries really arrive.
    for (uint16_t i = 0; i < count; ++i) {
        BosstiaryEntry entry;
        entry.raceId = msg->getU32();
        entry.category = msg->getU8();
        entry.kills = msg->getU32();
        // This byte is not kept, but it must be consumed so that the tracker byte or the next
        // entry starts in the right place.
        msg->getU8();
        // Without the tracker byte nothing is read here and the field is 0.
        entry.isTrackerActived = withTracker ? msg->getU8() : 0;
        entries.push_back(entry);
    }
    g_game.processSendBosstiary(entries);
}

// Both forms share the three leading fields. Kind 1 goes on to a character and ends in a Lua
// event; any other kind is read as a single item and handed to g_game. The object type matters to
// the item form alone, as a character gets CharacterInspectionType.
void ProtocolGame::parseInspection(const InputMessagePtr& msg)
{
    const uint8_t kind = msg->getU8();
    const uint8_t objectType = msg->getU8();
    const uint32_t creatureId = msg->getU32();
    if (kind == InspectCharacter) {
        // Read in a statement of its own: C++ does not fix the order in which arguments are
        // evaluated, and the count must leave the message before the items do.
        const uint8_t count = msg->getU8();
        const CharacterInspection inspection = getCharacterInspection(msg, count, creatureId);
        gameevents::raise("onParseCharacterInspection", inspection);
        return;
    }
    ItemDetail detail;
    detail.inspectionType = objectType;
    detail.creatureId = creatureId;
    msg->getU8();
    detail.name = msg->getString();
    detail.item = getItem(msg);
    detail.imbuements = readImbuements(msg);
    detail.descriptions = readDescriptions(msg);
    // The price is optional. It is read for object types 1 and 3 when at least the 8 bytes of a
    // 64-bit value are left; with 7 or fewer the field keeps its initial value instead of the read
    // running past the end.
    if ((objectType == 1 || objectType == 3) && msg->getUnreadSize() >= 8)
        detail.marketAveragePrice = msg->getU64();
    g_game.processItemDetail(detail);
}

void ProtocolGame::parseInspectionState(const InputMessagePtr& msg)
{
    const uint32_t playerId = msg->getU32();
    const uint8_t state = msg->getU8();
    g_game.processInspectionState(playerId, state);
}

// Both fields are read before the creature is looked up, so the message is consumed even when the
// id is unknown and the helper count is merely logged as undeliverable.
void ProtocolGame::parsePlayerHelpers(const InputMessagePtr& msg)
{
    const uint32_t creatureId = msg->getU32();
    const uint16_t helpers = msg->getU16();
    if (g_map.getCreatureById(creatureId))
        g_game.processPlayerHelpers(helpers);
    else
        g_logger.debug("ProtocolGame::parsePlayerHelpers: could not get creature with id {}", creatureId);
}

void ProtocolGame::parseBlessings(const InputMessagePtr& msg)
{
    const uint16_t blessings = msg->getU16();
    // The extra byte exists from client version 1200 on. It is read ahead of the player check, so
    // the read position does not depend on whether there is a local player.
    const uint8_t value = g_game.getClientVersion() >= 1200 ? msg->getU8() : 0;
    if (m_localPlayer)
        m_localPlayer->setBlessings(blessings, value);
}

void ProtocolGame::parseIgnoredWord32(const InputMessagePtr& msg) { msg->getU32(); }
void ProtocolGame::parseIgnoredByte(const InputMessagePtr& msg) { msg->getU8(); }

// Consumes 5 bytes and keeps none, leaving the read position at whatever follows.
void ProtocolGame::parseIgnoredWordByte(const InputMessagePtr& msg)
{
    msg->getU32();
    msg->getU8();
}

// Seven single bytes in wire order: kills and remaining kills for the day, the week and the month,
// then the skull time. Reordering the assignments would swap the counters without any error.
void ProtocolGame::parseUnjustifiedStats(const InputMessagePtr& msg)
{
    UnjustifiedPoints points;
    points.killsDay = msg->getU8();
    points.killsDayRemaining = msg->getU8();
    points.killsWeek = msg->getU8();
    points.killsWeekRemaining = msg->getU8();
    points.killsMonth = msg->getU8();
    points.killsMonthRemaining = msg->getU8();
    points.skullTime = msg->getU8();
    g_game.processUnjustifiedPoints(points);
}

void ProtocolGame::parsePvpSituations(const InputMessagePtr& msg) { g_game.processOpenPvpSituations(msg->getU8()); }

void ProtocolGame::parseResourceBalance(const InputMessagePtr& msg)
{
    const uint8_t type = msg->getU8();
    // The type picks the width, so it has to be read first. A 32-bit balance is widened, and the
    // player gets a 64-bit value either way; with no local player it is read and discarded.
    const uint64_t value = isNarrowResource(type) ? msg->getU32() : msg->getU64();
    if (m_localPlayer)
        m_localPlayer->setResourceBalance(type, value);
}

void ProtocolGame::parseWorldTime(const InputMessagePtr& msg)
{
    const uint8_t hour = msg->getU8();
    const uint8_t minute = msg->getU8();
    // The casts pass plain ints rather than uint8_t, which is a character type on common
    // compilers. Hour and minute sit in locals because two reads inside one argument list could
    // run in either order.
    gameevents::raise("onChangeWorldTime", int(hour), int(minute));
}
