/*
 * Maps a server opcode to the ProtocolGame parser that reads its message. The compact list of rows
 * is spread, at compile time, into an array with one slot per opcode from First to Last, so a
 * lookup is a range check and an index. Whatever depends on the session, a game feature or the
 * client version, stays in the row as a condition and is tested anew on each call of choose.
 * Callers get a name together with a member function pointer, and both are empty when the opcode
 * has no parser.
 */
#include "game/protocol/opcodetable.h"

#include "game/game.h"
#include "game/protocol/protocolgame.h"

namespace opcodes {

namespace {

// Every opcode that has a parser, in opcode order. The other opcodes of the
// range have no row, and the dispatcher treats them as unknown.
constexpr Row Rows[] = {
    {0x0A, When::Feature, 35, "parsePendingGame", "parseLogin", &ProtocolGame::parsePendingGame, &ProtocolGame::parseLogin},
    {0x0B, When::Always, 0, "parseGMActions", "", &ProtocolGame::parseGMActions},
    {0x0F, When::Always, 0, "parseEnterGame", "", &ProtocolGame::parseEnterGame},
    {0x11, When::Always, 0, "parseUpdateNeeded", "", &ProtocolGame::parseUpdateNeeded},
    {0x14, When::Always, 0, "parseLoginError", "", &ProtocolGame::parseLoginError},
    {0x15, When::Always, 0, "parseLoginAdvice", "", &ProtocolGame::parseLoginAdvice},
    {0x16, When::Always, 0, "parseLoginWait", "", &ProtocolGame::parseLoginWait},
    {0x17, When::Always, 0, "parseLogin", "", &ProtocolGame::parseLogin},
    {0x18, When::Always, 0, "parseSessionEnd", "", &ProtocolGame::parseSessionEnd},
    {0x19, When::Always, 0, "parseIgnoredFlags", "", &ProtocolGame::parseIgnoredFlags},
    {0x1A, When::Always, 0, "parseBugReportFlag", "", &ProtocolGame::parseBugReportFlag},
    {0x1B, When::Always, 0, "parseOfflineTrainingDialog", "", &ProtocolGame::parseOfflineTrainingDialog},
    {0x1C, When::Always, 0, "parseNpcChatWindow", "", &ProtocolGame::parseNpcChatWindow},
    {0x1D, When::Feature, 24, "parsePing", "parsePingBack", &ProtocolGame::parsePing, &ProtocolGame::parsePingBack},
    {0x1E, When::Feature, 24, "parsePingBack", "parsePing", &ProtocolGame::parsePingBack, &ProtocolGame::parsePing},
    {0x1F, When::Always, 0, "parseChallenge", "", &ProtocolGame::parseChallenge},
    {0x28, When::Always, 0, "parseDeath", "", &ProtocolGame::parseDeath},
    {0x29, When::Always, 0, "parseSupplyStash", "", &ProtocolGame::parseSupplyStash},
    {0x2A, When::Always, 0, "parsePlayerFlagByte", "", &ProtocolGame::parsePlayerFlagByte},
    {0x2B, When::Always, 0, "parsePartyAnalyzer", "", &ProtocolGame::parsePartyAnalyzer},
    {0x2C, When::Always, 0, "parseTeamFinderLeader", "", &ProtocolGame::parseTeamFinderLeader},
    {0x2D, When::Always, 0, "parseTeamFinderList", "", &ProtocolGame::parseTeamFinderList},
    {0x32, When::Always, 0, "parseExtendedOpcode", "", &ProtocolGame::parseExtendedOpcode},
    {0x33, When::Always, 0, "parseChangeMapAwareRange", "", &ProtocolGame::parseChangeMapAwareRange},
    {0x34, When::Always, 0, "parseAttachedEffect", "", &ProtocolGame::parseAttachedEffect},
    {0x35, When::Always, 0, "parseDetachEffect", "", &ProtocolGame::parseDetachEffect},
    {0x36, When::Always, 0, "parseCreatureShader", "", &ProtocolGame::parseCreatureShader},
    {0x37, When::Always, 0, "parseMapShader", "", &ProtocolGame::parseMapShader},
    {0x38, When::Always, 0, "parseCreatureTyping", "", &ProtocolGame::parseCreatureTyping},
    {0x3C, When::Always, 0, "parseAttachPaperdoll", "", &ProtocolGame::parseAttachPaperdoll},
    {0x3D, When::Always, 0, "parseDetachPaperdoll", "", &ProtocolGame::parseDetachPaperdoll},
    {0x43, When::Always, 0, "parseFeatures", "", &ProtocolGame::parseFeatures},
    {0x4B, When::Always, 0, "parseFloorDescription", "", &ProtocolGame::parseFloorDescription},
    {0x5B, When::Always, 0, "parseTaskBoardData", "", &ProtocolGame::parseTaskBoardData},
    {0x5C, When::Always, 0, "parseWeaponProficiencyExperience", "", &ProtocolGame::parseWeaponProficiencyExperience},
    {0x5D, When::Always, 0, "parseImbuementTracker", "", &ProtocolGame::parseImbuementTracker},
    {0x5E, When::Always, 0, "parsePassiveData", "", &ProtocolGame::parsePassiveData},
    {0x5F, When::Always, 0, "parseOpenWheelWindow", "", &ProtocolGame::parseOpenWheelWindow},
    {0x61, When::Always, 0, "parseIgnoredWordBlock", "", &ProtocolGame::parseIgnoredWordBlock},
    {0x62, When::Always, 0, "parseBosstiarySlots", "", &ProtocolGame::parseBosstiarySlots},
    {0x63, When::Always, 0, "parseIgnoredByteList", "", &ProtocolGame::parseIgnoredByteList},
    {0x64, When::Always, 0, "parseMapDescription", "", &ProtocolGame::parseMapDescription},
    {0x65, When::Always, 0, "parseMapMoveNorth", "", &ProtocolGame::parseMapMoveNorth},
    {0x66, When::Always, 0, "parseMapMoveEast", "", &ProtocolGame::parseMapMoveEast},
    {0x67, When::Always, 0, "parseMapMoveSouth", "", &ProtocolGame::parseMapMoveSouth},
    {0x68, When::Always, 0, "parseMapMoveWest", "", &ProtocolGame::parseMapMoveWest},
    {0x69, When::Always, 0, "parseUpdateTile", "", &ProtocolGame::parseUpdateTile},
    {0x6A, When::Always, 0, "parseTileAddThing", "", &ProtocolGame::parseTileAddThing},
    {0x6B, When::Always, 0, "parseTileTransformThing", "", &ProtocolGame::parseTileTransformThing},
    {0x6C, When::Always, 0, "parseTileRemoveThing", "", &ProtocolGame::parseTileRemoveThing},
    {0x6D, When::Always, 0, "parseCreatureMove", "", &ProtocolGame::parseCreatureMove},
    {0x6E, When::Always, 0, "parseOpenContainer", "", &ProtocolGame::parseOpenContainer},
    {0x6F, When::Always, 0, "parseCloseContainer", "", &ProtocolGame::parseCloseContainer},
    {0x70, When::Always, 0, "parseContainerAddItem", "", &ProtocolGame::parseContainerAddItem},
    {0x71, When::Always, 0, "parseContainerUpdateItem", "", &ProtocolGame::parseContainerUpdateItem},
    {0x72, When::Always, 0, "parseContainerRemoveItem", "", &ProtocolGame::parseContainerRemoveItem},
    {0x73, When::Always, 0, "parseBosstiaryInfo", "", &ProtocolGame::parseBosstiaryInfo},
    {0x75, When::Always, 0, "parseClientEvent", "", &ProtocolGame::parseClientEvent},
    {0x76, When::Always, 0, "parseInspection", "", &ProtocolGame::parseInspection},
    {0x77, When::Always, 0, "parseInspectionState", "", &ProtocolGame::parseInspectionState},
    {0x78, When::Always, 0, "parseAddInventoryItem", "", &ProtocolGame::parseAddInventoryItem},
    {0x79, When::Always, 0, "parseRemoveInventoryItem", "", &ProtocolGame::parseRemoveInventoryItem},
    {0x7A, When::Always, 0, "parseOpenNpcTrade", "", &ProtocolGame::parseOpenNpcTrade},
    {0x7B, When::Always, 0, "parsePlayerGoods", "", &ProtocolGame::parsePlayerGoods},
    {0x7C, When::Always, 0, "parseCloseNpcTrade", "", &ProtocolGame::parseCloseNpcTrade},
    {0x7D, When::Always, 0, "parseOwnTrade", "", &ProtocolGame::parseOwnTrade},
    {0x7E, When::Always, 0, "parseCounterTrade", "", &ProtocolGame::parseCounterTrade},
    {0x7F, When::Always, 0, "parseCloseTrade", "", &ProtocolGame::parseCloseTrade},
    {0x82, When::Always, 0, "parseWorldLight", "", &ProtocolGame::parseWorldLight},
    {0x83, When::Always, 0, "parseMagicEffect", "", &ProtocolGame::parseMagicEffect},
    {0x84, When::ClientAtLeast, 1320, "parseRemoveMagicEffect", "parseAnimatedText",
     &ProtocolGame::parseRemoveMagicEffect, &ProtocolGame::parseAnimatedText},
    {0x85, When::Feature, 95, "parseIgnoredTypedValue", "parseDistanceMissile",
     &ProtocolGame::parseIgnoredTypedValue, &ProtocolGame::parseDistanceMissile},
    {0x86, When::ClientAtLeast, 1281, "parseForgeData", "parseCreatureMark", &ProtocolGame::parseForgeData, &ProtocolGame::parseCreatureMark},
    {0x87, When::ClientAtLeast, 1281, "parseOpenForge", "parseTrappers", &ProtocolGame::parseOpenForge, &ProtocolGame::parseTrappers},
    {0x88, When::Always, 0, "parseForgeHistory", "", &ProtocolGame::parseForgeHistory},
    {0x89, When::Always, 0, "parseCloseForgeWindow", "", &ProtocolGame::parseCloseForgeWindow},
    {0x8A, When::ClientAtLeast, 1281, "parseForgeResult", "-", &ProtocolGame::parseForgeResult},
    {0x8B, When::Always, 0, "parseCreatureData", "", &ProtocolGame::parseCreatureData},
    {0x8C, When::Always, 0, "parseCreatureHealth", "", &ProtocolGame::parseCreatureHealth},
    {0x8D, When::Always, 0, "parseCreatureLight", "", &ProtocolGame::parseCreatureLight},
    {0x8E, When::Always, 0, "parseCreatureOutfit", "", &ProtocolGame::parseCreatureOutfit},
    {0x8F, When::Always, 0, "parseCreatureSpeed", "", &ProtocolGame::parseCreatureSpeed},
    {0x90, When::Always, 0, "parseCreatureSkulls", "", &ProtocolGame::parseCreatureSkulls},
    {0x91, When::Always, 0, "parseCreatureShields", "", &ProtocolGame::parseCreatureShields},
    {0x92, When::Always, 0, "parseCreatureUnpass", "", &ProtocolGame::parseCreatureUnpass},
    {0x93, When::Always, 0, "parseCreaturesMark", "", &ProtocolGame::parseCreaturesMark},
    {0x94, When::Always, 0, "parsePlayerHelpers", "", &ProtocolGame::parsePlayerHelpers},
    {0x95, When::Always, 0, "parseCreatureType", "", &ProtocolGame::parseCreatureType},
    {0x96, When::Always, 0, "parseEditText", "", &ProtocolGame::parseEditText},
    {0x97, When::Always, 0, "parseEditList", "", &ProtocolGame::parseEditList},
    {0x98, When::Always, 0, "parseGameNews", "", &ProtocolGame::parseGameNews},
    {0x9A, When::Always, 0, "-", ""},
    {0x9B, When::Always, 0, "parseBlessDialog", "", &ProtocolGame::parseBlessDialog},
    {0x9C, When::Always, 0, "parseBlessings", "", &ProtocolGame::parseBlessings},
    {0x9D, When::Always, 0, "parseIgnoredWord32", "", &ProtocolGame::parseIgnoredWord32},
    {0x9E, When::Always, 0, "parseIgnoredByteVector", "", &ProtocolGame::parseIgnoredByteVector},
    {0x9F, When::Always, 0, "parsePlayerInfo", "", &ProtocolGame::parsePlayerInfo},
    {0xA0, When::Always, 0, "parsePlayerStats", "", &ProtocolGame::parsePlayerStats},
    {0xA1, When::Always, 0, "parsePlayerSkills", "", &ProtocolGame::parsePlayerSkills},
    {0xA2, When::Always, 0, "parsePlayerState", "", &ProtocolGame::parsePlayerState},
    {0xA3, When::Always, 0, "parsePlayerCancelAttack", "", &ProtocolGame::parsePlayerCancelAttack},
    {0xA4, When::Always, 0, "parseSpellCooldown", "", &ProtocolGame::parseSpellCooldown},
    {0xA5, When::Always, 0, "parseSpellGroupCooldown", "", &ProtocolGame::parseSpellGroupCooldown},
    {0xA6, When::Always, 0, "parseMultiUseCooldown", "", &ProtocolGame::parseMultiUseCooldown},
    {0xA7, When::Always, 0, "parsePlayerModes", "", &ProtocolGame::parsePlayerModes},
    {0xA8, When::Always, 0, "parseIgnoredByte", "", &ProtocolGame::parseIgnoredByte},
    {0xA9, When::Always, 0, "parseRestingAreaState", "", &ProtocolGame::parseRestingAreaState},
    {0xAA, When::Always, 0, "parseTalk", "", &ProtocolGame::parseTalk},
    {0xAB, When::Always, 0, "parseChannelList", "", &ProtocolGame::parseChannelList},
    {0xAC, When::Always, 0, "parseOpenChannel", "", &ProtocolGame::parseOpenChannel},
    {0xAD, When::Always, 0, "parseOpenPrivateChannel", "", &ProtocolGame::parseOpenPrivateChannel},
    {0xAE, When::Always, 0, "parseRuleViolationChannel", "", &ProtocolGame::parseRuleViolationChannel},
    {0xAF, When::ClientAtLeast, 1200, "parseIgnoredPair", "parseRuleViolationRemove", &ProtocolGame::parseIgnoredPair,
     &ProtocolGame::parseRuleViolationRemove},
    {0xB0, When::Always, 0, "parseRuleViolationCancel", "", &ProtocolGame::parseRuleViolationCancel},
    {0xB1, When::ClientAtLeast, 1310, "parseHighscores", "parseRuleViolationLock", &ProtocolGame::parseHighscores,
     &ProtocolGame::parseRuleViolationLock},
    {0xB2, When::Always, 0, "parseOpenOwnPrivateChannel", "", &ProtocolGame::parseOpenOwnPrivateChannel},
    {0xB3, When::Always, 0, "parseCloseChannel", "", &ProtocolGame::parseCloseChannel},
    {0xB4, When::Always, 0, "parseTextMessage", "", &ProtocolGame::parseTextMessage},
    {0xB5, When::Always, 0, "parseCancelWalk", "", &ProtocolGame::parseCancelWalk},
    {0xB6, When::Always, 0, "parseWalkWait", "", &ProtocolGame::parseWalkWait},
    {0xB7, When::Always, 0, "parseUnjustifiedStats", "", &ProtocolGame::parseUnjustifiedStats},
    {0xB8, When::Always, 0, "parsePvpSituations", "", &ProtocolGame::parsePvpSituations},
    {0xB9, When::Always, 0, "parseCyclopediaTracker", "", &ProtocolGame::parseCyclopediaTracker},
    {0xBA, When::Always, 0, "parseSoulseals", "", &ProtocolGame::parseSoulseals},
    {0xBB, When::Always, 0, "parseIgnoredTypedRecord", "", &ProtocolGame::parseIgnoredTypedRecord},
    {0xBD, When::Always, 0, "parseBossCooldown", "", &ProtocolGame::parseBossCooldown},
    {0xBE, When::Always, 0, "parseFloorChangeUp", "", &ProtocolGame::parseFloorChangeUp},
    {0xBF, When::Always, 0, "parseFloorChangeDown", "", &ProtocolGame::parseFloorChangeDown},
    {0xC0, When::Always, 0, "parseQuickLootContainers", "", &ProtocolGame::parseQuickLootContainers},
    {0xC1, When::Always, 0, "parseVirtueState", "", &ProtocolGame::parseVirtueState},
    {0xC3, When::Always, 0, "parseCyclopediaHouseAuctionMessage", "", &ProtocolGame::parseCyclopediaHouseAuctionMessage},
    {0xC4, When::Always, 0, "parseWeaponProficiency", "", &ProtocolGame::parseWeaponProficiency},
    {0xC6, When::Always, 0, "parseCyclopediaHousesInfo", "", &ProtocolGame::parseCyclopediaHousesInfo},
    {0xC7, When::Always, 0, "parseCyclopediaHouseList", "", &ProtocolGame::parseCyclopediaHouseList},
    {0xC8, When::Always, 0, "parseOpenOutfitWindow", "", &ProtocolGame::parseOpenOutfitWindow},
    {0xCA, When::Always, 0, "parseExivaOptions", "", &ProtocolGame::parseExivaOptions},
    {0xCC, When::Always, 0, "parseImpactTracker", "", &ProtocolGame::parseImpactTracker},
    {0xCD, When::Always, 0, "parseItemsPrices", "", &ProtocolGame::parseItemsPrices},
    {0xCE, When::Always, 0, "parseSupplyTracker", "", &ProtocolGame::parseSupplyTracker},
    {0xCF, When::Always, 0, "parseLootStats", "", &ProtocolGame::parseLootStats},
    {0xD0, When::Always, 0, "parseQuestTracker", "", &ProtocolGame::parseQuestTracker},
    {0xD1, When::Always, 0, "parseKillTracker", "", &ProtocolGame::parseKillTracker},
    {0xD2, When::Always, 0, "parseVipAdd", "", &ProtocolGame::parseVipAdd},
    {0xD3, When::Always, 0, "parseVipState", "", &ProtocolGame::parseVipState},
    {0xD4, When::Always, 0, "parseVipGroupData", "", &ProtocolGame::parseVipGroupData},
    {0xD5, When::Always, 0, "parseBestiaryRaces", "", &ProtocolGame::parseBestiaryRaces},
    {0xD6, When::Always, 0, "parseBestiaryOverview", "", &ProtocolGame::parseBestiaryOverview},
    {0xD7, When::Always, 0, "parseBestiaryMonsterData", "", &ProtocolGame::parseBestiaryMonsterData},
    {0xD8, When::Always, 0, "parseBestiaryCharmsData", "", &ProtocolGame::parseBestiaryCharmsData},
    {0xD9, When::Always, 0, "parseIgnoredWord", "", &ProtocolGame::parseIgnoredWord},
    {0xDA, When::Always, 0, "parseCyclopediaCharacterInfo", "", &ProtocolGame::parseCyclopediaCharacterInfo},
    {0xDC, When::Always, 0, "parseTutorialHint", "", &ProtocolGame::parseTutorialHint},
    {0xDD, When::Always, 0, "parseAutomapFlag", "", &ProtocolGame::parseAutomapFlag},
    {0xDE, When::Always, 0, "parseDailyRewardCollectionState", "", &ProtocolGame::parseDailyRewardCollectionState},
    {0xDF, When::Always, 0, "parseCoinBalance", "", &ProtocolGame::parseCoinBalance},
    {0xE0, When::Always, 0, "parseStoreError", "", &ProtocolGame::parseStoreError},
    {0xE1, When::Always, 0, "parseIgnoredWordByte", "", &ProtocolGame::parseIgnoredWordByte},
    {0xE2, When::Always, 0, "parseOpenRewardWall", "", &ProtocolGame::parseOpenRewardWall},
    {0xE4, When::Always, 0, "parseDailyReward", "", &ProtocolGame::parseDailyReward},
    {0xE5, When::Always, 0, "parseRewardHistory", "", &ProtocolGame::parseRewardHistory},
    {0xE6, When::Feature, 97, "parseIgnoredWord32Alt", "parsePreyFreeRerolls", &ProtocolGame::parseIgnoredWord32Alt,
     &ProtocolGame::parsePreyFreeRerolls},
    {0xE7, When::Always, 0, "parsePreyTimeLeft", "", &ProtocolGame::parsePreyTimeLeft},
    {0xE8, When::Always, 0, "parsePreyData", "", &ProtocolGame::parsePreyData},
    {0xE9, When::Always, 0, "parsePreyRerollPrice", "", &ProtocolGame::parsePreyRerollPrice},
    {0xEA, When::Always, 0, "parseStoreOfferDescription", "", &ProtocolGame::parseStoreOfferDescription},
    {0xEB, When::Always, 0, "parseImbuementWindow", "", &ProtocolGame::parseImbuementWindow},
    {0xEC, When::Always, 0, "parseCloseImbuementWindow", "", &ProtocolGame::parseCloseImbuementWindow},
    {0xED, When::Always, 0, "parseServerError", "", &ProtocolGame::parseServerError},
    {0xEE, When::Always, 0, "parseResourceBalance", "", &ProtocolGame::parseResourceBalance},
    {0xEF, When::Always, 0, "parseWorldTime", "", &ProtocolGame::parseWorldTime},
    {0xF0, When::Always, 0, "parseQuestLog", "", &ProtocolGame::parseQuestLog},
    {0xF1, When::Always, 0, "parseQuestLine", "", &ProtocolGame::parseQuestLine},
    {0xF2, When::Always, 0, "parseStoreCoinBalance", "", &ProtocolGame::parseStoreCoinBalance},
    {0xF3, When::Always, 0, "parseChannelEvent", "", &ProtocolGame::parseChannelEvent},
    {0xF4, When::Always, 0, "parseItemInfo", "", &ProtocolGame::parseItemInfo},
    {0xF5, When::Always, 0, "parsePlayerInventory", "", &ProtocolGame::parsePlayerInventory},
    {0xF6, When::ClientAtLeast, 1281, "parseMarketEnter", "parseMarketEnterOld",
     &ProtocolGame::parseMarketEnter, &ProtocolGame::parseMarketEnterOld},
    {0xF8, When::Always, 0, "parseMarketDetail", "", &ProtocolGame::parseMarketDetail},
    {0xF9, When::Always, 0, "parseMarketBrowse", "", &ProtocolGame::parseMarketBrowse},
    {0xFA, When::Always, 0, "parseModalDialog", "", &ProtocolGame::parseModalDialog},
    {0xFB, When::Always, 0, "parseStoreCategories", "", &ProtocolGame::parseStoreCategories},
    {0xFC, When::Always, 0, "parseStoreOffers", "", &ProtocolGame::parseStoreOffers},
    {0xFD, When::Always, 0, "parseStoreTransactionHistory", "", &ProtocolGame::parseStoreTransactionHistory},
    {0xFE, When::Always, 0, "parseStoreCompletePurchase", "", &ProtocolGame::parseStoreCompletePurchase},
};

// Lets a row say "no body" by name alone. The row for 0x9A gives "-" and no parser, and the row
// for 0x8A gives "-" as its second name; both end up with parseNothing instead of a null pointer.
// This is what separates a known opcode without a body from an unknown one, whose parser stays
// null.
constexpr Parser nothingFor(std::string_view name, Parser parser)
{
    // The text is compared, not the address, and the name decides: a parser written beside "-"
    // would be replaced. Any other name passes its pointer through unchanged, so an empty second
    // name keeps its null parser.
    return name == Nothing ? &ProtocolGame::parseNothing : parser;
}

// Spreads the rows over the full range in two passes: first each slot gets its opcode, then the
// rows overwrite the slots they belong to. The order matters, since a row copied in first would
// keep its opcode but the pass over the slots is what serves the gaps. The result has 0xFE - 0x0A
// + 1 = 245 slots.
constexpr std::array<Row, Count> buildTable()
{
    // The braces give each slot the defaults of Row: an empty name, null parsers and When::Always.
    // The empty name is the mark of a gap that choose and the users of table() rely on.
    std::array<Row, Count> table{};
    // Gaps get their opcode too, so a walk over the table can report it: index 2 is 0x0C, which
    // has no row. The last index, 244, gives 0xFE, so the cast to a byte loses nothing.
    for (size_t i = 0; i < Count; ++i)
        table[i].opcode = uint8_t(First + i);
    // Taken by value because Rows is constant and the two parsers may be replaced before the row
    // is stored.
    for (Row row : Rows) {
        // For 0x9A this turns the null default into parseNothing; for a row such as 0x0B the
        // pointer stays as written.
        row.parse = nothingFor(row.name, row.parse);
        // The second parser needs the same treatment for a row that has a body under its condition
        // and none otherwise. At 0x8A a client version of 1281 gives parseForgeResult, while 1280
        // gives parseNothing.
        row.parseOtherwise = nothingFor(row.otherwise, row.parseOtherwise);
        // The position comes from the opcode, not from the place in the list: 0x64 goes to 100 -
        // 10 = 90. Two rows with the same opcode would not be reported; the later one would win. A
        // row outside First to Last would index past the array, which a constant expression does
        // not allow, so it stops the build instead of corrupting memory.
        table[row.opcode - First] = row;
    }
    return table;
}

// Being constexpr, the table exists before any dynamic initialisation runs and can be read from
// static constructors elsewhere. This requires everything in buildTable to stay usable at compile
// time, and ProtocolGame to be a complete type here, because the rows take the addresses of its
// methods. The names are views of string literals, so they stay valid for the whole run.
constexpr std::array<Row, Count> Table = buildTable();

// Tests the condition of a row against the present state of g_game. Nothing is cached, so after a
// change of version or features the next message is already matched by the new rules, and the
// table needs no rebuild.
bool holds(const Row& row)
{
    switch (row.when) {
    // The value of such a row is not looked at; the list writes 0 there.
    case When::Always:
        return true;
    case When::Feature:
        // The field is 16 bits wide because it also holds client versions, while a feature is
        // looked up by a byte. The ids in the rows, 24, 35, 95 and 97, fit; an id of 256 would
        // wrap to 0 and test another feature.
        return g_game.getFeature(uint8_t(row.value));
    case When::ClientAtLeast:
        // The limit itself is included. For 0x84 with the value 1320, client 1320 gets
        // parseRemoveMagicEffect and client 1319 gets parseAnimatedText.
        return g_game.getClientVersion() >= row.value;
    }
    // Reached only by a When value that is none of the enumerators. A new enumerator without a
    // case of its own would also land here and behave like Always, so its second parser would
    // never be chosen.
    return true;
}

} // namespace

// Gives the whole array, gaps included, for callers that list the opcodes. The conditions are not
// applied here: a conditional row shows both of its parsers, and which one is in force has to be
// asked of choose. The reference stays valid for the whole run.
const std::array<Row, Count>& table()
{
    return Table;
}

// Finds the parser for one opcode in three steps: range, gap, condition. An empty Choice means the
// opcode is unknown, and its null pointer must not be called. The name "-" is not empty: it comes
// with parseNothing and can be called like the others. A parser can serve more than one opcode, as
// parseLogin does for 0x17 and, with feature 35 off, for 0x0A, so the name does not identify the
// opcode.
Choice choose(uint8_t opcode)
{
    // Must come before the index. Opcodes 0 to 9 would give a negative difference, for example 5 -
    // 10 = -5, and 255 would give 245, one past the last slot.
    if (opcode < First || opcode > Last)
        return {};
    // A reference is enough, as the table is constant; the subtraction is the same one that placed
    // the row in buildTable.
    const Row& row = Table[opcode - First];
    // A gap has the condition Always, so holds would say yes to it; the name is what tells it from
    // a real row.
    if (row.name.empty())
        return {};
    // With feature 24 on, 0x1D gives parsePing and 0x1E gives parsePingBack. With it off the two
    // rows swap, so their names must be kept mirrored when one of them is edited.
    if (holds(row))
        return {row.name, row.parse};
    // Reached by conditional rows alone, as Always never fails. Each of those in the list names a
    // second parser or "-"; one added with an empty second name would be reported as unknown
    // whenever its condition fails.
    return {row.otherwise, row.parseOtherwise};
}

} // namespace opcodes
