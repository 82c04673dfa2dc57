/*
 * Hands house, party, imbuement, blessing, soulseal, loot and stash data to Lua, mostly unchanged
 * through raise(). Two paths do more: the party analyser is throttled by a time kept on the
 * protocol object, and the soulseal list is joined from the static races and the ids the server
 * named. The record headers are needed because raise() copies arguments into std::any, which takes
 * complete types.
 */
#include "game/events/character.h"

#include <algorithm>
#include <set>

#include "assets/thingtypemanager.h"
#include "base/core/clock.h"
#include "game/events/raise.h"
#include "game/protocol/protocolgame.h"
#include "game/records/blessings.h"
#include "game/records/houses.h"
#include "game/records/imbuement.h"
#include "game/records/party.h"
#include "game/records/races.h"
#include "world/things/item.h"

namespace gameevents {

void onCyclopediaHousesInfo(const CyclopediaHousesInfo& info) { raise("onCyclopediaHousesInfo", info); }

void onCyclopediaHouseList(const std::vector<CyclopediaHouseAuction>& houses)
{
    raise("onCyclopediaHouseList", houses);
}

void onCyclopediaHouseAuctionMessage(uint32_t house, uint8_t kind, uint8_t result)
{
    raise("onCyclopediaHouseAuctionMessage", house, kind, result);
}

bool onPartyAnalyzer(ProtocolGame& protocol, uint32_t first, uint32_t second, uint8_t value,
                     const std::vector<PartyMemberStats>& members, const std::vector<PartyMemberName>& names)
{
    const int64_t now = g_clock.realMillis();
    if (now - protocol.getPartyAnalyzerRaisedAt() < 1000)
        return false; // lost, not merged into the next one
    // Moved only when a raise goes out, so dropped calls do not lengthen the wait: after a raise
    // at 5000, a call at 5999 is dropped and one at 6000 passes.
    protocol.setPartyAnalyzerRaisedAt(now);
    raise("onPartyAnalyzer", first, second, value, members, names);
    return true;
}

void onUpdateImbuementTracker(const std::vector<ImbuementTrackerItem>& items)
{
    raise("onUpdateImbuementTracker", items);
}

void onUpdateBlessDialog(const BlessDialogData& data) { raise("onUpdateBlessDialog", data); }

std::vector<SoulsealEntry> buildSoulseals(const std::vector<RaceType>& races, const std::vector<uint16_t>& namedRaceIds)
{
    std::set<uint16_t> named;
    for (uint16_t id : namedRaceIds)
        if (id != 0)
            named.insert(id);

    // Without a category the entry keeps its default category and points. Category 3 gives 40
    // points; 6553 would give 65540 and is capped at 65535. The 64-bit product keeps a huge
    // category from wrapping before the cap.
    const auto entryOf = [](const RaceType& race, uint16_t id) {
        SoulsealEntry entry;
        entry.name = race.name.empty() ? std::to_string(id) : race.name;
        entry.raceId = id;
        if (race.hasCategory) {
            entry.category = static_cast<uint8_t>(std::min<uint32_t>(race.category, 255));
            entry.soulsealPoints =
                static_cast<uint16_t>(std::min<uint64_t>(10 * (uint64_t(race.category) + 1), 65535));
        }
        entry.outfit = race.outfit;
        return entry;
    };

    std::vector<SoulsealEntry> list;
    std::set<uint16_t> covered;
    for (const RaceType& race : races) {
        // The range check comes before the cast to 16 bits, where an id of 65537 would turn into
        // 1.
        if (race.boss || !race.hasCategory || race.raceId < 1 || race.raceId > 65535)
            continue;
        const auto id = static_cast<uint16_t>(race.raceId);
        SoulsealEntry entry = entryOf(race, id);
        // A race listed twice is done once: its id leaves the set.
        entry.done = named.erase(id) ? 1 : 0;
        covered.insert(id);
        list.push_back(std::move(entry));
    }
    // Named ids in the server's order, each once.
    std::set<uint16_t> added;
    for (uint16_t id : namedRaceIds) {
        // With race 5 ordinary and race 7 a boss, the named ids 7, 5, 7 give 5 from the first
        // loop, then 7 once from here.
        if (id == 0 || covered.count(id) || !added.insert(id).second)
            continue;
        // Stands in for an id that no race has, so the named id still gets an entry.
        RaceType none;
        const RaceType* race = &none;
        for (const RaceType& r : races)
            if (r.raceId == id) {
                race = &r;
                break;
            }
        SoulsealEntry entry = entryOf(*race, id);
        entry.done = 1;
        list.push_back(std::move(entry));
    }
    return list;
}

void onSoulsealsData(const std::vector<uint16_t>& namedRaceIds)
{
    raise("onSoulsealsData", buildSoulseals(g_things.getRaces(), namedRaceIds));
}

void onQuickLootContainers(bool fallback, const std::vector<QuickLootEntry>& containers)
{
    raise("onQuickLootContainers", fallback, containers);
}

void onSupplyStashEnter(const std::vector<std::vector<uint32_t>>& items) { raise("onSupplyStashEnter", items); }

void onPassiveData(uint32_t first, uint32_t second, bool flag) { raise("onPassiveData", first, second, flag); }

} // namespace gameevents
