#pragma once
// The world connection's protocol: logs in (the login message goes out on
// connect, or on the server's challenge with game feature 3) and walks every
// received message opcode by opcode. Each opcode is first offered to the Lua
// field "onOpcode"; otherwise its parser reads it. An unknown opcode drops the
// rest of the message with a warning; a failing parser drops it with an error
// and a record in "packet.log". The connection stays up in both cases. What
// the connection's messages make the client log is bounded per connection.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/core/position.h"
#include "base/log/loglimiter.h"
#include "world/declarations.h"
#include "net/protocol.h"

class Outfit;
struct Imbuement;
struct CharacterInspection;
struct DailyRewardDay;
struct MarketOffer;

class ProtocolGame : public Protocol
{
public:
    // Stores the credentials, then connects.
    void login(const std::string& accountName, const std::string& accountPassword, const std::string& host,
               uint16_t port, const std::string& characterName, const std::string& authenticatorToken,
               const std::string& loginKey);

    // Builds and sends the login message, then switches XTEA and sequence
    // numbers on as the features say. Throws (sending nothing) when the
    // credentials do not fit the RSA block or a field does not fit the message.
    void sendLoginPacket(uint32_t challengeTimestamp, uint8_t challengeRandom);

    // Never lets an exception out.
    void parseMessage(const InputMessagePtr& message);

    bool isGameInitialized() const { return m_gameInitialized; }
    bool isExtendedOpcodesEnabled() const { return m_extendedOpcodesEnabled; }
    uint32_t getReceivedMessageCount() const { return m_receivedMessageCount; }
    uint32_t getReceivedByteCount() const { return m_receivedByteCount; }
    const LocalPlayerPtr& getLocalPlayer() const { return m_localPlayer; }
    // Milliseconds of the steady clock at the last party-analyser event; 0
    // for a new connection.
    int64_t getPartyAnalyzerRaisedAt() const { return m_partyAnalyzerRaisedAt; }
    void setPartyAnalyzerRaisedAt(int64_t millis) { m_partyAnalyzerRaisedAt = millis; }

    // The payload of an extended-opcode message: 0 enables sending them, 2
    // answers our ping, any other goes to the Lua field "onExtendedOpcode".
    void onExtendedOpcodeMessage(uint8_t opcode, const std::string& buffer);

    // The parser of the opcodes that have no body.
    void parseNothing(const InputMessagePtr&) {}

    // Login and connection.
    void parseLogin(const InputMessagePtr& msg);
    void parsePendingGame(const InputMessagePtr& msg);
    void parseEnterGame(const InputMessagePtr& msg);
    void parseUpdateNeeded(const InputMessagePtr& msg);
    void parseLoginError(const InputMessagePtr& msg);
    void parseLoginAdvice(const InputMessagePtr& msg);
    void parseLoginWait(const InputMessagePtr& msg);
    void parseSessionEnd(const InputMessagePtr& msg);
    void parseIgnoredFlags(const InputMessagePtr& msg);
    void parseBugReportFlag(const InputMessagePtr& msg);
    void parseOfflineTrainingDialog(const InputMessagePtr& msg);
    void parsePing(const InputMessagePtr& msg);
    void parsePingBack(const InputMessagePtr& msg);
    // Sends the login message with the challenge's values.
    void parseChallenge(const InputMessagePtr& msg);
    void parseDeath(const InputMessagePtr& msg);
    // Skips the unread rest, as for an unknown opcode: for a layout that
    // cannot be read on.
    void dropRest(const InputMessagePtr& msg);
    // The local player's state.
    void parseRemoveInventoryItem(const InputMessagePtr& msg);
    void parseIgnoredByteVector(const InputMessagePtr& msg);
    void parsePlayerInfo(const InputMessagePtr& msg);
    void parsePlayerStats(const InputMessagePtr& msg);
    void parsePlayerSkills(const InputMessagePtr& msg);
    void parsePlayerState(const InputMessagePtr& msg);
    void parseSpellCooldown(const InputMessagePtr& msg);
    void parseSpellGroupCooldown(const InputMessagePtr& msg);
    void parseMultiUseCooldown(const InputMessagePtr& msg);
    void parseCancelWalk(const InputMessagePtr& msg);
    void parseGMActions(const InputMessagePtr& msg);
    void parsePlayerCancelAttack(const InputMessagePtr& msg);
    void parsePlayerModes(const InputMessagePtr& msg);
    void parseWalkWait(const InputMessagePtr& msg);
    // More than 10000 entries: a warning, and the rest of the message is dropped.
    void parsePlayerInventory(const InputMessagePtr& msg);
    // Below 64 one byte; to 127 two, the first minus 64 as the high byte;
    // from 128 three more bytes, big-endian.
    uint32_t readCompactCount(const InputMessagePtr& msg);
    // Containers and inventory slots.
    void parseOpenContainer(const InputMessagePtr& msg);
    void parseCloseContainer(const InputMessagePtr& msg);
    void parseContainerAddItem(const InputMessagePtr& msg);
    void parseContainerUpdateItem(const InputMessagePtr& msg);
    void parseContainerRemoveItem(const InputMessagePtr& msg);
    void parseAddInventoryItem(const InputMessagePtr& msg);

    // The thing records of the map messages. Each reads exactly its record;
    // a short message throws "InputMessage eof reached", an invalid record
    // throws, and the message parser catches both.
    Position getPosition(const InputMessagePtr& msg);
    // An item, a creature (null when the record names none); id 0 throws.
    ThingPtr getThing(const InputMessagePtr& msg);
    // By creature id (x 0xFFFF) or tile and stack position; null, logged, when absent.
    ThingPtr getMappedThing(const InputMessagePtr& msg);
    // id 0: the id is read first. An id without an item type throws.
    ItemPtr getItem(const InputMessagePtr& msg, uint16_t id = 0);
    // Replaces the tile's things; returns the count of empty tiles that follow.
    int setTileDescription(const InputMessagePtr& msg, const Position& position);
    // kind 0: the u16 kind is read first; 0x61 new, 0x62 known, 0x63 turn.
    CreaturePtr getCreature(const InputMessagePtr& msg, uint16_t kind = 0);
    Outfit getOutfit(const InputMessagePtr& msg, bool withMount = true);
    // One paperdoll record: a copy of the registered one with the record's
    // overrides, or null for an unknown id.
    PaperdollPtr getPaperdoll(const InputMessagePtr& msg);
    // The icon list; the creature with that id gets it when it exists.
    void addCreatureIcon(const InputMessagePtr& msg, uint32_t creatureId);

    // Messages that change one known creature. A missing creature is logged
    // at debug level and its message still read to the end.
    void parseCreatureMark(const InputMessagePtr& msg);
    void parseTrappers(const InputMessagePtr& msg);
    void parseCreatureData(const InputMessagePtr& msg);
    void parseCreatureHealth(const InputMessagePtr& msg);
    void parseCreatureLight(const InputMessagePtr& msg);
    void parseCreatureOutfit(const InputMessagePtr& msg);
    void parseCreatureSpeed(const InputMessagePtr& msg);
    void parseCreatureSkulls(const InputMessagePtr& msg);
    void parseCreatureShields(const InputMessagePtr& msg);
    void parseCreatureUnpass(const InputMessagePtr& msg);
    void parseCreaturesMark(const InputMessagePtr& msg);
    void parseCreatureType(const InputMessagePtr& msg);
    // Effects, missiles, animated texts and the world light. Invalid effect
    // and missile ids are logged and skipped, their bytes read.
    void parseWorldLight(const InputMessagePtr& msg);
    void parseMagicEffect(const InputMessagePtr& msg);
    void parseRemoveMagicEffect(const InputMessagePtr& msg);
    void parseAnimatedText(const InputMessagePtr& msg);
    void parseDistanceMissile(const InputMessagePtr& msg);
    void parseIgnoredTypedValue(const InputMessagePtr& msg);
    // Attachments, shaders, typing and game-feature switches.
    void parseAttachedEffect(const InputMessagePtr& msg);
    void parseDetachEffect(const InputMessagePtr& msg);
    void parseCreatureShader(const InputMessagePtr& msg);
    void parseMapShader(const InputMessagePtr& msg);
    void parseCreatureTyping(const InputMessagePtr& msg);
    void parseAttachPaperdoll(const InputMessagePtr& msg);
    void parseDetachPaperdoll(const InputMessagePtr& msg);
    // A feature number outside the set throws "invalid bitset position";
    // the pairs before it stay applied.
    void parseFeatures(const InputMessagePtr& msg);
    // The forge window (0x86, 0x87 and 0x8A from client 1281), weapon
    // proficiency and the wheel of destiny, whose trailing bytes it consumes.
    void parseForgeData(const InputMessagePtr& msg);
    void parseOpenForge(const InputMessagePtr& msg);
    void parseForgeHistory(const InputMessagePtr& msg);
    void parseCloseForgeWindow(const InputMessagePtr& msg);
    void parseForgeResult(const InputMessagePtr& msg);
    void parseWeaponProficiencyExperience(const InputMessagePtr& msg);
    void parseWeaponProficiency(const InputMessagePtr& msg);
    void parseOpenWheelWindow(const InputMessagePtr& msg);
    // Daily rewards, the reward wall and history, the prey slots, the
    // analyzer and tracker windows and the supply stash. Each reads its whole
    // message before it raises, so a short one raises nothing.
    void parseDailyRewardCollectionState(const InputMessagePtr& msg);
    // Eight arguments always; the fields of the branch not sent are 0 or empty.
    void parseOpenRewardWall(const InputMessagePtr& msg);
    void parseDailyReward(const InputMessagePtr& msg);
    // One reward record; a redeem mode other than 1 and 2 has no lists.
    DailyRewardDay getDailyReward(const InputMessagePtr& msg);
    void parseRewardHistory(const InputMessagePtr& msg);
    void parsePreyFreeRerolls(const InputMessagePtr& msg);
    void parseIgnoredWord32Alt(const InputMessagePtr& msg);
    void parsePreyTimeLeft(const InputMessagePtr& msg);
    // Slot states 0 to 6; another is warned about and the rest dropped.
    void parsePreyData(const InputMessagePtr& msg);
    // The name, and the outfit without its mount part into `outfit`.
    std::string getPreyMonster(const InputMessagePtr& msg, Outfit& outfit);
    void getPreyMonsters(const InputMessagePtr& msg, std::vector<std::string>& names, std::vector<Outfit>& outfits);
    void parsePreyRerollPrice(const InputMessagePtr& msg);
    void parseSupplyStash(const InputMessagePtr& msg);
    // The local player's supply-stash flag; nothing without a player.
    void parsePlayerFlagByte(const InputMessagePtr& msg);
    // Always read whole; the raise drops it within a second of the last one.
    void parsePartyAnalyzer(const InputMessagePtr& msg);
    void parseImbuementTracker(const InputMessagePtr& msg);
    void parseCyclopediaTracker(const InputMessagePtr& msg);
    void parseImpactTracker(const InputMessagePtr& msg);
    // Read and dropped.
    void parseItemsPrices(const InputMessagePtr& msg);
    void parseSupplyTracker(const InputMessagePtr& msg);
    void parseLootStats(const InputMessagePtr& msg);
    // Quests, trackers, the VIP list and the bestiary; the bosstiary and
    // boss cooldowns; the task board (an unknown kind throws) and the
    // soulseals, dropped without their game feature.
    void parseQuestTracker(const InputMessagePtr& msg);
    void parseKillTracker(const InputMessagePtr& msg);
    void parseVipAdd(const InputMessagePtr& msg);
    void parseVipState(const InputMessagePtr& msg);
    void parseVipGroupData(const InputMessagePtr& msg);
    void parseBestiaryRaces(const InputMessagePtr& msg);
    void parseBestiaryOverview(const InputMessagePtr& msg);
    void parseBestiaryMonsterData(const InputMessagePtr& msg);
    void parseBestiaryCharmsData(const InputMessagePtr& msg);
    void parseQuestLog(const InputMessagePtr& msg);
    void parseQuestLine(const InputMessagePtr& msg);
    void parseIgnoredWordBlock(const InputMessagePtr& msg);
    void parseBosstiarySlots(const InputMessagePtr& msg);
    void parseBossCooldown(const InputMessagePtr& msg);
    void parseTaskBoardData(const InputMessagePtr& msg);
    void parseSoulseals(const InputMessagePtr& msg);
    // The store and coin balances: coins are the local player's resource
    // balances 90 to 93. Client 1291 brought the newer store layout.
    void parseCoinBalance(const InputMessagePtr& msg);
    void parseStoreError(const InputMessagePtr& msg);
    void parseStoreCoinBalance(const InputMessagePtr& msg);
    void parseStoreCategories(const InputMessagePtr& msg);
    void parseStoreOffers(const InputMessagePtr& msg);
    void parseStoreTransactionHistory(const InputMessagePtr& msg);
    void parseStoreCompletePurchase(const InputMessagePtr& msg);
    // Small feature messages; the virtue state changes the local player
    // only (its body is read without one), the ignored ones raise nothing.
    void parseStoreOfferDescription(const InputMessagePtr& msg);
    void parseQuickLootContainers(const InputMessagePtr& msg);
    void parseVirtueState(const InputMessagePtr& msg);
    void parsePassiveData(const InputMessagePtr& msg);
    void parseGameNews(const InputMessagePtr& msg);
    void parseBlessDialog(const InputMessagePtr& msg);
    void parseRestingAreaState(const InputMessagePtr& msg);
    void parseIgnoredPair(const InputMessagePtr& msg);
    void parseIgnoredTypedRecord(const InputMessagePtr& msg);
    // A count past the end is the short-message error.
    void parseIgnoredByteList(const InputMessagePtr& msg);
    void parseIgnoredWord(const InputMessagePtr& msg);
    // The market. Each browse offer is raised as soon as it is read.
    void parseMarketEnter(const InputMessagePtr& msg);
    void parseMarketEnterOld(const InputMessagePtr& msg);
    void parseMarketDetail(const InputMessagePtr& msg);
    void parseMarketBrowse(const InputMessagePtr& msg);
    // The item's own classification, else the one the marketable types give
    // it (their ids and trade-as ids), looked up in a table rebuilt after
    // every load of the thing types.
    static uint16_t getMarketItemClassification(uint16_t itemId);
    // From client 1281 a classified item's tier byte; else 0, nothing read.
    static uint8_t getMarketItemTier(const InputMessagePtr& msg, uint16_t itemId);
    // The request value decides the item id, extra byte and text.
    static MarketOffer getMarketOffer(const InputMessagePtr& msg, uint8_t listNumber, uint16_t request);
    // Keyed by attribute number; attributes whose length is 0 have no key.
    static std::unordered_map<int, std::string> getMarketDescriptions(const InputMessagePtr& msg);
    // Entries {time, list number, count, three values}.
    static std::vector<std::vector<uint64_t>> getMarketStatistics(const InputMessagePtr& msg, uint8_t listNumber,
                                                                  uint64_t time);
    // Seconds of the wall clock for the statistics' time; null restores the
    // system's. Tests set their own.
    using WallClock = int64_t (*)();
    static void setMarketClock(WallClock clock);
    // The cyclopedia's character pages, its house pages, the highscores and
    // the team finder. An unknown house state ends the house list: the
    // houses before it are raised and the rest of the message dropped.
    void parseCyclopediaCharacterInfo(const InputMessagePtr& msg);
    void parseCyclopediaHouseAuctionMessage(const InputMessagePtr& msg);
    void parseCyclopediaHousesInfo(const InputMessagePtr& msg);
    void parseCyclopediaHouseList(const InputMessagePtr& msg);
    void parseHighscores(const InputMessagePtr& msg);
    void parseTeamFinderLeader(const InputMessagePtr& msg);
    void parseTeamFinderList(const InputMessagePtr& msg);
    // The map messages. The area walks read tiles column by column; the skip
    // count of empty tiles carries from tile to tile and floor to floor.
    void setMapDescription(const InputMessagePtr& msg, int x, int y, int z, int width, int height);
    // Returns the skip count left over.
    int setFloorDescription(const InputMessagePtr& msg, int x, int y, int z, int width, int height, int offset,
                            int skip);
    void parseMapDescription(const InputMessagePtr& msg);
    void parseFloorDescription(const InputMessagePtr& msg);
    void parseMapMoveNorth(const InputMessagePtr& msg);
    void parseMapMoveEast(const InputMessagePtr& msg);
    void parseMapMoveSouth(const InputMessagePtr& msg);
    void parseMapMoveWest(const InputMessagePtr& msg);
    void parseUpdateTile(const InputMessagePtr& msg);
    void parseTileAddThing(const InputMessagePtr& msg);
    void parseTileTransformThing(const InputMessagePtr& msg);
    void parseTileRemoveThing(const InputMessagePtr& msg);
    void parseCreatureMove(const InputMessagePtr& msg);
    // A change that would leave the floors throws: centre kept, no tile read.
    void parseFloorChangeUp(const InputMessagePtr& msg);
    void parseFloorChangeDown(const InputMessagePtr& msg);
    // A width or height of 0 is refused with an error: the range is kept.
    void parseChangeMapAwareRange(const InputMessagePtr& msg);
    // Speech, channels and text messages. Modes are read back from the
    // server's codes; a mode without a layout throws before Game hears of it.
    void parseTalk(const InputMessagePtr& msg);
    void parseChannelList(const InputMessagePtr& msg);
    void parseOpenChannel(const InputMessagePtr& msg);
    void parseOpenPrivateChannel(const InputMessagePtr& msg);
    void parseRuleViolationChannel(const InputMessagePtr& msg);
    void parseRuleViolationRemove(const InputMessagePtr& msg);
    void parseRuleViolationCancel(const InputMessagePtr& msg);
    void parseRuleViolationLock(const InputMessagePtr& msg);
    void parseOpenOwnPrivateChannel(const InputMessagePtr& msg);
    void parseCloseChannel(const InputMessagePtr& msg);
    // Numbers of damage and healing go on the map before Game has the text.
    void parseTextMessage(const InputMessagePtr& msg);
    void parseChannelEvent(const InputMessagePtr& msg);
    // NPC chat, inspections and small state messages.
    void parseNpcChatWindow(const InputMessagePtr& msg);
    void parseBosstiaryInfo(const InputMessagePtr& msg);
    void parseInspection(const InputMessagePtr& msg);
    void parseInspectionState(const InputMessagePtr& msg);
    void parsePlayerHelpers(const InputMessagePtr& msg);
    void parseBlessings(const InputMessagePtr& msg);
    void parseIgnoredWord32(const InputMessagePtr& msg);
    void parseIgnoredByte(const InputMessagePtr& msg);
    void parseIgnoredWordByte(const InputMessagePtr& msg);
    void parseUnjustifiedStats(const InputMessagePtr& msg);
    void parsePvpSituations(const InputMessagePtr& msg);
    void parseResourceBalance(const InputMessagePtr& msg);
    void parseWorldTime(const InputMessagePtr& msg);
    // The inspected items (`itemCount` of them), the player's name, look and
    // descriptions; the record's type is always the character inspection's.
    CharacterInspection getCharacterInspection(const InputMessagePtr& msg, uint8_t itemCount, uint32_t creatureId);
    // Client events and server errors. An unknown event type is warned about
    // and the rest of the message dropped: its layout is unknown.
    void parseClientEvent(const InputMessagePtr& msg);
    void parseServerError(const InputMessagePtr& msg);

    // Trade, windows and dialogs. Each reads its whole message before it
    // hands anything on, so a short one changes nothing.
    void parseExtendedOpcode(const InputMessagePtr& msg);
    void parseOpenNpcTrade(const InputMessagePtr& msg);
    // From client 1281 the money is the player's two money balances.
    void parsePlayerGoods(const InputMessagePtr& msg);
    void parseCloseNpcTrade(const InputMessagePtr& msg);
    void parseOwnTrade(const InputMessagePtr& msg);
    void parseCounterTrade(const InputMessagePtr& msg);
    void parseCloseTrade(const InputMessagePtr& msg);
    void parseEditText(const InputMessagePtr& msg);
    void parseEditList(const InputMessagePtr& msg);
    void parseOpenOutfitWindow(const InputMessagePtr& msg);
    void parseExivaOptions(const InputMessagePtr& msg);
    void parseTutorialHint(const InputMessagePtr& msg);
    // A cyclopedia map subtype other than 0 throws.
    void parseAutomapFlag(const InputMessagePtr& msg);
    void parseItemInfo(const InputMessagePtr& msg);
    // The two button ids swap places from client 971.
    void parseModalDialog(const InputMessagePtr& msg);
    // Window types 0 to 2; another one is logged and the rest dropped.
    void parseImbuementWindow(const InputMessagePtr& msg);
    void parseCloseImbuementWindow(const InputMessagePtr& msg);
    // One imbuement record with its source items.
    Imbuement getImbuementInfo(const InputMessagePtr& msg);

    // The client messages. Each builds one message and sends it, or sends
    // nothing when its guard fails; a string over 65,536 bytes throws and
    // sends nothing. Counts wider than their field are clamped to it.
    // Connection and keep-alive; with game feature 25 the ping goes as the
    // extended opcode 2.
    void sendEnterGame();
    void sendLogout();
    void sendPing();
    void sendPingBack();
    // Nothing (an error logged) until the server enables extended opcodes.
    void sendExtendedOpcode(uint8_t opcode, std::string_view buffer);
    // Walking and turning.
    void sendAutoWalk(const std::vector<Plx::Direction>& path);
    void sendAppendKeyboardWalk(const std::vector<Plx::Direction>& path);
    void sendWalkNorth();
    void sendWalkEast();
    void sendWalkSouth();
    void sendWalkWest();
    void sendStop();
    void sendWalkNorthEast();
    void sendWalkSouthEast();
    void sendWalkSouthWest();
    void sendWalkNorthWest();
    void sendTutorialChangeVocation(uint8_t value);
    void sendTurnNorth();
    void sendTurnEast();
    void sendTurnSouth();
    void sendTurnWest();
    void sendGmTeleport(const Position& position);
    void sendStartOfflineTraining(uint8_t value);
    void sendChangeMapAwareRange(uint8_t first, uint8_t second);
    // Items and containers.
    void sendEquipItemWithTier(uint16_t itemId, uint8_t tier);
    void sendEquipItem(uint16_t itemId, int countOrSubType);
    void sendMove(const Position& from, uint16_t thingId, uint8_t stackPos, const Position& to, int count);
    void sendUseItem(const Position& position, uint16_t itemId, uint8_t stackPos, uint8_t index);
    void sendUseItemWith(const Position& from, uint16_t itemId, uint8_t fromStackPos, const Position& to,
                         uint16_t toThingId, uint8_t toStackPos);
    void sendUseOnCreature(const Position& position, uint16_t itemId, uint8_t stackPos, uint32_t creatureId);
    void sendRotateItem(const Position& position, uint16_t itemId, uint8_t stackPos);
    void sendCloseContainer(uint8_t containerId);
    void sendOpenParentContainer(uint8_t containerId);
    void sendEditText(uint32_t windowId, std::string_view text);
    void sendEditList(uint32_t windowId, uint8_t listValue, std::string_view text);
    void sendWrapItem(const Position& position, uint16_t itemId, uint8_t stackPos);
    void sendLook(const Position& position, uint16_t thingId, uint8_t stackPos);
    void sendLookCreature(uint32_t creatureId);
    void sendRefreshContainer(uint8_t containerId);
    void sendBrowseField(const Position& position);
    void sendSeekInContainer(uint8_t containerId, uint16_t index);
    void sendInspectionNormalObject(const Position& position);
    void sendInspectionObject(uint8_t inspectionType, uint16_t itemId, uint8_t value);
    void sendRequestItemInfo(uint16_t itemId, uint8_t subType, uint8_t index);
    // Trade with players and NPCs.
    void sendInspectNpcTrade(uint16_t itemId, int count);
    void sendBuyItem(uint16_t itemId, uint8_t subType, int amount, bool firstFlag, bool secondFlag);
    void sendSellItem(uint16_t itemId, uint8_t subType, int amount, bool flag);
    void sendCloseNpcTrade();
    void sendRequestTrade(const Position& position, uint16_t itemId, uint8_t stackPos, uint32_t creatureId);
    void sendInspectTrade(uint8_t first, uint8_t second);
    void sendAcceptTrade();
    void sendRejectTrade();
    // Fight modes and targets.
    void sendChangeFightModes(uint8_t fightMode, uint8_t chaseMode, bool safeFight, uint8_t pvpMode);
    void sendAttack(uint32_t creatureId, uint32_t sequence);
    void sendFollow(uint32_t creatureId, uint32_t sequence);
    void sendSoulsealFightAction(uint16_t value);
    void sendCancelAttackAndFollow();
    // Talk and channels.
    void sendTalk(uint8_t mode, uint16_t channelId, std::string_view receiver, std::string_view message);
    void sendRequestChannels();
    void sendJoinChannel(uint16_t channelId);
    void sendLeaveChannel(uint16_t channelId);
    void sendOpenPrivateChannel(std::string_view receiver);
    void sendOpenRuleViolation(std::string_view name);
    void sendCloseRuleViolation(std::string_view name);
    void sendCancelRuleViolation();
    void sendCloseNpcChannel();
    void sendOpenOwnChannel();
    void sendInviteToOwnChannel(std::string_view name);
    void sendExcludeFromOwnChannel(std::string_view name);
    void sendTyping(bool typing);
    // Party.
    void sendInviteToParty(uint32_t creatureId);
    void sendJoinParty(uint32_t creatureId);
    void sendRevokeInvitation(uint32_t creatureId);
    void sendPassLeadership(uint32_t creatureId);
    void sendLeaveParty();
    void sendShareExperience(bool active);
    void sendPartyAnalyzerAction(uint8_t action, const std::vector<std::pair<uint16_t, uint64_t>>& prices = {});
    // VIP list.
    void sendAddVip(std::string_view name);
    void sendRemoveVip(uint32_t playerId);
    void sendEditVip(uint32_t playerId, std::string_view description, uint32_t iconId, bool notify,
                     const std::vector<uint8_t>& groupIds = {});
    void sendEditVipGroups(uint8_t action, uint8_t groupId, std::string_view groupName);
    // Six flags, then four name lists; nothing while the server does not allow it.
    void sendExivaOptions(bool allowAll, bool allowMembers, bool allowVips, bool allowParty, bool allowGuild,
                          bool allowMembersList, const std::vector<std::string>& allowedPlayers,
                          const std::vector<std::string>& allowedGuilds, const std::vector<std::string>& blockedPlayers,
                          const std::vector<std::string>& blockedGuilds);
    // Outfit and mount.
    void sendRequestOutfit();
    void sendChangeOutfit(const Outfit& outfit);
    void sendMountStatus(bool mounted);
    // Reports, quests and other single messages.
    void sendRequestBless();
    void sendRequestTrackerQuestLog(const std::vector<uint16_t>& questIds, uint8_t first = 0, uint8_t second = 0,
                                    uint8_t third = 0);
    void sendBugReport(std::string_view comment);
    void sendRuleViolation(std::string_view target, int reason, int action, std::string_view comment,
                           std::string_view statement, uint16_t statementId, bool ipBanishment);
    void sendDebugReport(std::string_view a, std::string_view b, std::string_view c, std::string_view d);
    void sendRequestQuestLog();
    void sendRequestQuestLine(uint16_t questId);
    void sendAnswerModalDialog(uint32_t dialogId, uint8_t button, uint8_t choice);

    // Store and coins.
    void sendOpenStore(uint8_t serviceType, std::string_view category);
    void sendRequestStoreHome();
    void sendRequestStorePremiumBoost();
    void sendRequestStoreOffers(std::string_view category, std::string_view subCategory, uint8_t sortOrder,
                                uint8_t serviceType);
    void sendRequestUsefulThings(uint8_t offerId);
    void sendRequestStoreOfferById(uint32_t offerId, uint8_t sortOrder, uint8_t serviceType);
    void sendRequestStoreSearch(std::string_view searchText, uint8_t sortOrder, uint8_t serviceType);
    void sendBuyStoreOffer(uint32_t offerId, uint8_t action, std::string_view name, uint8_t type,
                           std::string_view location);
    void sendOpenTransactionHistory(uint8_t entriesPerPage);
    void sendRequestTransactionHistory(uint32_t page, uint32_t entriesPerPage);
    void sendTransferCoins(std::string_view recipient, uint32_t amount);
    // Market.
    void sendMarketLeave();
    void sendMarketBrowse(uint8_t browseType, uint16_t itemId, uint8_t tier);
    void sendMarketCreateOffer(uint8_t type, uint16_t itemId, uint8_t tier, uint16_t amount, uint64_t price,
                               bool anonymous);
    void sendMarketCancelOffer(uint32_t timestamp, uint16_t counter);
    void sendMarketAcceptOffer(uint32_t timestamp, uint16_t counter, uint16_t amount);
    // Cyclopedia, bestiary and highscores.
    void sendRequestBestiary();
    void sendRequestBestiaryOverview(std::string_view className, uint8_t kind = 0,
                                     const std::vector<uint16_t>& raceIds = {});
    void sendRequestBestiarySearch(uint16_t raceId);
    void sendBuyCharmRune(uint8_t runeId, uint8_t action, uint16_t raceId);
    void sendRequestCharacterInfo(uint32_t playerId, uint8_t infoType, uint16_t entriesPerPage = 0,
                                  uint16_t page = 0);
    void sendInspectCharacter(uint8_t value, uint32_t creatureId);
    void sendCyclopediaHouseAuction(uint8_t action, uint32_t first, uint32_t second, uint64_t bid,
                                    std::string_view text);
    void sendRequestBosstiaryInfo();
    void sendRequestBossSlootInfo();
    void sendRequestBossSlotAction(uint8_t action, uint32_t raceId);
    void sendStatusTrackerBestiary(uint16_t raceId, bool status);
    void sendHighscoreInfo(uint8_t action, uint8_t category, uint32_t vocation, std::string_view world,
                           uint8_t worldType, uint8_t battlEye, uint16_t page, uint8_t entriesPerPage);

    // Prey, forge and imbuing.
    void sendPreyAction(uint8_t slot, uint8_t action, uint16_t value);
    void sendPreyRequest();
    void sendOpenPortableForge();
    void sendForgeRequest(uint8_t action, bool convergence = false, uint16_t firstItem = 0, uint8_t firstTier = 0,
                          uint16_t secondItem = 0, bool improveChance = false, bool tierLoss = false);
    void sendForgeBrowseHistoryRequest(uint8_t page);
    void sendApplyImbuement(uint8_t slot, uint32_t imbuementId, bool protection);
    void sendClearImbuement(uint8_t slot);
    void sendCloseImbuingWindow();
    void sendImbuementWindowSelect(uint8_t kind, const Position& position, uint16_t itemId, uint8_t stackPos);
    void sendImbuementDurations(bool open);
    // Rewards, stash and loot.
    void sendOpenRewardWall();
    void sendOpenRewardHistory();
    void sendGetRewardDaily(uint8_t bonusShrine, const std::map<uint16_t, uint8_t>& items);
    void sendStashWithdraw(uint16_t itemId, uint32_t count, uint8_t stackPos);
    void sendStashAction(uint8_t action, const Position& position, uint16_t itemId, uint8_t stackPos, uint32_t count);
    void sendQuickLoot(uint8_t variant, const Position& position, uint16_t itemId, uint8_t stackPos);
    void sendOpenContainerQuickLoot(uint8_t action, uint8_t category, const Position& position, uint16_t itemId,
                                    uint8_t stackPos);
    // The count written is the list's length; a differing count is reported.
    void sendQuickLootBlackWhitelist(uint8_t listType, uint16_t count, const std::vector<uint16_t>& itemIds);
    // Task board: options 0-16; the u8 values are clamped.
    void sendTaskBoardAction(uint8_t option, uint16_t first, uint16_t second);
    // Wheel, proficiencies and team finder.
    void sendOpenWheel(uint32_t playerId);
    void sendApplyWheelPoints(const std::vector<uint16_t>& slotPoints, uint16_t greenGem, uint16_t redGem,
                              uint16_t aquaGem, uint16_t purpleGem);
    void sendWheelGemAction(uint8_t actionType, uint16_t param, uint8_t pos);
    void sendWeaponProficiencyAction(uint8_t action, uint16_t value);
    void sendWeaponProficiencyApply(uint16_t itemId, const std::vector<uint8_t>& first,
                                    const std::vector<uint8_t>& second);
    void sendRequestTeamFinderLeader(uint8_t value);
    void sendTeamFinderMemberStatus(uint32_t playerId, uint8_t status);
    void sendAssembleTeamFinder(uint16_t minLevel, uint16_t maxLevel, uint8_t vocations, uint16_t slots,
                                uint16_t freeSlots, bool partyOnly, uint32_t timestamp, uint8_t activityType,
                                uint16_t first = 0, uint16_t second = 0);
    void sendTeamFinderList(uint8_t action, uint32_t leaderId = 0);

protected:
    void onConnect() override;
    void onRecv(const InputMessagePtr& message) override;
    void onError(const std::error_code& error) override;
    void onDisconnect() override;
    // An opcode without a parser: false takes the unknown path.
    // Tests put a parser of their own here.
    virtual bool parseUnbuilt(uint8_t /*opcode*/, const InputMessagePtr& /*message*/) { return false; }
    // The player a connection takes from Game on connect; tests give one without connecting.
    void setLocalPlayer(const LocalPlayerPtr& player) { m_localPlayer = player; }

private:
    void dispatch(int opcode, int previousOpcode, const InputMessagePtr& message);
    void skipUnhandled(int opcode, int previousOpcode, const InputMessagePtr& message);
    // 0x8B's vocation part: read, and stored on the creature when it exists.
    void parseCreatureDataValue(const InputMessagePtr& msg, uint32_t creatureId);
    // The parts of the records.
    void getContainerExtras(const InputMessagePtr& msg, const ItemPtr& item);
    void skipPodiumLook(const InputMessagePtr& msg);
    void parseMapMove(const InputMessagePtr& msg, int dx, int dy);
    CreaturePtr getCreatureHead(const InputMessagePtr& msg, uint16_t kind);
    CreaturePtr getCreatureTurn(const InputMessagePtr& msg);
    void getCreatureBody(const InputMessagePtr& msg, const CreaturePtr& creature, uint16_t kind);
    void reportParseError(const InputMessage& message, int opcode, int previousOpcode, const char* what);
    std::string loginExtendedData();
    // The common steps of the builders.
    void sendOpcode(uint8_t opcode);
    static void addPosition(OutputMessage& msg, const Position& position);
    // A count as u16 with the feature, else u8, clamped to the field.
    static void addCount(OutputMessage& msg, int count, bool wide);

    bool m_extendedOpcodesEnabled = false;
    bool m_gameInitialized = false;
    bool m_mapKnown = false;
    bool m_firstMessage = false;
    uint32_t m_receivedMessageCount = 0;
    uint32_t m_receivedByteCount = 0;
    int64_t m_partyAnalyzerRaisedAt = 0;
    std::string m_accountName;
    std::string m_accountPassword;
    std::string m_authenticatorToken;
    std::string m_loginKey;
    std::string m_characterName;
    LocalPlayerPtr m_localPlayer;
    // A hostile server can cause an error per message, millions a minute.
    // Shared: the work its messages post carries it. Dropped at the end.
    std::shared_ptr<LogLimiter> m_serverLog = std::make_shared<LogLimiter>("the game server");
};

using ProtocolGamePtr = std::shared_ptr<ProtocolGame>;
