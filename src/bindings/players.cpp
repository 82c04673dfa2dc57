// Player, Npc and Monster, each on Creature with no names of its own (their
// rows let an object of the class reach Lua), and LocalPlayer on Player: the
// own character's values, walking ahead of the server and auto-walks.
// getVocation in LocalPlayer's table is Player's getter, so it takes any
// player and hides Creature's byte on the local player.
#include <cstdint>

#include "bindings/bind.h"
#include "bindings/registration.h"
#include "world/creatures/creature.h"
#include "world/things/item.h"
#include "world/creatures/localplayer.h"

namespace {

using LocalPlayerRef = const std::shared_ptr<LocalPlayer>&;

// The skill and slot getters answer a number outside their tables with a
// warning and the empty answer instead of reading past them.
template<uint16_t (LocalPlayer::*Get)(uint8_t) const>
uint16_t skillValue(LocalPlayerRef player, uint8_t skill, const char* name)
{
    if (!player)
        return bindings::skipped<uint16_t>();
    if (skill >= LocalPlayer::SkillCount) {
        g_logger.warning("LocalPlayer.{}: invalid skill {}", name, skill);
        return 0;
    }
    return (*player.*Get)(skill);
}

} // namespace

namespace bindings {

void registerPlayers()
{
    g_lua.registerClass<Player, Creature>("Player");
    g_lua.registerClass<Npc, Creature>("Npc");
    g_lua.registerClass<Monster, Creature>("Monster");

    using P = LocalPlayer;
    constexpr std::string_view T = "LocalPlayer";
    g_lua.registerClass<LocalPlayer, Player>(T);
    member<P, &P::unlockWalk>(T, "unlockWalk");
    member<P, &P::lockWalk>(T, "lockWalk");
    member<P, &P::isWalkLocked>(T, "isWalkLocked");
    member<P, &P::canWalk>(T, "canWalk");
    member<P, &P::setStates>(T, "setStates");
    member<P, &P::setSkill>(T, "setSkill");
    member<P, &P::setHealth>(T, "setHealth");
    member<P, &P::setTotalCapacity>(T, "setTotalCapacity");
    member<P, &P::setFreeCapacity>(T, "setFreeCapacity");
    member<P, &P::setExperience>(T, "setExperience");
    member<P, &P::setLevel>(T, "setLevel");
    member<P, &P::setMana>(T, "setMana");
    member<P, &P::setManaShield>(T, "setManaShield");
    member<P, &P::setMagicLevel>(T, "setMagicLevel");
    member<P, &P::setSoul>(T, "setSoul");
    member<P, &P::setStamina>(T, "setStamina");
    member<P, &P::setKnown>(T, "setKnown");
    member<P, &P::setInventoryItem>(T, "setInventoryItem");
    member<P, &P::getStates>(T, "getStates");
    memberLambda(T, "getSkillLevel", [](LocalPlayerRef player, uint8_t skill) {
        return skillValue<&P::getSkillLevel>(player, skill, "getSkillLevel");
    });
    memberLambda(T, "getSkillBaseLevel", [](LocalPlayerRef player, uint8_t skill) {
        return skillValue<&P::getSkillBaseLevel>(player, skill, "getSkillBaseLevel");
    });
    memberLambda(T, "getSkillLevelPercent", [](LocalPlayerRef player, uint8_t skill) {
        return skillValue<&P::getSkillLevelPercent>(player, skill, "getSkillLevelPercent");
    });
    member<P, &P::getHealth>(T, "getHealth");
    member<P, &P::getMaxHealth>(T, "getMaxHealth");
    member<P, &P::getFreeCapacity>(T, "getFreeCapacity");
    member<P, &P::getExperience>(T, "getExperience");
    member<P, &P::getLevel>(T, "getLevel");
    member<P, &P::getLevelPercent>(T, "getLevelPercent");
    member<P, &P::getMana>(T, "getMana");
    member<P, &P::getMaxMana>(T, "getMaxMana");
    member<P, &P::getManaShield>(T, "getManaShield");
    member<P, &P::getMaxManaShield>(T, "getMaxManaShield");
    member<P, &P::getMagicLevel>(T, "getMagicLevel");
    member<P, &P::getMagicLevelPercent>(T, "getMagicLevelPercent");
    member<P, &P::getSoul>(T, "getSoul");
    member<P, &P::getStamina>(T, "getStamina");
    member<P, &P::getOfflineTrainingTime>(T, "getOfflineTrainingTime");
    member<P, &P::getStoreExpBoostTime>(T, "getStoreExpBoostTime");
    member<P, &P::getRegenerationTime>(T, "getRegenerationTime");
    member<P, &P::getBaseMagicLevel>(T, "getBaseMagicLevel");
    member<P, &P::getTotalCapacity>(T, "getTotalCapacity");
    member<P, &P::getBaseCapacity>(T, "getBaseCapacity");
    memberLambda(T, "getInventoryItem", [](LocalPlayerRef player, uint8_t slot) -> ItemPtr {
        if (!player)
            return skipped<ItemPtr>();
        if (slot >= LocalPlayer::SlotCount) {
            g_logger.warning("LocalPlayer.getInventoryItem: invalid slot {}", slot);
            return nullptr;
        }
        return player->getInventoryItem(slot);
    });
    member<P, &P::hasEquippedItemId>(T, "hasEquippedItemId");
    member<P, &P::getInventoryCount>(T, "getInventoryCount");
    // Player's byte, not the creature's: the object is checked as a Player.
    g_lua.bindClassMemberFunction(T, "getVocation", luabinder::member<&Player::getVocation, Player>);
    record(T, "getVocation", Kind::Member, 0, luaKind<uint8_t>());
    member<P, &P::getBlessings>(T, "getBlessings");
    member<P, &P::isPremium>(T, "isPremium");
    member<P, &P::isKnown>(T, "isKnown");
    member<P, &P::preWalk>(T, "preWalk");
    member<P, &P::hasSight>(T, "hasSight");
    member<P, &P::isAutoWalking>(T, "isAutoWalking");
    member<P, &P::stopAutoWalk>(T, "stopAutoWalk");
    member<P, &P::isServerWalking>(T, "isServerWalking");
    member<P, &P::isPreWalking>(T, "isPreWalking");
    member<P, &P::getPreWalkingSize>(T, "getPreWalkingSize");
    member<P, &P::isHoldingPreWalkVisual>(T, "isHoldingPreWalkVisual");
    member<P, &P::isSupplyStashAvailable>(T, "isSupplyStashAvailable");
    member<P, &P::autoWalk>(T, "autoWalk");
    member<P, &P::getResourceBalance>(T, "getResourceBalance");
    member<P, &P::setResourceBalance>(T, "setResourceBalance");
    member<P, &P::getTotalMoney>(T, "getTotalMoney");
    member<P, &P::getHarmony>(T, "getHarmony");
    member<P, &P::isSerene>(T, "isSerene");
    member<P, &P::getVirtues>(T, "getVirtues");
}

} // namespace bindings
