/*
 * Raises the proficiency, wheel and team finder events, and passes screenshots to the player
 * object instead of to raise. Proficiency data gains a market category looked up from the item
 * types, which must be loaded for a useful answer. The wheel and the team finder leader have two
 * overloads each that share one event name, so handlers must tell the forms apart by their
 * arguments.
 */
#include "game/events/wheel.h"

#include "assets/thingtypemanager.h"
#include "game/records/wheelgem.h"
#include "world/creatures/localplayer.h"

namespace gameevents {

void onTakeScreenshot(const LocalPlayerPtr& player, uint8_t type)
{
    if (player)
        player->takeScreenshot(type);
}

void onWeaponProficiencyExperience(uint16_t itemId, uint32_t experience, bool flag)
{
    raise("onWeaponProficiencyExperience", itemId, experience, flag);
}

uint16_t proficiencyMarketCategory(uint16_t itemId)
{
    // The range test first: an id outside it must not reach the lookup, which logs.
    if (itemId < 1 || itemId >= g_things.getThingTypes(ThingCategoryItem).size())
        return 32;
    const ThingTypePtr& type = g_things.getThingType(itemId, ThingCategoryItem);
    // Types that are absent or have no market name share the fallback with ids out of range, so 32
    // alone does not tell which case applied.
    if (!type || type->getMarketData().name.empty())
        return 32;
    return type->getMarketData().category;
}

void onWeaponProficiency(uint16_t itemId, uint32_t experience, const std::vector<std::vector<uint8_t>>& pairs)
{
    raise("onWeaponProficiency", itemId, experience, pairs, proficiencyMarketCategory(itemId));
}

void onDestinyWheel(uint32_t playerId)
{
    // Thirteen arguments in the order of the full form below, so handlers can read the same
    // positions in both; the second, canView, is 0.
    raise("onDestinyWheel", playerId, uint8_t(0), 0, 0, 0, 0, std::vector<uint16_t>{}, WheelScrolls{},
          std::vector<uint16_t>{}, std::vector<WheelGem>{}, WheelUpgrades{}, WheelUpgrades{}, 0);
}

void onDestinyWheel(uint32_t playerId, uint8_t canView, uint8_t changeState, uint8_t vocation, uint16_t points,
                    uint16_t extraPoints, const std::vector<uint16_t>& slotPoints, const WheelScrolls& scrolls,
                    const std::vector<uint16_t>& activeGems, const std::vector<WheelGem>& revealedGems,
                    const WheelUpgrades& basicUpgrades, const WheelUpgrades& supremeUpgrades, uint8_t earned)
{
    raise("onDestinyWheel", playerId, canView, changeState, vocation, points, extraPoints, slotPoints, scrolls,
          activeGems, revealedGems, basicUpgrades, supremeUpgrades, earned);
}

// The first argument separates the two forms: true comes alone, false is followed by the listing's
// values.
void onTeamFinderLeader() { raise("onTeamFinderLeader", true); }

void onTeamFinderLeader(uint16_t value1, uint16_t value2, uint8_t value3, uint16_t value4, uint16_t value5,
                        uint32_t value6, uint8_t type, uint16_t type1Value, uint16_t type2First,
                        uint16_t type2Second, uint16_t type3Value, const std::vector<TeamFinderMember>& members)
{
    // The values for types 1, 2 and 3 are all sent whatever type is, which keeps members at a
    // fixed position.
    raise("onTeamFinderLeader", false, value1, value2, value3, value4, value5, value6, type, type1Value,
          type2First, type2Second, type3Value, members);
}

void onTeamFinderList(const std::vector<TeamFinderListing>& listings) { raise("onTeamFinderList", listings); }

} // namespace gameevents
