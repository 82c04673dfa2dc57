// The server's messages that change Game's own state: the game master's
// actions, the fight settings, the unjustified points, the open PVP
// situations, the attack cancel and the VIP list.
#include "game/game.h"
#include "base/log/logger.h"
#include "game/events/gameevents.h"
#include "game/protocol/protocolgame.h"
#include "world/attached/attachedeffect.h"

namespace {
constexpr uint8_t FeatureUnjustifiedPoints = 68;
constexpr uint8_t FeatureMounts = 12;

// A creature that only shows a look in the outfit window.
CreaturePtr previewOf(const Outfit& outfit)
{
    auto creature = std::make_shared<Creature>();
    creature->setDirection(Plx::South);
    creature->setOutfit(outfit, true);
    return creature;
}
} // namespace

void Game::processGMActions(const std::vector<uint8_t>& actions)
{
    m_gmActions = actions;
    gameevents::onGMActions(actions);
}

void Game::processPlayerModes(uint8_t fightMode, uint8_t chaseMode, bool safeFight, uint8_t pvpMode)
{
    // The server's word is final: stored and announced even when unchanged.
    m_fightMode = fightMode;
    m_chaseMode = chaseMode;
    m_safeFight = safeFight;
    m_pvpMode = pvpMode;
    gameevents::onFightModeChange(fightMode);
    gameevents::onChaseModeChange(chaseMode);
    gameevents::onSafeFightChange(safeFight);
    gameevents::onPVPModeChange(pvpMode);
}

void Game::processUnjustifiedPoints(const UnjustifiedPoints& points)
{
    if (!isActionPossible() || !getFeature(FeatureUnjustifiedPoints) || points == m_unjustifiedPoints)
        return;
    m_unjustifiedPoints = points;
    gameevents::onUnjustifiedPointsChange(points);
}

void Game::processOpenPvpSituations(uint8_t count)
{
    if (!isActionPossible() || count == m_openPvpSituations)
        return;
    m_openPvpSituations = count;
    gameevents::onOpenPvpSituationsChange(count);
}

void Game::processAttackCancel(uint32_t sequence)
{
    // A cancel of an older request leaves the current attack alone.
    if (isAttacking() && (sequence == 0 || sequence == m_attackSequence))
        attack(nullptr);
}

void Game::processWalkCancel(Plx::Direction direction)
{
    if (m_localPlayer)
        m_localPlayer->cancelWalk(direction);
}

void Game::processVipAdd(uint32_t playerId, const std::string& name, uint32_t status, const std::string& description,
                         uint32_t iconId, bool notifyLogin, const std::vector<uint8_t>& groups)
{
    if (!m_vips.put(playerId, Vip{name, status, description, int(iconId), notifyLogin, groups})) {
        if (!m_vipsOverflowed)
            g_logger.warning("The server's VIP list goes past {} players or {} bytes: the players past it are left out",
                             VipList::MaxEntries, VipList::MaxBytes);
        m_vipsOverflowed = true;
        return;
    }
    const Vip& vip = *m_vips.find(playerId);
    gameevents::onAddVip(playerId, vip.name, status, vip.description, iconId, notifyLogin, groups);
}

void Game::processVipStateChange(uint32_t playerId, uint32_t status)
{
    m_vips.setStatus(playerId, status);
    const Vip* vip = m_vips.find(playerId);
    gameevents::onVipStateChange(playerId, status, vip ? vip->groups : std::vector<uint8_t>{});
}

void Game::processOpenOutfitWindow(const Outfit& current, const OutfitList& outfits, const MountList& mounts,
                                   const MountList& familiars, const IdNames& wings, const IdNames& auras,
                                   const IdNames& effects, const IdNames& shaders)
{
    const CreaturePtr preview = previewOf(current);
    // The preview wears what the player wears, the player's effects kept.
    if (m_localPlayer)
        for (const AttachedEffectPtr& effect : m_localPlayer->getAttachedEffects())
            preview->attachEffect(effect->clone());
    CreaturePtr mountPreview;
    if (getFeature(FeatureMounts)) {
        Outfit mount;
        mount.setId(current.getMount());
        mountPreview = previewOf(mount);
    }
    gameevents::onOpenOutfitWindow(preview, outfits, mountPreview, mounts, familiars, wings, auras, effects, shaders);
}
