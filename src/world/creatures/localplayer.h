#pragma once
// The user's own character: steps walked ahead of the server with their
// confirmation, hold and time-out, the walk lock, auto-walks over the
// asynchronous path finder, and the values the server reports about the own
// character, each setter with its Lua event on the object.
#include <functional>
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "world/creatures/creature.h"
#include "world/pathfinding/pathfinding.h"

class LocalPlayer : public Player
{
public:
    struct Skill
    {
        uint16_t level = 0, baseLevel = 0, percent = 0;
    };
    static constexpr uint8_t SkillCount = 17;
    static constexpr uint8_t SlotCount = 16;
    static constexpr uint64_t WalkRetimeState = 0x20;

    ~LocalPlayer() override;

    // Creature's slots. The position is the newest predicted one while
    // steps wait for the server.
    Position getPosition() const override { return getLastPrewalkingPosition(); }
    bool isLocalPlayer() const override { return true; }
    // A server move to the oldest prediction confirms it; a move elsewhere
    // drops every prediction. With none left: the creature's own handling,
    // the auto-walk's arrival or continuation.
    void onPositionChange(const Position& newPos, const Position& oldPos) override;
    // The server's step: a confirmed prediction only releases the hold (its
    // animation already ran); any other starts a server walk.
    void walk(const Position& oldPos, const Position& newPos) override;
    void stopWalking() override;
    // At a step's end: holds the last frame while a fast prediction waits
    // for the server, else ends the step and raises "onWalkFinish".
    void terminateWalk() override;
    // A creature stepping onto the predicted square cancels the prediction.
    void onWalkStep() override;
    bool isPreWalkPending() const override { return m_holdPreWalkVisual; }

    // Predicts one step from the newest queued position and animates it.
    void preWalk(Plx::Direction direction);
    // Ends a pending prediction and empties the queue (the server placed the
    // player anew).
    void resetPreWalk();
    // Ends a held step for real; false when nothing was held.
    bool releaseHeldPreWalkVisual();
    // The give-up of unconfirmed steps: re-armed after each predicted step
    // and speed change, cancelled by the server's answer.
    void registerAdjustInvalidPosEvent();
    void cancelAdjustInvalidPosEvent();
    // Whether a step may start now.
    bool canWalk(bool ignoreLock = false);
    // The server refused a step in direction (8: none).
    void cancelWalk(Plx::Direction direction = Plx::InvalidDirection);
    // Re-issues a refused auto-walk 200 ms later, at most four times in a
    // row; true when it did.
    bool retryAutoWalk();

    // Walking is locked until now + ms, keeping a later expiry.
    void lockWalk(uint16_t ms);
    void unlockWalk() { m_walkLockExpiry = 0; }
    bool isWalkLocked() const;

    // Always true; a neighbour walks directly, anything else searches a path.
    // By value: callers pass the stored destination, which it clears.
    bool autoWalk(Position destination, bool retry = false);
    void stopAutoWalk();
    bool isAutoWalking() const { return m_autoWalkDestination.isValid(); }
    const Position& getAutoWalkDestination() const { return m_autoWalkDestination; }
    const Position& getLastAutoWalkPosition() const { return m_lastAutoWalkPosition; }
    uint8_t getAutoWalkRetries() const { return m_autoWalkRetries; }

    // The newest predicted position, or the position with none queued.
    Position getLastPrewalkingPosition() const { return m_preWalks.empty() ? m_position : m_preWalks.back(); }
    bool isPreWalking() const { return !m_preWalks.empty(); }
    size_t getPreWalkingSize() const { return m_preWalks.size(); }
    bool isServerWalking() const { return m_serverWalking; }
    bool isHoldingPreWalkVisual() const { return m_holdPreWalkVisual; }
    // On the player's floor (its server position) within the aware range
    // less one square.
    bool hasSight(const Position& pos) const;

    void setStates(uint64_t states);
    uint64_t getStates() const { return m_states; }
    bool hasWalkRetimeState() const { return (m_states & WalkRetimeState) != 0; }
    // Skills above 16 log "invalid skill" and change nothing.
    void setSkill(uint8_t skill, uint16_t level, uint16_t percent);
    void setBaseSkill(uint8_t skill, uint16_t baseLevel);
    uint16_t getSkillLevel(uint8_t skill) const { return skill < SkillCount ? m_skills[skill].level : 0; }
    uint16_t getSkillBaseLevel(uint8_t skill) const { return skill < SkillCount ? m_skills[skill].baseLevel : 0; }
    uint16_t getSkillLevelPercent(uint8_t skill) const { return skill < SkillCount ? m_skills[skill].percent : 0; }
    // At a health percent of 0 a prediction stops and walking locks.
    void setHealth(uint32_t health, uint32_t maxHealth);
    uint32_t getHealth() const { return m_health; }
    uint32_t getMaxHealth() const { return m_maxHealth; }
    void setFreeCapacity(uint32_t capacity);
    void setTotalCapacity(uint32_t capacity);
    void setBaseCapacity(uint32_t capacity);
    uint32_t getFreeCapacity() const { return m_freeCapacity; }
    uint32_t getTotalCapacity() const { return m_totalCapacity; }
    uint32_t getBaseCapacity() const { return m_baseCapacity; }
    void setExperience(uint64_t experience);
    uint64_t getExperience() const { return m_experience; }
    void setLevel(uint16_t level, uint16_t percent);
    uint16_t getLevel() const { return m_level; }
    // Stored in hundredths with the precise-percent feature.
    uint16_t getLevelPercent() const;
    void setMana(uint32_t mana, uint32_t maxMana);
    void setManaShield(uint32_t value, uint32_t max);
    uint32_t getMana() const { return m_mana; }
    uint32_t getMaxMana() const { return m_maxMana; }
    uint32_t getManaShield() const { return m_manaShield; }
    uint32_t getMaxManaShield() const { return m_maxManaShield; }
    void setMagicLevel(uint16_t level, uint16_t percent);
    void setBaseMagicLevel(uint16_t level);
    uint16_t getMagicLevel() const { return m_magicLevel; }
    uint16_t getMagicLevelPercent() const { return m_magicLevelPercent; }
    uint16_t getBaseMagicLevel() const { return m_baseMagicLevel; }
    void setSoul(uint8_t soul);
    uint8_t getSoul() const { return m_soul; }
    void setStamina(uint16_t stamina);
    uint16_t getStamina() const { return m_stamina; }
    void setRegenerationTime(uint16_t time);
    void setOfflineTrainingTime(uint16_t time);
    void setStoreExpBoostTime(uint16_t time) { m_storeExpBoostTime = time; }
    uint16_t getRegenerationTime() const { return m_regenerationTime; }
    uint16_t getOfflineTrainingTime() const { return m_offlineTrainingTime; }
    uint16_t getStoreExpBoostTime() const { return m_storeExpBoostTime; }
    void setBlessings(uint16_t blessings, uint8_t value);
    uint16_t getBlessings() const { return m_blessings; }
    void setKnown(bool known) { m_known = known; }
    bool isKnown() const { return m_known; }
    void setPremium(bool premium);
    bool isPremium() const { return m_premium; }
    void setSupplyStashAvailable(bool available) { m_supplyStashAvailable = available; }
    bool isSupplyStashAvailable() const { return m_supplyStashAvailable; }
    // These two raise their event even for the stored value.
    void setHarmony(uint8_t harmony);
    uint8_t getHarmony() const { return m_harmony; }
    void setSerene(bool serene);
    bool isSerene() const { return m_serene; }
    void setSpells(const std::vector<uint16_t>& spells);
    const std::vector<uint16_t>& getSpells() const { return m_spells; }
    void setVirtues(const std::vector<uint16_t>& virtues);
    const std::vector<uint16_t>& getVirtues() const { return m_virtues; }
    void setFlatDamageHealing(uint16_t value);
    void setAttackInfo(uint16_t value, uint8_t second);
    void setConvertedDamage(double value, uint8_t second);
    void setImbuements(const std::array<double, 5>& values);
    void setDefenseInfo(uint16_t a, uint16_t b, uint16_t c, double d, double e, uint16_t f);
    void setCombatAbsorbValues(const std::map<uint8_t, double>& values);
    void setForgeBonuses(const std::array<double, 3>& values);
    void setExperienceRate(uint8_t rate, uint16_t value);
    uint16_t getExperienceRate(uint8_t rate) const;
    // "onTakeScreenshot" (type) every time.
    void takeScreenshot(uint8_t type);

    // The 16 inventory slots; slots outside log "invalid slot".
    void setInventoryItem(uint8_t slot, const ItemPtr& item);
    ItemPtr getInventoryItem(uint8_t slot) const { return slot < SlotCount ? m_inventory[slot] : nullptr; }
    bool hasEquippedItemId(uint16_t itemId, uint8_t tier) const;
    // The server's count of an item when it sent one, else what the slots
    // and the open containers hold.
    uint32_t getInventoryCount(uint16_t itemId, uint8_t tier) const;
    using OwnedItems = std::map<std::pair<uint16_t, uint8_t>, uint32_t>;
    void setInventoryItems(const OwnedItems& items) { m_ownedItems = items; }

    // 0 for a type without an entry; a change raises g_game's
    // "onResourcesBalanceChange" (balance, old, type).
    void setResourceBalance(uint8_t type, uint64_t balance);
    uint64_t getResourceBalance(uint8_t type) const;
    // Types 0 and 1: bank and inventory money.
    uint64_t getTotalMoney() const { return getResourceBalance(0) + getResourceBalance(1); }

private:
    LocalPlayerPtr self() { return std::static_pointer_cast<LocalPlayer>(shared_from_this()); }
    // The auto-walk's next try at the stored destination.
    std::function<void()> retryEvent();
    // The path finder's answer for an auto-walk.
    void onAutoWalkPath(const PathFindResultPtr& result);
    // The time-out: unconfirmed steps are forgotten.
    void dropPreWalks();

    Position m_lastAutoWalkPosition;
    Position m_autoWalkDestination;
    // Set between a position change that confirmed a prediction and the
    // step the server animates for it.
    Position m_confirmedPreWalk;
    std::deque<Position> m_preWalks;
    ScheduledEventPtr m_adjustInvalidPosEvent;
    ScheduledEventPtr m_autoWalkRetryEvent;
    int64_t m_walkLockExpiry = 0;
    bool m_premium = false;
    bool m_known = false;
    bool m_serverWalking = false;
    bool m_serene = false;
    bool m_holdPreWalkVisual = false;
    bool m_releasingHold = false;
    bool m_supplyStashAvailable = false;
    std::array<ItemPtr, SlotCount> m_inventory;
    std::array<Skill, SkillCount> m_skills;
    std::vector<uint16_t> m_spells;
    std::vector<uint16_t> m_virtues;
    std::unordered_map<uint8_t, uint64_t> m_resourceBalances;
    std::map<uint8_t, double> m_combatAbsorbValues;
    std::map<uint8_t, uint16_t> m_experienceRates;
    OwnedItems m_ownedItems;
    uint8_t m_autoWalkRetries = 0;
    uint64_t m_states = 0;
    uint16_t m_blessings = 0;
    uint8_t m_blessingsValue = 0;
    uint32_t m_freeCapacity = 0, m_totalCapacity = 0, m_baseCapacity = 0;
    uint32_t m_health = 0, m_maxHealth = 0;
    uint64_t m_experience = 0;
    uint16_t m_level = 0, m_levelPercent = 0;
    uint32_t m_mana = 0, m_maxMana = 0, m_manaShield = 0, m_maxManaShield = 0;
    uint16_t m_magicLevel = 0, m_magicLevelPercent = 0, m_baseMagicLevel = 0;
    uint8_t m_soul = 0;
    uint16_t m_stamina = 0, m_regenerationTime = 0, m_offlineTrainingTime = 0, m_storeExpBoostTime = 0;
    uint16_t m_attackValue = 0;
    uint8_t m_attackSecond = 0, m_convertedDamageSecond = 0;
    uint8_t m_harmony = 0;
    uint16_t m_flatDamageHealing = 0;
    struct DefenseInfo
    {
        uint16_t a = 0, b = 0, c = 0;
        double d = 0, e = 0;
        uint16_t f = 0;
        bool operator==(const DefenseInfo&) const = default;
    } m_defenseInfo;
    double m_convertedDamage = 0;
    std::array<double, 5> m_imbuements{};
    std::array<double, 3> m_forgeBonuses{};
};
