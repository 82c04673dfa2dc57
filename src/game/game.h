#pragma once
// g_game: one game run. Who the player is, whether the client is logging in,
// online or dead, the versions and game features the server speaks (also the
// network and asset layers' GameInfo), the fight settings, the open
// containers and VIPs, the connection's health and ping, and the reveal that
// tells the interface when the world's first frames have been drawn.
// Logic thread only, but for onPoolFramebufferFilled (the drawing thread).
#include <atomic>
#include <bitset>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "base/core/event.h"
#include "base/core/gameinfo.h"
#include "base/core/position.h"
#include "game/records/unjustifiedpoints.h"
#include "game/records/viplist.h"
#include "graphics/drawpooltype.h"
#include "world/declarations.h"

class Outfit;
class ProtocolGame;
struct AppearanceColors;
struct AppearanceFamiliarEntry;
struct AppearanceMountEntry;
struct AppearanceOutfitEntry;
struct BestiaryCharmsData;
struct BestiaryMonsterData;
struct BestiaryOverviewMonster;
struct BestiaryRace;
struct BosstiaryEntry;
struct BosstiarySlots;
struct CharacterInspection;
struct CyclopediaCharacterCombatStats;
struct CyclopediaCharacterDefenceStats;
struct CyclopediaCharacterGeneralStats;
struct CyclopediaCharacterMiscStats;
struct CyclopediaCharacterOffenceStats;
struct CyclopediaItemSummary;
struct ItemDetail;
struct RecentDeathEntry;
struct RecentKillEntry;
using ProtocolGamePtr = std::shared_ptr<ProtocolGame>;

class Game : public GameInfo
{
public:
    // The coefficients of the creature speed formula; 0 until a login answer.
    struct SpeedCoefficients
    {
        double a = 0, b = 0, c = 0;
    };

    // Installs itself as the GameInfo source.
    Game();
    ~Game() override;

    // The client's start and end: both reset the run state; terminate also
    // drops the protocol without a logout.
    void init();
    void terminate();

    // Starts a run: a new local player and protocol, which connects and logs
    // in; with a record file every message of the run is recorded. Throws,
    // changing nothing, when a run exists, no protocol version is set or the
    // port is outside 1-65535.
    void loginWorld(const std::string& account, const std::string& password, const std::string& worldName,
                    const std::string& worldHost, int worldPort, const std::string& characterName,
                    const std::string& authenticatorToken, const std::string& loginKey,
                    const std::string& recordFile = {});
    // Plays "records/<file>" in place of a server; the same checks, and
    // "Invalid record file." when it cannot be read.
    void playRecord(const std::string& file);
    // With a protocol: the logout message, then the disconnect.
    void cancelLogin();
    // Online: the logout message, then the disconnect.
    void forceLogout();
    // Online: the logout message; the server ends the run.
    void safeLogout();

    // From the protocol and its parsers.
    void processConnectionError(const std::error_code& error);
    void processDisconnect();
    void processUpdateNeeded(const std::string& signature);
    void processLoginError(const std::string& message);
    void processLoginAdvice(const std::string& message);
    void processLoginWait(const std::string& message, uint8_t seconds);
    void processSessionEnd(uint8_t reason);
    void processLogin();
    // Raises "onPendingGame", then asks for the enter-game message.
    void processPendingGame();
    void processEnterGame();
    // Once per connection.
    void processGameStart();
    void processDeath(uint8_t deathType, uint8_t penalty);
    // The server's ping: raised, then answered at once.
    void processPing();
    // The answer to ours: the round trip, and the next ping a ping delay on.
    void processPingBack();

    // Sends a ping when connected and none is outstanding.
    void ping();
    // A protocol whose last read is under 5 s old, or that has no open connection.
    bool isConnectionOk() const;
    // Online, a local player, not dead and a connected protocol.
    bool isActionPossible() const;
    // With game feature 22: each word's first letter upper-cased.
    std::string formatCreatureName(const std::string& name) const;

    // Versions: throw "Unable to change ... while online" or "... version {}
    // not supported" (accepted: 0, and 740 to the configured last one). A new
    // protocol version rebuilds the message modes; a new client version first
    // clears every game feature.
    uint16_t getClientVersion() const override { return m_clientVersion; }
    uint16_t getProtocolVersion() const override { return m_protocolVersion; }
    void setClientVersion(uint16_t version);
    void setProtocolVersion(uint16_t version);

    // Numbers of 138 and above throw std::out_of_range "invalid bitset position".
    bool getFeature(uint8_t feature) const override;
    void enableFeature(uint8_t feature) { setFeature(feature, true); }
    void disableFeature(uint8_t feature) { setFeature(feature, false); }
    void setFeature(uint8_t feature, bool on);
    // Protocol 1281 and later without game feature 100.
    bool isUsingProtobuf() const;

    std::string getWorldName() const override { return m_worldName; }
    std::string getCharacterName() const { return m_characterName; }
    // From g_gameConfig.
    uint8_t getSpriteSize() const override;
    uint8_t getMaxZ() const override;

    // The operating-system code of the login: the custom one when set, else Linux's.
    uint16_t getOs() const { return m_customOs ? m_customOs : 10; }
    void setCustomOs(uint16_t os) { m_customOs = os; }

    bool isOnline() const { return m_online.load(std::memory_order_acquire); }
    bool isLogging() const { return !isOnline() && m_protocol; }
    bool isDead() const { return m_dead; }
    const LocalPlayerPtr& getLocalPlayer() const { return m_localPlayer; }
    const ProtocolGamePtr& getProtocolGame() const { return m_protocol; }
    const CreaturePtr& getAttackingCreature() const { return m_attackingCreature; }
    const CreaturePtr& getFollowingCreature() const { return m_followingCreature; }
    // Set and not removed from the map.
    bool isAttacking() const;
    bool isFollowing() const;

    // Low 32 bits of the last round trip in ms; -1 until measured.
    int getPing() const { return int(m_ping); }
    void setPingDelay(int delay) { m_pingDelay = uint16_t(delay); }
    // The protocol's received messages and bytes; 0 without one.
    uint32_t getRecivedPacketsCount() const;
    uint32_t getRecivedPacketsSize() const;

    uint16_t getServerBeat() const { return m_serverBeat; }
    void setServerBeat(uint16_t beat) { m_serverBeat = beat; }
    const SpeedCoefficients& getSpeedCoefficients() const { return m_speedCoefficients; }
    void setSpeedCoefficients(const SpeedCoefficients& coefficients) { m_speedCoefficients = coefficients; }
    int32_t getServerTimeOffset() const { return m_serverTimeOffset; }
    void setServerTimeOffset(int32_t offset) { m_serverTimeOffset = offset; }
    // Seconds since the epoch on the local clock, plus the offset.
    int64_t getServerTime() const;
    uint8_t getWalkMaxSteps() const { return m_walkMaxSteps; }
    void setWalkMaxSteps(uint8_t steps) { m_walkMaxSteps = steps; }

    uint8_t getFightMode() const { return m_fightMode; }
    uint8_t getChaseMode() const { return m_chaseMode; }
    uint8_t getPVPMode() const { return m_pvpMode; }
    bool isSafeFight() const { return m_safeFight; }
    const UnjustifiedPoints& getUnjustifiedPoints() const { return m_unjustifiedPoints; }
    uint8_t getOpenPvpSituations() const { return m_openPvpSituations; }

    ContainerPtr getContainer(int id) const;
    const std::unordered_map<int, ContainerPtr>& getContainers() const { return m_containers; }
    const std::unordered_map<uint32_t, Vip>& getVips() const { return m_vips.entries(); }
    bool canReportBugs() const { return m_canReportBugs; }
    void setCanReportBugs(bool can) { m_canReportBugs = can; }
    // Whether the server lets the client send its Exiva options (set by the login answer).
    bool canExivaOptions() const { return m_canExivaOptions; }
    void setCanExivaOptions(bool can) { m_canExivaOptions = can; }
    const std::vector<uint8_t>& getGMActions() const { return m_gmActions; }
    bool isGM() const { return !m_gmActions.empty(); }
    void enableTileThingLuaCallback(bool enable) { m_tileThingLuaCallback = enable; }
    bool isTileThingLuaCallbackEnabled() const { return m_tileThingLuaCallback; }

    // Player actions. Each does nothing unless isActionPossible: nothing is
    // sent, nothing changes, no event is raised.
    // A predicted step (with game feature 122) and its walk message; false when refused.
    bool walk(Plx::Direction direction);
    // Whether the step leaves the floor: a step the client never predicts.
    bool isFloorChangeStep(const Position& from, Plx::Direction direction) const;
    // The walk message of any of the eight directions, without the local checks.
    void forceWalk(Plx::Direction direction);
    // A path of 1 to 127 steps from `start`.
    void autoWalk(const std::vector<Plx::Direction>& directions, const Position& start);
    // 1 to 3 directions appended to the server's keyboard walk.
    void appendKeyboardWalk(const std::vector<Plx::Direction>& directions);
    // Stops, and has the next walk cancel within 1000 ms ignored.
    void stopKeyboardWalkAppend();
    // Whether a recorded stop is still due; clears it either way.
    bool takeKeyboardWalkStop();
    void turn(Plx::Direction direction);
    void stop();
    // Attacking (following) the creature already attacked (followed) stops it;
    // the local player is never a target.
    void attack(CreaturePtr creature);
    void follow(CreaturePtr creature);
    void cancelAttack() { attack(nullptr); }
    void cancelFollow() { follow(nullptr); }
    void cancelAttackAndFollow();
    // Each sends the four settings when its value changes.
    void setFightMode(uint8_t mode);
    void setChaseMode(uint8_t mode);
    void setSafeFight(bool on);
    // Also needs game feature 50.
    void setPVPMode(uint8_t mode);
    void sendTyping(bool typing);

    // Things, items and containers.
    void look(const ThingPtr& thing, bool inBattleList = false);
    // Nothing onto the thing's own position; a count below 1 sends 1.
    void move(const ThingPtr& thing, const Position& to, int count);
    void moveToParentContainer(const ThingPtr& thing, int count);
    // A thing without a position is used from the inventory.
    void use(const ThingPtr& thing);
    // The container id it opens into (the previous one's, else a free one); -1 when refused.
    int open(const ItemPtr& item, const ContainerPtr& previous);
    void openParent(const ContainerPtr& container);
    void close(const ContainerPtr& container);
    void refreshContainer(const ContainerPtr& container);
    void seekInContainer(uint8_t containerId, uint16_t index);
    // The lowest id without an open container.
    int findFreeContainerId() const;
    // The first open container's item of that id, sub type and tier; no guard.
    ItemPtr findItemInContainers(uint32_t itemId, int subType, uint8_t tier) const;
    // The item in inventory slots 1 to 15, else in an open container.
    ItemPtr findInventoryItem(uint16_t itemId) const;
    void rotate(const ThingPtr& thing);
    void wrap(const ThingPtr& thing);
    // Item ids 1 to the last item type.
    void useInventoryItem(uint16_t itemId);
    // On a creature by its id, on anything else by its place.
    void useWith(const ItemPtr& item, const ThingPtr& target);
    // Below client 780 an item found in the inventory is used from where it is.
    void useInventoryItemWith(uint16_t itemId, const ThingPtr& target);
    void browseField(const Position& position);
    // With game feature 86 a classified item goes by its tier, else by its count.
    void equipItem(const ItemPtr& item);
    void equipItemId(uint16_t itemId, uint8_t tier);
    void requestItemInfo(const ItemPtr& item, uint8_t index);
    void mount(bool mounted);

    // Talk and channels: nothing for an empty message or name.
    void talk(const std::string& message);
    void talkChannel(uint8_t mode, uint16_t channelId, const std::string& message);
    void talkPrivate(uint8_t mode, const std::string& receiver, const std::string& message);
    void openPrivateChannel(const std::string& receiver);
    void requestChannels();
    void joinChannel(uint16_t channelId);
    void leaveChannel(uint16_t channelId);
    void closeNpcChannel();
    void openOwnChannel();
    void inviteToOwnChannel(const std::string& name);
    void excludeFromOwnChannel(const std::string& name);

    // Party.
    void partyInvite(uint32_t creatureId);
    void partyJoin(uint32_t creatureId);
    void partyRevokeInvitation(uint32_t creatureId);
    void partyPassLeadership(uint32_t creatureId);
    void partyLeave();
    void partyShareExperience(bool active);
    void sendPartyAnalyzerReset() { sendPartyAnalyzerAction(0); }
    void sendPartyAnalyzerPriceType() { sendPartyAnalyzerAction(1); }
    void sendPartyAnalyzerPriceValue() { sendPartyAnalyzerAction(2); }

    // Outfit and the VIP list. An added VIP comes with the server's answer;
    // only known ids are removed or edited, and an edit reaches the server
    // with game feature 52 (its groups with 96).
    void requestOutfit();
    void changeOutfit(const Outfit& outfit);
    void addVip(const std::string& name);
    void removeVip(uint32_t playerId);
    void editVip(uint32_t playerId, const std::string& description, uint32_t iconId, bool notifyLogin,
                 const std::vector<uint8_t>& groups);
    void editVipGroups(uint8_t action, uint8_t groupId, const std::string& name);

    // Trade with NPCs and players.
    void inspectNpcTrade(const ItemPtr& item);
    void buyItem(const ItemPtr& item, uint16_t amount, bool firstFlag, bool secondFlag);
    void sellItem(const ItemPtr& item, uint16_t amount, bool flag);
    void closeNpcTrade();
    void requestTrade(const ItemPtr& item, const CreaturePtr& creature);
    void inspectTrade(bool counterOffer, uint8_t index);
    void acceptTrade();
    void rejectTrade();

    // Texts, reports, quests and dialogs.
    void editText(uint32_t windowId, const std::string& text);
    void editList(uint32_t windowId, uint8_t listKind, const std::string& text);
    void openRuleViolation(const std::string& reporter);
    void closeRuleViolation(const std::string& reporter);
    void cancelRuleViolation();
    void reportBug(const std::string& comment);
    void reportRuleViolation(const std::string& target, uint8_t reason, uint8_t action, const std::string& comment,
                             const std::string& statement, uint16_t statementId, bool ipBanishment);
    void debugReport(const std::string& a, const std::string& b, const std::string& c, const std::string& d);
    void requestQuestLog();
    void requestQuestLine(uint16_t questId);
    void sendRequestTrackerQuestLog(const std::vector<uint16_t>& missionIds, bool first, bool second, uint8_t third);
    void answerModalDialog(uint32_t dialogId, uint8_t button, uint8_t choice);
    void changeMapAwareRange(uint8_t xRange, uint8_t yRange);

    // Store and market.
    void buyStoreOffer(uint32_t offerId, uint8_t productType, const std::string& name, uint8_t type,
                       const std::string& location);
    void requestTransactionHistory(uint32_t page, uint32_t entriesPerPage);
    void requestStoreOffers(const std::string& category, const std::string& subCategory, uint8_t sortOrder,
                            uint8_t serviceType);
    void sendRequestStoreHome();
    void sendRequestStorePremiumBoost();
    void sendRequestUsefulThings(uint8_t offerId);
    void sendRequestStoreOfferById(uint32_t offerId, uint8_t sortOrder, uint8_t serviceType);
    void sendRequestStoreSearch(const std::string& text, uint8_t sortOrder, uint8_t serviceType);
    void openStore(uint8_t serviceType, const std::string& category);
    void transferCoins(const std::string& recipient, uint32_t amount);
    void openTransactionHistory(uint8_t entriesPerPage);
    void leaveMarket();
    void browseMarket(uint8_t browseId, uint16_t itemId, uint8_t tier);
    // `anonymous` is a byte, as the scripts pass it: 0 is not anonymous.
    void createMarketOffer(uint8_t type, uint16_t itemId, uint8_t tier, uint16_t amount, uint64_t price,
                           uint8_t anonymous);
    void cancelMarketOffer(uint32_t timestamp, uint16_t counter);
    void acceptMarketOffer(uint32_t timestamp, uint16_t counter, uint16_t amount);

    // Prey, the task board, training, forge, imbuing and the stash. The task
    // board's actions map the interface's numbers onto the server's options;
    // an unknown one is logged and sends nothing.
    void preyAction(uint8_t slot, uint8_t action, uint16_t index);
    void preyRequest();
    void bountyTaskAction(uint8_t action, uint16_t value);
    void weeklyTaskAction(uint8_t action, uint16_t value);
    void taskHuntingShopRequest();
    void taskHuntingShopPurchase(uint8_t offerIndex);
    // Paths 0 to 3.
    void bountyTalismanUpgrade(uint8_t pathIndex);
    void bountyPreferredAction(uint8_t action, uint16_t raceId, uint16_t value);
    void soulsealFightAction(uint16_t id);
    void sendStartOfflineTraining(uint8_t skill);
    void sendTutorialChangeVocation(uint8_t vocation);
    void openPortableForgeRequest();
    void forgeRequest(uint8_t action, bool convergence, uint16_t firstItemId, uint8_t tier, uint16_t secondItemId,
                      bool core, bool reduceLoss);
    // Pages past 255 ask for the last one the message can name.
    void sendForgeBrowseHistoryRequest(uint16_t page);
    // Only when the server allows it.
    void sendExivaOptions(bool allowAll, bool allowMembers, bool allowVips, bool allowParty, bool allowGuild,
                          bool allowMembersList, const std::vector<std::string>& allowedPlayers,
                          const std::vector<std::string>& allowedGuilds, const std::vector<std::string>& blockedPlayers,
                          const std::vector<std::string>& blockedGuilds);
    void applyImbuement(uint8_t slot, uint32_t imbuementId, bool protectionCharm);
    void clearImbuement(uint8_t slot);
    void closeImbuingWindow();
    void selectImbuementItem(uint16_t itemId, const Position& position, uint8_t stackPos);
    void selectImbuementScroll();
    void imbuementDurations(bool open);
    void stashWithdraw(uint16_t itemId, uint32_t count, uint8_t stackPos);
    void stashStowItem(const Position& position, uint16_t itemId, uint32_t count, uint8_t stackPos, uint8_t stowType);

    // Quick loot, inspection, cyclopedia, rewards, the wheel, the team finder,
    // weapon proficiency and the game master's teleport.
    // An item off the map loots at (0, 0, 0).
    void sendQuickLoot(uint8_t variant, const ItemPtr& item);
    void requestQuickLootBlackWhiteList(uint8_t filter, uint16_t size, const std::vector<uint16_t>& itemIds);
    void openContainerQuickLoot(uint8_t action, uint8_t category, const Position& position, uint16_t itemId,
                                uint8_t stackPos, bool useMainAsFallback);
    void sendGmTeleport(const Position& position);
    void inspectionNormalObject(const Position& position);
    void inspectionObject(uint8_t type, uint16_t itemId, uint8_t countOrTier);
    // Nothing for player id 0.
    void inspectCharacter(uint32_t playerId, uint8_t type);
    void requestCharacterInfo(uint32_t playerId, uint8_t infoType, uint16_t entriesPerPage, uint16_t page);
    void sendCyclopediaHouseAuction(uint8_t type, uint32_t houseId, uint32_t timestamp, uint64_t bid,
                                    const std::string& name);
    void requestBestiary();
    void requestBestiaryOverview(const std::string& category, bool search, const std::vector<uint16_t>& raceIds);
    void requestBestiarySearch(uint16_t raceId);
    void buyCharmRune(uint8_t runeId, uint8_t action, uint16_t raceId);
    void sendStatusTrackerBestiary(uint16_t raceId, bool status);
    void requestBosstiaryInfo();
    void requestBossSlootInfo();
    void requestBossSlotAction(uint8_t slot, uint32_t bossId);
    void requestBless();
    void sendOpenRewardWall();
    void requestOpenRewardHistory();
    void requestGetRewardDaily(uint8_t bonusShrine, const std::map<uint16_t, uint8_t>& items);
    void requestHighscore(uint8_t action, uint8_t category, uint32_t vocation, const std::string& world,
                          uint8_t worldType, uint8_t battlEye, uint16_t page, uint8_t entriesPerPage);
    void openWheel(uint32_t playerId);
    void sendApplyWheelPoints(const std::vector<uint16_t>& points, uint16_t greenGem, uint16_t redGem,
                              uint16_t aquaGem, uint16_t purpleGem);
    void gemAction(uint8_t action, uint16_t parameter, uint8_t gemIndex);
    void requestTeamFinderList();
    void joinTeamFinder(uint32_t leaderId);
    void leaveTeamFinder(uint32_t leaderId);
    void requestTeamFinderLeader(bool leader);
    void sendTeamFinderMemberStatus(uint32_t memberId, uint8_t status);
    // The activity's values: `boss` for type 1, `hunt` and `huntArea` for 2,
    // `quest` for 3; the others are not sent.
    void assembleTeamFinder(uint16_t minLevel, uint16_t maxLevel, uint8_t vocations, uint16_t slots,
                            uint16_t freeSlots, bool partyOnly, uint32_t timestamp, uint8_t activityType,
                            uint16_t boss, uint16_t hunt, uint16_t huntArea, uint16_t quest);
    void sendWeaponProficiencyAction(uint8_t type, uint16_t itemId);
    void sendWeaponProficiencyApply(uint16_t itemId, const std::vector<uint8_t>& first,
                                    const std::vector<uint8_t>& second);

    // From the container and inventory parsers.
    void processOpenContainer(uint8_t containerId, const ItemPtr& containerItem, const std::string& name,
                              uint8_t capacity, bool hasParent, const std::vector<ItemPtr>& items, bool unlocked,
                              bool hasPages, uint16_t containerSize, uint16_t firstIndex);
    void processCloseContainer(uint8_t containerId);
    void processContainerAddItem(uint8_t containerId, const ItemPtr& item, uint16_t slot);
    void processContainerUpdateItem(uint8_t containerId, uint16_t slot, const ItemPtr& item);
    void processContainerRemoveItem(uint8_t containerId, uint16_t slot, const ItemPtr& lastItem);
    void processInventoryChange(uint8_t slot, const ItemPtr& item);

    // From the parsers of the server's state: each stores, then raises its event.
    void processGMActions(const std::vector<uint8_t>& actions);
    // All four raised, changed or not.
    void processPlayerModes(uint8_t fightMode, uint8_t chaseMode, bool safeFight, uint8_t pvpMode);
    // Online with game feature 68, and only a change.
    void processUnjustifiedPoints(const UnjustifiedPoints& points);
    // Online, and only a change.
    void processOpenPvpSituations(uint8_t count);
    // Stops the attack for sequence 0 or the current one.
    void processAttackCancel(uint32_t sequence);
    // The server refused the step: the local player gives it up.
    void processWalkCancel(Plx::Direction direction);
    // Replaces any entry of the id. An entry that would take the list past
    // its bounds (VipList) is left out, its event too; the first of a game
    // is logged.
    void processVipAdd(uint32_t playerId, const std::string& name, uint32_t status, const std::string& description,
                       uint32_t iconId, bool notifyLogin, const std::vector<uint8_t>& groups);
    // An unknown id gets no entry; its event has no groups.
    void processVipStateChange(uint32_t playerId, uint32_t status);

    // From the parsers of messages Game only hands on to Lua.
    using IdNames = std::vector<std::tuple<int, std::string>>;
    void processPlayerHelpers(uint16_t helpers);
    void processTextMessage(uint8_t mode, const std::string& text);
    void processTalk(const std::string& name, uint16_t level, uint8_t mode, const std::string& text,
                     uint16_t channelId, const Position& position);
    void processChannelList(const IdNames& channels);
    void processOpenChannel(uint16_t channelId, const std::string& name);
    void processOpenPrivateChannel(const std::string& name);
    void processOpenOwnPrivateChannel(uint16_t channelId, const std::string& name);
    void processCloseChannel(uint16_t channelId);
    void processRuleViolationChannel(uint16_t channelId);
    void processRuleViolationRemove(const std::string& name);
    void processRuleViolationCancel(const std::string& name);
    void processRuleViolationLock();
    // Groups as (id, name, editable).
    void processVipGroupChange(const std::vector<std::tuple<int, std::string, bool>>& groups, uint8_t groupsLeft);
    void processTutorialHint(uint8_t hintId);
    void processAddAutomapFlag(const Position& position, uint8_t icon, const std::string& description);
    void processRemoveAutomapFlag(const Position& position, uint8_t icon, const std::string& description);
    void processCloseNpcTrade();
    void processOwnTrade(const std::string& name, const std::vector<ItemPtr>& items);
    void processCounterTrade(const std::string& name, const std::vector<ItemPtr>& items);
    void processCloseTrade();
    void processEditText(uint32_t windowId, uint16_t itemId, uint16_t maxLength, const std::string& text,
                         const std::string& writer, const std::string& date);
    void processEditList(uint32_t windowId, uint8_t doorId, const std::string& text);
    // Quests as (id, name, completed).
    void processQuestLog(const std::vector<std::tuple<int, std::string, bool>>& quests);
    // Missions as (id, name, description).
    void processQuestLine(uint16_t questId, const std::vector<std::tuple<int, std::string, std::string>>& missions);
    // Buttons and choices as (id, text).
    void processModalDialog(uint32_t dialogId, const std::string& title, const std::string& message,
                            const IdNames& buttons, uint8_t enterButton, uint8_t escapeButton, const IdNames& choices,
                            bool priority);
    void processInspectionState(uint32_t playerId, uint8_t state);
    // Records, in their Lua forms.
    void processItemDetail(const ItemDetail& detail);
    void processCharacterInspection(const CharacterInspection& inspection);
    void processCyclopediaOffenceStats(const CyclopediaCharacterOffenceStats& stats);
    void processCyclopediaDefenceStats(const CyclopediaCharacterDefenceStats& stats);
    void processCyclopediaMiscStats(const CyclopediaCharacterMiscStats& stats);
    void processCyclopediaItemSummary(const CyclopediaItemSummary& summary);
    // The page's record, then the values the message adds, in its order.
    void processCyclopediaGeneralStats(const CyclopediaCharacterGeneralStats& stats,
                                       const std::vector<std::vector<uint16_t>>& skills,
                                       const std::vector<std::tuple<int, int>>& extra);
    void processCyclopediaCombatStats(const CyclopediaCharacterCombatStats& stats, double value,
                                      const std::vector<std::vector<uint16_t>>& first,
                                      const std::vector<std::vector<uint16_t>>& second,
                                      const std::vector<uint16_t>& third, const std::vector<std::tuple<int, int>>& fourth,
                                      const std::vector<std::tuple<int, int>>& fifth);
    void processCyclopediaBadges(uint8_t first, uint8_t second, uint8_t third, const std::string& text,
                                 const std::vector<std::tuple<uint32_t, std::string>>& badges);
    void processCyclopediaAppearances(const AppearanceColors& colors, const std::vector<AppearanceOutfitEntry>& outfits,
                                      const std::vector<AppearanceMountEntry>& mounts,
                                      const std::vector<AppearanceFamiliarEntry>& familiars);
    void processCyclopediaRecentDeaths(const std::vector<RecentDeathEntry>& deaths);
    void processCyclopediaRecentKills(const std::vector<RecentKillEntry>& kills);
    void processBestiaryRaces(const std::vector<BestiaryRace>& races);
    void processBestiaryOverview(const std::string& name, const std::vector<BestiaryOverviewMonster>& monsters,
                                 uint16_t value);
    void processBestiaryMonsterData(const BestiaryMonsterData& data);
    void processBestiaryCharmsData(const BestiaryCharmsData& data);
    void processSendBosstiary(const std::vector<BosstiaryEntry>& entries);
    void processBosstiarySlots(const BosstiarySlots& slots);
    // NPC offers as (item with its sub type, name, and the offer's three numbers).
    using NpcTradeList = std::vector<std::tuple<ItemPtr, std::string, uint32_t, uint32_t, uint32_t>>;
    void processOpenNpcTrade(const NpcTradeList& items);
    // The two lists as (number, text), each entry its eight fields in the
    // message's order.
    using HighscoreEntries = std::vector<std::tuple<uint32_t, std::string, std::string, int, std::string, int, int, uint64_t>>;
    void processHighscores(const std::string& serverName, const std::string& world, uint8_t worldType, uint8_t battlEye,
                           const std::vector<std::tuple<uint32_t, std::string>>& vocations, const IdNames& categories,
                           uint16_t page, uint16_t pageCount, const HighscoreEntries& entries, uint32_t timestamp);
    // Goods as (item, amount).
    using GoodsList = std::vector<std::tuple<ItemPtr, int>>;
    void processPlayerGoods(uint64_t money, const GoodsList& goods);

    // Outfits as (look type, name, addons, mode), mounts and familiars as
    // (id, name, mode). Lua gets a preview creature in the current outfit with
    // the player's attached effects, and with game feature 12 one on the mount.
    using OutfitList = std::vector<std::tuple<int, std::string, int, int>>;
    using MountList = std::vector<std::tuple<int, std::string, int>>;
    void processOpenOutfitWindow(const Outfit& current, const OutfitList& outfits, const MountList& mounts,
                                 const MountList& familiars, const IdNames& wings, const IdNames& auras,
                                 const IdNames& effects, const IdNames& shaders);

    // The first-frame reveal. Each reset of the run state and each game start
    // begins a new session; the interface notes when its cover is built and
    // arms the foreground; the drawing thread reports the frame buffers it
    // filled, and each reveal event reaches Lua at most once per session, on
    // the logic thread, never for a session a reset has replaced.
    uint32_t getGameRevealSession() const { return m_revealSession.load(std::memory_order_acquire); }
    void resetGameReveal();
    void noteInterfaceReady();
    void armForegroundReveal();
    // The drawing thread's hook: a pool's frame buffer holds the frame tagged `tag`.
    void onPoolFramebufferFilled(DrawPoolType type, uint32_t tag);

private:
    void checkLoginAllowed() const;
    // A new local player and protocol for a run; the login's player raises "onCreate".
    void startRun(const std::string& characterName, const std::string& worldName, bool announcePlayer);
    void resetRunState();
    void processGameEnd();
    void checkConnection();
    void schedulePing();
    // Tags pool 4's next frame and has it painted.
    void tagInterfacePool(uint32_t tag);
    void tryDispatchFirstMapFrameRendered(uint32_t session);
    void setAttackingCreature(const CreaturePtr& creature);
    void setFollowingCreature(const CreaturePtr& creature);
    // One counter numbers the attack and the follow requests alike.
    uint32_t nextAttackSequence(const CreaturePtr& creature);
    void sendFightModes();
    void sendPartyAnalyzerAction(uint8_t action);
    // The message and event of a use with: the item is at `position`.
    void sendUseWith(const Position& position, uint16_t itemId, int stackPos, const ThingPtr& target);

    LocalPlayerPtr m_localPlayer;
    CreaturePtr m_attackingCreature;
    CreaturePtr m_followingCreature;
    ProtocolGamePtr m_protocol;
    uint8_t m_fightMode = 2;
    uint8_t m_chaseMode = 0;
    uint8_t m_pvpMode = 0;
    uint16_t m_customOs = 0;
    UnjustifiedPoints m_unjustifiedPoints;
    ScheduledEventPtr m_pingEvent;
    ScheduledEventPtr m_connectionCheckEvent;
    bool m_tileThingLuaCallback = false;
    // Read by the drawing thread's reveal.
    std::atomic<bool> m_online{false};
    bool m_dead = false;
    bool m_connectionFailing = false;
    bool m_safeFight = true;
    bool m_canReportBugs = false;
    bool m_canExivaOptions = false;
    uint8_t m_walkMaxSteps = 1;
    uint8_t m_openPvpSituations = 0;
    uint16_t m_serverBeat = 50;
    uint16_t m_pingDelay = 1000;
    uint16_t m_protocolVersion = 0;
    uint16_t m_clientVersion = 0;
    bool m_pingOutstanding = false; // one ping at a time
    uint32_t m_attackSequence = 0;
    int32_t m_serverTimeOffset = 0;
    // g_clock milliseconds; 0 while no keyboard stop is recorded (a deadline
    // is always a second past some clock reading, so never 0 itself).
    int64_t m_keyboardStopDeadline = 0;
    std::string m_characterName;
    std::string m_worldName;
    std::vector<uint8_t> m_gmActions;
    std::bitset<GameInfo::FeatureCount> m_features;
    std::unordered_map<int, ContainerPtr> m_containers;
    VipList m_vips;
    bool m_vipsOverflowed = false; // logged once a game
    int64_t m_pingSentAt = 0; // microseconds of the steady clock
    int64_t m_ping = -1;
    SpeedCoefficients m_speedCoefficients;

    std::atomic<uint32_t> m_revealSession{0};
    std::atomic<uint32_t> m_interfaceReadyTag{0};
    std::atomic<uint32_t> m_foregroundArmedTag{0};
    // The four reveal flags hold the session that set them (0: none), not a
    // bool: a drawing thread that read the session before a reset then sets
    // its flag for that old session, never for the new one.
    std::atomic<uint32_t> m_mapFrameSeen{0};
    std::atomic<uint32_t> m_coverCommitted{0};
    std::atomic<uint32_t> m_mapRevealDispatched{0};
    std::atomic<uint32_t> m_foregroundRevealDispatched{0};
};

extern Game g_game;
