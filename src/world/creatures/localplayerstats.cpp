// What the server reports about the own character: each setter stores the
// value and raises the player's Lua event when it changed; the inventory and
// what it counts.
#include <utility>

#include "base/log/logger.h"
#include "lua/luacallfield.h"
#include "world/things/container.h"
#include "world/gamefeatures.h"
#include "world/things/item.h"
#include "world/creatures/localplayer.h"
#include "world/worldhost.h"

namespace {
// The running duration is decided in setInventoryItem, before the Lua event is raised, so the
// handler already finds it set.
constexpr uint8_t FeatureItemDuration = 88;     // worn items count their duration down
constexpr uint8_t FeaturePreciseLevelPercent = 131; // the level percent comes in hundredths
// Container ids are one byte on the wire.
constexpr int MaxContainerId = 255;
} // namespace

// The mask is stored before the walk check and the event, so whatever reads the states from either
// one already finds the new value. A repeated mask returns early and does not update the walk
// again.
void LocalPlayer::setStates(uint64_t states)
{
    if (states == m_states)
        return;
    const uint64_t old = std::exchange(m_states, states);
    // The server changed the pace of its own step: follow it at once.
    if (hasWalkRetimeState() && m_walking && m_serverWalking)
        updateWalk();
    // Raised after the walk update, so a handler that looks at the walk sees it with the new pace.
    callLuaField("onStatesChange", states, old);
}

// Level and percent form one value: a change of either raises one event carrying both old numbers.
// Going from level 20 at 40 to level 20 at 41 calls the handler with 20, 41, 20, 40 after the
// skill.
void LocalPlayer::setSkill(uint8_t skill, uint16_t level, uint16_t percent)
{
    // The id indexes m_skills directly, so an id of SkillCount or above must be turned away before
    // the array is touched.
    if (skill >= SkillCount) {
        g_logger.traceError("invalid skill");
        return;
    }
    // A reference, so the exchanges below write into m_skills itself; a copy would lose the new
    // values.
    Skill& entry = m_skills[skill];
    if (entry.level == level && entry.percent == percent)
        return;
    const uint16_t oldLevel = std::exchange(entry.level, level);
    const uint16_t oldPercent = std::exchange(entry.percent, percent);
    callLuaField("onSkillChange", skill, level, percent, oldLevel, oldPercent);
}

// Shares the entry with setSkill but touches only baseLevel and has its own event, so the two
// reports may arrive in any order without overwriting each other.
void LocalPlayer::setBaseSkill(uint8_t skill, uint16_t baseLevel)
{
    if (skill >= SkillCount) {
        g_logger.traceError("invalid skill");
        return;
    }
    if (m_skills[skill].baseLevel == baseLevel)
        return;
    const uint16_t old = std::exchange(m_skills[skill].baseLevel, baseLevel);
    callLuaField("onBaseSkillChange", skill, baseLevel, old);
}

// The death handling sits behind the equality check, so a repeated report of the same health at
// zero does not lock the walk again.
void LocalPlayer::setHealth(uint32_t health, uint32_t maxHealth)
{
    if (health == m_health && maxHealth == m_maxHealth)
        return;
    const uint32_t oldHealth = std::exchange(m_health, health);
    const uint32_t oldMax = std::exchange(m_maxHealth, maxHealth);
    // Raised before the death handling: the handler of a deadly change runs while the walk is not
    // yet stopped or locked by this call.
    callLuaField("onHealthChange", health, maxHealth, oldHealth, oldMax);
    if (isDead()) {
        // Only steps still waiting in m_preWalks call for a stop here; the lock that follows is
        // set in either case.
        if (!m_preWalks.empty())
            stopWalking();
        lockWalk(250);
    }
}

void LocalPlayer::setFreeCapacity(uint32_t capacity)
{
    if (capacity == m_freeCapacity)
        return;
    const uint32_t old = std::exchange(m_freeCapacity, capacity);
    callLuaField("onFreeCapacityChange", capacity, old);
}

void LocalPlayer::setTotalCapacity(uint32_t capacity)
{
    if (capacity == m_totalCapacity)
        return;
    const uint32_t old = std::exchange(m_totalCapacity, capacity);
    callLuaField("onTotalCapacityChange", capacity, old);
}

void LocalPlayer::setBaseCapacity(uint32_t capacity)
{
    if (capacity == m_baseCapacity)
        return;
    m_baseCapacity = capacity;
    // Unlike the free and total capacity events, this one passes no old value, so a handler that
    // needs it must remember it.
    callLuaField("onBaseCapacityChange", capacity);
}

void LocalPlayer::setExperience(uint64_t experience)
{
    if (experience == m_experience)
        return;
    const uint64_t old = std::exchange(m_experience, experience);
    callLuaField("onExperienceChange", experience, old);
}

// The percent is stored and passed to Lua as the server sent it. With the precise percent feature
// a handler gets 4567 where getLevelPercent returns 45.
void LocalPlayer::setLevel(uint16_t level, uint16_t percent)
{
    if (level == m_level && percent == m_levelPercent)
        return;
    const uint16_t oldLevel = std::exchange(m_level, level);
    const uint16_t oldPercent = std::exchange(m_levelPercent, percent);
    callLuaField("onLevelChange", level, percent, oldLevel, oldPercent);
}

uint16_t LocalPlayer::getLevelPercent() const
{
    // Integer division drops the fraction: 4567 gives 45 and 99 gives 0. Without the feature the
    // stored number is already a whole percent and must not be divided.
    return hasWorldFeature(FeaturePreciseLevelPercent) ? uint16_t(m_levelPercent / 100) : m_levelPercent;
}

void LocalPlayer::setMana(uint32_t mana, uint32_t maxMana)
{
    if (mana == m_mana && maxMana == m_maxMana)
        return;
    const uint32_t oldMana = std::exchange(m_mana, mana);
    const uint32_t oldMax = std::exchange(m_maxMana, maxMana);
    callLuaField("onManaChange", mana, maxMana, oldMana, oldMax);
}

void LocalPlayer::setManaShield(uint32_t value, uint32_t max)
{
    if (value == m_manaShield && max == m_maxManaShield)
        return;
    const uint32_t oldValue = std::exchange(m_manaShield, value);
    const uint32_t oldMax = std::exchange(m_maxManaShield, max);
    callLuaField("onManaShieldChange", value, max, oldValue, oldMax);
}

void LocalPlayer::setMagicLevel(uint16_t level, uint16_t percent)
{
    if (level == m_magicLevel && percent == m_magicLevelPercent)
        return;
    const uint16_t oldLevel = std::exchange(m_magicLevel, level);
    const uint16_t oldPercent = std::exchange(m_magicLevelPercent, percent);
    callLuaField("onMagicLevelChange", level, percent, oldLevel, oldPercent);
}

void LocalPlayer::setBaseMagicLevel(uint16_t level)
{
    if (level == m_baseMagicLevel)
        return;
    const uint16_t old = std::exchange(m_baseMagicLevel, level);
    callLuaField("onBaseMagicLevelChange", level, old);
}

void LocalPlayer::setSoul(uint8_t soul)
{
    if (soul == m_soul)
        return;
    const uint8_t old = std::exchange(m_soul, soul);
    callLuaField("onSoulChange", soul, old);
}

void LocalPlayer::setStamina(uint16_t stamina)
{
    if (stamina == m_stamina)
        return;
    const uint16_t old = std::exchange(m_stamina, stamina);
    callLuaField("onStaminaChange", stamina, old);
}

void LocalPlayer::setRegenerationTime(uint16_t time)
{
    if (time == m_regenerationTime)
        return;
    const uint16_t old = std::exchange(m_regenerationTime, time);
    callLuaField("onRegenerationChange", time, old);
}

void LocalPlayer::setOfflineTrainingTime(uint16_t time)
{
    if (time == m_offlineTrainingTime)
        return;
    const uint16_t old = std::exchange(m_offlineTrainingTime, time);
    callLuaField("onOfflineTrainingChange", time, old);
}

// Either argument alone can raise the event. When only value changed, the handler gets the same
// number for blessings and old, so it must not take equal numbers to mean that nothing happened.
// The former value is not passed.
void LocalPlayer::setBlessings(uint16_t blessings, uint8_t value)
{
    if (blessings == m_blessings && value == m_blessingsValue)
        return;
    const uint16_t old = std::exchange(m_blessings, blessings);
    m_blessingsValue = value;
    callLuaField("onBlessingsChange", blessings, old, value);
}

void LocalPlayer::setPremium(bool premium)
{
    if (premium == m_premium)
        return;
    m_premium = premium;
    callLuaField("onPremiumChange", premium);
}

// There is no equality check here: a repeated report raises the event again, with old equal to the
// new harmony.
void LocalPlayer::setHarmony(uint8_t harmony)
{
    const uint8_t old = std::exchange(m_harmony, harmony);
    callLuaField("onHarmonyChange", harmony, old);
}

// As with setHarmony, a repeated report still reaches Lua, with both arguments equal.
void LocalPlayer::setSerene(bool serene)
{
    const bool old = std::exchange(m_serene, serene);
    callLuaField("onSereneChange", serene, old);
}

// The lists are compared element by element in order, so {1, 2} followed by {2, 1} counts as a
// change. The exchange hands the former list over whole, for the handler to work out what was
// added or removed.
void LocalPlayer::setSpells(const std::vector<uint16_t>& spells)
{
    if (spells == m_spells)
        return;
    const std::vector<uint16_t> old = std::exchange(m_spells, spells);
    callLuaField("onSpellsChange", spells, old);
}

void LocalPlayer::setVirtues(const std::vector<uint16_t>& virtues)
{
    if (virtues == m_virtues)
        return;
    const std::vector<uint16_t> old = std::exchange(m_virtues, virtues);
    callLuaField("onVirtuesChange", virtues, old);
}

void LocalPlayer::setFlatDamageHealing(uint16_t value)
{
    if (value == m_flatDamageHealing)
        return;
    m_flatDamageHealing = value;
    callLuaField("onFlatDamageHealingChange", value);
}

void LocalPlayer::setAttackInfo(uint16_t value, uint8_t second)
{
    if (value == m_attackValue && second == m_attackSecond)
        return;
    m_attackValue = value;
    m_attackSecond = second;
    callLuaField("onAttackInfoChange", value, second);
}

void LocalPlayer::setConvertedDamage(double value, uint8_t second)
{
    // Exact comparison of doubles is enough here, as it only has to recognise the same number sent
    // again; the smallest difference counts as a change.
    if (value == m_convertedDamage && second == m_convertedDamageSecond)
        return;
    m_convertedDamage = value;
    m_convertedDamageSecond = second;
    callLuaField("onConvertedDamageChange", value, second);
}

void LocalPlayer::setImbuements(const std::array<double, 5>& values)
{
    if (values == m_imbuements)
        return;
    m_imbuements = values;
    // The five values go out as separate arguments, so their index in the array is the handler's
    // argument order.
    callLuaField("onImbuementsChange", values[0], values[1], values[2], values[3], values[4]);
}

void LocalPlayer::setDefenseInfo(uint16_t a, uint16_t b, uint16_t c, double d, double e, uint16_t f)
{
    // Gathering the six values lets one comparison cover them all. The braces fill the fields by
    // position, so the order here must follow the struct's.
    const DefenseInfo info{a, b, c, d, e, f};
    if (info == m_defenseInfo)
        return;
    m_defenseInfo = info;
    callLuaField("onDefenseInfoChange", a, b, c, d, e, f);
}

void LocalPlayer::setCombatAbsorbValues(const std::map<uint8_t, double>& values)
{
    if (values == m_combatAbsorbValues)
        return;
    // The new map replaces the old one instead of being merged into it: a key missing from this
    // report is gone afterwards.
    m_combatAbsorbValues = values;
    callLuaField("onCombatAbsorbValuesChange", values);
}

void LocalPlayer::setForgeBonuses(const std::array<double, 3>& values)
{
    if (values == m_forgeBonuses)
        return;
    m_forgeBonuses = values;
    callLuaField("onForgeBonusesChange", values[0], values[1], values[2]);
}

void LocalPlayer::setExperienceRate(uint8_t rate, uint16_t value)
{
    // Looked up with find so that a rate never reported differs from one reported as 0. The first
    // report of 0 is therefore stored and raises the event, although getExperienceRate returned 0
    // before it too.
    const auto it = m_experienceRates.find(rate);
    if (it != m_experienceRates.end() && it->second == value)
        return;
    m_experienceRates[rate] = value;
    callLuaField("onExperienceRateChange", rate, value);
}

uint16_t LocalPlayer::getExperienceRate(uint8_t rate) const
{
    const auto it = m_experienceRates.find(rate);
    return it == m_experienceRates.end() ? 0 : it->second;
}

// Keeps no state, so each call reaches Lua, also with the same type twice in a row.
void LocalPlayer::takeScreenshot(uint8_t type)
{
    callLuaField("onTakeScreenshot", type);
}

// A null item empties the slot. The old pointer held until the end keeps the replaced item alive
// while the handler uses it.
void LocalPlayer::setInventoryItem(uint8_t slot, const ItemPtr& item)
{
    if (slot >= SlotCount) {
        g_logger.traceError("invalid slot");
        return;
    }
    // Compares the pointers, not the contents: another Item object with the same id counts as a
    // change, while the same object altered in place does not.
    if (m_inventory[slot] == item)
        return;
    // The null check must stay first, since the later conditions call the item. The duration is
    // touched only when the item lies in the slot it is made for; in another slot its running
    // state is left alone.
    if (item && hasWorldFeature(FeatureItemDuration) && item->getDurationTime() > 0 && item->getClothSlot() == slot)
        item->setDurationRunning(item->hasExpire() || item->hasClockExpire());
    const ItemPtr old = std::exchange(m_inventory[slot], item);
    callLuaField("onInventoryChange", slot, item, old);
}

// Id and tier must both match, so a tier 2 item is not found when asked for tier 0. Empty slots
// are skipped.
bool LocalPlayer::hasEquippedItemId(uint16_t itemId, uint8_t tier) const
{
    if (itemId == 0)
        return false;
    for (const ItemPtr& item : m_inventory)
        if (item && item->getId() == itemId && item->getTier() == tier)
            return true;
    return false;
}

// An entry in m_ownedItems for this id and tier is the whole answer, even when it says 0. Without
// one the count is made from the worn items and the containers the host returns.
uint32_t LocalPlayer::getInventoryCount(uint16_t itemId, uint8_t tier) const
{
    if (itemId == 0)
        return 0;
    if (const auto it = m_ownedItems.find({itemId, tier}); it != m_ownedItems.end())
        return it->second;
    uint32_t count = 0;
    // Adds the item's own count, not one per object: piles of 100, 100 and 37 make 237.
    const auto add = [&](const ItemPtr& item) {
        if (item && item->getId() == itemId && item->getTier() == tier)
            count += uint32_t(item->getCount());
    };
    for (const ItemPtr& item : m_inventory)
        add(item);
    const WorldHost& host = worldHost();
    // The counter is an int because the last id is included: a byte would wrap from 255 to 0 and
    // the loop would never end.
    for (int id = 0; id <= MaxContainerId; ++id)
        if (const ContainerPtr container = host.getContainer(id))
            for (const ItemPtr& item : container->getItems())
                add(item);
    return count;
}

void LocalPlayer::setResourceBalance(uint8_t type, uint64_t balance)
{
    // A type never reported reads as 0, so a first report of 0 is no change: nothing is stored and
    // no event is raised. setExperienceRate treats that case the other way.
    const uint64_t old = getResourceBalance(type);
    if (balance == old)
        return;
    m_resourceBalances[type] = balance;
    // Raised on the global g_game table, not on the player as the other events are, and the type
    // comes last.
    g_lua.callGlobalField("g_game", "onResourcesBalanceChange", balance, old, type);
}

uint64_t LocalPlayer::getResourceBalance(uint8_t type) const
{
    const auto it = m_resourceBalances.find(type);
    return it == m_resourceBalances.end() ? 0 : it->second;
}
