// What the server reports about the own character: every setter with its
// event on a change and none on the same value (but the ones that always
// raise), the range checks, the inventory and what it counts, the money, the
// precise level percent, and a fresh player's values.
#include <gtest/gtest.h>

#include "localplayerkit.h"
#include "world/things/container.h"

namespace {

// Adds an item maker to the shared player world. Tests that need untouched starting values make a
// LocalPlayer of their own instead of using the fixture's player.
class LocalPlayerStats : public localplayerkit::PlayerWorld
{
protected:
    // The defaults give one piece of tier 0, so a call names just what its test depends on. The
    // item belongs to no slot or container until the test puts it there.
    static ItemPtr item(uint16_t id, int count = 1, uint8_t tier = 0)
    {
        auto it = std::make_shared<Item>();
        it->setId(id);
        it->setCountOrSubType(count);
        it->setTier(tier);
        return it;
    }
};

} // namespace

// Runs each setter twice with the same value on one player. The first call must raise the event,
// and the second shows whether the setter compares with the stored value before it raises.
TEST_F(LocalPlayerStats, SettersRaiseTheirEventOnAChange)
{
    struct Case
    {
        const char* event;
        // The player comes in as an argument and not as a capture, because each case works on a
        // player that is made inside the loop.
        std::function<void(LocalPlayer&)> set;
        const char* raised;
        const char* again; // the same value set again
    };
    // An event reads as its name and then its arguments, and where an old value is passed it comes
    // after the new one: setStates(0x1234) over 0 gives "4660 0". The large numbers guard the
    // integer widths: 5000000000 cut to 32 bits would read 705032704, and 4000000000 does not fit
    // a signed 32-bit integer. Lua tables print as the word "table", so their contents are not
    // compared here.
    const Case cases[] = {
        {"onStatesChange", [](LocalPlayer& p) { p.setStates(0x1234); }, "onStatesChange 4660 0", ""},
        {"onSkillChange", [](LocalPlayer& p) { p.setSkill(3, 80, 45); }, "onSkillChange 3 80 45 0 0", ""},
        {"onBaseSkillChange", [](LocalPlayer& p) { p.setBaseSkill(16, 70); }, "onBaseSkillChange 16 70 0", ""},
        {"onHealthChange", [](LocalPlayer& p) { p.setHealth(150, 200); }, "onHealthChange 150 200 0 0", ""},
        {"onFreeCapacityChange", [](LocalPlayer& p) { p.setFreeCapacity(4000000000u); },
         "onFreeCapacityChange 4000000000 0", ""},
        {"onTotalCapacityChange", [](LocalPlayer& p) { p.setTotalCapacity(900); }, "onTotalCapacityChange 900 0",
         ""},
        {"onBaseCapacityChange", [](LocalPlayer& p) { p.setBaseCapacity(800); }, "onBaseCapacityChange 800", ""},
        {"onExperienceChange", [](LocalPlayer& p) { p.setExperience(5000000000ull); },
         "onExperienceChange 5000000000 0", ""},
        {"onLevelChange", [](LocalPlayer& p) { p.setLevel(12, 34); }, "onLevelChange 12 34 0 0", ""},
        {"onManaChange", [](LocalPlayer& p) { p.setMana(10, 20); }, "onManaChange 10 20 0 0", ""},
        {"onManaShieldChange", [](LocalPlayer& p) { p.setManaShield(5, 6); }, "onManaShieldChange 5 6 0 0", ""},
        {"onMagicLevelChange", [](LocalPlayer& p) { p.setMagicLevel(7, 8); }, "onMagicLevelChange 7 8 0 0", ""},
        {"onBaseMagicLevelChange", [](LocalPlayer& p) { p.setBaseMagicLevel(9); }, "onBaseMagicLevelChange 9 0",
         ""},
        {"onSoulChange", [](LocalPlayer& p) { p.setSoul(200); }, "onSoulChange 200 0", ""},
        {"onStaminaChange", [](LocalPlayer& p) { p.setStamina(2520); }, "onStaminaChange 2520 0", ""},
        {"onPremiumChange", [](LocalPlayer& p) { p.setPremium(true); }, "onPremiumChange true", ""},
        {"onRegenerationChange", [](LocalPlayer& p) { p.setRegenerationTime(30); }, "onRegenerationChange 30 0",
         ""},
        {"onOfflineTrainingChange", [](LocalPlayer& p) { p.setOfflineTrainingTime(600); },
         "onOfflineTrainingChange 600 0", ""},
        {"onBlessingsChange", [](LocalPlayer& p) { p.setBlessings(0x1f, 3); }, "onBlessingsChange 31 0 3", ""},
        {"onSpellsChange", [](LocalPlayer& p) { p.setSpells({1, 2}); }, "onSpellsChange table table", ""},
        {"onVirtuesChange", [](LocalPlayer& p) { p.setVirtues({4}); }, "onVirtuesChange table table", ""},
        {"onHarmonyChange", [](LocalPlayer& p) { p.setHarmony(4); }, "onHarmonyChange 4 0", "onHarmonyChange 4 4"},
        {"onSereneChange", [](LocalPlayer& p) { p.setSerene(true); }, "onSereneChange true false", "onSereneChange true true"},
        {"onFlatDamageHealingChange", [](LocalPlayer& p) { p.setFlatDamageHealing(11); },
         "onFlatDamageHealingChange 11", ""},
        {"onAttackInfoChange", [](LocalPlayer& p) { p.setAttackInfo(300, 2); }, "onAttackInfoChange 300 2", ""},
        {"onConvertedDamageChange", [](LocalPlayer& p) { p.setConvertedDamage(0.25, 1); },
         "onConvertedDamageChange 0.25 1", ""},
        {"onImbuementsChange", [](LocalPlayer& p) { p.setImbuements({0.5, 1, 1.5, 2, 2.5}); },
         "onImbuementsChange 0.5 1 1.5 2 2.5", ""},
        {"onDefenseInfoChange", [](LocalPlayer& p) { p.setDefenseInfo(1, 2, 3, 0.5, 0.75, 6); },
         "onDefenseInfoChange 1 2 3 0.5 0.75 6", ""},
        {"onCombatAbsorbValuesChange", [](LocalPlayer& p) { p.setCombatAbsorbValues({{1, 0.5}}); },
         "onCombatAbsorbValuesChange table", ""},
        {"onForgeBonusesChange", [](LocalPlayer& p) { p.setForgeBonuses({1.5, 2.5, 3.5}); },
         "onForgeBonusesChange 1.5 2.5 3.5", ""},
        {"onExperienceRateChange", [](LocalPlayer& p) { p.setExperienceRate(2, 150); },
         "onExperienceRateChange 2 150", ""},
        {"onTakeScreenshot", [](LocalPlayer& p) { p.takeScreenshot(5); }, "onTakeScreenshot 5", "onTakeScreenshot 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        // A new player for each case keeps the old values in the expected text at their initial 0
        // or false, whatever the cases before it have set.
        auto fresh = std::make_shared<LocalPlayer>();
        // One event is listened for at a time, so a second event raised by the same setter would
        // go unnoticed here.
        listen(*fresh, {c.event});
        c.set(*fresh);
        EXPECT_EQ(takeEvents(), c.raised);
        // The value is now already stored. Most setters stay silent, while harmony raises again
        // with equal new and old values, "4 4".
        c.set(*fresh);
        EXPECT_EQ(takeEvents(), c.again);
    }
}

TEST_F(LocalPlayerStats, ChangesCarryTheOldValues)
{
    // All these events go into one list in the order they are raised, so the order of the calls
    // below must match the expected text.
    listen(*player, {"onSkillChange", "onHealthChange", "onLevelChange", "onStatesChange", "onSereneChange",
                     "onHarmonyChange", "onBlessingsChange"});
    player->setSkill(2, 10, 20);
    // The level stays 10 and just the percent moves from 20 to 21. A change in one of the two
    // values is enough to raise the event, and it carries both old values.
    player->setSkill(2, 10, 21);
    player->setHealth(100, 100);
    player->setHealth(100, 120);
    player->setLevel(5, 50);
    player->setLevel(6, 50);
    player->setStates(3);
    // The event passes the whole new mask and the whole old one, "1 3", and not the bits that
    // differ.
    player->setStates(1);
    player->setSerene(true);
    player->setSerene(false);
    player->setHarmony(2);
    // Harmony raises even without a change, so the text ends in "2 2".
    player->setHarmony(2);
    player->setBlessings(1, 0);
    // The arguments are the new blessings, the old blessings and the second value. Here the
    // blessings stay 1 and the second value goes from 0 to 2, which still raises: "1 1 2". The old
    // second value is not passed on.
    player->setBlessings(1, 2);
    EXPECT_EQ(takeEvents(), "onSkillChange 2 10 20 0 0; onSkillChange 2 10 21 10 20; "
                            "onHealthChange 100 100 0 0; onHealthChange 100 120 100 100; "
                            "onLevelChange 5 50 0 0; onLevelChange 6 50 5 50; "
                            "onStatesChange 3 0; onStatesChange 1 3; "
                            "onSereneChange true false; onSereneChange false true; "
                            "onHarmonyChange 2 0; onHarmonyChange 2 2; "
                            "onBlessingsChange 1 0 0; onBlessingsChange 1 1 2");
    // The getters must agree with the last event of each kind, which shows that the values were
    // stored and not just announced.
    EXPECT_EQ(player->getSkillLevel(2), 10);
    EXPECT_EQ(player->getSkillLevelPercent(2), 21);
    EXPECT_EQ(player->getMaxHealth(), 120u);
    EXPECT_EQ(player->getStates(), 1u);
    EXPECT_FALSE(player->hasWalkRetimeState());
    // Bit 0x20 is one that hasWalkRetimeState() answers to. The mask 1 tested above does not
    // contain it.
    player->setStates(0x20);
    EXPECT_TRUE(player->hasWalkRetimeState());
}

// Checks both sides of each limit: skill 16 and slot 15 are the last ones accepted, skill 17 and
// slot 16 the first ones refused.
TEST_F(LocalPlayerStats, OutOfRangeSkillsAndSlotsAreRefused)
{
    listen(*player, {"onSkillChange", "onBaseSkillChange", "onInventoryChange"});
    player->setSkill(16, 1, 2);
    player->setSkill(17, 5, 5);
    player->setBaseSkill(17, 5);
    player->setInventoryItem(15, item(100));
    player->setInventoryItem(16, item(100));
    // The refused calls leave no event behind. For the slot the arguments are the number, the new
    // item and the old one, with an empty slot shown as nil.
    EXPECT_EQ(takeEvents(), "onSkillChange 16 1 2 0 0; onInventoryChange 15 object nil");
    const std::vector<std::string> logged = takeErrors();
    // This has to be an ASSERT, since the lines below index the list and would read past its end
    // if it were shorter. The order is that of the refused calls: setSkill, setBaseSkill,
    // setInventoryItem.
    ASSERT_EQ(logged.size(), 3u);
    EXPECT_NE(logged[0].find("invalid skill"), std::string::npos);
    EXPECT_NE(logged[1].find("invalid skill"), std::string::npos);
    EXPECT_NE(logged[2].find("invalid slot"), std::string::npos);
    // The getters take an index beyond the limit too and answer with 0 or null. The 5 passed for
    // skill 17 must not show up.
    EXPECT_EQ(player->getSkillLevel(17), 0);
    EXPECT_FALSE(player->getInventoryItem(16));
}

TEST_F(LocalPlayerStats, InventorySlotsAndTheirEvents)
{
    listen(*player, {"onInventoryChange"});
    // The pointer is kept so that the second call passes the very same item. Two separate calls of
    // item() would make two different objects.
    const ItemPtr sword = item(150);
    player->setInventoryItem(6, sword);
    player->setInventoryItem(6, sword);
    // Null empties the slot. This is a change like any other, so it raises with nil as the new
    // item and the sword as the old one.
    player->setInventoryItem(6, nullptr);
    EXPECT_EQ(takeEvents(), "onInventoryChange 6 object nil; onInventoryChange 6 nil object");
    EXPECT_FALSE(player->getInventoryItem(6));
}

TEST_F(LocalPlayerStats, WornItemsCountTheirDurationDownWithTheFeature)
{
    // Items 102 to 105: cloth slot 4 with expire, with clock-expire, with
    // neither, and with expire for slot 5.
    std::string records = creaturekit::records();
    // Each text replaces one plain record, in order, so the first belongs to item 102 and the
    // fourth to item 105.
    const char* kinds[] = {R"({"attrs": [["cloth", 4], ["expire"]]})", R"({"attrs": [["cloth", 4], ["clockExpire"]]})",
                           R"({"attrs": [["cloth", 4]]})", R"({"attrs": [["cloth", 5], ["expire"]]})"};
    size_t at = records.find(",{}");      // 101
    at = records.find(",{}", at + 1);     // 102
    for (const char* kind : kinds) {
        // The three characters replaced are those of ",{}". The new text contains no ",{}" of its
        // own, so the search from the next character lands on the following plain record.
        records.replace(at, 3, std::string(",") + kind);
        at = records.find(",{}", at + 1);
    }
    struct Case
    {
        const char* name;
        bool feature;
        uint16_t id;
        uint32_t duration;
        bool runningBefore;
        bool running;
    };
    // Both ways are covered: a count-down that was off gets started, and in the "neither" case one
    // that was running gets stopped. Item 105 belongs to slot 5 but is put into slot 4, so its
    // state stays as it was.
    const Case cases[] = {
        {"expire starts", true, 102, 60, false, true},
        {"clock-expire starts", true, 103, 60, false, true},
        {"neither stops", true, 104, 60, true, false},
        {"another slot's item is left", true, 105, 60, false, false},
        {"no duration is left", true, 102, 0, false, false},
        {"without the feature nothing changes", false, 102, 60, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The feature has to be set before the item is put on, because the decision is made inside
        // setInventoryItem().
        standInGameInfo().setFeature(88, c.feature);
        ASSERT_TRUE(loadThings({3000, 130, 1, 1}, records, c.feature ? std::vector<int>{88} : std::vector<int>{}));
        const ItemPtr worn = item(c.id);
        worn->setDurationTime(c.duration);
        // Duration and running state are given before the item is worn, so what is read afterwards
        // is the work of setInventoryItem().
        worn->setDurationRunning(c.runningBefore);
        player->setInventoryItem(4, worn);
        EXPECT_EQ(worn->isDurationRunning(), c.running);
        // Each case starts from an empty slot.
        player->setInventoryItem(4, nullptr);
    }
    // The flag is set back so that it does not stay on after this test, whatever the last case
    // used.
    standInGameInfo().setFeature(88, false);
}

TEST_F(LocalPlayerStats, EquippedAndCountedItems)
{
    std::string records = creaturekit::records();
    size_t at = records.find(",{}");           // 101
    at = records.find(",{}", at + 1);          // 102
    // Item 102 becomes stackable, so that its count is added up. Item 200 keeps a plain record and
    // counts one for each piece.
    records.replace(at, 3, R"(,{"attrs": [["stackable"]]})");
    ASSERT_TRUE(loadThings({3000, 130, 1, 1}, records));

    // Slot 0 takes part in the count as well: its 25 pieces and the 40 in the bag make the 65
    // expected below.
    player->setInventoryItem(0, item(102, 25));
    player->setInventoryItem(1, item(102, 7, 1));
    player->setInventoryItem(2, item(200));
    player->setInventoryItem(3, item(200));
    auto bag = std::make_shared<Container>(3, 8, "bag", item(300), false, true, false, 0, 0);
    bag->onAddItem(item(102, 40), 0);
    bag->onAddItem(item(200), 0);
    // The bag is in no slot. Its contents are counted because the host lists it among the
    // containers.
    host().containers.emplace_back(3, bag);

    struct Case
    {
        const char* name;
        uint16_t id;
        uint8_t tier;
        uint32_t count;
        bool equipped;
    };
    // Item 200 lies in two slots and once in the bag, which makes 3. Item 300 is the bag's own
    // item, which is neither in a slot nor inside a container, so it counts 0.
    const Case cases[] = {
        {"stackable: the stack counts", 102, 0, 65, true},
        {"another tier apart", 102, 1, 7, true},
        {"plain items count one each", 200, 0, 3, true},
        {"only in a container", 300, 0, 0, false},
        {"absent", 400, 0, 0, false},
        {"id 0", 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(player->getInventoryCount(c.id, c.tier), c.count);
        EXPECT_EQ(player->hasEquippedItemId(c.id, c.tier), c.equipped);
    }
    // The server's own counts come first, even below what is carried.
    player->setInventoryItems({{{200, 0}, 2}, {{0, 0}, 9}, {{500, 0}, 11}});
    // For item 200 the given 2 wins over the 3 that are carried, and 500 is reported without being
    // carried at all. Id 0 stays 0 although a 9 was passed for it. Item 102 has no entry, so its
    // count is still added up from slots and containers.
    EXPECT_EQ(player->getInventoryCount(200, 0), 2u);
    EXPECT_EQ(player->getInventoryCount(500, 0), 11u);
    EXPECT_EQ(player->getInventoryCount(0, 0), 0u);
    EXPECT_EQ(player->getInventoryCount(102, 0), 65u);
}

TEST_F(LocalPlayerStats, BalancesAndMoney)
{
    // This event is raised on g_game and not on the player, so listen() is not used. The handler
    // passes g_game as the argument that note() drops, which leaves the new balance, the old
    // balance and the type in the text.
    g_lua.runBuffer(R"(
        g_game = {}
        -- note() leaves out its first argument: an object's self.
        function g_game.onResourcesBalanceChange(...) note('onResourcesBalanceChange', g_game, ...) end)", "=test");
    player->setResourceBalance(0, 100);
    player->setResourceBalance(0, 100);
    player->setResourceBalance(1, 5000000000ull);
    // A type that was never set reads as 0, so setting it to 0 is no change and raises nothing.
    player->setResourceBalance(7, 0);
    EXPECT_EQ(takeEvents(), "onResourcesBalanceChange 100 0 0; onResourcesBalanceChange 5000000000 0 1");
    EXPECT_EQ(player->getResourceBalance(7), 0u);
    EXPECT_EQ(player->getResourceBalance(2), 0u);
    // The total adds types 0 and 1: 100 + 5000000000. The sum needs more than 32 bits.
    EXPECT_EQ(player->getTotalMoney(), 5000000100ull);
    player->setResourceBalance(0, 40);
    EXPECT_EQ(takeEvents(), "onResourcesBalanceChange 40 100 0");
    EXPECT_EQ(player->getTotalMoney(), 5000000040ull);
}

TEST_F(LocalPlayerStats, TheLevelPercentInHundredths)
{
    struct Case
    {
        bool feature;
        uint16_t stored, read;
    };
    // With the feature the value is divided by 100 and cut, not rounded: 4299 gives 42 and 99
    // gives 0. Without it the stored number comes back unchanged, even 4200.
    const Case cases[] = {{true, 4200, 42}, {true, 4299, 42}, {true, 99, 0}, {false, 4200, 4200}, {false, 42, 42}};
    for (const Case& c : cases) {
        standInGameInfo().setFeature(131, c.feature);
        player->setLevel(10, c.stored);
        EXPECT_EQ(player->getLevelPercent(), c.read) << c.stored << (c.feature ? " with" : " without");
    }
    standInGameInfo().setFeature(131, false);
}

TEST_F(LocalPlayerStats, AFreshPlayer)
{
    const auto fresh = std::make_shared<LocalPlayer>();
    // Its weak self reference comes from make_shared.
    EXPECT_EQ(fresh->weak_from_this().lock(), fresh);
    EXPECT_TRUE(fresh->isLocalPlayer());
    EXPECT_TRUE(fresh->isPlayer());
    EXPECT_EQ(fresh->getVocation(), 0);
    EXPECT_FALSE(fresh->getAutoWalkDestination().isValid());
    EXPECT_FALSE(fresh->getLastAutoWalkPosition().isValid());
    // An unset position is 65535, 65535, 255 and not all zeros.
    EXPECT_EQ(fresh->getAutoWalkDestination(), Position(65535, 65535, 255));
    EXPECT_FALSE(fresh->isPreWalking());
    EXPECT_FALSE(fresh->isServerWalking());
    EXPECT_FALSE(fresh->isHoldingPreWalkVisual());
    EXPECT_FALSE(fresh->isWalkLocked());
    EXPECT_FALSE(fresh->isPremium());
    EXPECT_FALSE(fresh->isKnown());
    EXPECT_FALSE(fresh->isSerene());
    EXPECT_FALSE(fresh->isSupplyStashAvailable());
    // The loop runs up to the class's own count, so a slot added later is covered too. The slot is
    // printed as an int because a uint8_t would be written as a character.
    for (uint8_t slot = 0; slot < LocalPlayer::SlotCount; ++slot)
        EXPECT_FALSE(fresh->getInventoryItem(slot)) << int(slot);
    for (uint8_t skill = 0; skill < LocalPlayer::SkillCount; ++skill) {
        EXPECT_EQ(fresh->getSkillLevel(skill), 0);
        EXPECT_EQ(fresh->getSkillBaseLevel(skill), 0);
        EXPECT_EQ(fresh->getSkillLevelPercent(skill), 0);
    }
    EXPECT_TRUE(fresh->getSpells().empty());
    EXPECT_TRUE(fresh->getVirtues().empty());
    EXPECT_EQ(fresh->getStates(), 0u);
    // One sum replaces seven checks. Any single value other than 0 makes it fail, but the message
    // will not tell which one it was.
    EXPECT_EQ(fresh->getHealth() + fresh->getMaxHealth() + fresh->getMana() + fresh->getMaxMana() +
                  fresh->getFreeCapacity() + fresh->getTotalCapacity() + fresh->getBaseCapacity(),
              0u);
    EXPECT_EQ(fresh->getExperience(), 0u);
    EXPECT_EQ(fresh->getLevel() + fresh->getLevelPercent() + fresh->getMagicLevel() + fresh->getSoul() +
                  fresh->getStamina() + fresh->getBlessings() + fresh->getHarmony(),
              0);
    EXPECT_EQ(fresh->getTotalMoney(), 0u);
    EXPECT_EQ(fresh->getAutoWalkRetries(), 0);
}
