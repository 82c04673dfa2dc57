// The typed stack, tables, globals, references and environments.
#include "luatest.h"

#include <memory>
#include <vector>

using Stack = LuaTest;

// Counts below one must do nothing, so code that computes a count need not test it first.
TEST_F(Stack, PopOfZeroOrNegativeCountLeavesTheStack)
{
    g_lua.pushInteger(1);
    g_lua.pushInteger(2);
    g_lua.pop(0);
    g_lua.pop(-3);
    EXPECT_EQ(g_lua.getTop(), 2);
    g_lua.pop(2);
    EXPECT_EQ(g_lua.getTop(), 0);
}

// A native entry that pops more than it was given must not move the top
// under its frame, and getFieldsTable without its object reads nil.
TEST_F(Stack, PopNeverGoesBelowTheFrameOfANativeCall)
{
    std::vector<int> seen;
    g_lua.bindGlobalFunction("popper", LuaCppFunction([&seen](LuaInterface* lua) {
        // The pop stops at the bottom of the call's own frame. Given 0, 1 and 3 arguments, pop(2)
        // leaves 0, 0 and 1 values, which is what seen records.
        lua->pop(2);
        seen.push_back(lua->getTop());
        lua->pushInteger(7);
        return 1;
    }));
    run("local a, b = 'a', 'b' "
        "r1 = {popper()} r2 = {popper(1)} r3 = {popper(1, 2, 3)} "
        "f1 = LuaObject.getFieldsTable() "
        "kept = a .. b");
    EXPECT_EQ(seen, (std::vector<int>{0, 0, 1}));
    // Each call returns one value, giving three lengths of 1, followed by the 7 from the first and
    // the third call.
    EXPECT_EQ(eval("#r1 .. #r2 .. #r3 .. r1[1] .. r3[1]"), "11177");
    EXPECT_EQ(eval("f1"), "nil");
    EXPECT_EQ(eval("kept"), "ab");
    EXPECT_EQ(g_lua.getTop(), 0);
}

TEST_F(Stack, GetGlobalFieldPushesExactlyOneValue)
{
    run("present = { field = 7 }");
    // A missing global still yields one nil, so the caller pops one value whatever it asked for.
    g_lua.getGlobalField("missing", "field");
    EXPECT_EQ(g_lua.getTop(), 1);
    EXPECT_TRUE(g_lua.isNil());
    g_lua.getGlobalField("present", "field");
    EXPECT_EQ(g_lua.getTop(), 2);
    EXPECT_EQ(g_lua.popInteger(), 7);
    g_lua.getGlobalField("present", "other");
    EXPECT_EQ(g_lua.getTop(), 2);
    // Indexing these would raise, here outside any protected call.
    run("number = 5 yes = true");
    for (const char* global : {"number", "yes"}) {
        g_lua.getGlobalField(global, "field");
        // The nils for "missing" and "other" are still on the stack, so the new value is the
        // third.
        EXPECT_EQ(g_lua.getTop(), 3) << global;
        EXPECT_TRUE(g_lua.isNil()) << global;
        g_lua.pop();
    }
}

TEST_F(Stack, ClearTableRemovesEveryKeyAndKeepsTheTable)
{
    // The rows cover list and named keys, a table that is already empty, and fractional, boolean
    // and table-valued entries.
    for (const char* code : {"t = {1, 2, 3, a = 4, b = 5}", "t = {}", "t = {[1.5] = 1, [true] = 2, x = {}}"}) {
        SCOPED_TRACE(code);
        run(code);
        g_lua.getGlobal("t");
        g_lua.clearTable();
        EXPECT_EQ(g_lua.getTop(), 1);
        EXPECT_TRUE(g_lua.isTable());
        g_lua.pop(1);
        // Reading through the global proves that the table itself was emptied, not swapped for a
        // new one on the stack.
        EXPECT_EQ(eval("next(t)"), "nil");
    }
}

TEST_F(Stack, ConversionsOfValues)
{
    g_lua.pushInteger(3);
    EXPECT_EQ(g_lua.toString(-1), "3");
    EXPECT_EQ(g_lua.typeName(-1), "string"); // converted in place, as Lua does
    g_lua.newTable();
    // A table has no text form here and reads as an empty string instead of raising.
    EXPECT_EQ(g_lua.toString(-1), "");
    g_lua.pushString(std::string_view("a\0b", 3));
    EXPECT_EQ(g_lua.toString(-1), std::string("a\0b", 3));
    // The C string ends at the embedded zero, while toString above keeps all three bytes.
    EXPECT_EQ(g_lua.toCString(-1), "a");
    g_lua.clearStack();

    struct Case { const char* expression; int64_t integer; bool truth; };
    // Fractions are cut toward zero, NaN and non-numeric text give 0, and numbers too large for 64
    // bits stop at the nearest limit. Truth follows Lua: only nil and false are false, so 0 is
    // true.
    const Case cases[] = {
        {"2.9", 2, true}, {"-2.9", -2, true}, {"'12'", 12, true}, {"'x'", 0, true},
        {"nil", 0, false}, {"false", 0, false}, {"0", 0, true}, {"0/0", 0, true},
        {"1e300", INT64_MAX, true}, {"-1e300", INT64_MIN, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        g_lua.loadBuffer(std::string("return ") + c.expression, "=case");
        g_lua.safeCall(0, 1);
        EXPECT_EQ(g_lua.toInteger(-1), c.integer);
        EXPECT_EQ(g_lua.toBoolean(-1), c.truth);
        g_lua.pop(1);
    }
    // popInteger keeps the low 32 bits.
    g_lua.pushNumber(4294967297.0);
    // 4294967297 is 2^32 + 1, so 1 remains.
    EXPECT_EQ(g_lua.popInteger(), 1);
}

TEST_F(Stack, TypeTests)
{
    run("function lf() end");
    g_lua.getGlobal("lf");
    EXPECT_TRUE(g_lua.isLuaFunction());
    EXPECT_FALSE(g_lua.isCFunction());
    g_lua.getGlobal("print");
    EXPECT_TRUE(g_lua.isCFunction());
    EXPECT_FALSE(g_lua.isLuaFunction());
    g_lua.pushString("12");
    // These tests ask whether a value converts, as Lua's own do: the text "12" counts as a number,
    // and a number counts as a string.
    EXPECT_TRUE(g_lua.isNumber());
    EXPECT_TRUE(g_lua.isString());
    g_lua.pushNumber(1);
    EXPECT_TRUE(g_lua.isString());
    EXPECT_EQ(g_lua.getTop(), 4);
}

TEST_F(Stack, ReferencesAndWeakReferences)
{
    g_lua.pushNil();
    // ref takes the value off the stack. Nil gets the fixed reference -1, which reads back as nil
    // and needs no release.
    EXPECT_EQ(g_lua.ref(), -1);
    g_lua.getRef(-1);
    EXPECT_TRUE(g_lua.isNil());
    g_lua.pop(1);
    g_lua.unref(-1); // harmless

    g_lua.pushString("kept");
    const int strong = g_lua.ref();
    EXPECT_EQ(g_lua.getTop(), 0);
    g_lua.getRef(strong);
    EXPECT_EQ(g_lua.popString(), "kept");

    // A weak reference keeps its value only while something else does.
    run("held = {}");
    g_lua.getGlobal("held");
    const int weakHeld = g_lua.weakRef();
    g_lua.newTable();
    // Nothing else holds this new table once weakRef has popped it, so the collection below is
    // free to take it.
    const int weakLost = g_lua.weakRef();
    EXPECT_NE(weakHeld, weakLost);
    EXPECT_EQ(g_lua.getTop(), 0);
    g_lua.collectGarbage();
    g_lua.getWeakRef(weakHeld);
    EXPECT_TRUE(g_lua.isTable());
    g_lua.getWeakRef(weakLost);
    EXPECT_TRUE(g_lua.isNil());
    g_lua.pop(2);
}

TEST_F(Stack, SandboxEnvironmentReadsGlobalsAndKeepsItsOwnWrites)
{
    // The environment comes back as a reference, not as a stack value, so it is fetched with
    // getRef later.
    const int sandbox = g_lua.newSandboxEnv();
    EXPECT_EQ(g_lua.getTop(), 0);
    g_lua.setGlobalEnvironment(sandbox);
    // print is found although the sandbox never defined it, while the assignment stays in the
    // sandbox.
    run("inside = type(print)");
    // The reset comes first, so that the next check asks the ordinary globals.
    g_lua.resetGlobalEnvironment();
    EXPECT_EQ(eval("inside"), "nil");
    g_lua.getRef(sandbox);
    // The sandbox table stays beneath the field that is read, hence the extra pop after popString.
    g_lua.getField("inside", -1);
    EXPECT_EQ(g_lua.popString(), "function");
    g_lua.pop(1);
}

TEST_F(Stack, CollectGarbageFromAFinalizerReturnsAtOnce)
{
    static int finalizerCalls;
    // A static keeps its value when the test is repeated in one process, so it starts from zero
    // here.
    finalizerCalls = 0;
    g_lua.bindGlobalFunction("collectNow", [](LuaInterface* lua) {
        ++finalizerCalls;
        lua->collectGarbage();
        return 0;
    });
    // Lua 5.1 runs __gc for userdata but not for tables, so newproxy supplies a userdata whose
    // metatable can be changed.
    run("local p = newproxy(true); getmetatable(p).__gc = function() collectNow() end; p = nil");
    g_lua.collectGarbage();
    // The finalizer asks for a collection while one is already running. That inner request must
    // return instead of running the finalizer again.
    EXPECT_EQ(finalizerCalls, 1);
}

TEST_F(Stack, GlobalTablesAndFields)
{
    g_lua.createGlobalTable("g_thing");
    EXPECT_EQ(g_lua.getTop(), 0);
    g_lua.getGlobal("g_thing");
    g_lua.pushInteger(5);
    // With the value on top, the table is at -2. setField takes the value, so the same index fits
    // the next one.
    g_lua.setField(std::string_view("a key"), -2);
    g_lua.pushInteger(6);
    g_lua.setField("b", -2);
    g_lua.pop(1);
    EXPECT_EQ(eval("g_thing['a key'] + g_thing.b"), "11");
}

// Runs without the fixture, because the test itself decides when the state begins and ends.
TEST(LuaState, ReleasingAReferenceAfterTerminateDoesNotTouchLua)
{
    g_lua.init();
    auto object = std::make_shared<LuaObject>();
    g_lua.pushInteger(1);
    // Setting a field gives the object a fields table held by a reference, which outlives the
    // state in this test.
    object->luaSetField("x");
    g_lua.terminate();
    EXPECT_FALSE(g_lua.hasState());
    object.reset(); // its fields table reference goes nowhere
    // Any number will do here: without a state there is nothing to release.
    g_lua.unref(3);
}
