#pragma once
// The g_game events of the client events, the weapon proficiency, the
// destiny wheel and the team finder; and the local player's screenshot event.
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "game/events/raise.h"
#include "world/declarations.h"

struct WheelGem;

namespace gameevents {

// The event type, then the values its type carries.
template<typename... T>
void onClientEvent(uint8_t type, const T&... values)
{
    raise("onClientEvent", type, values...);
}
// The object-bound event of the local player; nothing without one.
void onTakeScreenshot(const LocalPlayerPtr& player, uint8_t type);

void onWeaponProficiencyExperience(uint16_t itemId, uint32_t experience, bool flag);
// Argument 4 is the item type's market category, or 32 when the id is out
// of the item range or its type has no market name.
void onWeaponProficiency(uint16_t itemId, uint32_t experience, const std::vector<std::vector<uint8_t>>& pairs);
uint16_t proficiencyMarketCategory(uint16_t itemId);

using WheelScrolls = std::map<uint16_t, uint8_t>;
using WheelUpgrades = std::map<uint8_t, uint8_t>;
// The form for a wheel the player may not view: 13 arguments, all empty.
void onDestinyWheel(uint32_t playerId);
void onDestinyWheel(uint32_t playerId, uint8_t canView, uint8_t changeState, uint8_t vocation, uint16_t points,
                    uint16_t extraPoints, const std::vector<uint16_t>& slotPoints, const WheelScrolls& scrolls,
                    const std::vector<uint16_t>& activeGems, const std::vector<WheelGem>& revealedGems,
                    const WheelUpgrades& basicUpgrades, const WheelUpgrades& supremeUpgrades, uint8_t earned);

using TeamFinderMember = std::tuple<uint32_t, std::string, uint16_t, uint8_t, uint8_t>;
using TeamFinderListing = std::tuple<uint32_t, std::string, uint16_t, uint16_t, uint8_t, uint16_t, uint16_t,
                                     uint32_t, uint8_t, uint16_t, uint16_t, uint16_t, uint8_t>;
// The leader's own listing: just true.
void onTeamFinderLeader();
void onTeamFinderLeader(uint16_t value1, uint16_t value2, uint8_t value3, uint16_t value4, uint16_t value5,
                        uint32_t value6, uint8_t type, uint16_t type1Value, uint16_t type2First,
                        uint16_t type2Second, uint16_t type3Value, const std::vector<TeamFinderMember>& members);
void onTeamFinderList(const std::vector<TeamFinderListing>& listings);

} // namespace gameevents
