/*
 * Gives the game code one typed function per event and turns each call into a record for the
 * test's tap, if one is current, and then a call of the g_game field of the same name. The
 * wrappers fix the argument order that scripts rely on. They widen 8-bit and 16-bit numbers and
 * directions to int but leave 32-bit ids unsigned, so the tap and Lua are handed the same
 * converted values. No state is kept here, and the caller decides when an event is due: Game::use,
 * for one, raises onUse after sending its request.
 */
#pragma once
// The events of g_game, each raised on the Lua table "g_game" with its typed
// arguments, after a test's GameEventTap has seen them. Logic thread only: the
// Lua layer refuses other threads.
#include <any>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/core/position.h"
#include "world/declarations.h"
// The raises hand players and creatures to Lua, whose conversion needs their classes.
#include "world/localplayer.h"

#include "game/gameeventtap.h"
#include "game/records/unjustifiedpoints.h"
#include "lua/luacallfield.h"
#include "lua/luagamevalues.h"

namespace gameevents {

// An event whose Lua form is not built yet: only a test's tap sees it.
template<typename... T>
void tapOnly(std::string_view name, const T&... args)
{
    // Each argument is copied into a std::any of its own type, so the record outlives the call,
    // though a copied shared pointer still refers to the live object. Reading a value back needs
    // the exact type: the seconds of onLoginWait are an int there, not a uint8_t.
    if (GameEventTap* tap = GameEventTap::current())
        tap->record(name, {std::any(args)...});
}

template<typename... T>
void raise(std::string_view name, const T&... args)
{
    // The tap comes first, so the event is already recorded when a Lua handler runs and raises
    // further events; the record keeps the order of the raises.
    tapOnly(name, args...);
    g_lua.callGlobalField("g_game", name, args...);
}

inline void onGameStart() { raise("onGameStart"); }
inline void onGameEnd() { raise("onGameEnd"); }
inline void onLogin() { raise("onLogin"); }
inline void onPendingGame() { raise("onPendingGame"); }
inline void onEnterGame() { raise("onEnterGame"); }
inline void onConnectionError(const std::string& message, int code) { raise("onConnectionError", message, code); }
inline void onConnectionFailing(bool failing) { raise("onConnectionFailing", failing); }
inline void onUpdateNeeded(const std::string& signature) { raise("onUpdateNeeded", signature); }
inline void onLoginError(const std::string& message) { raise("onLoginError", message); }
inline void onLoginAdvice(const std::string& message) { raise("onLoginAdvice", message); }
inline void onLoginWait(const std::string& message, uint8_t seconds) { raise("onLoginWait", message, int(seconds)); }
inline void onSessionEnd(uint8_t reason) { raise("onSessionEnd", int(reason)); }
inline void onDeath(uint8_t deathType, uint8_t penalty) { raise("onDeath", int(deathType), int(penalty)); }
inline void onPing() { raise("onPing"); }
inline void onPingBack(int ping) { raise("onPingBack", ping); }
inline void onProtocolVersionChange(uint16_t version) { raise("onProtocolVersionChange", int(version)); }
inline void onClientVersionChange(uint16_t version) { raise("onClientVersionChange", int(version)); }
// The session stays a uint32_t, the number Game::resetGameReveal counts up, so a handler can tell
// one game's reveal from another's.
inline void onFirstMapFrameRendered(uint32_t session) { raise("onFirstMapFrameRendered", session); }
inline void onFirstForegroundFrameRendered(uint32_t session) { raise("onFirstForegroundFrameRendered", session); }

inline void onWalk(Plx::Direction direction) { raise("onWalk", int(direction)); }
inline void onForceWalk(Plx::Direction direction) { raise("onForceWalk", int(direction)); }
inline void onAutoWalk(const LocalPlayerPtr& player, const std::vector<Plx::Direction>& directions)
{
    // The range constructor turns each direction into its number and keeps the order of the steps.
    // An empty path is still raised, with an empty list.
    std::vector<int> steps(directions.begin(), directions.end());
    raise("onAutoWalk", player, steps);
}
inline void onAttackingCreatureChange(const CreaturePtr& now, const CreaturePtr& before)
{
    // The new creature goes first and the former one second; swapping them would compile, as both
    // have the same type.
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
inline void onUse(const Position& position, uint16_t itemId, int stackPos, int index)
{
    // The stack position is the third argument here but the fourth in onUseWith, where the target
    // comes before it. Game::use passes 0 as the index.
    raise("onUse", position, int(itemId), stackPos, index);
}
inline void onUseWith(const Position& position, uint16_t itemId, const ThingPtr& target, int stackPos)
{
    raise("onUseWith", position, int(itemId), target, stackPos);
}
inline void onMarketLeave() { raise("onMarketLeave"); }
inline void onGMActions(const std::vector<uint8_t>& actions)
{
    // The bytes are copied into a list of int, so a tap has to read back std::vector<int>, not the
    // parameter's type.
    raise("onGMActions", std::vector<int>(actions.begin(), actions.end()));
}
inline void onUnjustifiedPointsChange(const UnjustifiedPoints& p)
{
    // The keys are the field names a Lua handler reads, so renaming one changes what scripts see.
    // The map sorts by key, so the order written here has no effect.
    const std::map<std::string, int> record = {
        {"killsDay", p.killsDay},     {"killsDayRemaining", p.killsDayRemaining},
        {"killsWeek", p.killsWeek},   {"killsWeekRemaining", p.killsWeekRemaining},
        {"killsMonth", p.killsMonth}, {"killsMonthRemaining", p.killsMonthRemaining},
        {"skullTime", p.skullTime},
    };
    raise("onUnjustifiedPointsChange", record);
}
inline void onOpenPvpSituationsChange(uint8_t count) { raise("onOpenPvpSituationsChange", int(count)); }
inline void onAddVip(uint32_t playerId, const std::string& name, uint32_t status, const std::string& description,
                     uint32_t iconId, bool notifyLogin, const std::vector<uint8_t>& groups)
{
    // The handler receives these seven values by position, so a new one belongs at the end; groups
    // alone is converted.
    raise("onAddVip", playerId, name, status, description, iconId, notifyLogin,
          std::vector<int>(groups.begin(), groups.end()));
}
inline void onVipStateChange(uint32_t playerId, uint32_t status, const std::vector<uint8_t>& groups)
{
    raise("onVipStateChange", playerId, status, std::vector<int>(groups.begin(), groups.end()));
}

} // namespace gameevents
