// Tile in Lua: its stack as lists and stack positions, the things kept alive
// while a removal runs, selection by a byte-wide mode, the timer's cap, the
// covering questions bound a second time, and nil or foreign objects.
#include "lua/luabinder.h"
#include "world/creatures/creature.h"
#include "world/standinworldhost.h"
#include "worldbindings.h"

using namespace worldbindings;

namespace {

class Tiles : public WorldBindingTest
{
protected:
    void TearDown() override
    {
        standInWorldHost().tileThingLuaCallback = false;
        WorldBindingTest::TearDown();
    }
};

} // namespace

TEST_F(Tiles, StackListsPositionsAndOutOfRangeIndexes)
{
    const TilePtr tile = tileWith(Position(100, 100, 7), {Ground, Plain});
    const auto monster = std::make_shared<Monster>();
    tile->addThing(monster, -1);
    setGlobal("t", tile);
    setGlobal("elsewhere", tileWith(Position(101, 100, 7), {Other})->getThing(0));
    const char* const cases[] = {
        "t:getThingCount() == 3 and t:getThing(-1) == nil and t:getThing(t:getThingCount()) == nil",
        "t:getThing(0):isGround() and t:getGround():getId() == 100 and t:getTopCreature(false):isMonster()",
        // Index i of the list holds stack position i - 1.
        "(function() local l = t:getThings() for i = 1, #l do if t:getThingStackPos(l[i]) ~= i - 1 then return false "
        "end end return #l == 3 end)()",
        "#t:getItems() == 2 and t:getItems()[1]:getId() == 100 and t:getItems()[2]:getId() == 102",
        "#t:getCreatures() == 1 and t:getCreatures()[1]:isMonster() and t:hasCreatures()",
        "t:getThingStackPos(nil) == -1 and t:getThingStackPos(elsewhere) == -1",
        "t:getPosition().x == 100 and t:getPosition().y == 100 and t:getPosition().z == 7",
        "not t:isEmpty() and t:isFullGround() and t:getTopThing() ~= nil",
        "t:removeThing(nil) == false and t:removeThing(elsewhere) == false and t:getThingCount() == 3",
    };
    for (const char* c : cases)
        expectTrue(c);
    // The list is a copy: changing it leaves the stack alone.
    run("local l = t:getThings() l[1] = nil table.remove(l)");
    expectTrue("#t:getThings() == 3");

    setGlobal("empty", std::make_shared<Tile>(Position(5, 5, 7)));
    expectTrue("next(empty:getThings()) == nil and empty:getTopThing() == nil and empty:getGround() == nil");
    expectTrue("empty:getTopCreature(true) == nil and empty:getTopCreature(false) == nil and empty:isEmpty()");
    expectLogged("Tile.getThingStackPos(nil, t:getThing(0)) == 0", luabinder::NIL_OBJECT_WARNING);
    expectLogged("Tile.getPosition(nil) == nil", luabinder::NIL_OBJECT_WARNING);
    expectTrue("t:getThing():isGround() and t:getThingCount(5, 6) == 3"); // nil reads 0; extras dropped
    // The empty answers of a nil tile are fresh each time.
    run("local l = Tile.getThings(nil) l[1] = 1");
    expectTrue("next(Tile.getThings(nil)) == nil and Tile.getText(nil) == '' and select('#', Tile.setText(nil, 'x', 'red')) == 0");
    expectTrue("Tile.isCovered(nil, 0) == false and Tile.isCompletelyCovered(nil, 0, true) == false");
    setGlobal("creature", monster);
    expectLogged("Tile.isEmpty(creature) == false", luabinder::NIL_OBJECT_WARNING);
    expectTrue("t.getId == nil"); // a tile is no thing
}

TEST_F(Tiles, RemovingTheLastReferenceKeepsTheThingUntilTheCallReturns)
{
    const TilePtr tile = tileWith(Position(100, 100, 7), {Ground});
    tile->addThing(item(Plain), -1);
    std::weak_ptr<Thing> watched = tile->getThing(1);
    setGlobal("t", tile);
    standInWorldHost().tileThingLuaCallback = true;
    run("removed = {} t.onRemoveThing = function(self, thing) collectgarbage() removed[#removed + 1] = thing:getId() end");
    expectTrue("t:removeThing(t:getThing(1)) == true and #removed == 1 and removed[1] == 102");
    standInWorldHost().tileThingLuaCallback = false;
    run("collectgarbage() collectgarbage()");
    EXPECT_TRUE(watched.expired());
    expectTrue("t:getThingCount() == 1");

    // addThing with a stack position, and no event while the callback is off.
    setGlobal("i", item(Other));
    run("t:addThing(i, 1) t:addThing(nil, 0)");
    expectTrue("t:getThingCount() == 2 and t:getThing(1):getId() == 103 and #removed == 1");
    run("t:clean()");
    expectTrue("t:isEmpty()");
}

TEST_F(Tiles, SelectionCrossesAsOneByte)
{
    // On a ground alone only mode 2 picks a thing to tint.
    setGlobal("a", tileWith(Position(100, 100, 7), {Ground}));
    setGlobal("b", tileWith(Position(101, 100, 7), {Ground}));
    setGlobal("c", tileWith(Position(102, 100, 7), {Ground}));
    const std::string error = errorOf("a:select('x')");
    EXPECT_NE(error.find("attempt to cast a 'string' lua value to 'TileSelectType'"), std::string::npos) << error;
    expectTrue("not a:isSelected()");
    run("a:select(257) b:select(1) c:select(2)");
    const char* marks = "(function(t) local m = '' for i = 0, t:getThingCount() - 1 do "
                        "m = m .. tostring(t:getThing(i):isMarked()) end return m end)";
    expectTrue("a:isSelected() and b:isSelected() and c:isSelected()");
    EXPECT_EQ(eval(std::string(marks) + "(a)"), eval(std::string(marks) + "(b)"));
    EXPECT_EQ(eval(std::string(marks) + "(b)"), "false");
    EXPECT_EQ(eval(std::string(marks) + "(c)"), "true");
    run("c:unselect()");
    expectTrue("not c:isSelected()");
}

TEST_F(Tiles, TextTimerFillAndTheCoveringQuestions)
{
    setGlobal("t", tileWith(Position(100, 100, 7), {Ground}));
    expectTrue("t:getText() == '' and t:getTimer() == 0");
    run("t:setText('hello', 'red') t:setFill({r = 0, g = 0, b = 255, a = 128})");
    expectTrue("t:getText() == 'hello'");
    run("t:setTimer(1000, '#00ff00')");
    expectTrue("t:getTimer() > 0 and t:getTimer() <= 1000");
    expectLogged("(function() t:setTimer(300001, 'white') return t:getTimer() <= 1000 end)()",
                 "Max tile timer value is 300000 (300s)!");

    // One function per covering name, answering for the floors above.
    // Seen from above, the floor over a square lies one down and right.
    tileWith(Position(101, 101, 6), {Ground});
    setGlobal("open", tileWith(Position(200, 200, 7), {Ground}));
    expectTrue("type(rawget(Tile, 'isCovered')) == 'function' and type(rawget(Tile, 'isCompletelyCovered')) == 'function'");
    expectTrue("t:isCovered(0) == true and open:isCovered(0) == false");
    expectTrue("open:isCompletelyCovered(0, true) == false");
    expectTrue("t:isWalkable(false) and t:isPathable() and t:isLookPossible() and not t:hasElevation(1)");
}
