// g_game: every name calls the Game member of the same name on the one game
// object, in the order the modules rely on. BuyCharmRune keeps the capital
// and requestBossSlootInfo, getRecivedPacketsCount and getRecivedPacketsSize
// their spellings: the modules call them so. Event handlers (onGameStart ...)
// are stored in the same table by the modules, not here.
#include "bindings/bind.h"
#include "bindings/registration.h"
#include "game/game.h"
#include "game/protocol/protocolgame.h"
#include "world/things/container.h"
#include "world/creatures/creature.h"
#include "world/things/item.h"
#include "world/creatures/localplayer.h"

namespace bindings {

void registerGameSingleton()
{
    constexpr std::string_view T = "g_game";
    g_lua.createGlobalTable(T);
    // Login and logout
    singleton<&Game::loginWorld, &g_game>(T, "loginWorld");
    singleton<&Game::playRecord, &g_game>(T, "playRecord");
    singleton<&Game::cancelLogin, &g_game>(T, "cancelLogin");
    singleton<&Game::forceLogout, &g_game>(T, "forceLogout");
    singleton<&Game::safeLogout, &g_game>(T, "safeLogout");
    // Walking
    singleton<&Game::walk, &g_game>(T, "walk");
    singleton<&Game::appendKeyboardWalk, &g_game>(T, "appendKeyboardWalk");
    singleton<&Game::autoWalk, &g_game>(T, "autoWalk");
    singleton<&Game::forceWalk, &g_game>(T, "forceWalk");
    singleton<&Game::turn, &g_game>(T, "turn");
    singleton<&Game::stop, &g_game>(T, "stop");
    singleton<&Game::stopKeyboardWalkAppend, &g_game>(T, "stopKeyboardWalkAppend");
    // Things, items and containers
    singleton<&Game::look, &g_game>(T, "look");
    singleton<&Game::move, &g_game>(T, "move");
    singleton<&Game::moveToParentContainer, &g_game>(T, "moveToParentContainer");
    singleton<&Game::rotate, &g_game>(T, "rotate");
    singleton<&Game::wrap, &g_game>(T, "wrap");
    singleton<&Game::use, &g_game>(T, "use");
    singleton<&Game::useWith, &g_game>(T, "useWith");
    singleton<&Game::useInventoryItem, &g_game>(T, "useInventoryItem");
    singleton<&Game::useInventoryItemWith, &g_game>(T, "useInventoryItemWith");
    singleton<&Game::findItemInContainers, &g_game>(T, "findItemInContainers");
    singleton<&Game::open, &g_game>(T, "open");
    singleton<&Game::openParent, &g_game>(T, "openParent");
    singleton<&Game::close, &g_game>(T, "close");
    singleton<&Game::refreshContainer, &g_game>(T, "refreshContainer");
    // Combat
    singleton<&Game::attack, &g_game>(T, "attack");
    singleton<&Game::cancelAttack, &g_game>(T, "cancelAttack");
    singleton<&Game::follow, &g_game>(T, "follow");
    singleton<&Game::cancelFollow, &g_game>(T, "cancelFollow");
    singleton<&Game::cancelAttackAndFollow, &g_game>(T, "cancelAttackAndFollow");
    // Chat
    singleton<&Game::talk, &g_game>(T, "talk");
    singleton<&Game::talkChannel, &g_game>(T, "talkChannel");
    singleton<&Game::talkPrivate, &g_game>(T, "talkPrivate");
    singleton<&Game::openPrivateChannel, &g_game>(T, "openPrivateChannel");
    singleton<&Game::requestChannels, &g_game>(T, "requestChannels");
    singleton<&Game::joinChannel, &g_game>(T, "joinChannel");
    singleton<&Game::leaveChannel, &g_game>(T, "leaveChannel");
    singleton<&Game::closeNpcChannel, &g_game>(T, "closeNpcChannel");
    singleton<&Game::openOwnChannel, &g_game>(T, "openOwnChannel");
    singleton<&Game::inviteToOwnChannel, &g_game>(T, "inviteToOwnChannel");
    singleton<&Game::excludeFromOwnChannel, &g_game>(T, "excludeFromOwnChannel");
    // Party
    singleton<&Game::partyInvite, &g_game>(T, "partyInvite");
    singleton<&Game::partyJoin, &g_game>(T, "partyJoin");
    singleton<&Game::partyRevokeInvitation, &g_game>(T, "partyRevokeInvitation");
    singleton<&Game::partyPassLeadership, &g_game>(T, "partyPassLeadership");
    singleton<&Game::partyLeave, &g_game>(T, "partyLeave");
    singleton<&Game::partyShareExperience, &g_game>(T, "partyShareExperience");
    singleton<&Game::sendPartyAnalyzerReset, &g_game>(T, "sendPartyAnalyzerReset");
    singleton<&Game::sendPartyAnalyzerPriceType, &g_game>(T, "sendPartyAnalyzerPriceType");
    singleton<&Game::sendPartyAnalyzerPriceValue, &g_game>(T, "sendPartyAnalyzerPriceValue");
    // Outfit and the VIP list
    singleton<&Game::requestOutfit, &g_game>(T, "requestOutfit");
    singleton<&Game::changeOutfit, &g_game>(T, "changeOutfit");
    singleton<&Game::addVip, &g_game>(T, "addVip");
    singleton<&Game::removeVip, &g_game>(T, "removeVip");
    singleton<&Game::editVip, &g_game>(T, "editVip");
    singleton<&Game::editVipGroups, &g_game>(T, "editVipGroups");
    // Fight modes
    singleton<&Game::setChaseMode, &g_game>(T, "setChaseMode");
    singleton<&Game::setFightMode, &g_game>(T, "setFightMode");
    singleton<&Game::setPVPMode, &g_game>(T, "setPVPMode");
    singleton<&Game::setSafeFight, &g_game>(T, "setSafeFight");
    singleton<&Game::getChaseMode, &g_game>(T, "getChaseMode");
    singleton<&Game::getFightMode, &g_game>(T, "getFightMode");
    singleton<&Game::getPVPMode, &g_game>(T, "getPVPMode");
    singleton<&Game::getUnjustifiedPoints, &g_game>(T, "getUnjustifiedPoints");
    singleton<&Game::getOpenPvpSituations, &g_game>(T, "getOpenPvpSituations");
    singleton<&Game::isSafeFight, &g_game>(T, "isSafeFight");
    // Trade
    singleton<&Game::inspectNpcTrade, &g_game>(T, "inspectNpcTrade");
    singleton<&Game::buyItem, &g_game>(T, "buyItem");
    singleton<&Game::sellItem, &g_game>(T, "sellItem");
    singleton<&Game::closeNpcTrade, &g_game>(T, "closeNpcTrade");
    singleton<&Game::requestTrade, &g_game>(T, "requestTrade");
    singleton<&Game::inspectTrade, &g_game>(T, "inspectTrade");
    singleton<&Game::acceptTrade, &g_game>(T, "acceptTrade");
    singleton<&Game::rejectTrade, &g_game>(T, "rejectTrade");
    // Reports and texts
    singleton<&Game::openRuleViolation, &g_game>(T, "openRuleViolation");
    singleton<&Game::closeRuleViolation, &g_game>(T, "closeRuleViolation");
    singleton<&Game::cancelRuleViolation, &g_game>(T, "cancelRuleViolation");
    singleton<&Game::reportBug, &g_game>(T, "reportBug");
    singleton<&Game::reportRuleViolation, &g_game>(T, "reportRuleViolation");
    singleton<&Game::debugReport, &g_game>(T, "debugReport");
    singleton<&Game::editText, &g_game>(T, "editText");
    singleton<&Game::editList, &g_game>(T, "editList");
    // Quests and equipment
    singleton<&Game::requestQuestLog, &g_game>(T, "requestQuestLog");
    singleton<&Game::requestQuestLine, &g_game>(T, "requestQuestLine");
    singleton<&Game::equipItem, &g_game>(T, "equipItem");
    singleton<&Game::equipItemId, &g_game>(T, "equipItemId");
    singleton<&Game::mount, &g_game>(T, "mount");
    singleton<&Game::requestItemInfo, &g_game>(T, "requestItemInfo");
    // Connection and game state
    singleton<&Game::ping, &g_game>(T, "ping");
    singleton<&Game::setPingDelay, &g_game>(T, "setPingDelay");
    singleton<&Game::changeMapAwareRange, &g_game>(T, "changeMapAwareRange");
    singleton<&Game::canReportBugs, &g_game>(T, "canReportBugs");
    singleton<&Game::canExivaOptions, &g_game>(T, "canExivaOptions");
    singleton<&Game::sendExivaOptions, &g_game>(T, "sendExivaOptions");
    singleton<&Game::isOnline, &g_game>(T, "isOnline");
    singleton<&Game::getGameRevealSession, &g_game>(T, "getGameRevealSession");
    singleton<&Game::noteInterfaceReady, &g_game>(T, "noteInterfaceReady");
    singleton<&Game::armForegroundReveal, &g_game>(T, "armForegroundReveal");
    singleton<&Game::isLogging, &g_game>(T, "isLogging");
    singleton<&Game::isDead, &g_game>(T, "isDead");
    singleton<&Game::isAttacking, &g_game>(T, "isAttacking");
    singleton<&Game::isFollowing, &g_game>(T, "isFollowing");
    singleton<&Game::isConnectionOk, &g_game>(T, "isConnectionOk");
    singleton<&Game::getPing, &g_game>(T, "getPing");
    singleton<&Game::getRecivedPacketsCount, &g_game>(T, "getRecivedPacketsCount");
    singleton<&Game::getRecivedPacketsSize, &g_game>(T, "getRecivedPacketsSize");
    singleton<&Game::getContainer, &g_game>(T, "getContainer");
    singleton<&Game::getContainers, &g_game>(T, "getContainers");
    singleton<&Game::getVips, &g_game>(T, "getVips");
    singleton<&Game::getAttackingCreature, &g_game>(T, "getAttackingCreature");
    singleton<&Game::getFollowingCreature, &g_game>(T, "getFollowingCreature");
    singleton<&Game::getServerBeat, &g_game>(T, "getServerBeat");
    singleton<&Game::getServerTime, &g_game>(T, "getServerTime");
    singleton<&Game::getServerTimeOffset, &g_game>(T, "getServerTimeOffset");
    singleton<&Game::getLocalPlayer, &g_game>(T, "getLocalPlayer");
    singleton<&Game::getProtocolGame, &g_game>(T, "getProtocolGame");
    // Versions, identity and features
    singleton<&Game::getProtocolVersion, &g_game>(T, "getProtocolVersion");
    singleton<&Game::setProtocolVersion, &g_game>(T, "setProtocolVersion");
    singleton<&Game::getClientVersion, &g_game>(T, "getClientVersion");
    singleton<&Game::setClientVersion, &g_game>(T, "setClientVersion");
    singleton<&Game::setCustomOs, &g_game>(T, "setCustomOs");
    singleton<&Game::getOs, &g_game>(T, "getOs");
    singleton<&Game::getCharacterName, &g_game>(T, "getCharacterName");
    singleton<&Game::getWorldName, &g_game>(T, "getWorldName");
    singleton<&Game::getGMActions, &g_game>(T, "getGMActions");
    singleton<&Game::getFeature, &g_game>(T, "getFeature");
    singleton<&Game::setFeature, &g_game>(T, "setFeature");
    singleton<&Game::enableFeature, &g_game>(T, "enableFeature");
    singleton<&Game::disableFeature, &g_game>(T, "disableFeature");
    singleton<&Game::isGM, &g_game>(T, "isGM");
    // Dialogs and containers
    singleton<&Game::answerModalDialog, &g_game>(T, "answerModalDialog");
    singleton<&Game::browseField, &g_game>(T, "browseField");
    singleton<&Game::seekInContainer, &g_game>(T, "seekInContainer");
    // Store
    singleton<&Game::buyStoreOffer, &g_game>(T, "buyStoreOffer");
    singleton<&Game::sendRequestStoreSearch, &g_game>(T, "sendRequestStoreSearch");
    singleton<&Game::sendRequestStoreOfferById, &g_game>(T, "sendRequestStoreOfferById");
    singleton<&Game::sendRequestStorePremiumBoost, &g_game>(T, "sendRequestStorePremiumBoost");
    singleton<&Game::sendRequestUsefulThings, &g_game>(T, "sendRequestUsefulThings");
    singleton<&Game::sendRequestStoreHome, &g_game>(T, "sendRequestStoreHome");
    singleton<&Game::requestTransactionHistory, &g_game>(T, "requestTransactionHistory");
    singleton<&Game::requestStoreOffers, &g_game>(T, "requestStoreOffers");
    singleton<&Game::openStore, &g_game>(T, "openStore");
    singleton<&Game::transferCoins, &g_game>(T, "transferCoins");
    singleton<&Game::openTransactionHistory, &g_game>(T, "openTransactionHistory");
    // Market
    singleton<&Game::leaveMarket, &g_game>(T, "leaveMarket");
    singleton<&Game::browseMarket, &g_game>(T, "browseMarket");
    singleton<&Game::createMarketOffer, &g_game>(T, "createMarketOffer");
    singleton<&Game::cancelMarketOffer, &g_game>(T, "cancelMarketOffer");
    singleton<&Game::acceptMarketOffer, &g_game>(T, "acceptMarketOffer");
    // Prey and the task board
    singleton<&Game::preyAction, &g_game>(T, "preyAction");
    singleton<&Game::preyRequest, &g_game>(T, "preyRequest");
    singleton<&Game::bountyTaskAction, &g_game>(T, "bountyTaskAction");
    singleton<&Game::weeklyTaskAction, &g_game>(T, "weeklyTaskAction");
    singleton<&Game::taskHuntingShopRequest, &g_game>(T, "taskHuntingShopRequest");
    singleton<&Game::taskHuntingShopPurchase, &g_game>(T, "taskHuntingShopPurchase");
    singleton<&Game::bountyTalismanUpgrade, &g_game>(T, "bountyTalismanUpgrade");
    singleton<&Game::bountyPreferredAction, &g_game>(T, "bountyPreferredAction");
    singleton<&Game::soulsealFightAction, &g_game>(T, "soulsealFightAction");
    // Forge
    singleton<&Game::openPortableForgeRequest, &g_game>(T, "openPortableForgeRequest");
    singleton<&Game::forgeRequest, &g_game>(T, "forgeRequest");
    singleton<&Game::sendForgeBrowseHistoryRequest, &g_game>(T, "sendForgeBrowseHistoryRequest");
    // Imbuing
    singleton<&Game::applyImbuement, &g_game>(T, "applyImbuement");
    singleton<&Game::clearImbuement, &g_game>(T, "clearImbuement");
    singleton<&Game::closeImbuingWindow, &g_game>(T, "closeImbuingWindow");
    singleton<&Game::selectImbuementItem, &g_game>(T, "selectImbuementItem");
    singleton<&Game::selectImbuementScroll, &g_game>(T, "selectImbuementScroll");
    // Settings of Game
    singleton<&Game::isUsingProtobuf, &g_game>(T, "isUsingProtobuf");
    singleton<&Game::enableTileThingLuaCallback, &g_game>(T, "enableTileThingLuaCallback");
    singleton<&Game::isTileThingLuaCallbackEnabled, &g_game>(T, "isTileThingLuaCallbackEnabled");
    // Stash, highscores, blessings and quick loot
    singleton<&Game::stashWithdraw, &g_game>(T, "stashWithdraw");
    singleton<&Game::stashStowItem, &g_game>(T, "stashStowItem");
    singleton<&Game::requestHighscore, &g_game>(T, "requestHighscore");
    singleton<&Game::imbuementDurations, &g_game>(T, "imbuementDurations");
    singleton<&Game::requestBless, &g_game>(T, "requestBless");
    singleton<&Game::sendQuickLoot, &g_game>(T, "sendQuickLoot");
    singleton<&Game::requestQuickLootBlackWhiteList, &g_game>(T, "requestQuickLootBlackWhiteList");
    singleton<&Game::openContainerQuickLoot, &g_game>(T, "openContainerQuickLoot");
    // Game master and inspection
    singleton<&Game::sendGmTeleport, &g_game>(T, "sendGmTeleport");
    singleton<&Game::inspectionNormalObject, &g_game>(T, "inspectionNormalObject");
    singleton<&Game::inspectionObject, &g_game>(T, "inspectionObject");
    singleton<&Game::inspectCharacter, &g_game>(T, "inspectCharacter");
    // Bestiary, charms, cyclopedia, bosstiary and houses
    singleton<&Game::requestBestiary, &g_game>(T, "requestBestiary");
    singleton<&Game::requestBestiaryOverview, &g_game>(T, "requestBestiaryOverview");
    singleton<&Game::requestBestiarySearch, &g_game>(T, "requestBestiarySearch");
    singleton<&Game::buyCharmRune, &g_game>(T, "BuyCharmRune");
    singleton<&Game::requestCharacterInfo, &g_game>(T, "requestCharacterInfo");
    singleton<&Game::requestBosstiaryInfo, &g_game>(T, "requestBosstiaryInfo");
    singleton<&Game::requestBossSlootInfo, &g_game>(T, "requestBossSlootInfo");
    singleton<&Game::requestBossSlotAction, &g_game>(T, "requestBossSlotAction");
    singleton<&Game::sendStatusTrackerBestiary, &g_game>(T, "sendStatusTrackerBestiary");
    singleton<&Game::sendCyclopediaHouseAuction, &g_game>(T, "sendCyclopediaHouseAuction");
    // Walking limit
    singleton<&Game::getWalkMaxSteps, &g_game>(T, "getWalkMaxSteps");
    singleton<&Game::setWalkMaxSteps, &g_game>(T, "setWalkMaxSteps");
    // Rewards and the quest tracker
    singleton<&Game::sendOpenRewardWall, &g_game>(T, "sendOpenRewardWall");
    singleton<&Game::requestOpenRewardHistory, &g_game>(T, "requestOpenRewardHistory");
    singleton<&Game::requestGetRewardDaily, &g_game>(T, "requestGetRewardDaily");
    singleton<&Game::sendRequestTrackerQuestLog, &g_game>(T, "sendRequestTrackerQuestLog");
    // Wheel of destiny and the team finder
    singleton<&Game::openWheel, &g_game>(T, "openWheel");
    singleton<&Game::sendApplyWheelPoints, &g_game>(T, "sendApplyWheelPoints");
    singleton<&Game::requestTeamFinderList, &g_game>(T, "requestTeamFinderList");
    singleton<&Game::requestTeamFinderLeader, &g_game>(T, "requestTeamFinderLeader");
    singleton<&Game::sendTeamFinderMemberStatus, &g_game>(T, "sendTeamFinderMemberStatus");
    singleton<&Game::assembleTeamFinder, &g_game>(T, "assembleTeamFinder");
    singleton<&Game::joinTeamFinder, &g_game>(T, "joinTeamFinder");
    singleton<&Game::leaveTeamFinder, &g_game>(T, "leaveTeamFinder");
    singleton<&Game::gemAction, &g_game>(T, "gemAction");
    // Weapon proficiency and training
    singleton<&Game::sendWeaponProficiencyAction, &g_game>(T, "sendWeaponProficiencyAction");
    singleton<&Game::sendWeaponProficiencyApply, &g_game>(T, "sendWeaponProficiencyApply");
    singleton<&Game::sendStartOfflineTraining, &g_game>(T, "sendStartOfflineTraining");
    singleton<&Game::sendTutorialChangeVocation, &g_game>(T, "sendTutorialChangeVocation");
}

} // namespace bindings
