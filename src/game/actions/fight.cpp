// Attacking, following and the fight settings.
#include "game/game.h"
#include "game/events/gameevents.h"
#include "game/protocol/protocolgame.h"

namespace {
constexpr uint8_t FeaturePvpMode = 50;
}

// Works as a toggle: passing the current target again turns creature into null, which clears the
// target and sends id 0. Passing null does the same directly. The local player can never become a
// target.
void Game::attack(CreaturePtr creature)
{
    if (!isActionPossible() || creature == m_localPlayer)
        return;
    if (creature && creature == m_attackingCreature)
        creature = nullptr;
    // Attacking and following exclude each other. The nested follow(nullptr) sends its own message
    // before the attack message, and it cannot call back into here because its creature is null.
    if (creature && isFollowing())
        follow(nullptr);
    setAttackingCreature(creature);
    const uint32_t sequence = nextAttackSequence(creature);
    m_protocol->sendAttack(creature ? creature->getId() : 0, sequence);
}

void Game::follow(CreaturePtr creature)
{
    if (!isActionPossible() || creature == m_localPlayer)
        return;
    if (creature && creature == m_followingCreature)
        creature = nullptr;
    if (creature && isAttacking())
        attack(nullptr);
    setFollowingCreature(creature);
    const uint32_t sequence = nextAttackSequence(creature);
    m_protocol->sendFollow(creature ? creature->getId() : 0, sequence);
}

// Shared by attack() and follow(). Below version 963 the number rises on each call, cancelling
// included. From 963 on it is the creature's id, and a null creature leaves the last id in place.
uint32_t Game::nextAttackSequence(const CreaturePtr& creature)
{
    if (m_protocolVersion < 963)
        ++m_attackSequence;
    else if (creature)
        m_attackSequence = creature->getId();
    return m_attackSequence;
}

void Game::cancelAttackAndFollow()
{
    if (!isActionPossible())
        return;
    if (isFollowing())
        setFollowingCreature(nullptr);
    if (isAttacking())
        setAttackingCreature(nullptr);
    // One message ends both states, so attack() and follow() are bypassed and the attack sequence
    // stays as it was.
    m_protocol->sendCancelAttackAndFollow();
    gameevents::onCancelAttackAndFollow();
}

void Game::setAttackingCreature(const CreaturePtr& creature)
{
    if (creature == m_attackingCreature)
        return;
    // The new target is stored before the event goes out, so a listener reading the game state
    // already sees it, while old keeps the previous creature alive for the call.
    const CreaturePtr old = std::exchange(m_attackingCreature, creature);
    gameevents::onAttackingCreatureChange(creature, old);
}

void Game::setFollowingCreature(const CreaturePtr& creature)
{
    if (creature == m_followingCreature)
        return;
    const CreaturePtr old = std::exchange(m_followingCreature, creature);
    gameevents::onFollowingCreatureChange(creature, old);
}

void Game::sendFightModes()
{
    // All four settings travel together, so a setter must store its new value before calling this.
    m_protocol->sendChangeFightModes(m_fightMode, m_chaseMode, m_safeFight, m_pvpMode);
}

void Game::setFightMode(uint8_t mode)
{
    if (!isActionPossible() || mode == m_fightMode)
        return;
    m_fightMode = mode;
    sendFightModes();
    gameevents::onFightModeChange(mode);
}

void Game::setChaseMode(uint8_t mode)
{
    if (!isActionPossible() || mode == m_chaseMode)
        return;
    m_chaseMode = mode;
    sendFightModes();
    gameevents::onChaseModeChange(mode);
}

void Game::setSafeFight(bool on)
{
    if (!isActionPossible() || on == m_safeFight)
        return;
    m_safeFight = on;
    sendFightModes();
    gameevents::onSafeFightChange(on);
}

void Game::setPVPMode(uint8_t mode)
{
    if (!isActionPossible() || !getFeature(FeaturePvpMode) || mode == m_pvpMode)
        return;
    m_pvpMode = mode;
    sendFightModes();
    gameevents::onPVPModeChange(mode);
}
