// The server's messages that Game hands on to Lua as records: item details,
// inspections, cyclopedia pages, bestiary and bosstiary, NPC trade.
#include "game/game.h"
#include "game/events/gameevents.h"

// Like the other methods here, it passes the record by reference and returns nothing, so no result
// of the event comes back to the parser.
void Game::processItemDetail(const ItemDetail& detail) { gameevents::onParseItemDetail(detail); }

void Game::processCharacterInspection(const CharacterInspection& inspection)
{
    gameevents::onParseCyclopediaCharacterInspection(inspection);
}

// The offence, defence and misc pages each have a record type and an event of their own. Passing
// the wrong page's record to one of the three is a compile error unless a conversion is added.
void Game::processCyclopediaOffenceStats(const CyclopediaCharacterOffenceStats& stats)
{
    gameevents::onCyclopediaCharacterOffenceStats(stats);
}

void Game::processCyclopediaDefenceStats(const CyclopediaCharacterDefenceStats& stats)
{
    gameevents::onCyclopediaCharacterDefenceStats(stats);
}

void Game::processCyclopediaMiscStats(const CyclopediaCharacterMiscStats& stats)
{
    gameevents::onCyclopediaCharacterMiscStats(stats);
}

void Game::processCyclopediaItemSummary(const CyclopediaItemSummary& summary)
{
    gameevents::onUpdateCyclopediaCharacterItemSummary(summary);
}

// skills is a list of rows whose lengths are not checked here. A receiver that indexes into a row
// must allow for a short or empty one.
void Game::processCyclopediaGeneralStats(const CyclopediaCharacterGeneralStats& stats,
                                         const std::vector<std::vector<uint16_t>>& skills,
                                         const std::vector<std::tuple<int, int>>& extra)
{
    gameevents::onParseCyclopediaCharacterGeneralStats(stats, skills, extra);
}

// The five lists are told apart by position alone. first and second have the same type, and so do
// fourth and fifth, so exchanging either pair would compile and show the wrong numbers. Keep the
// order equal in the parser, here and in the event.
void Game::processCyclopediaCombatStats(const CyclopediaCharacterCombatStats& stats, double value,
                                        const std::vector<std::vector<uint16_t>>& first,
                                        const std::vector<std::vector<uint16_t>>& second,
                                        const std::vector<uint16_t>& third,
                                        const std::vector<std::tuple<int, int>>& fourth,
                                        const std::vector<std::tuple<int, int>>& fifth)
{
    gameevents::onParseCyclopediaCharacterCombatStats(stats, value, first, second, third, fourth, fifth);
}

// first, second and third are all 8-bit numbers with nothing but their order to tell them apart.
// badges may be empty without stopping the event.
void Game::processCyclopediaBadges(uint8_t first, uint8_t second, uint8_t third, const std::string& text,
                                   const std::vector<std::tuple<uint32_t, std::string>>& badges)
{
    gameevents::onParseCyclopediaCharacterBadges(first, second, third, text, badges);
}

// Colours, outfits, mounts and familiars go out in one event, so the receiver gets the page in one
// piece and has no half-filled state to handle.
void Game::processCyclopediaAppearances(const AppearanceColors& colors,
                                        const std::vector<AppearanceOutfitEntry>& outfits,
                                        const std::vector<AppearanceMountEntry>& mounts,
                                        const std::vector<AppearanceFamiliarEntry>& familiars)
{
    gameevents::onParseCyclopediaCharacterAppearances(colors, outfits, mounts, familiars);
}

// The entries keep the order they came in: there is no sorting or trimming on the way.
void Game::processCyclopediaRecentDeaths(const std::vector<RecentDeathEntry>& deaths)
{
    gameevents::onCyclopediaCharacterRecentDeaths(deaths);
}

void Game::processCyclopediaRecentKills(const std::vector<RecentKillEntry>& kills)
{
    gameevents::onCyclopediaCharacterRecentKills(kills);
}

// The keys that a script finds in each race come from LuaRecord<BestiaryRace>, not from this call.
// A new member needs a row in that table before scripts can see it.
void Game::processBestiaryRaces(const std::vector<BestiaryRace>& races)
{
    gameevents::onParseBestiaryRaces(races);
}

// name and value belong to the whole class of monsters, so they travel beside the list and not
// inside its entries.
void Game::processBestiaryOverview(const std::string& name, const std::vector<BestiaryOverviewMonster>& monsters,
                                   uint16_t value)
{
    gameevents::onParseBestiaryOverview(name, monsters, value);
}

// The record goes on complete, whatever the monster's level. The conditions in
// LuaRecord<BestiaryMonsterData> hold back the locked keys, so none are filtered here.
void Game::processBestiaryMonsterData(const BestiaryMonsterData& data)
{
    gameevents::onUpdateBestiaryMonsterData(data);
}

void Game::processBestiaryCharmsData(const BestiaryCharmsData& data)
{
    gameevents::onUpdateBestiaryCharmsData(data);
}

void Game::processSendBosstiary(const std::vector<BosstiaryEntry>& entries)
{
    gameevents::onParseSendBosstiary(entries);
}

// A slot without data still goes out as part of the record. The conditions on the three slot keys
// test for the data, not for the boss id.
void Game::processBosstiarySlots(const BosstiarySlots& slots) { gameevents::onParseBosstiarySlots(slots); }

void Game::processOpenNpcTrade(const NpcTradeList& items) { gameevents::onOpenNpcTrade(items); }

// money is 64 bits wide all the way through. Narrowing it in the parser or the event would cut
// sums above 4,294,967,295.
void Game::processPlayerGoods(uint64_t money, const GoodsList& goods)
{
    gameevents::onPlayerGoods(money, goods);
}

// Several neighbours share a type: serverName and world, worldType and the value after it, page
// and pageCount. The order is thus the one thing that keeps them apart. page is not compared with
// pageCount, and the entries are passed on even when there are none.
void Game::processHighscores(const std::string& serverName, const std::string& world, uint8_t worldType,
                             uint8_t battlEye, const std::vector<std::tuple<uint32_t, std::string>>& vocations,
                             const IdNames& categories, uint16_t page, uint16_t pageCount,
                             const HighscoreEntries& entries, uint32_t timestamp)
{
    gameevents::onProcessHighscores(serverName, world, worldType, battlEye, vocations, categories, page, pageCount,
                                    entries, timestamp);
}
