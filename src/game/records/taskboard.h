#pragma once
// The task board message's three subtypes as the parser decodes them, in
// wire order; the events build their key tables from these. Bytes the
// message carries only to be dropped are not kept.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct BountyTask
{
    uint8_t taskIndex = 0;
    uint16_t raceId = 0;
    uint16_t totalKills = 0;
    uint32_t rewardXp = 0;
    uint8_t rewardPoints = 0;
    uint16_t currentKills = 0;
    uint8_t state = 0; // 1 and 2 active, 3 completed
    uint8_t rarity = 0;
};

struct BountyTalismanPath
{
    uint8_t level = 0;
    uint8_t active = 0;
    uint16_t upgradeCost = 0;
};

struct BountyPreferredSlot
{
    uint8_t slot = 0; // 0: locked
    uint16_t preferred = 0;
    uint16_t unwanted = 0;
};

struct BountyTaskBoard
{
    std::vector<BountyTask> tasks;
    uint8_t rerollPoints = 0;
    uint8_t claimDaily = 0; // 0: the daily claim is open
    uint8_t difficulty = 0;
    std::array<BountyTalismanPath, 4> paths{};
    std::vector<BountyPreferredSlot> preferredSlots;
};

struct WeeklyKillTask
{
    uint16_t raceId = 0;
    uint16_t total = 0;
    uint16_t current = 0;
};

struct WeeklyDeliveryTask
{
    uint8_t slotIndex = 0;
    uint16_t itemId = 0;
    uint32_t total = 0;
    uint32_t current = 0;
    uint8_t claimed = 0;
};

struct WeeklyTaskBoard
{
    // The any-creature task: kills required, then made.
    uint16_t anyCreatureTotal = 0;
    uint16_t anyCreatureCurrent = 0;
    std::vector<WeeklyKillTask> killTasks;
    std::vector<WeeklyDeliveryTask> deliveryTasks;
    uint8_t difficulty = 0;
    uint32_t maxExperience = 0;
    uint32_t maxDeliveryExperience = 0;
    uint8_t completedKillTasks = 0;
    uint8_t completedDeliveryTasks = 0;
    uint8_t finished = 0;
    uint8_t unlockedDifficulty = 0;
    uint32_t endTime = 0; // Unix seconds
    uint8_t extraSlot = 0;
    uint32_t pointsEarned = 0;
    uint32_t soulsealsEarned = 0;
};

// Kind 4 carries only a purchase count, the price and the state; kinds 1
// and 2 a look type in `value`, kind 2 also its addons; the other kinds an
// item id in `value`.
struct HuntingShopOffer
{
    uint8_t kind = 0;
    std::string title;
    std::string description;
    uint32_t value = 0;
    uint8_t addons = 0;
    uint16_t purchaseCount = 0;
    uint32_t price = 0;
    uint8_t state = 0; // 4: bought
};
