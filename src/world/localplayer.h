#pragma once
// The user's own character. So far what the game and the drawing read of
// it: its own position, and plain mana, mana-shield, harmony and serene
// values; prediction of its steps and the state events come with the rest
// of it.
#include <array>
#include <cstdint>
#include <deque>

#include "world/creature.h"

class LocalPlayer : public Player
{
public:
    bool isLocalPlayer() const override { return true; }
    // Where the player stands; later the last predicted step while pre-walking.
    Position getPosition() const override { return m_position; }

    // Predicts one step: its destination joins the pre-walk queue at once.
    void preWalk(Plx::Direction direction);
    // Whether a step may start now: alive, and fewer queued steps than the
    // game allows (with 0 allowed, none queued).
    bool canWalk(bool ignoreLock = false) const;
    // The newest predicted position, or the position with none queued.
    Position getLastPrewalkingPosition() const { return m_preWalks.empty() ? m_position : m_preWalks.back(); }
    bool isPreWalking() const { return !m_preWalks.empty(); }
    size_t getPreWalkingSize() const { return m_preWalks.size(); }
    // The server's position wins: no step stays predicted.
    void resetPreWalk() { m_preWalks.clear(); }
    // Known once the server has described the player in full.
    bool isKnown() const { return m_known; }
    void setKnown(bool known) { m_known = known; }

    // The 16 inventory slots (0 to 15); a change raises "onInventoryChange"
    // (slot, item, old item). Slots outside are ignored.
    void setInventoryItem(uint8_t slot, const ItemPtr& item);
    ItemPtr getInventoryItem(uint8_t slot) const { return slot < m_inventory.size() ? m_inventory[slot] : nullptr; }

    void setMana(uint32_t mana, uint32_t maxMana) { m_mana = mana; m_maxMana = maxMana; }
    void setManaShield(uint32_t value, uint32_t max) { m_manaShield = value; m_maxManaShield = max; }
    uint32_t getMana() const { return m_mana; }
    uint32_t getMaxMana() const { return m_maxMana; }
    uint32_t getManaShield() const { return m_manaShield; }
    uint32_t getMaxManaShield() const { return m_maxManaShield; }
    void setHarmony(uint8_t harmony) { m_harmony = harmony; }
    uint8_t getHarmony() const { return m_harmony; }
    void setSerene(bool serene) { m_serene = serene; }
    bool isSerene() const { return m_serene; }

private:
    std::deque<Position> m_preWalks;
    std::array<ItemPtr, 16> m_inventory;
    uint32_t m_mana = 0, m_maxMana = 0, m_manaShield = 0, m_maxManaShield = 0;
    uint8_t m_harmony = 0;
    bool m_serene = false;
    bool m_known = false;
};
