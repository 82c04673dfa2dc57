// Item, Effect, Missile, AttachedEffect, Paperdoll, StaticText and
// AnimatedText through Lua, on world objects whose types come from an
// appearances catalog written by tools/make-assets.py: the widths the
// arguments arrive in, the names Item binds to Thing's operations, the
// refusals of create, and the attached effects' own children.
#include "assets/thingtypemanager.h"
#include "base/core/dispatcher.h"
#include "base/resources/resourcemanager.h"
#include "bindingtest.h"
#include "graphics/bitmapfont.h"
#include "graphics/fontmanager.h"
#include "graphics/paintershaderprogram.h"
#include "graphics/shadermanager.h"
#include "lua/luabinder.h"
#include "lua/luainterface.h"
#include "support/tempdir.h"
#include "world/things/animatedtext.h"
#include "world/attached/attachedeffect.h"
#include "world/creatures/creature.h"
#include "world/things/effect.h"
#include "world/gameconfig.h"
#include "world/things/item.h"
#include "world/things/missile.h"
#include "world/attached/paperdoll.h"
#include "world/things/statictext.h"

namespace {

// Items 100 to 105 and 3031 (the last, so the item list holds 3032 types);
// outfit 5 is dual-wielded, 6 plain; effects 1 and 2; missile 1.
const char* APPEARANCES = R"(
object { id: 100 flags { wearout: true } }
object { id: 101 flags { liquidcontainer: true } }
object { id: 102 }
object { id: 103 flags { restrict_to_vocation: PLAYER_PROFESSION_KNIGHT restrict_to_vocation: PLAYER_PROFESSION_DRUID } }
object { id: 104 flags { cumulative: true } }
object { id: 105 name: "blade" flags { market { category: ITEM_CATEGORY_ARMORS trade_as_object_id: 104 show_as_object_id: 102 minimum_level: 8 } npcsaledata { name: "Ana" location: "Port" sale_price: 10 buy_price: 4 } npcsaledata { name: "Bo" sale_price: 20 buy_price: 7 } } }
object { id: 3031 flags { cumulative: true } }
outfit { id: 5 flags { dual_wielding: true } }
outfit { id: 6 }
effect { id: 1 }
effect { id: 2 }
missile { id: 1 }
)";

} // namespace

// Fixture for the tests below: each starts with a Lua state from BindingTest and the small catalog
// above loaded on top of it. Tests mostly build objects in Lua globals, then check them from both
// sides, through Lua expressions and through the C++ object that global() fetches. expectError and
// warns tell apart two kinds of refusal: an argument that cannot be converted raises a Lua error,
// while a missing or wrong self only logs a warning and yields a default.
class GameItems : public BindingTest
{
protected:
    // The base runs first, so the catalog is loaded into an environment that is already up. Every
    // test sees the same ids, which the range checks rely on: the last item is 3031, the last
    // effect 2, the last missile 1.
    void SetUp() override
    {
        BindingTest::SetUp();
        loadAppearances(APPEARANCES);
    }
    // Undoes the set-up in reverse, with the base last. Shaders are global state that some tests
    // add to under the same name, "tint", so they are dropped after every test, whether or not it
    // registered one.
    void TearDown() override
    {
        unloadCatalog();
        g_shaders.terminate();
        BindingTest::TearDown();
    }
    // Fetches a Lua global as a C++ object: getGlobal puts it on the Lua stack and popObject takes
    // it off again, so the stack is left level. The result is null when the object is not a T,
    // hence the ASSERT_TRUE in callers that go on to dereference it.
    template<typename T>
    std::shared_ptr<T> global(const char* name)
    {
        g_lua.getGlobal(name);
        return std::dynamic_pointer_cast<T>(g_lua.popObject());
    }
    // Matches a part of the message only, so the chunk name and position that Lua adds do not
    // matter. A chunk that raises nothing gives an empty error, which cannot contain the text, so
    // a missing error fails here too.
    void expectError(const std::string& code, std::string_view text)
    {
        const std::string error = errorOf(code);
        EXPECT_NE(error.find(text), std::string::npos) << code << ": " << error;
    }
    // True when the chunk logged the member's nil-object warning.
    bool warns(const std::string& code)
    {
        // The log keeps growing through a test, so only what is written after this mark counts.
        // Without it, a warning from an earlier chunk would satisfy a later check.
        const size_t mark = logged().size();
        run(code);
        return logged().substr(mark).find(luabinder::NIL_OBJECT_WARNING) != std::string::npos;
    }
};

TEST_F(GameItems, ItemCreateKeepsOnlyAKnownItemId)
{
    // Valid ids run from 0 to 3031, and anything outside them falls back to 0 instead of raising
    // an error. 65536 + 102 is 65638, whose low 16 bits are 102; an id cut to 16 bits before the
    // range check would wrongly give item 102.
    const char* const cases[] = {
        "Item.create(3031):getId() == 3031 and Item.create(3031):getClassName() == 'Item'",
        "Item.create():getId() == 0",
        "Item.create(3032):getId() == 0",   // one past the list
        "Item.create(-3031):getId() == 0",
        "Item.create(65536 + 102):getId() == 0", // the whole number, not its low bits
        "Item.create(102) ~= Item.create(102)",
        "Item.create(102):isItem() and Item.create(102):getPosition() == nil",
    };
    for (const char* c : cases)
        expectTrue(c);
    // With a colon the class table is the id.
    expectError("Item:create()", "attempt to cast a 'table' lua value to 'int'");
    // The same colon call passes the class table here as well, but these create functions convert
    // no id from it, so the extra argument does no harm.
    expectTrue("Effect:create():getClassName() == 'Effect' and Missile:create():getClassName() == 'Missile'");
    expectTrue("StaticText:create():getClassName() == 'StaticText'");
}

// Lua numbers are wider than the fields they end in, so out-of-range values wrap: the count keeps
// 16 bits and the tier 8.
TEST_F(GameItems, ItemCountAndTierArriveInTheirWidths)
{
    run("i = Item.create(104)");
    // The rows share one item and run in order. 65537 - 65536 leaves 1, -1 becomes 65535, and 300
    // - 256 leaves 44. The last setCount stores 7, which the check after the failed cast at the
    // end of this test depends on.
    const struct { const char* call; const char* expression; const char* expected; } rows[] = {
        {"i:setCount(65537)", "i:getCountOrSubType()", "1"},
        {"i:setCount(-1)", "i:getCountOrSubType()", "65535"},
        {"i:setCount(-1)", "i:getCount()", "65535"}, // stackable: the count is the field
        {"i:setCount(7)", "i:getCount()", "7"},
        {"i:setTier(300)", "i:getTier()", "44"},
        {"i:setTier(255)", "i:getTier()", "255"},
        {"i:setTooltip('sharp')", "i:getTooltip()", "sharp"},
    };
    for (const auto& r : rows) {
        run(r.call);
        EXPECT_EQ(eval(r.expression), r.expected) << r.call;
    }
    // Not stackable: the count is 1 whatever is stored.
    run("p = Item.create(102) p:setCount(9)");
    expectTrue("p:getCount() == 1 and p:getCountOrSubType() == 9");
    // Text that is no number raises an error before the setter runs, so the 7 stored by the rows
    // above is still there.
    EXPECT_NE(errorOf("i:setCount('many')"), "");
    expectTrue("i:getCount() == 7");
}

TEST_F(GameItems, AClonesCountIsItsOwn)
{
    // The count and tier are set before cloning, to values a fresh item would not have, so that
    // finding them on the clone proves they were copied.
    run("i = Item.create(104) i:setCount(5) i:setTier(3) c = i:clone()");
    expectTrue("c ~= i and c:getClassName() == 'Item' and c:getId() == 104 and c:getCount() == 5 and c:getTier() == 3");
    run("c:setCount(9)");
    expectTrue("i:getCount() == 5 and c:getCount() == 9");
    // Compares the C++ pointers, which shows two separate items and not one object seen through
    // two Lua values.
    EXPECT_NE(global<Item>("i"), global<Item>("c"));
}

TEST_F(GameItems, ItemNamesOnThingsOperationsAnswerAnyThing)
{
    // A creature's type follows from its outfit, so outfits 5 and 6 give one creature whose type
    // has the dual-wielding flag and one whose type lacks it.
    run("dual = Creature.create() dual:setOutfit({type = 5}) plain = Creature.create() plain:setOutfit({type = 6})");
    run("fluid = Item.create(101) wear = Item.create(100) stack = Item.create(104)");
    // Calling with a dot lets the test choose the self argument, here a creature given to a
    // function from Item's table. The colon form could not do this, because a creature's own
    // lookup does not reach that table.
    const char* const cases[] = {
        // Any thing is accepted, and answers for its own type.
        "Item.isDualWield(dual) == true and Item.isDualWield(plain) == false",
        "Item.isFluidContainer(dual) == false and fluid:isFluidContainer() and not wear:isFluidContainer()",
        "Item.getId(dual) == Thing.getId(dual)",
        "Item.isStackable(stack) and Thing.isStackable(stack) and not Item.isStackable(dual)",
        // A creature does not find the names Thing's table lacks.
        "dual.isFluidContainer == nil and dual.isDualWield == nil",
        // Wear-out under both spellings; no ammunition.
        "wear:hasWearOut() == true and wear:hasWearout() == true and wear:isAmmo() == false",
        "fluid:hasWearOut() == false and fluid:hasWearout() == false",
        "Item.hasWearOut ~= nil and Thing.hasWearOut == nil",
    };
    for (const char* c : cases)
        expectTrue(c);
    // Item's own operations check for an item.
    EXPECT_TRUE(warns("r = Item.setCount(dual, 5)"));
    // The spelling with the capital O belongs to Item alone and needs an item as self. A creature
    // gets the warning and the default false, while isDualWield below takes the same creature
    // without a warning.
    EXPECT_TRUE(warns("r = Item.hasWearOut(dual)"));
    expectTrue("r == false");
    EXPECT_FALSE(warns("r = Item.isDualWield(dual)"));
}

TEST_F(GameItems, DurationInSecondsAndRestrictedVocationsAsANewList)
{
    // The item is made and given its duration in C++, then handed to Lua as a global, so the
    // script only reads. The second item in the check shows that the default is 0.
    const ItemPtr timed = Item::create(102);
    timed->setDurationTime(90);
    setGlobal("timed", timed);
    expectTrue("timed:getDurationTime() == 90 and Item.create(102):getDurationTime() == 0");

    run("i = Item.create(103)");
    // The vocations come back in the order the catalog lists them, knight as 1 and druid as 4, at
    // Lua positions 1 and 2.
    expectTrue("#i:getRestrictVocation() == 2 and i:getRestrictVocation()[1] == 1 and i:getRestrictVocation()[2] == 4");
    // Each call builds a fresh table, so a script that writes to its copy cannot alter the item
    // type, which all items of that id share.
    run("v = i:getRestrictVocation() v[1] = 99");
    expectTrue("i:getRestrictVocation()[1] == 1");
    // An item without restrictions gives an empty table and not nil, so a script may iterate or
    // take the length without a check.
    expectTrue("next(Item.create(102):getRestrictVocation()) == nil");
}

// Effects and missiles treat a bad id differently: an effect ignores it and keeps the id it had, a
// missile falls back to 0.
TEST_F(GameItems, EffectAndMissileIdsGoThroughTheirOverrides)
{
    run("e = Effect.create() m = Missile.create()");
    expectTrue("e:getId() == 0 and m:getId() == 0 and e:getPosition() == nil and Effect.create() ~= e");
    // The rows build on each other. The effect gets 2, refuses 0 and 3, then takes 1. For the
    // missile, 65537 wraps to 1, which exists, and 65538 wraps to 2, which is past its list and so
    // gives 0. The checks after the loop expect these final ids, 1 and 0.
    const struct { const char* call; const char* expression; const char* expected; } rows[] = {
        {"e:setId(2)", "e:getId()", "2"},
        {"e:setId(0)", "e:getId()", "2"},  // an effect keeps its id
        {"e:setId(3)", "e:getId()", "2"},  // past the list
        {"e:setId(1)", "e:getId()", "1"},
        {"m:setId(65537)", "m:getId()", "1"}, // 16 bits: missile 1
        {"m:setId(65538)", "m:getId()", "0"}, // missile 2 does not exist: 0
        {"e:setPermanent(true)", "e:isPermanent()", "true"},
        {"e:setPermanent(false)", "e:isPermanent()", "false"},
    };
    for (const auto& r : rows) {
        run(r.call);
        EXPECT_EQ(eval(r.expression), r.expected) << r.call;
    }
    // Thing's setId still answers with the override.
    run("Thing.setId(e, 0)");
    expectTrue("e:getId() == 1");
    // Both objects are things, yet neither class's setId accepts the other's object. The call logs
    // the warning and changes nothing, as the ids on the next check show.
    EXPECT_TRUE(warns("Effect.setId(m, 1)"));
    EXPECT_TRUE(warns("Missile.setId(e, 1)"));
    expectTrue("e:getId() == 1 and m:getId() == 0");
}

TEST_F(GameItems, MissilePathNeedsBothPositions)
{
    run("m = Missile.create() m:setId(1)");
    // An argument left out arrives as nil, and nil does not convert to a position. The error is
    // raised while the arguments are read, so the missile keeps its invalid direction and has no
    // position.
    expectError("m:setPath({x = 100, y = 100, z = 7})", "attempt to cast a 'nil' lua value");
    const MissilePtr missile = global<Missile>("m");
    ASSERT_TRUE(missile);
    EXPECT_EQ(missile->getDirection(), Plx::InvalidDirection) << "nothing was called";
    expectTrue("m:getPosition() == nil");

    // The first position is the start and the second the target. Three tiles to the east give the
    // direction East, and the missile's own position is the start of the path.
    run("m:setPath({x = 100, y = 100, z = 7}, {x = 103, y = 100, z = 7})");
    expectTrue("m:getPosition().x == 100 and m:getPosition().y == 100");
    EXPECT_EQ(missile->getDirection(), Plx::East);
    EXPECT_GT(missile->getDuration(), 0);
}

TEST_F(GameItems, AttachedEffectCreateRefusesAnUnknownThing)
{
    // Arguments left out count as 0, as the log line for create() shows. Categories 0 to 3 are
    // objects, outfits, effects and missiles, so 4 is the first unknown one. Id 0 is refused
    // although the lists have an entry for it.
    const struct { const char* call; const char* logs; } refused[] = {
        {"AttachedEffect.create()", "AttachedEffectManager::getInstance(0, 0): invalid thing with id or category."},
        {"AttachedEffect.create(1, 4)", "AttachedEffectManager::getInstance(1, 4): invalid thing with id or category."},
        {"AttachedEffect.create(0, 2)", "AttachedEffectManager::getInstance(0, 2): invalid thing with id or category."},
        // An id equal to the count of the category: effects hold 3 (0 to 2).
        {"AttachedEffect.create(3, 2)", "AttachedEffectManager::getInstance(3, 2): invalid thing with id or category."},
        {"AttachedEffect.create(2, 3)", "AttachedEffectManager::getInstance(2, 3): invalid thing with id or category."},
    };
    for (const auto& r : refused) {
        // Marked anew for each row, so that a row is judged by its own log line and not by one
        // from the row before.
        const size_t mark = logged().size();
        EXPECT_EQ(eval(r.call), "nil") << r.call;
        EXPECT_NE(logged().substr(mark).find(r.logs), std::string::npos) << r.call << ": " << logged().substr(mark);
    }
    // Two calls with the same arguments must give two objects, since scripts change the settings
    // of each one separately.
    run("a = AttachedEffect.create(2, 2) b = AttachedEffect.create(2, 2) m = AttachedEffect.create(1, 3)");
    expectTrue("a ~= b and a:getClassName() == 'AttachedEffect' and b:getClassName() == 'AttachedEffect'");
    expectTrue("m ~= nil and AttachedEffect.create(3031, 0) ~= nil and AttachedEffect.create(5, 1) ~= nil");
    EXPECT_NE(global<AttachedEffect>("a"), global<AttachedEffect>("b"));
    expectError("AttachedEffect:create(1)", "attempt to cast a 'table' lua value");
}

TEST_F(GameItems, AttachedEffectSettingsInTheirWidths)
{
    run("a = AttachedEffect.create(2, 2)");
    const AttachedEffectPtr effect = global<AttachedEffect>("a");
    ASSERT_TRUE(effect);
    // The rows cover both ways of narrowing. Speed is held as a whole percentage and clamped: 9 is
    // 900 percent, stored as 255, where wrapping would have left 132. The direction is clamped
    // too, 12 to 7. The duration wraps in 16 bits, so 65537 becomes 1. The speed is rounded in Lua
    // because 2.55 has no exact floating-point form.
    const struct { const char* call; const char* expression; const char* expected; } rows[] = {
        {"a:setSpeed(1.5)", "a:getSpeed()", "1.5"},
        {"a:setSpeed(9)", "math.floor(a:getSpeed() * 100 + 0.5)", "255"}, // a byte of percent
        {"a:setDuration(65537)", "a:getDuration()", "1"},
        {"a:setDirection(2)", "a:getDirection()", "2"},
        {"a:setDirection(12)", "a:getDirection()", "7"},
        {"a:setPermanent(true)", "a:isPermanent()", "true"},
        {"a:setCanDrawOnUI(false)", "a:canDrawOnUI()", "false"},
        {"a:setFollowOwner(true)", "a:isFollowingOwner()", "true"},
    };
    for (const auto& r : rows) {
        run(r.call);
        EXPECT_EQ(eval(r.expression), r.expected) << r.call;
    }
    // The draw order keeps 8 bits, so 258 - 256 leaves 2.
    run("a:setDrawOrder(258)");
    EXPECT_EQ(effect->getDrawOrder(), 2);
    run("a:setDrawOrder(3)");
    EXPECT_EQ(effect->getDrawOrder(), 3);

    // The size through the size conversion: a table or the text "w h".
    run("a:setSize('2 3')");
    EXPECT_EQ(effect->getSize(), Size(2, 3));
    run("a:setSize({width = 4, height = 5})");
    EXPECT_EQ(effect->getSize(), Size(4, 5));
    // The text form must match exactly, so even one trailing space makes it fail, and a lone
    // number is no size either. The size set just above has to survive both errors.
    for (const char* bad : {"a:setSize('2 3 ')", "a:setSize(5)"}) {
        EXPECT_NE(errorOf(bad).find("attempt to cast"), std::string::npos) << bad << ": " << errorOf(bad);
        EXPECT_EQ(effect->getSize(), Size(4, 5)) << bad;
    }

    // A light from a table starts from no light; nil is refused.
    run("a:setLight({color = 5})");
    EXPECT_EQ(effect->getLight().color, 5);
    EXPECT_EQ(effect->getLight().intensity, 0);
    expectError("a:setLight(nil)", "attempt to cast a 'nil' lua value to 'Light'");
    expectError("a:setLight(7)", "attempt to cast a 'number' lua value to 'Light'");
    EXPECT_EQ(effect->getLight().color, 5);

    // The two setters differ in width. An offset for the whole effect has 16 bits, so 70000
    // becomes 4464; the per-direction one takes signed 8-bit values, so 200 becomes -56. Direction
    // 1 is East, whose entry then differs from the one for North.
    run("a:setOffset(70000, -3) a:setDirOffset(1, 200, 4, true)");
    EXPECT_EQ(effect->getOffset(Plx::North), Point(70000 - 65536, -3));
    EXPECT_EQ(effect->getOffset(Plx::East), Point(-56, 4));
    EXPECT_TRUE(effect->isOnTop(Plx::East));
    // Only the first call in this chunk is meant to have an effect, clearing the flag for East.
    // Directions run from 0 to 7, so 8 is the first index past the end, and both out-of-range
    // calls pass true so that a stray write into East would show.
    run("a:setOnTopByDir(1, false) a:setDirOffset(9, 1, 1, true) a:setOnTopByDir(8, true)"); // past the table: nothing
    EXPECT_FALSE(effect->isOnTop(Plx::East));
    EXPECT_NE(errorOf("a:setOffset('x', 1)"), "");

    // A known name sets its program; nil is the empty name and an unknown
    // name is none, and both leave no shader. The program links lazily, so
    // no GL is needed to hold it.
    const auto tint = std::make_shared<PainterShaderProgram>();
    ASSERT_TRUE(g_shaders.registerShader("tint", tint));
    for (const char* unset : {"a:setShader(nil)", "a:setShader('no such shader')"}) {
        // Set again on each pass, because the call before it has cleared the shader. Otherwise the
        // null check for the second name would pass without that call doing anything.
        run("a:setShader('tint')");
        EXPECT_EQ(effect->getShader(), tint);
        EXPECT_EQ(errorOf(unset), "") << unset;
        EXPECT_EQ(effect->getShader(), nullptr) << unset;
    }
}

TEST_F(GameItems, AttachedEffectsOwnChildrenRefuseACycle)
{
    run("a = AttachedEffect.create(1, 2) b = AttachedEffect.create(2, 2) c = AttachedEffect.create(1, 2)");
    const AttachedEffectPtr a = global<AttachedEffect>("a");
    const AttachedEffectPtr b = global<AttachedEffect>("b");
    const AttachedEffectPtr c = global<AttachedEffect>("c");
    ASSERT_TRUE(a && b && c);
    // Builds the chain a, b, c, so that a loop can be tried at distance zero, one and two. The
    // child counts taken here, 1, 1 and 0, are the ones the refused calls must leave as they are.
    run("a:attachEffect(b) b:attachEffect(c)");
    ASSERT_EQ(a->getEffects().size(), 1u);
    EXPECT_EQ(a->getEffects()[0], b);
    ASSERT_EQ(b->getEffects().size(), 1u);

    // Itself, its parent or its grandparent as a child: nothing attached, a warning.
    const struct { const char* call; const AttachedEffect* parent; size_t children; } cycles[] = {
        {"a:attachEffect(a)", a.get(), 1}, {"b:attachEffect(a)", b.get(), 1}, {"c:attachEffect(a)", c.get(), 0},
        {"c:attachEffect(b)", c.get(), 0},
    };
    // For c:attachEffect(a) the loop is not visible among a's direct children: c sits below b,
    // which sits below a. Refusing it takes a search through all descendants, and a check of the
    // direct children alone would let it pass.
    for (const auto& row : cycles) {
        const size_t mark = logged().size();
        run(row.call);
        EXPECT_EQ(row.parent->getEffects().size(), row.children) << row.call;
        EXPECT_NE(logged().substr(mark).find("cannot be its own child"), std::string::npos) << row.call;
    }
    // nil and an object of another class are ignored.
    run("a:attachEffect(nil) a:attachEffect(Item.create(102))");
    // Still only b. Neither nil nor an item raises an error here, unlike a plain number, which
    // fails to convert.
    EXPECT_EQ(a->getEffects().size(), 1u);
    // An attached effect is no attachable object: Thing's list stays apart.
    expectTrue("a.getAttachedEffects == nil and a.detachEffect == nil");

    // One child under two parents is no cycle.
    run("d = AttachedEffect.create(2, 2) a:attachEffect(d) c:attachEffect(d)");
    // The shared child d is now second under a, after b, and first under c. Both lists hold the
    // same object and not a copy each.
    EXPECT_EQ(a->getEffects().size(), 2u);
    ASSERT_EQ(c->getEffects().size(), 1u);
    EXPECT_EQ(a->getEffects()[1], c->getEffects()[0]);
    run("d:attachEffect(c)"); // c is d's parent
    // The refusal above leaves d without children, because c already holds d and the reverse link
    // would close a loop.
    EXPECT_TRUE(global<AttachedEffect>("d")->getEffects().empty());

    // A clone is apart from its source and keeps its settings.
    run("a:setSpeed(0.5) k = a:clone() k:setSpeed(2)");
    expectTrue("k ~= a and k:getClassName() == 'AttachedEffect' and a:getSpeed() == 0.5 and k:getSpeed() == 2");
    expectTrue("k:getId() == a:getId()");
    // With nil as self there is nothing to clone, so the call logs the warning and returns nil
    // instead of raising an error.
    EXPECT_TRUE(warns("r = AttachedEffect.clone(nil)"));
    expectTrue("r == nil");
}

TEST_F(GameItems, PaperdollAddonsColoursAndOffsets)
{
    // Built in C++ because the Lua class has no create, as the last check of this test confirms.
    // The first argument is the id that getId returns.
    const auto paperdoll = std::make_shared<Paperdoll>(7, 5);
    setGlobal("p", paperdoll);
    // The rows share one paperdoll and build on each other. Addons are bits: adding 1 and 4 makes
    // hasAddon(5) true, and removing 4 makes it false although 1 is still set, so all bits asked
    // for must be present. Asking for 0 is always met. setColor(300) stores 44 in all four parts,
    // which joined read 44444444. A call of "-- " is a Lua comment, so those rows only read.
    const struct { const char* call; const char* expression; const char* expected; } rows[] = {
        {"p:setAddons(0)", "p:hasAddon(0)", "1"},
        {"p:setAddons(0)", "p:hasAddon(1)", "0"},
        {"p:setAddon(1) p:setAddon(4)", "p:hasAddon(5)", "1"},
        {"p:removeAddon(4)", "p:hasAddon(5)", "0"},
        {"p:removeAddon(4)", "p:hasAddon(1)", "1"},
        {"p:setColor(300)", "p:getHeadColor() .. p:getBodyColor() .. p:getLegsColor() .. p:getFeetColor()", "44444444"},
        {"p:setBodyColor(3)", "p:getBodyColor() .. ' ' .. p:getHeadColor()", "3 44"},
        {"p:setColorByOutfit({head = 1, body = 2, legs = 3, feet = 4})",
         "p:getHeadColor() .. p:getBodyColor() .. p:getLegsColor() .. p:getFeetColor()", "1234"},
        {"p:setSpeed(0.25)", "p:getSpeed()", "0.25"},
        {"p:setCanDrawOnUI(false)", "p:canDrawOnUI()", "false"},
        {"-- ", "p:getId()", "7"},
        {"-- ", "type(p:hasAddon(0))", "number"},
    };
    for (const auto& r : rows) {
        run(r.call);
        EXPECT_EQ(eval(r.expression), r.expected) << r.call;
    }
    // hasAddon answers with a number, also for a nil object. In Lua 0 counts as true, so a script
    // has to compare the result with 1 or 0 and not test it directly.
    EXPECT_EQ(eval("Paperdoll.hasAddon(nil, 0)"), "0");

    // The paperdoll keeps separate offsets for walking and riding, and the flag of getOffset and
    // isOnTop chooses: false for the plain ones, true for the mounted ones. 200 wraps to -56 in a
    // signed byte.
    run("p:setDirOffset(0, 200, 3, false) p:setMountDirOffset(0, 1, 2, true)");
    EXPECT_EQ(paperdoll->getOffset(false), Point(-56, 3));
    EXPECT_FALSE(paperdoll->isOnTop(false));
    EXPECT_EQ(paperdoll->getOffset(true), Point(1, 2));
    EXPECT_TRUE(paperdoll->isOnTop(true));
    run("p:setDirOffset(4, 9, 9, true) p:setOnTopByDir(7, true)"); // past the four entries: nothing
    EXPECT_EQ(paperdoll->getOffset(false), Point(-56, 3));
    EXPECT_FALSE(paperdoll->isOnTop(false));
    EXPECT_NE(errorOf("p:setColorByOutfit(5)"), "");

    // The clone is changed after copying, and the source must still show what the rows left in it:
    // head colour 1 from setColorByOutfit and addon 1.
    run("k = p:clone() k:setColor(9) k:setAddons(0)");
    expectTrue("k ~= p and k:getClassName() == 'Paperdoll' and k:getId() == 7");
    expectTrue("k:getHeadColor() == 9 and p:getHeadColor() == 1 and p:hasAddon(1) == 1 and k:hasAddon(1) == 0");
    expectTrue("Paperdoll.create == nil");
}

TEST_F(GameItems, StaticTextMessagesAndColour)
{
    expectTrue("StaticText.create(5) ~= nil and StaticText.create(5):getClassName() == 'StaticText'");
    run("s = StaticText.create(5)");
    const StaticTextPtr text = global<StaticText>("s");
    ASSERT_TRUE(text);
    // The number given to create ends up neither as text nor as a message; the new object is
    // empty.
    EXPECT_TRUE(text->getText().empty());
    EXPECT_EQ(text->getMessageCount(), 0u);
    // The first message fixes the speaker and the mode. Later ones are taken only when both match,
    // so another name or another mode returns false and the count stays at 2. A caller has to use
    // the result to know whether a new text object is needed.
    expectTrue("s:addMessage('Ana', 1, 'hello') == true and s:addMessage('Ana', 1, 'again') == true");
    expectTrue("s:addMessage('Bo', 1, 'me too') == false and s:addMessage('Ana', 2, 'other mode') == false");
    EXPECT_EQ(text->getMessageCount(), 2u);
    EXPECT_EQ(text->getName(), "Ana");
    EXPECT_EQ(text->getLastMessage(), "again");

    // The three forms treat alpha differently. Fields missing from a table are 0, alpha included,
    // so {r = 255} is fully transparent; the text form without alpha is opaque; nil gives opaque
    // white.
    const struct { const char* call; const char* color; } colours[] = {
        {"s:setColor({r = 255})", "255 0 0 0"},
        {"s:setColor('#00ff00')", "0 255 0 255"},
        {"s:setColor(nil)", "255 255 255 255"},
    };
    for (const auto& c : colours) {
        run(c.call);
        EXPECT_EQ(eval("s:getColor().r .. ' ' .. s:getColor().g .. ' ' .. s:getColor().b .. ' ' .. s:getColor().a"),
                  c.color)
            << c.call;
    }
    // getColor returns a new table, so writing to it does not recolour the text. The red of 255
    // comes from the nil row, the last one run.
    run("c = s:getColor() c.r = 1");
    expectTrue("s:getColor().r == 255");
    run("s:setText('said')");
    EXPECT_EQ(text->getText(), "said");
    EXPECT_TRUE(warns("r = StaticText.addMessage(nil, 'Ana', 1, 'x')"));
    expectTrue("r == false");
}

TEST_F(GameItems, AnimatedTextReadsItsTextOffsetAndColour)
{
    // Made in C++, since Lua has no create for this class, and given a negative offset and three
    // different channels so that a swapped field or a lost sign would show.
    const auto text = std::make_shared<AnimatedText>("125", 180);
    text->setOffset(Point(3, -12));
    text->setColor(Color(10, 20, 30));
    setGlobal("t", text);
    expectTrue("t:getText() == '125' and t:getOffset().x == 3 and t:getOffset().y == -12");
    expectTrue("t:getColor().r == 10 and t:getColor().g == 20 and t:getColor().b == 30");
    // Unlike the things above, an animated text offers no getPosition to scripts.
    expectTrue("t.getPosition == nil and AnimatedText.create == nil");
    // With a nil object the getters still return usable tables, a zero offset and opaque white, so
    // a script that indexes the result does not fail a second time.
    EXPECT_TRUE(warns("o = AnimatedText.getOffset(nil) col = AnimatedText.getColor(nil)"));
    expectTrue("o.x == 0 and o.y == 0 and col.r == 255 and col.a == 255");
}

TEST_F(GameItems, ArgumentsOfTheWrongTypeRaiseTheCastErrorAndChangeNothing)
{
    // Gives the objects settings that differ from their defaults, so that the checks after the
    // loop can tell an untouched field from one that was reset.
    run("a = AttachedEffect.create(2, 2) a:setSize('4 5') a:setDrawOrder(3) s = StaticText.create() s:setColor('#00ff00')");
    // The cast error names the Lua type it got and the C++ type it wanted. In the addMessage row
    // only the second argument is wrong, yet no message is added: the arguments are all converted
    // before the method is called.
    const struct { const char* call; const char* error; } rows[] = {
        {"Item.create('abc')", "a 'string' lua value to 'int'"},
        {"a:setDrawOrder({})", "a 'table' lua value to"},
        {"a:setSize(true)", "a 'boolean' lua value to 'TSize<int>'"},
        {"a:attachEffect(5)", "a 'number' lua value to 'AttachedEffect'"},
        {"s:addMessage('Ana', {}, 'x')", "a 'table' lua value to 'Plx::MessageMode'"},
        {"s:setColor(true)", "a 'boolean' lua value to 'Color'"},
        {"s:setColor('no colour')", "a 'string' lua value to 'Color'"},
    };
    for (const auto& r : rows)
        expectError(r.call, std::string("attempt to cast ") + r.error);
    const AttachedEffectPtr effect = global<AttachedEffect>("a");
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->getSize(), Size(4, 5));
    EXPECT_EQ(effect->getDrawOrder(), 3);
    EXPECT_TRUE(effect->getEffects().empty());
    expectTrue("s:getColor().g == 255 and s:getColor().r == 0");
    EXPECT_EQ(global<StaticText>("s")->getMessageCount(), 0u);

    // nil is a size of 0 by 0; a table is the empty shader name, no error.
    run("a:setSize(nil)");
    // Here nil does convert, so the size set earlier is overwritten. This differs from setLight
    // and setPath, where nil raises the cast error.
    EXPECT_EQ(effect->getSize(), Size(0, 0));
    const auto tint = std::make_shared<PainterShaderProgram>();
    ASSERT_TRUE(g_shaders.registerShader("tint", tint));
    // A real shader is set first, so the null found after the call with a table is a change made
    // by that call.
    run("a:setShader('tint')");
    EXPECT_EQ(errorOf("a:setShader({})"), "");
    EXPECT_EQ(effect->getShader(), nullptr);
}

TEST_F(GameItems, OnlyItsOwnClassReachesAnEffectOrAnAttachedEffect)
{
    run("a = AttachedEffect.create(2, 2) i = Item.create(102) e = Effect.create() m = Missile.create()");
    // An item is a thing but no effect; nil is no attached effect.
    EXPECT_TRUE(warns("r = Effect.isPermanent(i)"));
    expectTrue("r == false");
    EXPECT_TRUE(warns("AttachedEffect.attachEffect(nil, a)"));
    EXPECT_TRUE(warns("r = AttachedEffect.getDirection(nil)"));
    // A direction read from a nil object is the number 0, which is also a valid direction, so only
    // the warning tells the two apart.
    expectTrue("r == 0");
    // The names bound on Item alone: effects and missiles are things without them.
    expectTrue("e.isDualWield == nil and m.isFluidContainer == nil and e:isEffect() and i.isDualWield ~= nil");
    expectTrue("e:getClassName() == 'Effect' and e:isPermanent() == false and e:getPosition() == nil");
}

TEST_F(GameItems, AttachedEffectSettersReachTheirOwnFields)
{
    run("a = AttachedEffect.create(2, 2)");
    const AttachedEffectPtr a = global<AttachedEffect>("a");
    ASSERT_TRUE(a);
    using Check = bool (*)(const AttachedEffect&);
    // Many checks also read a neighbouring field, so a name bound to the wrong setter fails. The
    // rows run in order on one effect: the pulse row expects the bounce set before it, and the
    // fade row expects that pulse. Loop is a signed byte, so 255 reads as -1. In the bounce row
    // 258 wraps to 2 in 8 bits and 70000 to 4464 in 16. The lambdas capture nothing, which is what
    // lets them convert to the Check pointer.
    const struct { const char* call; Check holds; } rows[] = {
        {"a:setOpacity(0.5)", [](const AttachedEffect& e) { return e.getOpacity() == 0.5f && e.getSpeed() == 1.0f; }},
        {"a:setLoop(3)", [](const AttachedEffect& e) { return e.getLoop() == 3; }},
        {"a:setLoop(255)", [](const AttachedEffect& e) { return e.getLoop() == -1; }}, // i8
        {"a:setHideOwner(true)", [](const AttachedEffect& e) { return e.isHidingOwner() && !e.isTransform(); }},
        {"a:setTransform(true)", [](const AttachedEffect& e) { return e.isTransform() && !e.isDisabledWalkAnimation(); }},
        {"a:setDisableWalkAnimation(true)", [](const AttachedEffect& e) { return e.isDisabledWalkAnimation(); }},
        {"a:setOnTop(true)", [](const AttachedEffect& e) { return e.isOnTop(Plx::North) && e.isOnTop(Plx::NorthWest); }},
        {"a:setOnTopByDir(7, false)", [](const AttachedEffect& e) { return e.isOnTop(Plx::North) && !e.isOnTop(Plx::NorthWest); }},
        {"a:setBounce(1, 258, 70000)", [](const AttachedEffect& e) {
             return e.getBounce() == AttachedEffect::WaveSetting{1, 2, 70000 - 65536} && e.getPulse()[2] == 0;
         }},
        {"a:setPulse(3, 4, 5)", [](const AttachedEffect& e) {
             return e.getPulse() == AttachedEffect::WaveSetting{3, 4, 5} && e.getFade()[2] == 0 && e.getBounce()[0] == 1;
         }},
        {"a:setFade(6, 7, 8)", [](const AttachedEffect& e) {
             return e.getFade() == AttachedEffect::WaveSetting{6, 7, 8} && e.getPulse()[0] == 3;
         }},
        // The distance to the target in pixels: from first, then to.
        {"a:move({x = 100, y = 100, z = 7}, {x = 102, y = 99, z = 7})",
         [](const AttachedEffect& e) { return e.getMoveDistance() == Point(2 * g_gameConfig.getSpriteSize(), -g_gameConfig.getSpriteSize()); }},
    };
    for (const auto& r : rows) {
        run(r.call);
        EXPECT_TRUE(r.holds(*a)) << r.call;
    }
    // The row before moved two tiles east and one north, (102 - 100, 99 - 100), which in pixels is
    // 2 and -1 times the sprite size. The call with one position fails in the conversion, so that
    // distance must still stand.
    expectError("a:move({x = 100, y = 100, z = 7})", "attempt to cast a 'nil' lua value");
    EXPECT_EQ(a->getMoveDistance(), Point(2 * g_gameConfig.getSpriteSize(), -g_gameConfig.getSpriteSize()));
}

TEST_F(GameItems, PaperdollSettersReachTheirOwnFields)
{
    const auto p = std::make_shared<Paperdoll>(7, 5);
    setGlobal("p", p);
    using Check = bool (*)(const Paperdoll&);
    // The order of the rows matters, as each one also checks what earlier ones left. Priority
    // wraps from 300 to 44. setOffset and setMountOffset each leave the other's value alone, while
    // setOnTop sets both flags and setMountOnTopByDir then clears only the mounted one.
    const struct { const char* call; Check holds; } rows[] = {
        {"p:setPriority(300)", [](const Paperdoll& d) { return d.getPriority() == 44; }},
        {"p:setOpacity(0.25)", [](const Paperdoll& d) { return d.getOpacity() == 0.25f && d.getSpeed() == 1.0f; }},
        {"p:setSizeFactor(1.5)", [](const Paperdoll& d) { return d.getSizeFactor() == 1.5f; }},
        {"p:setOnlyAddon(true)", [](const Paperdoll& d) { return d.isOnlyAddon() && !d.isUsingMountPattern(); }},
        {"p:setUseMountPattern(true)", [](const Paperdoll& d) { return d.isUsingMountPattern() && d.isShowingOnMount(); }},
        {"p:setShowOnMount(false)", [](const Paperdoll& d) { return !d.isShowingOnMount() && d.isUsingMountPattern(); }},
        {"p:setOffset(70000, -2)", [](const Paperdoll& d) { return d.getOffset(false) == Point(70000 - 65536, -2) && d.getOffset(true) == Point(); }},
        {"p:setMountOffset(5, 6)", [](const Paperdoll& d) { return d.getOffset(true) == Point(5, 6) && d.getOffset(false) == Point(70000 - 65536, -2); }},
        {"p:setOnTop(true)", [](const Paperdoll& d) { return d.isOnTop(false) && d.isOnTop(true); }},
        {"p:setMountOnTopByDir(0, false)", [](const Paperdoll& d) { return d.isOnTop(false) && !d.isOnTop(true); }},
        {"p:setFeetColor(2) p:setLegsColor(3)", [](const Paperdoll& d) { return d.getFeetColor() == 2 && d.getLegsColor() == 3; }},
        {"p:setAddons(6) p:reset()", [](const Paperdoll& d) {
             // reset clears the addons, the addon-only flag and the offsets, here the mounted (5,
             // 6) set earlier, but it leaves the priority at 44.
             return d.getAddons() == 0 && !d.isOnlyAddon() && d.getOffset(true) == Point() && d.getPriority() == 44;
         }},
    };
    for (const auto& r : rows) {
        run(r.call);
        EXPECT_TRUE(r.holds(*p)) << r.call;
    }
}

TEST_F(GameItems, MarketAndSaleDataAnswerAsThingsOwn)
{
    run("m = Item.create(105) c = Creature.create()");
    // Item 105 has no name in its market block, so the market name is that of the object. Sale
    // entries keep the catalog's order. The buy prices 4 and 7 average 5.5, which is cut to 5, and
    // an item without sale data has a mean of 0.
    const char* const cases[] = {
        "m:getMarketData().name == 'blade' and m:getMarketData().category == 1 and m:getMarketData().requiredLevel == 8",
        "m:getMarketData().tradeAs == 104 and m:getMarketData().showAs == 102",
        "Item.getMarketData(m).name == Thing.getMarketData(m).name and m:isMarketable() == Thing.isMarketable(m)",
        "#m:getNpcSaleData() == 2 and m:getNpcSaleData()[1].name == 'Ana' and m:getNpcSaleData()[1].location == 'Port'",
        "m:getNpcSaleData()[2].salePrice == 20 and m:getNpcSaleData()[2].buyPrice == 7",
        // The mean of the buy prices, in whole coins; a coin's own value is fixed.
        "m:getMeanPrice() == 5 and Item.create(3031):getMeanPrice() == 1 and Item.create(102):getMeanPrice() == 0",
        // A creature passed with a dot answers for its type: none of these.
        "Item.getMarketData(c).name == '' and next(Item.getNpcSaleData(c)) == nil and Item.getMeanPrice(c) == 0",
    };
    for (const char* c : cases)
        expectTrue(c);
}

TEST_F(GameItems, StaticTextFontByName)
{
    // The font file is copied from the system into a temporary folder, which then joins the search
    // path so that the import can find it by its bare name. The test therefore needs DejaVu Sans
    // installed at that place.
    dvtest::TempDir dir{"gameitemfonts"};
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", dir / "DejaVuSans.ttf");
    ASSERT_TRUE(g_resources.addSearchPath(dir.string()));
    g_fonts.init();
    // The same file at two sizes gives two fonts with different names. The one imported first is
    // the one that an unknown name falls back to below, so the order of the two imports matters.
    const std::string fallback = g_fonts.importTTFFont("DejaVuSans.ttf", 9);
    const std::string large = g_fonts.importTTFFont("DejaVuSans.ttf", 14);
    ASSERT_FALSE(fallback.empty());
    ASSERT_FALSE(large.empty());
    ASSERT_NE(fallback, large);

    run("s = StaticText.create() s:addMessage('Ana', 1, 'hello')");
    const StaticTextPtr text = global<StaticText>("s");
    ASSERT_TRUE(text);
    // The name is handed over as a Lua global, so the script needs no quoting of a string that
    // only the import knows. It must be on the stack before setGlobal, which takes its value from
    // there.
    g_lua.pushString(large);
    g_lua.setGlobal("large");
    run("s:setFont(large)");
    ASSERT_TRUE(text->getCachedText().getFont());
    EXPECT_EQ(text->getCachedText().getFont()->getName(), large);
    // An unknown name is the default font, and says so.
    const size_t mark = logged().size();
    // The large font is in use at this point, so ending up with the fallback proves that the
    // unknown name replaced it and was not simply ignored.
    run("s:setFont('no such font')");
    ASSERT_TRUE(text->getCachedText().getFont());
    EXPECT_EQ(text->getCachedText().getFont()->getName(), fallback);
    EXPECT_NE(logged().substr(mark).find("Font 'no such font' not found"), std::string::npos);
    // Changing the font twice has not touched the message data; the speaker is still there.
    EXPECT_EQ(text->getName(), "Ana");
    g_fonts.terminate();
}
