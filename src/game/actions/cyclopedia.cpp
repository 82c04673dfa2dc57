// Quick loot, inspection, the cyclopedia and bestiary, rewards and highscores,
// the wheel, the team finder, weapon proficiency and the game master's teleport.
#include "game/game.h"
#include "game/protocol/protocolgame.h"
#include "world/things/item.h"

namespace {
// Forwards player requests to the server connection: each method first asks isActionPossible and
// only then uses m_protocol. When the answer is no, the request is dropped without a message, a
// queue or a return value, so callers cannot tell from the call whether anything was sent. Most
// methods pass their arguments on as they are; quick loot, character inspection and the team
// finder also choose, reorder or fill in values. This constant is the position that sendQuickLoot
// compares with to recognise an item that has no place on the map.
const Position InvalidPosition(65535, 65535, 255);
}

// Sends one of two forms: with the item's real position, or with position (0, 0, 0) when there is
// no item or its position is the invalid one. The null test has to stay on the left of the ||,
// because the right side dereferences the item.
void Game::sendQuickLoot(uint8_t variant, const ItemPtr& item)
{
    if (!isActionPossible())
        return;
    // An item nowhere on the map (none, or one being dragged) loots by its id only.
    if (!item || item->getPosition() == InvalidPosition) {
        // No item gives id 0 and stack position 0. An item without a map position still supplies
        // both of its own values; only the position is replaced. The casts cut the numbers to the
        // field widths, so a stack position of -1 would go out as 255.
        const uint16_t id = item ? uint16_t(item->getId()) : 0;
        const uint8_t stackPos = item ? uint8_t(item->getStackPos()) : 0;
        m_protocol->sendQuickLoot(variant, Position(0, 0, 0), id, stackPos);
        return;
    }
    m_protocol->sendQuickLoot(variant, item->getPosition(), uint16_t(item->getId()), uint8_t(item->getStackPos()));
}

// The count is a parameter of its own and is not derived from itemIds here, so the caller has to
// supply the one that belongs to the list.
void Game::requestQuickLootBlackWhiteList(uint8_t filter, uint16_t size, const std::vector<uint16_t>& itemIds)
{
    if (isActionPossible())
        m_protocol->sendQuickLootBlackWhitelist(filter, size, itemIds);
}

// The last parameter is unnamed because the body does not read it: true and false lead to the same
// call.
void Game::openContainerQuickLoot(uint8_t action, uint8_t category, const Position& position, uint16_t itemId,
                                  uint8_t stackPos, bool /*useMainAsFallback*/)
{
    // The message has no field for the fallback: the server keeps its own.
    if (isActionPossible())
        m_protocol->sendOpenContainerQuickLoot(action, category, position, itemId, stackPos);
}

void Game::sendGmTeleport(const Position& position)
{
    if (isActionPossible())
        m_protocol->sendGmTeleport(position);
}

void Game::inspectionNormalObject(const Position& position)
{
    if (isActionPossible())
        m_protocol->sendInspectionNormalObject(position);
}

void Game::inspectionObject(uint8_t type, uint16_t itemId, uint8_t countOrTier)
{
    if (isActionPossible())
        m_protocol->sendInspectionObject(type, itemId, countOrTier);
}

// An id of 0 is dropped here, unlike in requestCharacterInfo, which passes 0 on. The order also
// changes: this method takes the player first and the type second, while the protocol call takes
// the type first.
void Game::inspectCharacter(uint32_t playerId, uint8_t type)
{
    if (isActionPossible() && playerId != 0)
        m_protocol->sendInspectCharacter(type, playerId);
}

void Game::requestCharacterInfo(uint32_t playerId, uint8_t infoType, uint16_t entriesPerPage, uint16_t page)
{
    if (isActionPossible())
        m_protocol->sendRequestCharacterInfo(playerId, infoType, entriesPerPage, page);
}

// One method serves every auction type. All five values are handed over whatever the type is, so
// nothing here tells a caller which of them matter for a given type.
void Game::sendCyclopediaHouseAuction(uint8_t type, uint32_t houseId, uint32_t timestamp, uint64_t bid,
                                      const std::string& name)
{
    if (isActionPossible())
        m_protocol->sendCyclopediaHouseAuction(type, houseId, timestamp, bid, name);
}

void Game::requestBestiary()
{
    if (isActionPossible())
        m_protocol->sendRequestBestiary();
}

// The search flag and the race list are independent here: the list is passed on even when search
// is false or the list is empty.
void Game::requestBestiaryOverview(const std::string& category, bool search, const std::vector<uint16_t>& raceIds)
{
    if (isActionPossible())
        m_protocol->sendRequestBestiaryOverview(category, search, raceIds);
}

void Game::requestBestiarySearch(uint16_t raceId)
{
    if (isActionPossible())
        m_protocol->sendRequestBestiarySearch(raceId);
}

void Game::buyCharmRune(uint8_t runeId, uint8_t action, uint16_t raceId)
{
    if (isActionPossible())
        m_protocol->sendBuyCharmRune(runeId, action, raceId);
}

void Game::sendStatusTrackerBestiary(uint16_t raceId, bool status)
{
    if (isActionPossible())
        m_protocol->sendStatusTrackerBestiary(raceId, status);
}

void Game::requestBosstiaryInfo()
{
    if (isActionPossible())
        m_protocol->sendRequestBosstiaryInfo();
}

// The spelling is shared with the protocol method called below, so a rename has to cover both
// names and their callers.
void Game::requestBossSlootInfo()
{
    if (isActionPossible())
        m_protocol->sendRequestBossSlootInfo();
}

void Game::requestBossSlotAction(uint8_t slot, uint32_t bossId)
{
    if (isActionPossible())
        m_protocol->sendRequestBossSlotAction(slot, bossId);
}

void Game::requestBless()
{
    if (isActionPossible())
        m_protocol->sendRequestBless();
}

void Game::sendOpenRewardWall()
{
    if (isActionPossible())
        m_protocol->sendOpenRewardWall();
}

void Game::requestOpenRewardHistory()
{
    if (isActionPossible())
        m_protocol->sendOpenRewardHistory();
}

// The map holds each 16-bit key once and iterates in ascending order, so the order in which a
// caller added entries is lost. A value can be at most 255.
void Game::requestGetRewardDaily(uint8_t bonusShrine, const std::map<uint16_t, uint8_t>& items)
{
    if (isActionPossible())
        m_protocol->sendGetRewardDaily(bonusShrine, items);
}

// Several neighbouring parameters are plain integers, so swapping worldType and battlEye, for
// instance, would compile without an error. Keep the order equal to that of sendHighscoreInfo.
void Game::requestHighscore(uint8_t action, uint8_t category, uint32_t vocation, const std::string& world,
                            uint8_t worldType, uint8_t battlEye, uint16_t page, uint8_t entriesPerPage)
{
    if (isActionPossible())
        m_protocol->sendHighscoreInfo(action, category, vocation, world, worldType, battlEye, page, entriesPerPage);
}

void Game::openWheel(uint32_t playerId)
{
    if (isActionPossible())
        m_protocol->sendOpenWheel(playerId);
}

// The four gems share one type and are told apart by position alone: green, red, aqua, purple.
void Game::sendApplyWheelPoints(const std::vector<uint16_t>& points, uint16_t greenGem, uint16_t redGem,
                                uint16_t aquaGem, uint16_t purpleGem)
{
    if (isActionPossible())
        m_protocol->sendApplyWheelPoints(points, greenGem, redGem, aquaGem, purpleGem);
}

void Game::gemAction(uint8_t action, uint16_t parameter, uint8_t gemIndex)
{
    if (isActionPossible())
        m_protocol->sendWheelGemAction(action, parameter, gemIndex);
}

// Listing, joining and leaving share one protocol call, told apart by its first argument: 0, 1 and
// 2. Listing concerns no particular leader, so it sends 0 as the id.
void Game::requestTeamFinderList()
{
    if (isActionPossible())
        m_protocol->sendTeamFinderList(0, 0);
}

void Game::joinTeamFinder(uint32_t leaderId)
{
    if (isActionPossible())
        m_protocol->sendTeamFinderList(1, leaderId);
}

void Game::leaveTeamFinder(uint32_t leaderId)
{
    if (isActionPossible())
        m_protocol->sendTeamFinderList(2, leaderId);
}

void Game::requestTeamFinderLeader(bool leader)
{
    if (isActionPossible())
        m_protocol->sendRequestTeamFinderLeader(leader);
}

void Game::sendTeamFinderMemberStatus(uint32_t memberId, uint8_t status)
{
    if (isActionPossible())
        m_protocol->sendTeamFinderMemberStatus(memberId, status);
}

// The caller gives boss, hunt and quest together, but only the one that fits the activity type is
// sent.
void Game::assembleTeamFinder(uint16_t minLevel, uint16_t maxLevel, uint8_t vocations, uint16_t slots,
                              uint16_t freeSlots, bool partyOnly, uint32_t timestamp, uint8_t activityType,
                              uint16_t boss, uint16_t hunt, uint16_t huntArea, uint16_t quest)
{
    if (!isActionPossible())
        return;
    // Type 1 picks the boss, type 2 the hunt, and every other value, 0 included, falls through to
    // the quest. With type 2, boss 5, hunt 7 and quest 9, first becomes 7 and the other two are
    // dropped. huntArea is passed on for every type.
    const uint16_t first = activityType == 1 ? boss : activityType == 2 ? hunt : quest;
    m_protocol->sendAssembleTeamFinder(minLevel, maxLevel, vocations, slots, freeSlots, partyOnly, timestamp,
                                       activityType, first, huntArea);
}

void Game::sendWeaponProficiencyAction(uint8_t type, uint16_t itemId)
{
    if (isActionPossible())
        m_protocol->sendWeaponProficiencyAction(type, itemId);
}

// Both lists have the same type, so only their order keeps them apart; their lengths are not
// compared here.
void Game::sendWeaponProficiencyApply(uint16_t itemId, const std::vector<uint8_t>& first,
                                      const std::vector<uint8_t>& second)
{
    if (isActionPossible())
        m_protocol->sendWeaponProficiencyApply(itemId, first, second);
}
