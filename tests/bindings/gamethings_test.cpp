// Container, AttachableObject, Thing and Creature members on world objects
// whose types come from an appearances catalog written by
// tools/make-assets.py: the virtual operations answer with the object's own
// class, the type tests with the thing's type, and the written-out members
// (name shader, icons) guard a nil object like the binder's do.
#include <filesystem>

#include "assets/thingtypemanager.h"
#include "base/core/dispatcher.h"
#include "base/resources/resourcemanager.h"
#include "bindingtest.h"
#include "game/game.h"
#include "lua/luabinder.h"
#include "lua/luainterface.h"
#include "support/makeassets.h"
#include "support/tempdir.h"
#include "support/thingclasses.h"
#include "world/attached/attachedeffect.h"
#include "world/things/container.h"
#include "world/things/effect.h"
#include "world/things/item.h"
#include "world/creatures/localplayer.h"
#include "world/tiles/tile.h"

namespace {

// 100 a bag, 101 wears out, 102 plain, 103 stops expiring, 104 ammunition;
// outfits 5 and 6; effects 1 and 2.
const char* THINGS_APPEARANCES = R"(
object { id: 100 flags { container: true } }
object { id: 101 flags { wearout: true } }
object { id: 102 }
object { id: 103 flags { expirestop: true } }
object { id: 104 flags { ammo: true } }
outfit { id: 5 }
outfit { id: 6 }
effect { id: 1 }
effect { id: 2 }
)";

// Writes the catalog and the typing icon on construction. dir is a member with its own
// initializer, so the folder exists before the constructor's body fills it.
struct CatalogFiles
{
    dvtest::TempDir dir{"gamethings"};
    CatalogFiles()
    {
        dvtest::makeAppearancesFolder(dir / "cat", THINGS_APPEARANCES);
        dvtest::writeTypingIcon(dir / "images/game/console/typing.png");
    }
};

// Built at the first call and kept until the program ends, so the catalog is generated once for
// all tests here. They share it and must not write into it, hence the const reference.
const CatalogFiles& files()
{
    static const CatalogFiles made;
    return made;
}

} // namespace

class GameThings : public BindingTest
{
protected:
    void SetUp() override
    {
        BindingTest::SetUp();
        // Takes the folder above "cat", because the typing icon lies beside the catalog and not
        // inside it.
        loadCatalog(files().dir.path());
    }
};

// Slots count from 0 while the Lua list from getItems counts from 1, so getItem(0) and
// getItems()[1] are the same item. The index equal to the item count is the first one past the end
// and gives nil, as does -1.
TEST_F(GameThings, ContainerSlotsItemsAndTheirAddresses)
{
    const ItemPtr bag = Item::create(100);
    // The cases below read these arguments back: id 3, capacity 20, the name, the container's
    // item, no parent, unlocked, no pages, size 0 and first index 0.
    const auto container = std::make_shared<Container>(3, 20, "bag", bag, false, true, false, 0, 0);
    // Two items are now held, but getSize still answers the 0 given to the constructor;
    // getItemsCount is what follows the contents.
    container->onAddItems({Item::create(101), Item::create(102)});
    setGlobal("c", container);
    // A slot's address can be asked for whether or not an item is there: slot 5 is empty and still
    // has z 5, with the same y of 67 as the item in slot 1.
    const char* const cases[] = {
        "c:getItem(-1) == nil",
        "c:getItem(c:getItemsCount()) == nil and c:getItemsCount() == 2",
        "c:getItem():getId() == 101", // a missing slot is slot 0
        "c:getItem(1):getId() == 102",
        "#c:getItems() == 2 and c:getItems()[1]:getId() == 101 and c:getItems()[2]:getId() == 102",
        "c:getSlotPosition(5).x == 65535 and c:getSlotPosition(5).y == 67 and c:getSlotPosition(5).z == 5",
        "c:getId() == 3 and c:getCapacity() == 20 and c:getName() == 'bag'",
        "c:getContainerItem():getId() == 100 and c:getContainerItem():isContainer()",
        "c:hasParent() == false and c:isUnlocked() == true and c:hasPages() == false and c:isClosed() == false",
        "c:getSize() == 0 and c:getFirstIndex() == 0",
        // The items carry their slot's address.
        "c:getItem(1):getStackPos() == 1 and c:getItem(1):getPosition().y == 67",
    };
    for (const char* c : cases)
        expectTrue(c);
    // An empty container.
    setGlobal("e", std::make_shared<Container>(0, 8, "empty", nullptr, false, false, false, 0, 0));
    // next(...) == nil shows that getItems returns an empty table and not nil, which next would
    // reject with an error.
    expectTrue("next(e:getItems()) == nil and e:getItem(0) == nil and e:getContainerItem() == nil");
}

TEST_F(GameThings, AttachedEffectsAndTheirDetachEvents)
{
    setGlobal("t", Item::create(102));
    // detached, ownerId and attachTwo are globals because each run is a chunk of its own, and
    // later ones must see them. effect can stay local, as attachTwo keeps hold of it. The handler
    // reads the owner's id, so it also proves that the owner is passed.
    run("detached = 0 "
        "local function effect() local e = AttachedEffect.create(1, 2) "
        "e.onDetach = function(self, owner) detached = detached + 1 ownerId = owner:getId() end return e end "
        "function attachTwo() t:attachEffect(effect()) t:attachEffect(effect()) end");
    expectTrue("next(t:getAttachedEffects()) == nil and t:getAttachedWidgetById('w') == nil");
    run("attachTwo()");
    expectTrue("#t:getAttachedEffects() == 2");
    // With true the effects go without their onDetach, so the counter stays at 0.
    run("t:clearAttachedEffects(true)");
    expectTrue("detached == 0 and #t:getAttachedEffects() == 0");
    // One event for each of the two effects, and the owner is the item of type 102.
    run("attachTwo() t:clearAttachedEffects(false)");
    expectTrue("detached == 2 and ownerId == 102 and #t:getAttachedEffects() == 0");
    run("attachTwo() t:clearAttachedEffects()"); // omitted: the events are raised
    // 2 from the call before plus 2 from this one, so an omitted argument acts like false.
    expectTrue("detached == 4");
    run("t:clearAttachedEffects(false)"); // nothing attached: nothing raised
    expectTrue("detached == 4");

    // Attaching nil is accepted and adds nothing; the single effect counted next is kept.
    run("t:attachEffect(nil) kept = AttachedEffect.create(2, 2) t:attachEffect(kept)");
    expectTrue("t:detachEffect(nil) == false and #t:getAttachedEffects() == 1");
    // The second call finds the effect gone and answers false, with no error.
    expectTrue("t:detachEffect(kept) == true and t:detachEffect(kept) == false");
    // A number cannot become an object and raises an error, unlike nil, which simply yields false.
    EXPECT_NE(errorOf("t:detachEffect(5)").find("C++ call failed"), std::string::npos) << errorOf("t:detachEffect(5)");
    // By the registry's id, 0 for an effect made by create.
    run("t:attachEffect(AttachedEffect.create(2, 2))");
    expectTrue("t:getAttachedEffectById(7) == nil and t:detachEffectById(7) == false");
    expectTrue("t:getAttachedEffectById(0) ~= nil and t:detachEffectById(0) == true and t:detachEffectById(0) == false");
}

// The objects are handed over under their real classes, and each test must be answered by the most
// derived one, whichever table the method is found in.
TEST_F(GameThings, VirtualOperationsAnswerWithTheObjectsClass)
{
    // A LocalPlayer must pass the tests for player and creature as well, while the plain Player
    // next to it must fail the one for local player.
    setGlobal("lp", std::make_shared<LocalPlayer>());
    setGlobal("p", std::make_shared<Player>());
    setGlobal("i", Item::create(102));
    setGlobal("fx", std::make_shared<Effect>());
    run("c = Creature.create()");
    const char* const cases[] = {
        "lp:isPlayer() and lp:isLocalPlayer() and lp:isCreature() and not lp:isItem()",
        "p:isPlayer() and not p:isLocalPlayer()",
        "not c:isPlayer() and not c:isLocalPlayer() and c:isCreature()",
        "i:isItem() and not i:isCreature() and not i:isEffect()",
        "fx:isEffect() and not fx:isItem()",
        // A new creature: no name, id 0, no position.
        "c:getName() == '' and c:getId() == 0 and c:getPosition() == nil",
    };
    for (const char* c : cases)
        expectTrue(c);

    // setId reaches each class's override.
    run("i:setId(101) fx:setId(2) c:setId(77) Thing.setId(c, 78)");
    // The item was made as 102, which has no flags; hasWearout is true now because type 101 has
    // that flag.
    expectTrue("i:getId() == 101 and i:hasWearout()"); // the item took the new type
    expectTrue("fx:getId() == 2");
    // The call through the Thing table came last and replaced 77 by 78. Both ways of reading see
    // 78, so it reached the creature's own id and not a separate one.
    expectTrue("c:getId() == 78 and Thing.getId(c) == 78");
}

TEST_F(GameThings, TypeAttributesComeFromTheThingsType)
{
    // Outfit 5 gives the creature a loaded type without flags, so the false answers below come
    // from a real type.
    run("c = Creature.create() c:setOutfit({type = 5})");
    // Each attribute on its own type: no name reads another's.
    const struct { int id; const char* expected; } items[] = {
        {101, "false true false"}, {103, "true false false"}, {104, "false false true"}, {102, "false false false"}};
    // The three words stand for expire stop, wearout and ammo, in that order. Item 103 gives "true
    // false false", so a name bound to another attribute would move the true to the wrong place.
    for (const auto& item : items) {
        setGlobal("t", Item::create(item.id));
        EXPECT_EQ(eval("tostring(Thing.hasExpireStop(t)) .. ' ' .. tostring(t:hasWearout()) .. ' ' .. "
                       "tostring(t:isAmmo())"), item.expected) << item.id;
    }
    setGlobal("plain", Item::create(102));
    // The same getter answers 4 for the creature and 5 for a plain item.
    const char* const cases[] = {
        "not Thing.hasExpireStop(c) and not c:hasWearout() and not c:isAmmo() and not c:isGround()",
        "Thing.getStackPriority(c) == 4 and plain:getStackPriority() == 5",
    };
    for (const char* c : cases)
        expectTrue(c);
}

// An object of an unrelated class is treated like nil: the call logs the warning and returns the
// default value of its result type, without raising an error.
TEST_F(GameThings, NilAndForeignObjectsAndTheStackPosition)
{
    // A Tile is a bound object but no Thing, so Thing.getId cannot use it and answers 0.
    setGlobal("tile", std::make_shared<Tile>(Position(100, 100, 7)));
    // The size of the log so far, so that the search covers just the lines added by the next call.
    size_t mark = logged().size();
    expectTrue("Thing.getId(tile) == 0");
    EXPECT_NE(loggedSince(mark).find(luabinder::NIL_OBJECT_WARNING), std::string::npos);

    run("c = Creature.create()");
    mark = logged().size();
    // The creature stands on no tile, so there is no stack to find it in; the answer is -1 and a
    // log line.
    expectTrue("c:getStackPos() == -1");
    EXPECT_NE(loggedSince(mark).find("got a thing with invalid stackpos"), std::string::npos) << loggedSince(mark);

    // The name shader: stored as given, and guarded like every member.
    expectTrue("c:getNameShader() == ''");
    // The name is kept even though no such shader exists, and the empty name takes it away again.
    run("c:setNameShader('no such shader')");
    expectTrue("c:getNameShader() == 'no such shader'");
    run("c:setNameShader('')");
    expectTrue("c:getNameShader() == ''");
    for (const char* call : {"Creature.getNameShader(nil) == ''", "Creature.getNameShader(tile) == ''",
                             "Creature.setNameShader(nil, 'x') == nil", "Creature.setNameShader(tile, 'x') == nil"}) {
        // Marked anew for each call, or the first warning would satisfy the checks of the later
        // ones.
        mark = logged().size();
        expectTrue(call);
        EXPECT_NE(loggedSince(mark).find(luabinder::NIL_OBJECT_WARNING), std::string::npos) << call;
    }
}

TEST_F(GameThings, CreatureIconsOutfitAndWalkAnimation)
{
    const auto creature = std::make_shared<Creature>();
    setGlobal("c", creature);
    expectTrue("next(c:getIcons()) == nil");
    // The three values reach Lua in reverse order: {300, 2, 1} is read as 1, 2, 300. The 300 does
    // not fit in 8 bits, so a cut to a byte would show up as 44.
    creature->setIcons({CreatureIcon{300, 2, 1}});
    expectTrue("#c:getIcons() == 1 and c:getIcons()[1][1] == 1 and c:getIcons()[1][2] == 2 "
               "and c:getIcons()[1][3] == 300");

    run("changes = 0 c.onOutfitChange = function() changes = changes + 1 end");
    // Without the second argument the outfit changes but onOutfitChange is not called; with true
    // it is, as the next step shows.
    run("c:setOutfit({type = 5})");
    expectTrue("changes == 0 and c:getOutfit().type == 5");
    run("c:setOutfit({type = 6}, true)");
    expectTrue("changes == 1 and c:getOutfit().type == 6");
    const size_t mark = logged().size();
    // An unknown type is refused as a whole: the outfit stays at 6, and no event is raised even
    // though one was asked for.
    run("c:setOutfit({type = 999}, true)"); // no such outfit type
    expectTrue("changes == 1 and c:getOutfit().type == 6");
    EXPECT_NE(loggedSince(mark).find("Invalid thing type for creature"), std::string::npos) << loggedSince(mark);

    // The calls are counted, not just stored. The count goes 1, 2, 1, 0, 0, 1, so the third step
    // still reads true with one request left. The extra false in the fifth step must stop at 0: at
    // -1, the last true would bring the count back to 0 and the answer would be wrong.
    const struct { const char* call; const char* disabled; } steps[] = {
        {"c:setDisableWalkAnimation(true)", "true"},  {"c:setDisableWalkAnimation(true)", "true"},
        {"c:setDisableWalkAnimation(false)", "true"}, {"c:setDisableWalkAnimation(false)", "false"},
        {"c:setDisableWalkAnimation(false)", "false"}, {"c:setDisableWalkAnimation(true)", "true"},
    };
    for (const auto& s : steps) {
        run(s.call);
        EXPECT_EQ(eval("c:isDisabledWalkAnimation()"), s.disabled) << s.call;
    }
}

TEST_F(GameThings, MarksHighlightsAndTheCreaturesOwnVocation)
{
    const auto player = std::make_shared<LocalPlayer>();
    player->setVocation(4); // the player's own vocation
    setGlobal("lp", player);
    // Called through the Creature table so that the creature's value is set, and not the one the
    // player holds under the same method name.
    run("Creature.setVocation(lp, 9)");
    expectTrue("Creature.getVocation(lp) == 9");
    // The cast has getVocation looked up in Player, where the 4 from the native call must have
    // survived the 9.
    EXPECT_EQ(static_cast<const Player&>(*player).getVocation(), 4) << "the player's vocation is another value";

    setGlobal("i", Item::create(102));
    // White takes a mark or highlight away, in whichever notation it is given, and each of the two
    // leaves the other alone: setting the mark to white turns "true true" into "false true".
    const struct { const char* call; const char* state; } steps[] = {
        {"i:setMarked('red')", "true false"},         {"i:setHighlight('#00ff00')", "true true"},
        {"i:setMarked('white')", "false true"},       {"i:setHighlight('rgb(255, 255, 255)')", "false false"},
    };
    for (const auto& s : steps) {
        run(s.call);
        EXPECT_EQ(eval("tostring(i:isMarked()) .. ' ' .. tostring(i:isHighlighted())"), s.state) << s.call;
    }
}

// getPosition includes a step the client has taken ahead of the server, while getServerPosition
// stays at the last position that was set.
TEST_F(GameThings, PositionsTheServersAndThePreWalkedOne)
{
    const auto player = std::make_shared<LocalPlayer>();
    player->setPosition(Position(100, 100, 7));
    setGlobal("lp", player);
    // One step east moves the shown x from 100 to 101; resetPreWalk below drops the step and both
    // positions agree again.
    player->preWalk(Plx::East);
    expectTrue("lp:getPosition().x == 101 and lp:getServerPosition().x == 100 and lp:getServerPosition().y == 100");
    player->resetPreWalk();
    expectTrue("lp:getPosition().x == 100 and lp:getServerPosition().x == 100");

    // A position that differs runs the class's hook; the stack position may be omitted.
    run("c = Creature.create() moves = {} "
        "c.onPositionChange = function(self, new, old) moves[#moves + 1] = new.x .. ' ' .. tostring(old and old.x) end");
    // The second call repeats the position with a stack position added and must not run the hook,
    // so three calls make two moves: "5 nil", as there was no position before, and "8 5".
    run("c:setPosition({x = 5, y = 6, z = 7}) c:setPosition({x = 5, y = 6, z = 7}, 2) c:setPosition({x = 8, y = 6, z = 7})");
    expectTrue("#moves == 2 and moves[1] == '5 nil' and moves[2] == '8 5'");
    expectTrue("c:getPosition().x == 8 and c:getServerPosition().x == 8");
    // The creature has a position, but it was never put on a map tile or into a container.
    expectTrue("c:getTile() == nil and c:getParentContainer() == nil");

    // 2.5 has an exact binary form, so it compares equal even if it passes through a narrower
    // float.
    run("c:setScaleFactor(2.5) s = c:getScaleFactor()");
    expectTrue("s == 2.5");
    // A number is no position, so the call fails with an error and is not read as an empty
    // position.
    EXPECT_NE(errorOf("c:setPosition(5)").find("C++ call failed"), std::string::npos);
}
