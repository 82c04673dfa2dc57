// The tracker, store-summary, daily-reward and prey events: what each raise
// hands its Lua handler.
#include "eventrows.h"

#include "base/core/outfit.h"
#include "game/events/gameevents.h"
#include "game/records/dailyreward.h"
#include "world/things/item.h"

using namespace gametest;

namespace {

// Adds nothing to RowTest and gives these rows a suite of their own. A row is a label, a callable
// that raises the event, the handler's name and a Lua table literal for the arguments expected.
class RewardEvents : public eventkit::RowTest
{
};

// Sets the type and nothing else, so the predicates below compare o.type alone and don't depend on
// what else an Outfit holds.
Outfit look(uint16_t type)
{
    Outfit outfit;
    outfit.setId(type);
    return outfit;
}

// In a literal, n is the number of arguments and the entries are the arguments in order; a
// function entry is a predicate run on the argument at its place. Values such as 255, 65535 and
// 4294967295 are the tops of the unsigned 8, 16 and 32 bit ranges, so a push through a narrower or
// signed type would show.
TEST_F(RewardEvents, EachRaiseHandsItsArguments)
{
    setGame(1310, {});
    const ItemPtr item = Item::create(0);
    // The handler receives an item object, which a literal can't spell out, so the loot row
    // recognises it by this count of 9.
    item->setCountOrSubType(9);

    DailyRewardData rewards;
    rewards.days = 1;
    DailyRewardDay day;
    day.redeemMode = 1;
    day.itemsToSelect = 2;
    // 2147483648 is one above the largest signed 32-bit number and would turn negative if pushed
    // as one.
    day.selectableItems = {{3031, "gold", 2147483648u}};
    day.bundleItems = {{2, 0, "Prey Wildcards", 5}};
    rewards.freeRewards = {day};
    // A default day must still arrive with its numbers as 0 and its lists as empty tables, not as
    // missing fields.
    rewards.premiumRewards = {DailyRewardDay{}};
    rewards.bonuses = {{"Bonus", 4}};
    rewards.maxUnlockableDragons = 3;

    const char* outfitCheck = "function(o) return type(o) == 'table' and o.type == 21 end";
    // The raise for this row takes nine values and the handler gets ten: the extra 0 stands
    // between 4294967295 and the closing 7.
    const std::string active = std::string("{n = 10, 1, 'Rat', ") + outfitCheck + ", 2, 65535, 4, 5, 4294967295, 0, 7}";
    // Names and outfits arrive as two lists in the same order, so 'Rat' goes with type 21 and
    // 'Bat' with type 22.
    const std::string selection = std::string("{n = 5, 2, {'Rat', 'Bat'}, {") + outfitCheck +
                                  ", function(o) return o.type == 22 end}, 4294967295, 7}";

    // Empty lists and empty strings are expected as {} and '', never as nil, and they still count
    // in n.
    check({
        {"resting area", [] { gameevents::onRestingAreaState(1, 255, "rest"); }, "onRestingAreaState",
         "{n = 3, 1, 255, 'rest'}"},
        {"impact kind 0", [] { gameevents::onImpactTracker(0, 4294967295u, 0, ""); }, "onImpactTracker",
         "{n = 4, 0, 4294967295, 0, ''}"},
        {"supply", [] { gameevents::onSupplyTracker(65535); }, "onSupplyTracker", "{n = 1, 65535}"},
        {"loot", [&] { gameevents::onLootStats(item, "gold"); }, "onLootStats",
         "{n = 2, function(i) return i:getCountOrSubType() == 9 end, 'gold'}"},
        {"store summary", [] {
             // The plain numbers 4, 5, 6 and 7 all differ, so two swapped arguments can't pass
             // unnoticed. The pairs and triples become positional tables, unlike the daily reward
             // below, whose records have named keys.
             gameevents::onParseCyclopediaStoreSummary(4294967295u, 2, {{"xp", 3}}, 4, 5, false, 6, true, 7,
                                                       {1005, 1255}, {{65535, "mount", 1}});
         }, "onParseCyclopediaStoreSummary",
         "{n = 11, 4294967295, 2, {{'xp', 3}}, 4, 5, false, 6, true, 7, {1005, 1255}, {{65535, 'mount', 1}}}"},
        {"collection state", [] { gameevents::onDailyRewardCollectionState(2); }, "onDailyRewardCollectionState",
         "{n = 1, 2}"},
        {"reward wall", [] { gameevents::onOpenRewardWall(1, 4294967295u, 3, 1, "wall", 0, 0, 7); },
         "onOpenRewardWall", "{n = 8, 1, 4294967295, 3, 1, 'wall', 0, 0, 7}"},
        // A weight of 2^31 arrives whole.
        {"daily reward", [&] { gameevents::onDailyReward(rewards); }, "onDailyReward",
         "{n = 1, {days = 1, maxUnlockableDragons = 3, bonuses = {{name = 'Bonus', id = 4}},"
         " freeRewards = {{redeemMode = 1, itemsToSelect = 2,"
         "   selectableItems = {{itemId = 3031, name = 'gold', weight = 2147483648}},"
         "   bundleItems = {{bundleType = 2, itemId = 0, name = 'Prey Wildcards', count = 5}}}},"
         " premiumRewards = {{redeemMode = 0, itemsToSelect = 0, selectableItems = {}, bundleItems = {}}}}}"},
        {"no reward days", [] { gameevents::onDailyReward(DailyRewardData{}); }, "onDailyReward",
         "{n = 1, {days = 0, maxUnlockableDragons = 0, bonuses = {}, freeRewards = {}, premiumRewards = {}}}"},
        {"reward history", [] {
             // One entry at the top of its ranges and one of zeros: the second must keep its four
             // places, with false and '' present.
             gameevents::onRewardHistory({{4294967295u, true, "day 1", 65535}, {0, false, "", 0}});
         }, "onRewardHistory", "{n = 1, {{4294967295, true, 'day 1', 65535}, {0, false, '', 0}}}"},
        {"empty reward history", [] { gameevents::onRewardHistory({}); }, "onRewardHistory", "{n = 1, {}}"},
        {"free rerolls", [] { gameevents::onPreyFreeRerolls(2, 65535); }, "onPreyFreeRerolls", "{n = 2, 2, 65535}"},
        {"time left", [] { gameevents::onPreyTimeLeft(0, 7200); }, "onPreyTimeLeft", "{n = 2, 0, 7200}"},
        {"locked", [] { gameevents::onPreyLocked(1, 3, 4294967295u, 7); }, "onPreyLocked",
         "{n = 4, 1, 3, 4294967295, 7}"},
        {"inactive", [] { gameevents::onPreyInactive(1, 65535, 0); }, "onPreyInactive", "{n = 3, 1, 65535, 0}"},
        // Ten arguments, the ninth always 0.
        {"active", [] { gameevents::onPreyActive(1, "Rat", look(21), 2, 65535, 4, 5, 4294967295u, 7); },
         "onPreyActive", active.c_str()},
        {"selection", [] { gameevents::onPreySelection(2, {"Rat", "Bat"}, {look(21), look(22)}, 4294967295u, 7); },
         "onPreySelection", selection.c_str()},
        {"selection of none", [] { gameevents::onPreySelection(2, {}, {}, 0, 0); }, "onPreySelection",
         "{n = 5, 2, {}, {}, 0, 0}"},
        {"change monster", [] { gameevents::onPreySelectionChangeMonster(0, {}, {}, 1, 65535, 3, 9, 8); },
         "onPreySelectionChangeMonster", "{n = 8, 0, {}, {}, 1, 65535, 3, 9, 8}"},
        {"list selection", [] { gameevents::onPreyListSelection(1, {5, 65535}, 9, 0); }, "onPreyListSelection",
         "{n = 4, 1, {5, 65535}, 9, 0}"},
        {"wildcard selection", [] { gameevents::onPreyWildcardSelection(1, {}, 9, 1); }, "onPreyWildcardSelection",
         "{n = 4, 1, {}, 9, 1}"},
        {"reroll price", [] { gameevents::onPreyRerollPrice(4294967295u, 0, 0); }, "onPreyRerollPrice",
         "{n = 3, 4294967295, 0, 0}"},
    });
}

} // namespace
