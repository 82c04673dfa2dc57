// The per-object fields table, copies, class names, use counts.
#include "luatest.h"

#include <memory>

// Exercises the fields table of LuaObject, which is made on first write, along with copying and
// use counts, both natively and from scripts. Values travel over the g_lua stack: a native set
// takes the pushed value, and a native get leaves one value for the test to pop. Putting an object
// in the global `o` lets run and eval reach the same fields table that the native calls use.
struct ObjItem : LuaObject
{
};

using LuaObjectTest = LuaTest;

TEST_F(LuaObjectTest, ANewObjectHasNoFieldsTable)
{
    auto object = std::make_shared<LuaObject>();
    EXPECT_FALSE(object->hasLuaField("x"));
    object->luaGetField("x");
    EXPECT_TRUE(g_lua.isNil());
    object->luaGetFieldsTable();
    EXPECT_TRUE(g_lua.isNil());
    // Both getters pushed a nil although no table exists, and isNil only looks, so two values are
    // left to remove.
    g_lua.pop(2);
    g_lua.pushObject(object);
    g_lua.setGlobal("o");
    EXPECT_EQ(eval("o:getFieldsTable()"), "nil");
}

TEST_F(LuaObjectTest, FieldsAreSetReadClearedAndReleased)
{
    auto object = std::make_shared<LuaObject>();
    // "keep" lies under the value to show that luaSetField takes just the top one: two values
    // before, one after.
    g_lua.pushString("keep");
    g_lua.pushInteger(5);
    object->luaSetField("x");
    EXPECT_EQ(g_lua.getTop(), 1);
    EXPECT_TRUE(object->hasLuaField("x"));
    object->luaGetField("x");
    EXPECT_EQ(g_lua.popInteger(), 5);
    EXPECT_EQ(g_lua.popString(), "keep");

    // Visible from Lua as a field of the object.
    g_lua.pushObject(object);
    g_lua.setGlobal("o");
    EXPECT_EQ(eval("o.x"), "5");
    run("o.y = 'from lua'");
    object->luaGetField("y");
    EXPECT_EQ(g_lua.popString(), "from lua");

    object->releaseLuaFieldsTable();
    EXPECT_FALSE(object->hasLuaField("x"));
    EXPECT_EQ(eval("o.y"), "nil");
    // A write after the release makes a new table; `y` staying nil shows that the old one does not
    // come back.
    run("o.z = 1");
    EXPECT_EQ(eval("o.z"), "1");
    EXPECT_EQ(eval("o.y"), "nil");
    EXPECT_EQ(g_lua.getTop(), 0);
}

TEST_F(LuaObjectTest, ClearingAFieldCreatesAnEmptyTable)
{
    auto object = std::make_shared<LuaObject>();
    // Unlike the reads of a missing field above, clearing one makes the table.
    object->clearLuaField("x");
    EXPECT_FALSE(object->hasLuaField("x"));
    g_lua.pushObject(object);
    g_lua.setGlobal("o");
    EXPECT_EQ(eval("type(o:getFieldsTable())"), "table");
    EXPECT_EQ(eval("next(o:getFieldsTable())"), "nil");
}

TEST_F(LuaObjectTest, ACopySharesTheFieldsTableAndOutlivesTheSource)
{
    auto source = std::make_shared<LuaObject>();
    g_lua.pushInteger(1);
    source->luaSetField("a");
    source->addEventName("onThing");
    auto copy = std::make_shared<LuaObject>(*source);
    auto assigned = std::make_shared<LuaObject>();
    *assigned = *source;
    for (LuaObject* object : {copy.get(), assigned.get()}) {
        object->luaGetField("a");
        EXPECT_EQ(g_lua.popInteger(), 1);
        EXPECT_TRUE(object->getEventNames().contains("onThing"));
    }
    g_lua.pushInteger(2);
    copy->luaSetField("b");
    source->luaGetField("b");
    EXPECT_EQ(g_lua.popInteger(), 2);
    // With the source gone, a full collection would free the table unless the copies held it
    // themselves.
    source.reset();
    g_lua.collectGarbage();
    copy->luaGetField("a");
    EXPECT_EQ(g_lua.popInteger(), 1);
    assigned->luaGetField("b");
    EXPECT_EQ(g_lua.popInteger(), 2);
    // The weak self-reference stays each object's own.
    EXPECT_EQ(copy->sharedFromThis(), copy);

    auto bare = std::make_shared<LuaObject>();
    auto bareCopy = std::make_shared<LuaObject>(*bare);
    EXPECT_FALSE(bareCopy->hasFieldsTable());
}

TEST_F(LuaObjectTest, UseCountsAndSharedFromThis)
{
    ObjItem unowned;
    EXPECT_EQ(unowned.getUseCount(), 0);
    EXPECT_THROW(unowned.sharedFromThis(), std::bad_weak_ptr);

    g_lua.registerClass<ObjItem>("Item");
    auto item = std::make_shared<ObjItem>();
    EXPECT_EQ(item->getUseCount(), 1);
    // The userdata holds a share of its own, so the count goes from 1 to 2.
    g_lua.pushObject(item);
    EXPECT_EQ(item->getUseCount(), 2);
    std::shared_ptr<ObjItem> again = item->sharedFromThis<ObjItem>();
    EXPECT_EQ(again, item);
    EXPECT_EQ(item->getClassName(), "Item");
    g_lua.pop(1);
}
