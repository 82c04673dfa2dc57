// The player classes in Lua: LocalPlayer's values with their events and
// conversions, its vocation getter that is Player's, the skill and slot
// getters outside their tables, walking ahead of the server, and Player,
// Npc and Monster objects reaching Lua with their own class.
#include "lua/luabinder.h"
#include "world/creatures/localplayer.h"
#include "worldbindings.h"

namespace {

// Gives each test a fresh LocalPlayer, held both by the fixture and by the Lua global lp, so a
// test can change it from C++ and look at the result from Lua, or the other way round.
class Players : public WorldBindingTest
{
protected:
    void SetUp() override
    {
        WorldBindingTest::SetUp();
        player = std::make_shared<LocalPlayer>();
        setGlobal("lp", player);
    }
    void TearDown() override
    {
        // The player is null if SetUp stopped before creating it. Its pre-walk state is reset
        // while the fixture still holds it and the world is still up.
        if (player)
            player->resetPreWalk();
        player.reset();
        WorldBindingTest::TearDown();
    }
    LocalPlayerPtr player;
};

} // namespace

TEST_F(Players, VocationIsThePlayersByteAndTakesAnyPlayer)
{
    player->setVocation(4);
    // The cast selects Creature's setter. The two values are kept apart: LocalPlayer reads back 4
    // while Creature's getter reads 9 from the same object.
    static_cast<Creature&>(*player).setVocation(9);
    const auto other = std::make_shared<Player>();
    other->setVocation(2);
    setGlobal("other", other);
    setGlobal("npc", std::make_shared<Npc>());
    expectTrue("lp:getVocation() == 4 and Creature.getVocation(lp) == 9");
    expectTrue("LocalPlayer.getVocation(other) == 2");
    // An Npc is a creature but not a Player, so the getter treats it like nil: it answers 0 and
    // logs the warning.
    expectLogged("LocalPlayer.getVocation(npc) == 0", luabinder::NIL_OBJECT_WARNING);
    expectLogged("LocalPlayer.getVocation(nil) == 0", luabinder::NIL_OBJECT_WARNING);
    // Player's own names stop at Creature's: no LocalPlayer name on a Player.
    expectTrue("other.getHealth == nil and other.getVocation == Creature.getVocation");
}

TEST_F(Players, SixtyFourBitValuesCrossAsWholeNumbersUpToTwoToThe53)
{
    // Each event is stored as "new old", so the checks below see both the number of events and
    // their arguments.
    run("changes = {} lp.onExperienceChange = function(self, new, old) changes[#changes + 1] = new .. ' ' .. old end");
    run("lp:setExperience(2^53)");
    expectTrue("lp:getExperience() == 2^53 and #changes == 1 and changes[1] == tostring(2^53) .. ' 0'");
    // 2^53 + 2 is a whole number a double holds exactly, yet it is refused, so the limit is a
    // range check and not a loss of precision.
    for (const char* bad : {"lp:setExperience(2^53 + 2)", "lp:setExperience(-1)", "lp:setExperience(1.5)",
                            "lp:setExperience({})", "lp:setStates(-1)"}) {
        expectCastError(bad);
    }
    // After all the refused calls the old values stand and no further event was raised: conversion
    // fails before the setter runs.
    expectTrue("lp:getExperience() == 2^53 and #changes == 1 and lp:getStates() == 0");
    // A string that reads as a number is accepted, and the event reports the previous 2^53 as the
    // old value.
    run("lp:setExperience('12')");
    expectTrue("lp:getExperience() == 12 and #changes == 2 and changes[2] == '12 ' .. tostring(2^53)");
    run("lp:setExperience(12)"); // unchanged: no event
    expectTrue("#changes == 2");
    // Going from 12 to 0 is a real change, so leaving out the argument still raises the third
    // event.
    run("lp:setExperience()"); // nil reads 0
    expectTrue("lp:getExperience() == 0 and #changes == 3");

    // A value past 2^53 reaches Lua as the nearest double.
    player->setExperience((uint64_t(1) << 53) + 1);
    // 2^53 + 1 lies halfway between the doubles 2^53 and 2^53 + 2, and rounding to even picks
    // 2^53.
    expectTrue("lp:getExperience() == 2^53");

    run("balances = {} g_game.onResourcesBalanceChange = function(...) balances[#balances + 1] = {...} end");
    expectCastError("lp:setResourceBalance(1, 2.5)");
    // The amount, the last argument, is converted and refused first.
    const std::string amount = errorOf("lp:setResourceBalance({}, 2.5)");
    EXPECT_NE(amount.find("'number' lua value to 'uint64'"), std::string::npos) << amount;
    expectTrue("lp:getResourceBalance(1) == 0 and #balances == 0");
    run("lp:setResourceBalance(1, 300) lp:setResourceBalance(0, 2^40)");
    // The total is the sum of balances 0 and 1: 2^40 + 300.
    expectTrue("lp:getResourceBalance(1) == 300 and lp:getTotalMoney() == 2^40 + 300");
    // The handler receives the new amount, the old amount and then the resource type, here 300, 0
    // and 1.
    expectTrue("#balances == 2 and balances[1][1] == 300 and balances[1][2] == 0 and balances[1][3] == 1");
}

TEST_F(Players, SkillAndSlotGettersOutsideTheirTables)
{
    run("skills = 0 lp.onSkillChange = function() skills = skills + 1 end");
    // Skill 16 is the highest one accepted here; 17 is already refused below.
    run("lp:setSkill(1, 55, 10) lp:setSkill(16, 7, 3)");
    expectTrue("skills == 2 and lp:getSkillLevel(1) == 55 and lp:getSkillLevelPercent(1) == 10");
    // 257 is 256 + 1, so its low byte names skill 1 and the level 55 set above comes back.
    expectTrue("lp:getSkillLevel(257) == 55"); // the skill crosses as one byte
    expectTrue("lp:getSkillLevel(16) == 7 and lp:getSkillLevelPercent(16) == 3");
    expectLogged("lp:getSkillLevel(17) == 0", "invalid skill 17");
    expectLogged("lp:getSkillBaseLevel(17) == 0", "invalid skill 17");
    expectLogged("lp:getSkillLevelPercent(255) == 0", "invalid skill 255");
    expectLogged("LocalPlayer.getSkillLevel(nil, 1) == 0", luabinder::NIL_OBJECT_WARNING);
    run("lp:setSkill(1)"); // level and percent read 0
    expectTrue("skills == 3 and lp:getSkillLevel(1) == 0 and lp:getSkillLevelPercent(1) == 0");
    // The function wrapper lets one expression make the call and then check that the refused skill
    // raised no event, with the count still at 3.
    expectLogged("(function() lp:setSkill(17, 9, 9) return skills == 3 end)()", "invalid skill");

    const ItemPtr sword = item(worldbindings::Plain);
    setGlobal("sword", sword);
    // An empty side of the change is passed as nil, and tostring turns it into the text 'nil', so
    // each record has the form "slot new old".
    run("slots = {} lp.onInventoryChange = function(self, slot, new, old) "
        "slots[#slots + 1] = slot .. ' ' .. tostring(new and new:getId()) .. ' ' .. tostring(old and old:getId()) end");
    run("lp:setInventoryItem(6, sword)");
    // Slot 15 is valid but empty and gives plain nil; slot 16 below also gives nil, but with a
    // logged error.
    expectTrue("lp:getInventoryItem(6):getId() == 102 and lp:getInventoryItem(15) == nil");
    // The id crosses as 16 bits and the tier as 8.
    expectTrue("lp:hasEquippedItemId(102, 0) and not lp:hasEquippedItemId(102, 1) and lp:hasEquippedItemId(65638, 256)");
    // Stores a count of 5 under id 103 and tier 2. Asking for tier 258 finds the same entry, since
    // 258 - 256 = 2, while tier 0 finds none.
    player->setInventoryItems({{{103, 2}, 5}});
    expectTrue("lp:getInventoryCount(103, 2) == 5 and lp:getInventoryCount(103, 258) == 5 and lp:getInventoryCount(103, 0) == 0");
    expectLogged("lp:getInventoryItem(16) == nil", "invalid slot 16");
    expectLogged("(function() lp:setInventoryItem(16, sword) return #slots == 1 end)()", "invalid slot");
    // Passing nil empties the slot and still raises an event, with the removed item as the old
    // one.
    run("lp:setInventoryItem(6, nil)");
    expectTrue("lp:getInventoryItem(6) == nil and #slots == 2 and slots[1] == '6 102 nil' and slots[2] == '6 nil 102'");
    expectLogged("LocalPlayer.getInventoryItem(nil, 6) == nil", luabinder::NIL_OBJECT_WARNING);
    // A member that answers a nil object itself warns as the binder does.
    expectLogged("LocalPlayer.getInventoryItem(sword, 6) == nil",
                 std::string(luabinder::NIL_OBJECT_WARNING) + " (got Item at eval:1)");
}

TEST_F(Players, StatisticsTheirEventsAndTheVirtuesList)
{
    run("events = {} "
        "lp.onHealthChange = function(self, h, m) events[#events + 1] = 'health ' .. h .. ' ' .. m end "
        "lp.onLevelChange = function(self, l, p) events[#events + 1] = 'level ' .. l .. ' ' .. p end "
        "lp.onSoulChange = function(self, s) events[#events + 1] = 'soul ' .. s end");
    // Four calls raise three events, because the repeated setHealth changes nothing. Soul crosses
    // as one byte, so 300 arrives as 300 - 256 = 44.
    run("lp:setHealth(150, 200) lp:setHealth(150, 200) lp:setLevel(8, 40) lp:setSoul(300)");
    expectTrue("#events == 3 and events[1] == 'health 150 200' and events[2] == 'level 8 40' and events[3] == 'soul 44'");
    expectTrue("lp:getHealth() == 150 and lp:getMaxHealth() == 200 and lp:getLevel() == 8 and lp:getSoul() == 44");
    // Mana values above 65535 come back whole, so they are not cut to 16 bits.
    run("lp:setKnown(true) lp:setMana(70000, 80000) lp:setStamina(2520)");
    expectTrue("lp:isKnown() and lp:getMana() == 70000 and lp:getMaxMana() == 80000 and lp:getStamina() == 2520");

    // With no virtues set the getter gives an empty table, not nil, so scripts can iterate over it
    // without a check.
    expectTrue("next(lp:getVirtues()) == nil");
    player->setVirtues({3, 1, 4});
    expectTrue("#lp:getVirtues() == 3 and lp:getVirtues()[1] == 3 and lp:getVirtues()[3] == 4");
    // The getter builds a new table for each call, so a script that edits its copy leaves the
    // player's list alone.
    run("local v = lp:getVirtues() v[1] = 99");
    expectTrue("lp:getVirtues()[1] == 3");
    // A monster given to a LocalPlayer member counts as nil.
    setGlobal("m", std::make_shared<Monster>());
    expectLogged("LocalPlayer.getHealth(m) == 0", luabinder::NIL_OBJECT_WARNING);
    expectLogged("next(LocalPlayer.getVirtues(m)) == nil", luabinder::NIL_OBJECT_WARNING);
    setGlobal("it", item(worldbindings::Plain));
    // Tables compare by identity in Lua, so the inequality shows that even the answer for a wrong
    // object is a new table each time, never a shared one.
    expectLogged("LocalPlayer.getHealth(it) == 0 and LocalPlayer.getVirtues(it) ~= LocalPlayer.getVirtues(it)",
                 luabinder::NIL_OBJECT_WARNING);
    expectTrue("lp:isSupplyStashAvailable(1, 2, 3) == false");
}

TEST_F(Players, PreWalkPredictsAheadOfTheServerPosition)
{
    player->setPosition(Position(100, 100, 7));
    expectTrue("not lp:isPreWalking() and lp:getPreWalkingSize() == 0");
    // The predicted step moves getPosition to x 101 at once, while getServerPosition stays at 100.
    run("lp:preWalk(1)"); // east
    expectTrue("lp:isPreWalking() and lp:getPreWalkingSize() == 1");
    expectTrue("lp:getPosition().x == 101 and lp:getServerPosition().x == 100 and lp:getPosition().y == 100");
    // The two points differ only in z, so the second answer comes from the floor and not from the
    // distance.
    expectTrue("lp:hasSight({x = 104, y = 100, z = 7}) and not lp:hasSight({x = 104, y = 100, z = 6})");
    run("lp:lockWalk(1000)");
    expectTrue("lp:isWalkLocked() and not lp:canWalk(false)");
    // Unlocking ends the lock straight away, so the test needs no wait for the 1000 given above.
    run("lp:unlockWalk()");
    expectTrue("not lp:isWalkLocked()");
}

TEST_F(Players, PlayerNpcAndMonsterReachLuaWithTheirClass)
{
    // The objects are pushed through base-class pointers on purpose: the class Lua sees has to
    // come from the object itself, not from the pointer's type.
    const std::shared_ptr<Creature> monster = std::make_shared<Monster>();
    setGlobal("m", monster);
    setGlobal("n", std::shared_ptr<Creature>(std::make_shared<Npc>()));
    setGlobal("p", std::shared_ptr<Thing>(std::make_shared<Player>()));
    expectTrue("m:isMonster() and not m:isNpc() and m:getClassName() == 'Monster'");
    expectTrue("n:isNpc() and n:getClassName() == 'Npc' and p:isPlayer() and p:getClassName() == 'Player'");
    monster->setName("rat");
    // This monster was never given a position, and Lua sees that as nil rather than as a table of
    // coordinates.
    expectTrue("m:getName() == 'rat' and m:getPosition() == nil");
    expectTrue("lp:getClassName() == 'LocalPlayer' and lp:isLocalPlayer()");
}
