/*
 * Gives the game code one typed inline function per g_game event, so callers meet a signature
 * instead of passing loose arguments to raise(). The functions keep no state: each one shapes its
 * arguments and raises once. Single 8 and 16 bit numbers and directions are widened to int on the
 * way, while 32 and 64 bit numbers, strings and records go as they are. The event name and the
 * argument order are what a Lua handler depends on, and the compiler checks neither against the
 * scripts.
 */
#pragma once
// The events of g_game, each raised on the Lua table "g_game" with its typed
// arguments, after a test's GameEventTap has seen them. Logic thread only: the
// Lua layer refuses other threads.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "base/core/position.h"
#include "world/declarations.h"
// The raises hand items, players and creatures to Lua, whose conversion needs their classes.
#include "world/things/item.h"
#include "world/creatures/localplayer.h"

#include "game/events/raise.h"
#include "game/events/character.h"
#include "game/events/market.h"
#include "game/events/rewards.h"
#include "game/events/store.h"
#include "game/events/taskboard.h"
#include "game/events/trackers.h"
#include "game/events/wheel.h"
#include "game/records/bestiary.h"
#include "game/records/bosstiary.h"
#include "game/records/combatstats.h"
#include "game/records/cyclopediacharacter.h"
#include "game/records/inspection.h"
#include "game/records/unjustifiedpoints.h"

namespace gameevents {

inline void onGameStart() { raise("onGameStart"); }
inline void onGameEnd() { raise("onGameEnd"); }
inline void onLogin() { raise("onLogin"); }
inline void onPendingGame() { raise("onPendingGame"); }
inline void onEnterGame() { raise("onEnterGame"); }
inline void onConnectionError(const std::string& message, int code) { raise("onConnectionError", message, code); }
// Goes with the limit in connectionSilenceMillis(): a connection silent for longer than that, 5 s
// unless set, counts as failing.
inline void onConnectionFailing(bool failing) { raise("onConnectionFailing", failing); }
inline void onUpdateNeeded(const std::string& signature) { raise("onUpdateNeeded", signature); }
inline void onLoginError(const std::string& message) { raise("onLoginError", message); }
inline void onLoginAdvice(const std::string& message) { raise("onLoginAdvice", message); }
// The widening shows in a tap: std::any_cast matches the exact type, so the seconds are read back
// as int, and asking for uint8_t throws. The same holds for every int(...) below.
inline void onLoginWait(const std::string& message, uint8_t seconds) { raise("onLoginWait", message, int(seconds)); }
inline void onSessionEnd(uint8_t reason) { raise("onSessionEnd", int(reason)); }
// Both values are bytes, so swapping them still compiles and only shows in the handler.
inline void onDeath(uint8_t deathType, uint8_t penalty) { raise("onDeath", int(deathType), int(penalty)); }
inline void onPing() { raise("onPing"); }
// The ping is signed already and is passed on as it is, a negative value included.
inline void onPingBack(int ping) { raise("onPingBack", ping); }
inline void onProtocolVersionChange(uint16_t version) { raise("onProtocolVersionChange", int(version)); }
inline void onClientVersionChange(uint16_t version) { raise("onClientVersionChange", int(version)); }
// The session stays a uint32_t. As an int, a number above 2147483647 would no longer fit.
inline void onFirstMapFrameRendered(uint32_t session) { raise("onFirstMapFrameRendered", session); }
inline void onFirstForegroundFrameRendered(uint32_t session) { raise("onFirstForegroundFrameRendered", session); }

// Lua gets the enum's number: North is 0, East 1, South 2, West 3, the diagonals 4 to 7 and
// InvalidDirection 8. Reordering the enum therefore changes what the scripts receive.
inline void onWalk(Plx::Direction direction) { raise("onWalk", int(direction)); }
inline void onForceWalk(Plx::Direction direction) { raise("onForceWalk", int(direction)); }
inline void onAutoWalk(const LocalPlayerPtr& player, const std::vector<Plx::Direction>& directions)
{
    // The range constructor converts each step, which works because Plx::Direction is an unscoped
    // enum; an enum class would not compile here. East then SouthEast becomes 1, 5. An empty path
    // still raises the event, with an empty list.
    std::vector<int> steps(directions.begin(), directions.end());
    raise("onAutoWalk", player, steps);
}
// The new creature comes first and the old one second. Both have the same type, so a swapped call
// compiles and reports the change backwards.
inline void onAttackingCreatureChange(const CreaturePtr& now, const CreaturePtr& before)
{
    raise("onAttackingCreatureChange", now, before);
}
inline void onFollowingCreatureChange(const CreaturePtr& now, const CreaturePtr& before)
{
    raise("onFollowingCreatureChange", now, before);
}
inline void onCancelAttackAndFollow() { raise("onCancelAttackAndFollow"); }
inline void onFightModeChange(uint8_t mode) { raise("onFightModeChange", int(mode)); }
inline void onChaseModeChange(uint8_t mode) { raise("onChaseModeChange", int(mode)); }
inline void onSafeFightChange(bool on) { raise("onSafeFightChange", on); }
inline void onPVPModeChange(uint8_t mode) { raise("onPVPModeChange", int(mode)); }
// The stack position is the third argument here but the fourth in onUseWith, where the target
// takes the third place, so one handler cannot serve both events by position.
inline void onUse(const Position& position, uint16_t itemId, int stackPos, int index)
{
    raise("onUse", position, int(itemId), stackPos, index);
}
inline void onUseWith(const Position& position, uint16_t itemId, const ThingPtr& target, int stackPos)
{
    raise("onUseWith", position, int(itemId), target, stackPos);
}
inline void onMarketLeave() { raise("onMarketLeave"); }
inline void onMultiUseCooldown(uint32_t ms) { raise("onMultiUseCooldown", ms); }
inline void onGMActions(const std::vector<uint8_t>& actions)
{
    // Copied into ints so that the list holds the same number type as the single values. The
    // temporary lives until raise() returns, and a tap keeps its own copy.
    raise("onGMActions", std::vector<int>(actions.begin(), actions.end()));
}
inline void onUnjustifiedPointsChange(const UnjustifiedPoints& points) { raise("onUnjustifiedPointsChange", points); }
inline void onOpenPvpSituationsChange(uint8_t count) { raise("onOpenPvpSituationsChange", int(count)); }
// The player id, status and icon id keep their 32 unsigned bits, while the groups become a list of
// ints. An empty group list is still passed, so the argument count stays at seven.
inline void onAddVip(uint32_t playerId, const std::string& name, uint32_t status, const std::string& description,
                     uint32_t iconId, bool notifyLogin, const std::vector<uint8_t>& groups)
{
    raise("onAddVip", playerId, name, status, description, iconId, notifyLogin,
          std::vector<int>(groups.begin(), groups.end()));
}
// The server's messages that Game only hands on.
using IdNames = std::vector<std::tuple<int, std::string>>;
inline void onPlayerHelpersUpdate(uint16_t helpers) { raise("onPlayerHelpersUpdate", int(helpers)); }
inline void onTextMessage(uint8_t mode, const std::string& text) { raise("onTextMessage", int(mode), text); }
// The channel id and the position are passed whatever the mode is, so a handler has to look at the
// mode, the third argument, before it relies on either.
inline void onTalk(const std::string& name, uint16_t level, uint8_t mode, const std::string& text, uint16_t channelId,
                   const Position& position)
{
    raise("onTalk", name, int(level), int(mode), text, int(channelId), position);
}
// The ids in IdNames are ints, so the caller widens them while it builds the list: a vector of
// tuples with uint16_t ids does not convert to this type.
inline void onChannelList(const IdNames& channels) { raise("onChannelList", channels); }
inline void onOpenChannel(uint16_t channelId, const std::string& name) { raise("onOpenChannel", int(channelId), name); }
inline void onOpenPrivateChannel(const std::string& name) { raise("onOpenPrivateChannel", name); }
// Carries the channel's id as well as its name, while onOpenPrivateChannel gives the name alone.
inline void onOpenOwnPrivateChannel(uint16_t channelId, const std::string& name)
{
    raise("onOpenOwnPrivateChannel", int(channelId), name);
}
inline void onCloseChannel(uint16_t channelId) { raise("onCloseChannel", int(channelId)); }
inline void onRuleViolationChannel(uint16_t channelId) { raise("onRuleViolationChannel", int(channelId)); }
inline void onRuleViolationRemove(const std::string& name) { raise("onRuleViolationRemove", name); }
inline void onRuleViolationCancel(const std::string& name) { raise("onRuleViolationCancel", name); }
inline void onRuleViolationLock() { raise("onRuleViolationLock"); }
inline void onVipGroupChange(const std::vector<std::tuple<int, std::string, bool>>& groups, uint8_t groupsLeft)
{
    raise("onVipGroupChange", groups, int(groupsLeft));
}
inline void onTutorialHint(uint8_t hintId) { raise("onTutorialHint", int(hintId)); }
// Takes the same three values in the same order as onRemoveAutomapFlag, so a handler can match a
// removal against the flag it added.
inline void onAddAutomapFlag(const Position& position, uint8_t icon, const std::string& description)
{
    raise("onAddAutomapFlag", position, int(icon), description);
}
inline void onRemoveAutomapFlag(const Position& position, uint8_t icon, const std::string& description)
{
    raise("onRemoveAutomapFlag", position, int(icon), description);
}
inline void onCloseNpcTrade() { raise("onCloseNpcTrade"); }
// Has the same arguments as onCounterTrade, so only the event's name tells a handler whose side of
// the trade the items are on.
inline void onOwnTrade(const std::string& name, const std::vector<ItemPtr>& items) { raise("onOwnTrade", name, items); }
inline void onCounterTrade(const std::string& name, const std::vector<ItemPtr>& items)
{
    raise("onCounterTrade", name, items);
}
inline void onCloseTrade() { raise("onCloseTrade"); }
// The last three arguments are all strings, in the order text, writer, date. A call that mixes
// them up compiles.
inline void onEditText(uint32_t windowId, uint16_t itemId, uint16_t maxLength, const std::string& text,
                       const std::string& writer, const std::string& date)
{
    raise("onEditText", windowId, int(itemId), int(maxLength), text, writer, date);
}
inline void onEditList(uint32_t windowId, uint8_t doorId, const std::string& text)
{
    raise("onEditList", windowId, int(doorId), text);
}
inline void onQuestLog(const std::vector<std::tuple<int, std::string, bool>>& quests) { raise("onQuestLog", quests); }
// A mission's third field is a string, where a quest's in onQuestLog is a bool, so the two lists
// cannot be exchanged by mistake.
inline void onQuestLine(uint16_t questId, const std::vector<std::tuple<int, std::string, std::string>>& missions)
{
    raise("onQuestLine", int(questId), missions);
}
// The enter and escape buttons are widened to int, the type of the ids in the button list. Buttons
// and choices share one type, so keep buttons before the two button values and choices after them.
inline void onModalDialog(uint32_t dialogId, const std::string& title, const std::string& message,
                          const IdNames& buttons, uint8_t enterButton, uint8_t escapeButton, const IdNames& choices,
                          bool priority)
{
    raise("onModalDialog", dialogId, title, message, buttons, int(enterButton), int(escapeButton), choices, priority);
}
inline void onInspectionState(uint32_t playerId, uint8_t state) { raise("onInspectionState", playerId, int(state)); }
// Outfits have four fields per entry, mounts and familiars three. Wings, auras, effects and
// shaders are all IdNames, so the compiler does not notice when two of them change places; neither
// does it for mounts and familiars.
inline void onOpenOutfitWindow(const CreaturePtr& preview,
                               const std::vector<std::tuple<int, std::string, int, int>>& outfits,
                               const CreaturePtr& mountPreview, const std::vector<std::tuple<int, std::string, int>>& mounts,
                               const std::vector<std::tuple<int, std::string, int>>& familiars, const IdNames& wings,
                               const IdNames& auras, const IdNames& effects, const IdNames& shaders)
{
    raise("onOpenOutfitWindow", preview, outfits, mountPreview, mounts, familiars, wings, auras, effects, shaders);
}
// The server's records, in their Lua forms.
inline void onParseItemDetail(const ItemDetail& detail) { raise("onParseItemDetail", detail); }
inline void onParseCyclopediaCharacterInspection(const CharacterInspection& inspection)
{
    raise("onParseCyclopediaCharacterInspection", inspection);
}
// The record travels as one argument, so a new field in it leaves this signature and the handler's
// argument list alone. Its full definition has to be included, because std::any copies it for a
// tap.
inline void onCyclopediaCharacterOffenceStats(const CyclopediaCharacterOffenceStats& stats)
{
    raise("onCyclopediaCharacterOffenceStats", stats);
}
inline void onCyclopediaCharacterDefenceStats(const CyclopediaCharacterDefenceStats& stats)
{
    raise("onCyclopediaCharacterDefenceStats", stats);
}
inline void onCyclopediaCharacterMiscStats(const CyclopediaCharacterMiscStats& stats)
{
    raise("onCyclopediaCharacterMiscStats", stats);
}
inline void onUpdateCyclopediaCharacterItemSummary(const CyclopediaItemSummary& summary)
{
    raise("onUpdateCyclopediaCharacterItemSummary", summary);
}
inline void onParseBestiaryRaces(const std::vector<BestiaryRace>& races) { raise("onParseBestiaryRaces", races); }
// Only the last value is widened; the monsters stay typed records and keep the caller's order.
inline void onParseBestiaryOverview(const std::string& name, const std::vector<BestiaryOverviewMonster>& monsters,
                                    uint16_t value)
{
    raise("onParseBestiaryOverview", name, monsters, int(value));
}
inline void onUpdateBestiaryMonsterData(const BestiaryMonsterData& data) { raise("onUpdateBestiaryMonsterData", data); }
inline void onUpdateBestiaryCharmsData(const BestiaryCharmsData& data) { raise("onUpdateBestiaryCharmsData", data); }
inline void onParseSendBosstiary(const std::vector<BosstiaryEntry>& entries) { raise("onParseSendBosstiary", entries); }
inline void onParseBosstiarySlots(const BosstiarySlots& slots) { raise("onParseBosstiarySlots", slots); }
// Each entry ends in three uint32_t values that only their position tells apart, so a reordered
// tuple compiles without a word.
inline void onOpenNpcTrade(const std::vector<std::tuple<ItemPtr, std::string, uint32_t, uint32_t, uint32_t>>& items)
{
    raise("onOpenNpcTrade", items);
}
// The money stays 64 bits wide, since an int ends at 2147483647. The goods pair an item with an
// int, unlike the five-field entries of onOpenNpcTrade.
inline void onPlayerGoods(uint64_t money, const std::vector<std::tuple<ItemPtr, int>>& goods)
{
    raise("onPlayerGoods", money, goods);
}
// Vocation ids are uint32_t but category ids are int, so the two lists have different types and
// cannot be swapped. Each entry has eight fields and ends in a 64-bit number. The page comes
// before the page count, both widened from 16 bits, and the timestamp goes last and unchanged.
inline void onProcessHighscores(
    const std::string& serverName, const std::string& world, uint8_t worldType, uint8_t battlEye,
    const std::vector<std::tuple<uint32_t, std::string>>& vocations, const std::vector<std::tuple<int, std::string>>& categories,
    uint16_t page, uint16_t pageCount,
    const std::vector<std::tuple<uint32_t, std::string, std::string, int, std::string, int, int, uint64_t>>& entries,
    uint32_t timestamp)
{
    raise("onProcessHighscores", serverName, world, int(worldType), int(battlEye), vocations, categories, int(page),
          int(pageCount), entries, timestamp);
}
using Pairs = std::vector<std::tuple<int, int>>;
using Rows = std::vector<std::vector<uint16_t>>;
// The numbers inside the rows stay uint16_t, unlike single values, since widening them would mean
// copying every row. A tap therefore reads the skills back as Rows and the extra values as Pairs.
inline void onParseCyclopediaCharacterGeneralStats(const CyclopediaCharacterGeneralStats& stats, const Rows& skills,
                                                   const Pairs& extra)
{
    raise("onParseCyclopediaCharacterGeneralStats", stats, skills, extra);
}
// First and second share the type Rows, and fourth and fifth share Pairs, so their order rests on
// the caller alone. The third is one flat list, not a list of rows.
inline void onParseCyclopediaCharacterCombatStats(const CyclopediaCharacterCombatStats& stats, double value,
                                                  const Rows& first, const Rows& second,
                                                  const std::vector<uint16_t>& third, const Pairs& fourth,
                                                  const Pairs& fifth)
{
    raise("onParseCyclopediaCharacterCombatStats", stats, value, first, second, third, fourth, fifth);
}
// The three leading bytes are told apart by position only. The badge ids stay uint32_t, so this
// list is not an IdNames.
inline void onParseCyclopediaCharacterBadges(uint8_t first, uint8_t second, uint8_t third, const std::string& text,
                                             const std::vector<std::tuple<uint32_t, std::string>>& badges)
{
    raise("onParseCyclopediaCharacterBadges", int(first), int(second), int(third), text, badges);
}
// The colours come first, as one record apart from the three lists. Each list has its own entry
// type, so a call with two of them exchanged does not compile.
inline void onParseCyclopediaCharacterAppearances(const AppearanceColors& colors,
                                                  const std::vector<AppearanceOutfitEntry>& outfits,
                                                  const std::vector<AppearanceMountEntry>& mounts,
                                                  const std::vector<AppearanceFamiliarEntry>& familiars)
{
    raise("onParseCyclopediaCharacterAppearances", colors, outfits, mounts, familiars);
}
inline void onCyclopediaCharacterRecentDeaths(const std::vector<RecentDeathEntry>& deaths)
{
    raise("onCyclopediaCharacterRecentDeaths", deaths);
}
inline void onCyclopediaCharacterRecentKills(const std::vector<RecentKillEntry>& kills)
{
    raise("onCyclopediaCharacterRecentKills", kills);
}
inline void onVipStateChange(uint32_t playerId, uint32_t status, const std::vector<uint8_t>& groups)
{
    // The groups become ints just as in onAddVip, so both events give a handler the same kind of
    // list. Name, description and icon are not sent here; the player id is what ties the change to
    // an entry added earlier.
    raise("onVipStateChange", playerId, status, std::vector<int>(groups.begin(), groups.end()));
}

} // namespace gameevents
